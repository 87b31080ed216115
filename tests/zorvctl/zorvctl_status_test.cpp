// zorvctl status, version, progress and wait against the simulated
// controller.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <sys/resource.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "../support/germanlocale.h"
#include "actiontestutil.h"
#include "drvparamfile.h"
#include "joglogic.h"
#include "serialactioncsv.h"
#include "trigsettings.h"
#include "zorvctltest.h"
#include "zorvlink.h"

using namespace zorvctltest;

namespace {

using Zorvctl = ZorvctlTest;

// ---- status, version, progress -------------------------------------------------------

// Axis 1 stopped at 12.5 mm (3200 steps: 25600 steps per revolution, 100 mm
// per revolution), axis 2 speeding up in reverse, PI1, PI2 and PI10 high, a
// sequence paused at its pause item.
void MakeKnownStatus(const std::string& tableFile)
{
    // Manual clock: simulated time advances only through zorvsim_advance_ms and the SimClock
    // hooks, so axis 2's later speed and position depend on the steps below alone and not on wall
    // time.
    zorvsim_use_manual_clock(1);
    // At 25600 steps per 100 mm, 12.5 mm is 12.5 / 100 * 25600 = 3200 steps; --wait with SimClock
    // lets this move finish in simulated time before axis 2 starts.
    ASSERT_EQ(Ctl({"move", "1", "--to", "12.5", "--wait"}, SimClock()).code, kZorvctlOk);
    // No --wait here: axis 2 must still be speeding up when the status is read, which the low
    // --acc 10 and the single simulated second below are chosen to keep true.
    ASSERT_EQ(Ctl({"move", "2", "--by", "-1000", "--acc", "10"}).code, kZorvctlOk);
    zorvsim_advance_ms(1000);
    // 0x0203 = 0x0200 + 0x0002 + 0x0001, that is bits 9, 1 and 0, the inputs PI10, PI2 and PI1.
    zorvsim_set_inputs(0x0203);
    // A table of one pause item makes the run halt at once, so the sequence-running and
    // sequence-paused bits are both set when the status is read.
    SaveTable(tableFile, {MakeBareAction(ZORV_ITEM_PAUSE)});
    ASSERT_EQ(Ctl({"download", tableFile}).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"run"}).code, kZorvctlOk);
}

// Expected layout: a header row, one row per axis 1 to 6, the input line and the status bit line,
// nine lines in all. Axis 2's speed and step count change with time, so they are compared with the
// simulator's own status read at the same moment rather than with fixed numbers.
void ExpectKnownStatusText(const std::string& out)
{
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 9u) << out;
    EXPECT_EQ(Words(lines[0]), (std::vector<std::string>{"axis", "state", "direction", "speed", "position", "steps"}));
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"1", "stopped", "forward", "0", "12.500", "3200"}));
    DevStatus sim;
    zorvsim_get_dev_status(&sim);
    const std::vector<std::string> a2 = Words(lines[2]);
    ASSERT_EQ(a2.size(), 6u);
    EXPECT_EQ(a2[0], "2");
    EXPECT_EQ(a2[1], "accelerating");
    EXPECT_EQ(a2[2], "reverse");
    // axis[1] is axis 2: the DevStatus array is indexed from zero.
    EXPECT_EQ(a2[3], std::to_string(sim.axis[1].speed));
    // Only the form of axis 2's position is fixed: a minus sign and exactly three decimals, the
    // same precision as axis 1's "12.500".
    EXPECT_TRUE(QString::fromStdString(a2[4]).contains(QRegularExpression(QStringLiteral("^-\\d+\\.\\d{3}$"))))
        << a2[4];
    EXPECT_EQ(a2[5], std::to_string(sim.axis[1].stepPosition));
    EXPECT_LT(sim.axis[1].stepPosition, 0);
    for (int a = 3; a <= 6; ++a)
        EXPECT_EQ(Words(lines[static_cast<size_t>(a)]),
                  (std::vector<std::string>{std::to_string(a), "stopped", "forward", "0", "0.000", "0"}));
    // PI1 first: 0x0203 is PI1, PI2 and PI10.
    EXPECT_EQ(lines[7], "inputs PI1-PI10: 1100000001");
    // 0x3 is bits 0 and 1, named in that order.
    EXPECT_EQ(lines[8], "status bits: 0x3 (sequence running, sequence paused)");
}

// The JSON form is a single object on one line; unlike the text form, position arrives as a
// number, so 12.5 compares exactly.
void ExpectKnownStatusJson(const std::string& out)
{
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    const QJsonObject o = ParseObject(lines[0]);
    const QJsonArray axes = o.value(QStringLiteral("axes")).toArray();
    ASSERT_EQ(axes.size(), 6);
    const QJsonObject a1 = axes[0].toObject();
    EXPECT_EQ(a1.value(QStringLiteral("axis")).toInt(), 1);
    EXPECT_EQ(a1.value(QStringLiteral("state")).toString(), QStringLiteral("stopped"));
    EXPECT_EQ(a1.value(QStringLiteral("direction")).toString(), QStringLiteral("forward"));
    EXPECT_EQ(a1.value(QStringLiteral("position")).toDouble(), 12.5);
    EXPECT_EQ(a1.value(QStringLiteral("steps")).toInt(), 3200);
    const QJsonObject a2 = axes[1].toObject();
    EXPECT_EQ(a2.value(QStringLiteral("state")).toString(), QStringLiteral("accelerating"));
    EXPECT_EQ(a2.value(QStringLiteral("direction")).toString(), QStringLiteral("reverse"));
    EXPECT_LT(a2.value(QStringLiteral("position")).toDouble(), 0.0);
    const QJsonObject in = o.value(QStringLiteral("inputs")).toObject();
    ASSERT_EQ(in.size(), 10);
    // Only PI1, PI2 and PI10 are true, the same bits as the 0x0203 word set in MakeKnownStatus.
    for (int p = 1; p <= 10; ++p)
        EXPECT_EQ(in.value(QStringLiteral("PI%1").arg(p)).toBool(), p == 1 || p == 2 || p == 10) << p;
    EXPECT_EQ(o.value(QStringLiteral("inputs_word")).toInt(), 0x0203);
    const QJsonObject bits = o.value(QStringLiteral("status_bits")).toObject();
    EXPECT_EQ(bits.value(QStringLiteral("value")).toInt(), 3);
    EXPECT_TRUE(bits.value(QStringLiteral("sequence_running")).toBool());
    EXPECT_TRUE(bits.value(QStringLiteral("sequence_paused")).toBool());
    // A false value alone would also pass for a missing key, so the next line checks that
    // firmware_update is present.
    EXPECT_FALSE(bits.value(QStringLiteral("firmware_update")).toBool());
    EXPECT_TRUE(bits.contains(QStringLiteral("firmware_update")));
}

TEST_F(Zorvctl, StatusNamesStatesDirectionsPortsAndBits)
{
    MakeKnownStatus(Path("pause.csv"));
    const Result text = Ctl({"status"});
    ASSERT_EQ(text.code, kZorvctlOk) << text.err;
    // The same simulator state is checked in both forms, so text and JSON must agree on it.
    ExpectKnownStatusText(text.out);
    const Result json = Ctl({"status", "--json"});
    ASSERT_EQ(json.code, kZorvctlOk) << json.err;
    ExpectKnownStatusJson(json.out);
}

TEST_F(Zorvctl, StatusBitsOfAnIdleControllerReadNone)
{
    const Result text = Ctl({"status"});
    // With nothing downloaded or run, no bit is set, and the last text line names this case
    // "none".
    EXPECT_EQ(Lines(text.out).back(), "status bits: 0x0 (none)");
}

// German number punctuation for C++ streams: ',' as the decimal point and
// '.' between groups of three digits. (A facet of our own: a named
// std::locale built with LOCPATH set makes glibc leak its path list.)
class GermanPunct : public std::numpunct<char> {
protected:
    // With grouping "\3" every three digits get a separator, so 3200 prints as "3.200" and 12.5 as
    // "12,5", as the probe below confirms.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// LC_NUMERIC and Qt in German (the shared test helper) and the same
// punctuation for streams.
class GermanNumbers {
public:
    // std::locale takes ownership of the facet pointer, so GermanPunct is deleted with the last
    // copy of the locale. m_c is built before m_locale, since members are built in declaration
    // order.
    GermanNumbers() : m_locale(std::locale::classic(), new GermanPunct) {}
    // ok() reports only whether the C and Qt numeric locale could be set; the stream locale is
    // built from the classic one and always exists.
    bool ok() const { return m_c.ok(); }
    const std::locale& locale() const { return m_locale; }

private:
    zorvtest::GermanNumericLocale m_c;
    std::locale m_locale;
};

// The tool's output must keep '.' as decimal point and no group separator even when LC_NUMERIC, Qt
// and the streams it writes to are all German.
TEST_F(Zorvctl, NumbersKeepTheirPointUnderADecimalCommaLocale)
{
    MakeKnownStatus(Path("pause.csv"));
    GermanNumbers german;
    if (!german.ok())
        GTEST_SKIP() << zorvtest::kNoGermanLocale;
    // The locales really change numbers: the checks would see it.
    std::ostringstream probe;
    probe.imbue(german.locale());
    probe << 3200 << ' ' << 12.5;
    ASSERT_EQ(probe.str(), "3.200 12,5");
    // snprintf follows LC_NUMERIC, so "12,500" here proves the C locale change took effect.
    char c[16];
    std::snprintf(c, sizeof c, "%.3f", 12.5);
    ASSERT_STREQ(c, "12,500");

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"status"}, {"status", "--json"}}) {
        // Fresh German streams for each command, so one command's output never mixes into the
        // next.
        std::ostringstream out, err;
        out.imbue(german.locale());
        err.imbue(german.locale());
        // Output goes through the German-imbued streams, so any locale-dependent formatting inside
        // the tool would show in r.out.
        const Result r = Ctl(args, {}, &out, &err);
        ASSERT_EQ(r.code, kZorvctlOk) << r.err;
        if (args.size() == 1)
            ExpectKnownStatusText(r.out);
        else
            ExpectKnownStatusJson(r.out);
        // Under German punctuation axis 1's position would read 12,500 and its step count 3.200;
        // neither may appear.
        EXPECT_FALSE(Has(r.out, "12,500")) << r.out;
        EXPECT_FALSE(Has(r.out, "3.200")) << r.out;
    }
    std::ostringstream out, err;
    out.imbue(german.locale());
    // Progress JSON is only required to still parse as an object under the German streams.
    const Result p = Ctl({"progress", "--json"}, {}, &out, &err);
    ASSERT_EQ(p.code, kZorvctlOk);
    ParseObject(Lines(p.out).at(0));
}

TEST_F(Zorvctl, VersionShowsTheFourBoardsInOrder)
{
    // Each number splits as number / 1000, (number / 10) % 100 and number % 10: 2015 gives 2, 1,
    // 5; 1203 gives 1, 20, 3; 999 gives 0, 99, 9; 65535 gives 65, 53, 5. The fifth value appears
    // in neither output.
    const DevVersion v{2015, 1203, 999, 65535, 7};
    zorvsim_set_versions(&v);
    const Result text = Ctl({"version"});
    ASSERT_EQ(text.code, kZorvctlOk) << text.err;
    // Board names are padded so the four versions line up in one column.
    EXPECT_EQ(text.out, "software:            V2.1.5\n"
                        "main board:          V1.20.3\n"
                        "driver board:        V0.99.9\n"
                        "communication board: V65.53.5\n");
    const Result json = Ctl({"version", "--json"});
    ASSERT_EQ(json.code, kZorvctlOk);
    ASSERT_EQ(Lines(json.out).size(), 1u);
    const QJsonObject o = ParseObject(json.out);
    // In JSON each board carries both its formatted version and its raw number.
    const struct {
        const char* key;
        const char* text;
        int number;
    } rows[] = {{"software", "V2.1.5", 2015},
                {"main_board", "V1.20.3", 1203},
                {"driver_board", "V0.99.9", 999},
                {"comm_board", "V65.53.5", 65535}};
    for (const auto& row : rows) {
        const QJsonObject b = o.value(QLatin1String(row.key)).toObject();
        EXPECT_EQ(b.value(QStringLiteral("version")).toString(), QLatin1String(row.text)) << row.key;
        EXPECT_EQ(b.value(QStringLiteral("number")).toInt(), row.number) << row.key;
    }
}

// Item 0 moves axis 1 by 1 mm (256 steps), item 1 waits a minute.
void RunMoveThenDelay(const std::string& file)
{
    // At 25600 steps per 100 mm, 1 mm is 256 steps. The delay item lasts 60000 ms, so five
    // simulated seconds later the run is still inside item 1.
    SaveTable(file,
              {MakeSelfAction(0, Motion(1, 0, 1.0f, 100, 100, 100, 0, 1)), MakeWordAction(ZORV_ITEM_DELAY, 60000)});
    ASSERT_EQ(Ctl({"download", file}).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"run"}).code, kZorvctlOk);
    zorvsim_advance_ms(5000);
}

TEST_F(Zorvctl, ProgressShowsTheItemAndTheStepsOfEachAxis)
{
    zorvsim_use_manual_clock(1);
    RunMoveThenDelay(Path("t.csv"));
    const Result text = Ctl({"progress"});
    ASSERT_EQ(text.code, kZorvctlOk) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 8u) << text.out;
    // Five seconds in, item 0's move is done and the run sits in item 1's minute-long delay.
    EXPECT_EQ(lines[0], "sequence: running, current item 1");
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"axis", "start", "steps", "moved", "steps"}));
    // Axis 1 started item 1 at 256 steps and has moved none during the delay; the other axes never
    // moved.
    EXPECT_EQ(Words(lines[2]), (std::vector<std::string>{"1", "256", "0"}));
    for (int a = 2; a <= 6; ++a)
        EXPECT_EQ(Words(lines[static_cast<size_t>(a + 1)]), (std::vector<std::string>{std::to_string(a), "0", "0"}));

    const Result json = Ctl({"progress", "--json"});
    ASSERT_EQ(json.code, kZorvctlOk);
    const QJsonObject o = ParseObject(Lines(json.out).at(0));
    EXPECT_TRUE(o.value(QStringLiteral("running")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("current_item")).toInt(), 1);
    const QJsonArray axes = o.value(QStringLiteral("axes")).toArray();
    ASSERT_EQ(axes.size(), 6);
    EXPECT_EQ(axes[0].toObject().value(QStringLiteral("start_steps")).toInt(), 256);
    EXPECT_EQ(axes[0].toObject().value(QStringLiteral("moved_steps")).toInt(), 0);
    EXPECT_EQ(axes[5].toObject().value(QStringLiteral("axis")).toInt(), 6);

    // During item 0 the steps moved grow from the start position 0.
    ASSERT_EQ(Ctl({"terminate"}).code, kZorvctlOk);
    // Axis 1 goes back to 0 so the rerun's item 0 again starts from position 0.
    ASSERT_EQ(Ctl({"move", "1", "--to", "0", "--wait"}, SimClock()).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"run"}).code, kZorvctlOk);
    // 300 simulated ms into the run the 1 mm move is only partly done, so moved lies strictly
    // between 0 and 256.
    zorvsim_advance_ms(300);
    const QJsonObject mid = ParseObject(Lines(Ctl({"progress", "--json"}).out).at(0));
    EXPECT_EQ(mid.value(QStringLiteral("current_item")).toInt(), 0);
    const QJsonObject m1 = mid.value(QStringLiteral("axes")).toArray()[0].toObject();
    EXPECT_EQ(m1.value(QStringLiteral("start_steps")).toInt(), 0);
    const int moved = m1.value(QStringLiteral("moved_steps")).toInt();
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, 256);
}

// Both watch commands must print one JSON object per sample, each on its own line and each stamped
// with a time.
TEST_F(Zorvctl, WatchWithJsonGivesOneStampedObjectPerSample)
{
    zorvsim_use_manual_clock(1);
    for (const char* cmd : {"status", "progress"}) {
        SCOPED_TRACE(cmd);
        int sleeps = 0;
        ZorvctlHooks h;
        // Each sleep advances the simulated clock by the requested time; the fourth raises SIGINT,
        // ending the watch after four samples. Past 100 sleeps the hook throws, so a watch that
        // ignores the signal fails instead of hanging.
        h.sleep = [&](int ms) {
            zorvsim_advance_ms(static_cast<unsigned>(ms));
            if (++sleeps == 4)
                std::raise(SIGINT);
            if (sleeps > 100)
                throw std::runtime_error("the watch did not end on the signal");
        };
        const Result r = Ctl({cmd, "--watch", "--json"}, h);
        EXPECT_EQ(r.code, kZorvctlOk) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 4u) << r.out;
        QDateTime last;
        for (const std::string& l : lines) {
            const QJsonObject o = ParseObject(l);
            // Stamps must be ISO with milliseconds in UTC and must never go backwards between
            // samples; equal stamps are allowed.
            const QDateTime t = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            ASSERT_TRUE(t.isValid()) << l;
            EXPECT_EQ(t.timeSpec(), Qt::UTC);
            if (last.isValid()) {
                EXPECT_GE(t, last);
            }
            last = t;
        }
    }
}

// The handler found before the command is the one found after it, whatever it
// was: SIG_DFL, SIG_IGN (a suite started with SIGINT ignored) or another.
TEST_F(Zorvctl, StatusWatchEndsOnASignalAndPutsBackTheHandlerItFound)
{
    struct Case {
        int sig;
        void (*before)(int);
    };
    // Three prior SIGINT dispositions plus SIG_IGN for SIGTERM and SIGHUP: the watch must stop on
    // each signal and leave the disposition as it found it.
    for (const Case& c : {Case{SIGINT, SIG_DFL}, Case{SIGINT, SIG_IGN}, Case{SIGINT, CountingHandler},
                          Case{SIGTERM, SIG_IGN}, Case{SIGHUP, SIG_IGN}}) {
        SCOPED_TRACE(c.sig);
        // SignalRestore puts the test process's own disposition back at scope end, whatever the
        // tool does.
        SignalRestore restore(c.sig);
        restore.Set(c.before);
        int sleeps = 0;
        ZorvctlHooks h;
        h.sleep = [&](int ms) {
            // The status watch samples every 100 ms.
            EXPECT_EQ(ms, 100);
            // Raising on the third sleep yields three samples; each printed block carries one
            // "inputs PI1-PI10" line, which the loop below counts.
            if (++sleeps == 3)
                std::raise(c.sig);
            if (sleeps > 100)
                throw std::runtime_error("the watch did not end on the signal");
        };
        const Result r = Ctl({"status", "--watch"}, h);
        // A watch ended by a signal still exits with kZorvctlOk, while an interrupted wait exits
        // with 128 plus the signal number.
        EXPECT_EQ(r.code, kZorvctlOk);
        size_t blocks = 0;
        for (size_t p = r.out.find("inputs PI1-PI10"); p != std::string::npos; p = r.out.find("inputs PI1-PI10", p + 1))
            ++blocks;
        EXPECT_EQ(blocks, 3u);
        EXPECT_EQ(SignalRestore::Now(c.sig), c.before);
    }
}

// ---- waiting ------------------------------------------------------------------------

TEST_F(Zorvctl, WaitTimesOutOnARunThatDoesNotEnd)
{
    zorvsim_use_manual_clock(1);
    // The 100 ms delay ends quickly and the pause item then keeps the sequence running with no
    // end, so --run-done can never be met.
    SaveTable(Path("pause.csv"), {MakeWordAction(ZORV_ITEM_DELAY, 100), MakeBareAction(ZORV_ITEM_PAUSE)});
    ASSERT_EQ(Ctl({"download", Path("pause.csv")}).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"run"}).code, kZorvctlOk);

    const int64_t t0 = zorvsim_now_ms();
    // --timeout is in seconds: 2 means 2000 simulated ms.
    const Result r = Ctl({"wait", "--run-done", "--timeout", "2"}, SimClock());
    EXPECT_EQ(r.code, kZorvctlTimeout) << r.err;
    EXPECT_TRUE(Has(r.err, "timed out after 2 s; the sequence still runs (item 1)")) << r.err;
    const int64_t waited = zorvsim_now_ms() - t0;
    // The wait must last at least the timeout and may overrun it by at most 100 ms.
    EXPECT_GE(waited, 2000);
    EXPECT_LE(waited, 2000 + 100);
    // No axis moves, so --idle is met at once; the default waits for both.
    EXPECT_EQ(Ctl({"wait", "--idle", "--timeout", "2"}, SimClock()).code, kZorvctlOk);
    // With no condition given, the still-running sequence is enough to time out.
    EXPECT_EQ(Ctl({"wait", "--timeout", "0.5"}, SimClock()).code, kZorvctlTimeout);
    // run --wait times out the same way and leaves the sequence running.
    EXPECT_EQ(Ctl({"run", "--wait", "--timeout", "1.5"}, SimClock()).code, kZorvctlTimeout);
    EXPECT_EQ(zorvsim_sequence_running(), 1);
}

TEST_F(Zorvctl, RunWaitReturnsWhenTheTableHasRun)
{
    zorvsim_use_manual_clock(1);
    // Two delays of 1500 and 500 ms: the run takes at least 2000 simulated ms.
    SaveTable(Path("d.csv"), Delays({1500, 500}));
    ASSERT_EQ(Ctl({"download", Path("d.csv")}).code, kZorvctlOk);
    const int64_t t0 = zorvsim_now_ms();
    const Result r = Ctl({"run", "--wait"}, SimClock());
    EXPECT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_GE(zorvsim_now_ms() - t0, 2000);
    EXPECT_EQ(zorvsim_sequence_running(), 0);
    EXPECT_TRUE(Has(r.out, "no sequence running")) << r.out;
}

TEST_F(Zorvctl, MoveWaitReturnsWhenTheAxisHasArrived)
{
    zorvsim_use_manual_clock(1);
    // 10 mm at 256 steps per mm gives 2560 steps; the simulator is read afterwards to confirm both
    // the position and motionState 0.
    const Result r = Ctl({"move", "1", "--by", "10", "--wait"}, SimClock());
    EXPECT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_TRUE(Has(r.out, "axis 1 stopped")) << r.out;
    DevStatus st;
    zorvsim_get_dev_status(&st);
    EXPECT_EQ(st.axis[0].stepPosition, 2560);
    EXPECT_EQ(st.axis[0].motionState, 0);

    // 1000 mm cannot be covered in 0.5 simulated seconds, so the wait times out and names the axis
    // still moving.
    const Result slow = Ctl({"move", "1", "--by", "1000", "--wait", "--timeout", "0.5"}, SimClock());
    EXPECT_EQ(slow.code, kZorvctlTimeout);
    EXPECT_TRUE(Has(slow.err, "still moving: axis 1")) << slow.err;
}

TEST_F(Zorvctl, AWaitEndedBySignalLeavesTheControllerRunning)
{
    zorvsim_use_manual_clock(1);
    // A 60-second delay keeps the sequence running well past the signal raised on the second
    // sleep.
    SaveTable(Path("d.csv"), Delays({60000}));
    ASSERT_EQ(Ctl({"download", Path("d.csv")}).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"run"}).code, kZorvctlOk);
    SignalRestore restore(SIGTERM);
    int sleeps = 0;
    // Starting from SimClock keeps its other hooks and replaces only sleep.
    ZorvctlHooks h = SimClock();
    h.sleep = [&](int ms) {
        zorvsim_advance_ms(static_cast<unsigned>(ms));
        if (++sleeps == 2)
            std::raise(SIGTERM);
        if (sleeps > 100)
            throw std::runtime_error("the wait did not end on the signal");
    };
    // Clearing the log makes the packet check below cover only what the wait itself sends.
    zorvsim_log_clear();
    const Result r = Ctl({"wait", "--run-done"}, h);
    // 128 plus the signal number, as shells report a process ended by a signal.
    EXPECT_EQ(r.code, 128 + SIGTERM);
    EXPECT_TRUE(Has(r.err, "interrupted by SIGTERM")) << r.err;
    // The interrupted wait leaves the sequence running, and no packet with code 0x56, 0x57 or 0x5C
    // was sent during it.
    EXPECT_EQ(zorvsim_sequence_running(), 1);
    EXPECT_TRUE(OutPackets({0x56, 0x57, 0x5C}).empty());
}

}  // namespace

// zorvctl in-process against the simulated controller.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "actiontestutil.h"
#include "serialactioncsv.h"
#include "zorvctl.h"
#include "zorvsim.h"

namespace {

// Exit code plus everything zorvctlMain wrote to its two streams, so a test can check the code and
// search the messages without touching the real console.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Runs zorvctlMain in-process as if from a command line. args is taken by value, so the char
// pointers in argv point into strings that live until the call returns.
Result Ctl(std::vector<std::string> args, const ZorvctlHooks& hooks = {})
{
    // The program name is inserted before argv is built, because inserting afterwards could
    // reallocate the vector and leave the collected pointers dangling; the caller's first argument
    // becomes argv[1].
    args.insert(args.begin(), "zorvctl");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // Output goes to string streams rather than the process's console, which is why zorvctlMain
    // takes the streams as parameters.
    std::ostringstream out, err;
    // argc comes from the vector size with the program name included, e.g. 3 for {"stop", "2"}.
    const int code = zorvctlMain(static_cast<int>(argv.size()), argv.data(), out, err, hooks);
    return {code, out.str(), err.str()};
}

// Sleeps on the simulator's manual clock.
ZorvctlHooks SimClock()
{
    ZorvctlHooks h;
    h.sleep = [](int ms) { zorvsim_advance_ms(static_cast<unsigned>(ms)); };
    return h;
}

// Last OUT packet the controller saw.
std::vector<uint8_t> LastOut()
{
    ZorvSimTransfer t;
    // Walks the log from the newest entry backwards; the i-- > 0 form stops after index 0 without
    // wrapping the unsigned counter. Endpoint 0x02 carries OUT packets, while replies show up on
    // 0x82.
    for (size_t i = zorvsim_log_count(); i-- > 0;)
        if (zorvsim_log_get(i, &t) && t.endpoint == 0x02)
            return std::vector<uint8_t>(t.bytes, t.bytes + t.length);
    // Empty when no OUT packet was logged, so a comparison against any expected packet fails.
    return {};
}

// Fixture reused by the Commands and Usage suites below; each test gets its own temporary folder,
// removed with the fixture.
class Zorvctl : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        // The simulator is reset before every test, so the table counts and transfer log checked
        // below reflect only that test's commands.
        zorvsim_reset();
        zorvsim_set_latency_us(0);
    }
    // Paths point into the per-test temporary folder, so tests can reuse names like fw.bin without
    // seeing each other's files.
    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    // ASSERT_TRUE returns only from this helper, so a failed open still lets the calling test go
    // on. The file is closed when f goes out of scope.
    void Write(const std::string& path, const QByteArray& bytes)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(Zorvctl, DownloadThenReadBackGivesTheSameRecords)
{
    CSerialActionModel table;
    FillEveryKind(table);
    const std::string in = Path("in.csv");
    ASSERT_TRUE(SaveActionsCsv(table, QString::fromStdString(in)).ok());

    const Result d = Ctl({"download", in});
    ASSERT_EQ(d.code, kZorvctlOk) << d.err;
    // Without --reset the six records land in table 0.
    EXPECT_EQ(zorvsim_table_count(0), 6);

    const std::string back = Path("back.csv");
    const Result r = Ctl({"read-back", back});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    CSerialActionModel got;
    ASSERT_EQ(LoadActionsCsv(got, QString::fromStdString(back)).stopLine, 0);
    ASSERT_EQ(got.GetCount(), 6);
    const QStringList names{QStringLiteral("单轴运动0"), QStringLiteral("多轴运动0"), QStringLiteral("端口输出0"),
                            QStringLiteral("延时0"), QStringLiteral("复位序列0"), QStringLiteral("暂停0")};
    EXPECT_EQ(got.Names(), names);
    // The synchronized axes' numbers never travel to the controller.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(SameItem(got.GetAt(i), table.GetAt(i), false)) << "item " << i;
}

// With --reset the records go to table 1 instead of table 0. A record of a kind outside 0 to 3
// makes the whole file be refused.
TEST_F(Zorvctl, ResetTableTakesKindsZeroToThreeOnly)
{
    CSerialActionModel table;
    table.AddSelfMotion(3, Motion(3, 0, 0.0f, 10, 10, 100, 5, 0));
    table.AddDelay(40);
    table.AddDelay(41);
    const std::string in = Path("rst.csv");
    ASSERT_TRUE(SaveActionsCsv(table, QString::fromStdString(in)).ok());
    // --reset is accepted after the file here and before it further down, so option order does not
    // matter.
    ASSERT_EQ(Ctl({"download", in, "--reset"}).code, kZorvctlOk);
    EXPECT_EQ(zorvsim_table_count(1), 3);
    EXPECT_EQ(zorvsim_table_count(0), 0);
    const Result r = Ctl({"read-back", "--reset", Path("rback.csv")});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    CSerialActionModel got;
    LoadActionsCsv(got, QString::fromStdString(Path("rback.csv")));
    EXPECT_EQ(got.Names(), (QStringList{QStringLiteral("单轴运动0"), QStringLiteral("延时0"), QStringLiteral("延时1")}));

    // Appending a pause adds a record of kind 5, the kind the error message is expected to name.
    table.AddPause();
    ASSERT_TRUE(SaveActionsCsv(table, QString::fromStdString(in)).ok());
    zorvsim_log_clear();
    const Result bad = Ctl({"download", "--reset", in});
    EXPECT_EQ(bad.code, kZorvctlBadFile);
    EXPECT_NE(bad.err.find("kind 5"), std::string::npos) << bad.err;
    // An empty log shows the kind check covers the whole file before any transfer starts.
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

TEST_F(Zorvctl, AMalformedLineIsReportedWithItsNumberAndNothingIsSent)
{
    const std::string in = Path("bad.csv");
    Write(in, "header\r\na,3,10\r\nb,3,20\r\nc,0,1,x\r\nd,3,30\r\n");
    const Result r = Ctl({"download", in});
    EXPECT_EQ(r.code, kZorvctlBadFile);
    // The message carries the path followed by :4:, so the offending line can be found directly.
    EXPECT_NE(r.err.find(in + ":4:"), std::string::npos) << r.err;
    EXPECT_EQ(zorvsim_log_count(), 0u);
    EXPECT_EQ(zorvsim_table_count(0), 0);

    const Result p = Ctl({"download", "--partial", in});
    EXPECT_EQ(p.code, kZorvctlOk) << p.err;
    EXPECT_EQ(zorvsim_table_count(0), 2);
}

TEST_F(Zorvctl, UnreadableFileIsAFileError)
{
    // A missing CSV, a missing firmware image and a zero-byte image all give kZorvctlBadFile
    // rather than a device error.
    const Result r = Ctl({"download", Path("absent.csv")});
    EXPECT_EQ(r.code, kZorvctlBadFile);
    EXPECT_EQ(Ctl({"firmware", Path("absent.bin")}).code, kZorvctlBadFile);
    Write(Path("empty.bin"), QByteArray());
    EXPECT_EQ(Ctl({"firmware", Path("empty.bin")}).code, kZorvctlBadFile);
}

TEST_F(Zorvctl, WithoutAControllerEveryDeviceCommandSaysSo)
{
    // With the controller unplugged, every device command must fail with kZorvctlNoController,
    // including a download of a valid file.
    zorvsim_set_plugged(0);
    const std::string in = Path("ok.csv");
    Write(in, "header\r\na,3,10\r\n");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"status"}, {"version"}, {"download", in}, {"read-back", Path("o.csv")},
                                               {"run"}, {"stop"}, {"outputs", "0x400"}}) {
        const Result r = Ctl(args);
        EXPECT_EQ(r.code, kZorvctlNoController) << args[0];
        EXPECT_NE(r.err.find("no controller"), std::string::npos) << args[0];
    }
}

TEST_F(Zorvctl, AFailedTransferIsALostController)
{
    // A single failed write makes run report kZorvctlLost. A failed read does the same for status,
    // which needs a reply.
    zorvsim_fail_writes(1, -5);
    const Result r = Ctl({"run"});
    EXPECT_EQ(r.code, kZorvctlLost);
    EXPECT_NE(r.err.find("controller lost"), std::string::npos);
    zorvsim_fail_reads(1, -5);
    EXPECT_EQ(Ctl({"status"}).code, kZorvctlLost);
}

// A command line and the exact OUT packet it must produce.
struct PacketCase {
    std::vector<std::string> args;
    std::vector<uint8_t> packet;
};

// Both parameterised suites reuse the Zorvctl fixture, so each parameter runs on a freshly reset
// simulator.
class Commands : public Zorvctl, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(Commands, SendTheirPacket)
{
    const Result r = Ctl(GetParam().args);
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    // Only the newest OUT packet is compared, so packets a command sends before its own are not
    // checked.
    EXPECT_EQ(LastOut(), GetParam().packet);
}

// Multi-byte values go low byte first. run --from 258 is 0x0102, sent as 0x02, 0x01. outputs 1029
// is 0x405 whether written in hex, binary or decimal, and is sent as 0x05, 0x04. stop 2 sends
// 0x01, while stop without an axis sends 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Packets, Commands,
    ::testing::Values(PacketCase{{"run"}, {0x55, 0x00, 0x00}}, PacketCase{{"run", "--from", "258"}, {0x55, 0x02, 0x01}},
                      PacketCase{{"pause"}, {0x5C, 0x00}}, PacketCase{{"terminate"}, {0x5C, 0x01}},
                      PacketCase{{"continue"}, {0x5D}}, PacketCase{{"run-reset"}, {0x5B, 0x00, 0x00}},
                      PacketCase{{"stop"}, {0x56, 0xFF}}, PacketCase{{"stop", "2"}, {0x56, 0x01}},
                      PacketCase{{"outputs", "0x405"}, {0x59, 0x05, 0x04}},
                      PacketCase{{"outputs", "0b10000000101"}, {0x59, 0x05, 0x04}},
                      PacketCase{{"outputs", "1029"}, {0x59, 0x05, 0x04}}));

class Usage : public Zorvctl, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(Usage, IsRefusedBeforeTouchingTheController)
{
    const Result r = Ctl(GetParam());
    EXPECT_EQ(r.code, kZorvctlUsage);
    EXPECT_FALSE(r.err.empty());
    // An empty log proves the arguments were rejected before any transfer.
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

// stop accepts 2 but refuses 0 and 7. outputs refuses 0x10000 and run --from refuses 70000,
// neither of which fits the two bytes these values travel in. A missing file argument, an unknown
// option, a missing option value or an extra argument is refused too.
INSTANTIATE_TEST_SUITE_P(Errors, Usage,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"bogus"},
                                           std::vector<std::string>{"stop", "7"},
                                           std::vector<std::string>{"stop", "0"},
                                           std::vector<std::string>{"outputs", "0x10000"},
                                           std::vector<std::string>{"outputs", "12z"},
                                           std::vector<std::string>{"download"},
                                           std::vector<std::string>{"status", "--bad"},
                                           std::vector<std::string>{"run", "--from"},
                                           std::vector<std::string>{"run", "--from", "70000"},
                                           std::vector<std::string>{"version", "extra"}));

TEST_F(Zorvctl, EveryCommandHasHelp)
{
    for (const char* cmd : {"status", "version", "download", "read-back", "run", "pause", "continue", "terminate",
                            "run-reset", "stop", "outputs", "firmware"}) {
        const Result r = Ctl({cmd, "--help"});
        EXPECT_EQ(r.code, kZorvctlOk) << cmd;
        // rfind from position 0 can match only at the start, so each help text must begin with its
        // own usage line.
        EXPECT_EQ(r.out.rfind(std::string("usage: zorvctl ") + cmd, 0), 0u) << r.out;
    }
    const Result all = Ctl({"--help"});
    EXPECT_EQ(all.code, kZorvctlOk);
    EXPECT_NE(all.out.find("Exit codes"), std::string::npos);
    // Help, whether per command or overall, never touches the controller.
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

TEST_F(Zorvctl, StatusWatchRunsUntilInterrupted)
{
    int sleeps = 0;
    ZorvctlHooks h;
    // The hook replaces the sleep between refreshes. It checks the 100 ms period and raises SIGINT
    // on the third call, which only returns here if zorvctl has a handler installed during
    // --watch.
    h.sleep = [&](int ms) {
        EXPECT_EQ(ms, 100);
        if (++sleeps == 3)
            std::raise(SIGINT);
    };
    const Result r = Ctl({"status", "--watch"}, h);
    EXPECT_EQ(r.code, kZorvctlOk);
    size_t blocks = 0;
    for (size_t p = r.out.find("inputs PI1-PI10"); p != std::string::npos; p = r.out.find("inputs PI1-PI10", p + 1))
        ++blocks;
    // Three sleeps and three status blocks mean one block is printed before each sleep.
    EXPECT_EQ(blocks, 3u);
    // The handler is gone again: SIGINT is back to its previous disposition.
    struct sigaction now;
    // Passing nullptr as the new action only queries the current disposition.
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// The bytes follow (i * 7 + 3) & 0xFF, a pattern that is not constant, so a shifted, truncated or
// repeated chunk of the image would not compare equal.
QByteArray FirmwareImage(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return b;
}

TEST_F(Zorvctl, FirmwareUpdateSucceedsOnTheSimulatedClock)
{
    // With the manual clock and the SimClock hooks, every wait of the update advances simulated
    // time at once, so the 1500 ms re-enumeration costs no real time.
    zorvsim_use_manual_clock(1);
    zorvsim_set_fw_reenumerate_ms(1500);
    const QByteArray image = FirmwareImage(1000);
    const std::string bin = Path("fw.bin");
    Write(bin, image);
    const Result r = Ctl({"firmware", bin}, SimClock());
    EXPECT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_EQ(zorvsim_fw_updates_completed(), 1);
    // The buffer is twice the image size, so a return of exactly 1000 also shows nothing beyond
    // the image was stored.
    std::vector<uint8_t> got(2000);
    ASSERT_EQ(zorvsim_fw_image(got.data(), got.size()), 1000u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got.data()), 1000), image);
}

TEST_F(Zorvctl, FirmwareWrittenButControllerNotBackInTimeIsItsOwnExitCode)
{
    zorvsim_use_manual_clock(1);
    // Longer than the 3.7 s the finish stage waits, shorter than the 5.1 s
    // of the prepare stage.
    zorvsim_set_fw_reenumerate_ms(4500);
    const std::string bin = Path("fw.bin");
    Write(bin, FirmwareImage(60));
    const Result r = Ctl({"firmware", bin}, SimClock());
    EXPECT_EQ(r.code, kZorvctlFirmwareNoUsb) << r.err;
    // The update itself completed, so only the late re-enumeration separates this exit code from
    // kZorvctlOk.
    EXPECT_EQ(zorvsim_fw_updates_completed(), 1);
}

TEST_F(Zorvctl, FirmwareUpdateRefusedInStageThreeFailsCleanly)
{
    zorvsim_use_manual_clock(1);
    zorvsim_set_fw_reenumerate_ms(300);
    // A rejection at stage 3 must be reported by its stage number and leave the completed-update
    // count at 0.
    zorvsim_reject_fw_stage(3);
    const std::string bin = Path("fw.bin");
    Write(bin, FirmwareImage(200));
    const Result r = Ctl({"firmware", bin}, SimClock());
    EXPECT_EQ(r.code, kZorvctlFirmwareFailed);
    EXPECT_NE(r.err.find("stage 3"), std::string::npos) << r.err;
    EXPECT_EQ(zorvsim_fw_updates_completed(), 0);
}

} // namespace

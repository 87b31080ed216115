// zorvctl params, firmware and triggers against the simulated controller.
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

// ---- driver parameters ------------------------------------------------------------------

// Axis 3's parameters with a value of its own in every field: on, code 9
// (4000 steps), 250 mm travel, 8 mm per revolution, reset speed 300, buffer
// 7, direction reversed, forward limit stop, forward polarity inverted, reset
// at power-on. Packed: 09 | 250.0f | 0.0f | 8.0f | 300 | 7 | flags 0x6B.
DriverParam Axis3Params()
{
    // Zeroed first so that padding and every field not set below are zero, because SameParams
    // compares raw bytes.
    DriverParam p;
    std::memset(&p, 0, sizeof p);
    p.driveEnable = 1;
    p.microstepMode = 9;
    p.maxTravel = 250.0f;
    p.travelPerRev = 8.0f;
    p.resetSpeed = 300;
    p.resetBuffer = 7;
    p.dirReversed = 1;
    p.stopAtPosLimit = 1;
    p.posLimitInverted = 1;
    p.autoResetOnPower = 1;
    return p;
}

// The 0x51 frame expected for Axis3Params sent to axis index 2; ParamsSetWritesTheSixAxesOfTheFile
// compares the third sent frame with it byte for byte.
const Packet kAxis3ParamPacket{0x51, 0x02, 0x09, 0x00, 0x00, 0x7A, 0x43, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x41, 0x2C, 0x01, 0x07, 0x6B};

bool SameParams(const DriverParam& a, const DriverParam& b)
{
    // Byte-wise, so padding counts as well; that is why the records compared are built from
    // memset-cleared or file-read storage.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(Zorvctl, ParamsGetPrintsAndSavesTheSixDrivers)
{
    const DriverParam axis3 = Axis3Params();
    // Simulator index 2 is axis 3 in zorvctl's output, which numbers axes from 1.
    zorvsim_set_driver_param(2, &axis3);
    const std::string file = Path("drivers.zqddp");
    const Result r = Ctl({"params", "get", "-o", file});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_TRUE(Has(r.out, "saved to " + file)) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    // One line before the six axis rows, so axis n is at lines[n].
    ASSERT_GE(lines.size(), 7u);
    // Axis 3: on, 4000 steps, travels, speed, buffer, flags, ceiling 3141,
    // 4000 / 8 = 500 steps per millimetre.
    EXPECT_EQ(Words(lines[3]), (std::vector<std::string>{"3", "on", "4000", "250.000", "8.000", "300", "7", "on", "off",
                                                         "on", "off", "on", "3141", "500.000"}));
    // Axis 1 shows the simulator's starting parameters, which this test does not set.
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"1", "on", "25600", "1800.000", "100.000", "100", "2", "off",
                                                         "on", "on", "off", "off", "490", "256.000"}));

    // The file written by -o is read back with the application's own reader; its records are
    // indexed from 0 like the simulator's.
    CDrvParamRecords saved;
    ASSERT_TRUE(ReadDrvParamFile(QString::fromStdString(file), &saved));
    EXPECT_TRUE(SameParams(saved[2], axis3));
    DriverParam sim1;
    zorvsim_get_driver_param(0, &sim1);
    // Axis 1 in the file must match what the simulator holds, whose microstep code is 5.
    EXPECT_TRUE(SameParams(saved[0], sim1));
    EXPECT_EQ(saved[0].microstepMode, 5);
    // The seventh record, which no controller holds, keeps its defaults.
    EXPECT_TRUE(SameParams(saved[6], CDrvParamRecords::DefaultRecord()));

    const Result json = Ctl({"params", "get", "--json"});
    ASSERT_EQ(json.code, kZorvctlOk);
    // Without -o the JSON form is a single object on the first output line; its axes array has one
    // entry per controller, and axis numbers from 1.
    const QJsonArray axes = ParseObject(Lines(json.out).at(0)).value(QStringLiteral("axes")).toArray();
    ASSERT_EQ(axes.size(), 6);
    const QJsonObject a3 = axes[2].toObject();
    EXPECT_EQ(a3.value(QStringLiteral("axis")).toInt(), 3);
    EXPECT_EQ(a3.value(QStringLiteral("microstep_code")).toInt(), 9);
    EXPECT_EQ(a3.value(QStringLiteral("steps_per_rev")).toInt(), 4000);
    EXPECT_EQ(a3.value(QStringLiteral("max_travel")).toDouble(), 250.0);
    EXPECT_EQ(a3.value(QStringLiteral("travel_per_rev")).toDouble(), 8.0);
    EXPECT_EQ(a3.value(QStringLiteral("reset_speed")).toInt(), 300);
    EXPECT_TRUE(a3.value(QStringLiteral("dir_reversed")).toBool());
    // False because Axis3Params sets the forward-limit stop, not the negative one.
    EXPECT_FALSE(a3.value(QStringLiteral("stop_at_neg_limit")).toBool());
    EXPECT_TRUE(a3.value(QStringLiteral("auto_reset_on_power")).toBool());
    EXPECT_EQ(a3.value(QStringLiteral("speed_ceiling")).toInt(), 3141);
    EXPECT_EQ(a3.value(QStringLiteral("steps_per_mm")).toDouble(), 500.0);
}

TEST_F(Zorvctl, ParamsGetWritesNoFileWhenAReadFails)
{
    const std::string file = Path("drivers.zqddp");
    // Contents that must survive: the read of axis 1 fails, so nothing may be saved over them.
    const QByteArray old = "[MotionInfo]\r\nDrviverParam=00\r\n";
    Write(file, old);
    // Makes a read from the simulator fail with -5, so the first axis cannot be read and the tool
    // exits with kZorvctlLost.
    zorvsim_fail_reads(1, -5);
    const Result r = Ctl({"params", "get", "-o", file});
    EXPECT_EQ(r.code, kZorvctlLost);
    EXPECT_TRUE(Has(r.err, "axis 1")) << r.err;
    EXPECT_EQ(Read(file), old);

    // Cleared so the count below shows the upper-case extension is refused before anything reaches
    // the controller: the extension check is case-sensitive.
    zorvsim_log_clear();
    const Result bad = Ctl({"params", "get", "-o", Path("drivers.ZQDDP")});
    EXPECT_EQ(bad.code, kZorvctlUsage);
    EXPECT_TRUE(Has(bad.err, ".zqddp")) << bad.err;
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

TEST_F(Zorvctl, ParamsSetWritesTheSixAxesOfTheFile)
{
    CDrvParamRecords records;
    records[2] = Axis3Params();
    records[4].microstepMode = 20;  // no such code: taken as 5
    records[4].resetSpeed = 777;
    records[6].resetSpeed = 4321;  // never sent
    const std::string file = Path("set.zqddp");
    ASSERT_TRUE(WriteDrvParamFile(QString::fromStdString(file), records));

    const Result r = Ctl({"params", "set", file});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    // Only the parameter frames; byte 1 of each is the axis index, so the six go out in order 0 to
    // 5 and record 6 is never sent.
    const std::vector<Packet> sent = OutPackets({0x51});
    ASSERT_EQ(sent.size(), 6u);
    for (uint8_t a = 0; a < 6; ++a)
        EXPECT_EQ(sent[a].at(1), a);
    EXPECT_EQ(sent[2], kAxis3ParamPacket);
    DriverParam p;
    zorvsim_get_driver_param(2, &p);
    // The simulator holds exactly what was sent for axis 3; for axis 5 the unknown code 20 became
    // 5 while the reset speed kept 777.
    EXPECT_TRUE(SameParams(p, Axis3Params()));
    zorvsim_get_driver_param(4, &p);
    EXPECT_EQ(p.microstepMode, 5);
    EXPECT_EQ(p.resetSpeed, 777);
}

TEST_F(Zorvctl, ParamsSetRefusesAFileWithoutParametersAndReportsAPartialWrite)
{
    // A file without valid parameters is told apart from one that cannot
    // be read, and a folder or a never-ending file from both.
    const std::string bad = Path("bad.zqddp");
    // The key is present but 0102 is no valid record, which must give a different message from a
    // file that cannot be opened.
    Write(bad, "[MotionInfo]\r\nDrviverParam=0102\r\n");
    const std::string folder = Path("folder.zqddp");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    const std::string big = Path("big.zqddp");
    // 70000 bytes exceed the 65536-byte bound and are refused by size; /dev/zero has no size of
    // its own and is refused as more than 65536 bytes.
    Write(big, QByteArray(70000, ';'));
    const std::pair<std::string, std::string> cases[] = {
        {bad, bad + " holds no driver parameters (no valid DrviverParam value in section MotionInfo)"},
        {Path("absent.zqddp"), "cannot open " + Path("absent.zqddp") + ": No such file or directory"},
        {folder, folder + " is a folder, not a driver parameter file"},
        {big, big + " is 70000 bytes; a driver parameter file holds at most 65536 bytes"},
        {"/dev/zero", "/dev/zero is more than 65536 bytes; a driver parameter file holds at most 65536 bytes"},
    };
    for (const auto& c : cases) {
        // Cleared for every case so that each refusal on its own is shown to send nothing.
        zorvsim_log_clear();
        const Result r = Ctl({"params", "set", c.first});
        EXPECT_EQ(r.code, kZorvctlBadFile) << c.first;
        EXPECT_EQ(r.err, "zorvctl: " + c.second + "\n");
        EXPECT_EQ(zorvsim_log_count(), 0u);
    }
    const std::string good = Path("good.zqddp");
    ASSERT_TRUE(WriteDrvParamFile(QString::fromStdString(good), CDrvParamRecords()));
    // A valid file whose first write, to axis 1, fails: since no axis was written before it, the
    // message says nothing was written.
    zorvsim_fail_writes(1, -19);
    const Result first = Ctl({"params", "set", good});
    EXPECT_EQ(first.code, kZorvctlLost);
    EXPECT_TRUE(Has(first.err, "axis 1 failed; nothing was written")) << first.err;
}

// An old-layout file holds step counts and no value types; the parameter file
// gives axis 1 3200 steps per revolution and 5 mm per revolution, so 3200
// steps are 5 mm.
TEST_F(Zorvctl, DownloadWithParamsConvertsAnOldLayoutFile)
{
    CDrvParamRecords records;
    // By the comment above, code 2 gives 3200 steps per revolution; at 5 mm per revolution the old
    // row's 3200 steps become 5.0 mm, the 0x40A00000 float in the stored item.
    records[0].microstepMode = 2;
    records[0].travelPerRev = 5.0f;
    const std::string params = Path("p.zqddp");
    ASSERT_TRUE(WriteDrvParamFile(QString::fromStdString(params), records));
    const std::string old = Path("old.csv");
    Write(old, "old header\r\na,0,1,3200,100,100,100,0,1,0\r\n");

    const Result r = Ctl({"download", old, "--params", params});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    // Kind 0, axis 0, move by (1) forward (0x40) in millimetres; 5.0f.
    EXPECT_EQ(StoredItem(0, 0), (std::vector<uint8_t>{0x00, 0x00, 0x41, 0x00, 0x00, 0xA0, 0x40, 0x64, 0x00, 0x64, 0x00,
                                                      0x64, 0x00, 0x00, 0x00}));

    // Read as the current layout, the same line is malformed.
    zorvsim_reset();
    zorvsim_set_latency_us(0);
    // Without --params the old row is read as the current layout and refused as a bad file.
    EXPECT_EQ(Ctl({"download", old}).code, kZorvctlBadFile);
    Write(Path("bad.zqddp"), "no parameters\r\n");
    const Result bad = Ctl({"download", old, "--params", Path("bad.zqddp")});
    EXPECT_EQ(bad.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(bad.err, "holds no driver parameters")) << bad.err;
    EXPECT_EQ(zorvsim_table_count(0), 0);

    // A current-layout file read as the old layout would shift every field:
    // refused, and said so.
    const std::string current = Path("current.csv");
    // SaveTable writes the current layout, whose header names the value types; with --params the
    // tool must refuse it rather than shift every field.
    SaveTable(current, Delays({5}));
    const Result notOld = Ctl({"download", current, "--params", params});
    EXPECT_EQ(notOld.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(notOld.err, current + " has the current layout (its header names the value types), not the old "
                                          "one; --params is for old-layout files"))
        << notOld.err;
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

// ---- firmware -------------------------------------------------------------------------

QByteArray FirmwareImage(int n)
{
    // Bytes follow (i * 7 + 3) mod 256, e.g. 3, 10, 17, so a byte lost or shifted in the transfer
    // changes the image compared at the end.
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return b;
}

// Where the test breaks into the update: SIGINT in the prepare wait, during the data stage or in
// the finish wait, or a lost read of the finish reply.
enum class Interrupt { None, PrepareWait, Data, FinishWait, LoseFinishReply };

struct FirmwareCase {
    const char* name;
    // How long the simulated controller stays off USB after a restart; against the 5.1 s prepare
    // and 3.7 s finish waits, 1500 and 300 fit both, 6000 misses the prepare wait and 4500 only
    // the finish wait.
    unsigned reenumerateMs;
    // The stage from 1 to 5 the simulator refuses, 0 for none.
    int rejectStage;
    Interrupt interrupt;
    // The exit code zorvctl must give.
    int code;
    const char* says;  // part of the output (code 0) or of the error
    int completed;     // updates the controller completed
};

// Names each case in GoogleTest's output instead of a byte dump of the struct.
void PrintTo(const FirmwareCase& c, std::ostream* os)
{
    *os << c.name;
}

class Firmware : public Zorvctl, public ::testing::WithParamInterface<FirmwareCase> {};

// Stage and fault against outcome. The prepare stage waits 5.1 s for the
// controller, the finish stage 3.7 s; Ctrl+C stops the update between steps.
TEST_P(Firmware, EndsAsItShould)
{
    const FirmwareCase& c = GetParam();
    // Simulated time moves only when the sleep hook below advances it, so the multi-second waits
    // cost no real time.
    zorvsim_use_manual_clock(1);
    zorvsim_set_fw_reenumerate_ms(c.reenumerateMs);
    zorvsim_reject_fw_stage(c.rejectStage);
    const QByteArray image = FirmwareImage(1000);
    const std::string bin = Path("fw.bin");
    Write(bin, image);

    // SIGINT is ignored for the whole test so the raises below cannot end the test program; the
    // interrupt cases work only if the tool handles SIGINT itself during the update, and the last
    // check shows it puts SIG_IGN back.
    SignalRestore restore(SIGINT);
    restore.Set(SIG_IGN);
    bool verified = false;
    int sleeps = 0;
    ZorvctlHooks h = SimClock();
    // Every sleep the tool asks for advances the manual clock by that many milliseconds;
    // PrepareWait raises on the first sleep, FinishWait on any sleep once progress has reached
    // 100.
    h.sleep = [&](int ms) {
        ++sleeps;
        if ((c.interrupt == Interrupt::PrepareWait && sleeps == 1) ||
            (c.interrupt == Interrupt::FinishWait && verified))
            std::raise(SIGINT);
        zorvsim_advance_ms(static_cast<unsigned>(ms));
    };
    int lastPercent = 0;
    int hundreds = 0;
    h.progress = [&](const std::string& what, int done, int total) {
        EXPECT_EQ(what, "firmware");
        EXPECT_EQ(total, 100);
        // Progress is in percent of a total of 100; reaching 100 marks the image as sent and
        // verified for the FinishWait case.
        lastPercent = done;
        if (done == 100)
            verified = true;
        // Raised on every report from 50 to 99, so the tool is stopped before the data stage
        // completes and lastPercent stays below 100.
        if (c.interrupt == Interrupt::Data && done >= 50 && done < 100)
            std::raise(SIGINT);
        // The controller restarts before its answer to the finish frame
        // arrives: the read of that answer fails. 100 comes after the last
        // data frame and again after the checksum.
        if (c.interrupt == Interrupt::LoseFinishReply && done == 100 && ++hundreds == 2)
            zorvsim_fail_reads(1, -110);
    };
    // Runs the tool against the simulator with the manual-clock sleep and the progress callback
    // above.
    const Result r = Ctl({"firmware", bin}, h);
    EXPECT_EQ(r.code, c.code) << r.err;
    // Success text is looked for on standard output, failure text on standard error.
    EXPECT_TRUE(Has(c.code == kZorvctlOk ? r.out : r.err, c.says)) << r.out << r.err;
    EXPECT_EQ(zorvsim_fw_updates_completed(), c.completed);
    if (c.completed) {
        // Room for twice the image, so a controller that stored more than 1000 bytes would show in
        // the count.
        std::vector<uint8_t> got(2000);
        ASSERT_EQ(zorvsim_fw_image(got.data(), got.size()), 1000u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got.data()), 1000), image);
    }
    if (c.interrupt == Interrupt::Data) {
        EXPECT_LT(lastPercent, 100);
    }
    EXPECT_EQ(SignalRestore::Now(SIGINT), SIG_IGN);
}

// FinishUnanswered succeeds because the lost reply is the one the restart of the finish stage cuts
// off. FinishNotBack and CtrlCInFinish have the image written (completed 1) but end with the
// no-USB code, since only the wait for the controller failed.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Firmware,
    ::testing::Values(
        FirmwareCase{"Done", 1500, 0, Interrupt::None, kZorvctlOk, "firmware updated", 1},
        FirmwareCase{"PrepareNotBack", 6000, 0, Interrupt::None, kZorvctlFirmwareFailed,
                     "failed in stage 1 (prepare): the controller did not come back on USB after the prepare stage", 0},
        FirmwareCase{"PrepareRefused", 300, 1, Interrupt::None, kZorvctlFirmwareFailed,
                     "failed in stage 1 (prepare): the controller refused the stage\n", 0},
        FirmwareCase{"BeginRefused", 300, 2, Interrupt::None, kZorvctlFirmwareFailed,
                     "failed in stage 2 (begin): the controller refused the stage\n", 0},
        FirmwareCase{"DataRefused", 300, 3, Interrupt::None, kZorvctlFirmwareFailed,
                     "failed in stage 3 (data) after 0 of 1000 bytes", 0},
        FirmwareCase{"VerifyRefused", 300, 4, Interrupt::None, kZorvctlFirmwareFailed, "failed in stage 4 (verify)", 0},
        FirmwareCase{"FinishRefused", 300, 5, Interrupt::None, kZorvctlFirmwareFailed,
                     "failed in stage 5 (finish): the controller refused the stage; it stays in its loader\n", 0},
        FirmwareCase{"FinishUnanswered", 300, 0, Interrupt::LoseFinishReply, kZorvctlOk, "firmware updated", 1},
        FirmwareCase{"FinishNotBack", 4500, 0, Interrupt::None, kZorvctlFirmwareNoUsb,
                     "firmware written, but the controller did not come back on USB", 1},
        FirmwareCase{"CtrlCInPrepare", 1500, 0, Interrupt::PrepareWait, kZorvctlFirmwareFailed,
                     "interrupted by SIGINT in stage 1 (prepare)", 0},
        FirmwareCase{"CtrlCInData", 1500, 0, Interrupt::Data, kZorvctlFirmwareFailed,
                     "interrupted by SIGINT in stage 3 (data) after", 0},
        FirmwareCase{"CtrlCInFinish", 1500, 0, Interrupt::FinishWait, kZorvctlFirmwareNoUsb,
                     "interrupted by SIGINT while waiting for the controller", 1}),
    [](const ::testing::TestParamInfo<FirmwareCase>& i) { return std::string(i.param.name); });

// The image is read with the loader's bound: a device that never ends and a
// file larger than the loader takes are refused unread, with both sizes.
TEST_F(Zorvctl, AFirmwareImageTheLoaderCannotTakeIsRefusedUnread)
{
    QFile f(QString::fromStdString(Path("huge.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4 * 1024 * 1024 + 1 = 4194305, one byte over the loader's bound; sparse, so the file takes
    // no disk space and is refused by its size alone.
    ASSERT_TRUE(f.resize(4 * 1024 * 1024 + 1));  // sparse
    f.close();
    // Each case is refused before any frame: by size, as a device, as a folder and as a missing
    // file, all with kZorvctlBadFile and an empty simulator log.
    const std::pair<std::string, std::string> cases[] = {
        {Path("huge.bin"), Path("huge.bin") + " is 4194305 bytes; the controller's loader takes at most 4194304 bytes; "
                                              "nothing was sent"},
        {"/dev/zero", "/dev/zero is not a regular file (a device or a pipe), not a firmware image"},
        {dir.path().toStdString(), dir.path().toStdString() + " is a folder, not a firmware image"},
        {Path("none.bin"), "cannot open " + Path("none.bin") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        const Result r = Ctl({"firmware", c.first});
        EXPECT_EQ(r.code, kZorvctlBadFile) << c.first;
        EXPECT_EQ(r.err, "zorvctl: " + c.second + "\n");
        EXPECT_EQ(zorvsim_log_count(), 0u);
    }
}

// ---- triggers -------------------------------------------------------------------------

// The trigger window's records, worked out by hand: start on a rising PI2
// and a falling PI5, the other rules "none" (bit 10).
TEST_F(Zorvctl, TriggersSetStandardSendsTheWindowsRecordAndKeepsIt)
{
    const std::string ini = Path("PITrgInfo.ini");
    // 5:fall without the PI prefix names the same input as PI5:fall.
    const Result r = Ctl({"triggers", "set-standard", "--start", "PI2:rise", "--and-start", "5:fall", "--file", ini});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_EQ(LastOut(), (Packet{0x5F, 0x12, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                                 0x04, 0x00, 0x00}));
    PortInTrigNor nor;
    zorvsim_get_trig_nor(&nor);
    // Input PIn is bit n-1: PI2 and PI5 give 0x0002 | 0x0010 = 0x0012, and only PI2 rises, so the
    // level holds 0x0002 alone.
    EXPECT_EQ(nor.startMask, 0x0012);
    EXPECT_EQ(nor.startLevel, 0x0002);
    EXPECT_EQ(r.out, "standard triggers sent: start PI2 rise, and start PI5 fall, pause none, stop none, reset none "
                     "(record 12 00 02 00 00 04 00 00 00 04 00 00 00 04 00 00)\nkept in " +
                         ini + "\n");

    // The file is the window's: it reads the same record back.
    PortInTrigNor kept;
    ASSERT_TRUE(trig::ReadNor(QString::fromStdString(ini), &kept));
    EXPECT_EQ(std::memcmp(&kept, &nor, sizeof nor), 0);
    const Result get = Ctl({"triggers", "get", "--file", ini});
    ASSERT_EQ(get.code, kZorvctlOk) << get.err;
    EXPECT_TRUE(Has(get.out, "  start:     PI2 rise\n  and start: PI5 fall\n  pause:     none\n")) << get.out;
    EXPECT_TRUE(Has(get.out, "extended rules: 0 of 10\n")) << get.out;
    const QJsonObject json = ParseObject(Ctl({"triggers", "get", "--json", "--file", ini}).out);
    // A missing key yields an undefined value, so a wrong layout fails the string checks below
    // instead of crashing.
    const QJsonObject start = json[QStringLiteral("standard")][QStringLiteral("start")].toObject();
    EXPECT_EQ(start[QStringLiteral("port")].toString(), QStringLiteral("PI2"));
    EXPECT_EQ(start[QStringLiteral("edge")].toString(), QStringLiteral("rise"));

    // Nothing given: every rule "none", the controller's rules cleared.
    ASSERT_EQ(Ctl({"triggers", "set-standard", "--no-save"}).code, kZorvctlOk);
    EXPECT_EQ(LastOut(), (Packet{0x5F, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                                 0x04, 0x00, 0x00}));
    ASSERT_TRUE(trig::ReadNor(QString::fromStdString(ini), &kept));
    EXPECT_EQ(kept.startMask, 0x0012) << "--no-save leaves the file alone";
}

struct ExtendedCase {
    // The words after "triggers set-extended", the whole frame expected as the last one sent, and
    // text the output must contain.
    std::vector<std::string> args;
    Packet packet;
    const char* says;
};

TEST_F(Zorvctl, TriggersSetExtendedSendsTheEntryAndKeepsTheList)
{
    const std::string ini = Path("PITrgInfo.ini");
    const ExtendedCase cases[] = {
        // PI4 rising, PO1 and PO3 with "或操作": 0x0008, 0x0008, 0x0805, type 0.
        {{"0", "--port", "PI4:rise", "--outputs", "1,3", "--op", "or"},
         {0x64, 0x00, 0x08, 0x00, 0x08, 0x00, 0x05, 0x08, 0x00, 0x00},
         "extended trigger 0 sent: PI4 rise: outputs or PO1 PO3"},
        // "无" as port: mask and value 0; a jump of 25, type 2 in bits 13-15.
        {{"1", "--port", "none", "--jump", "25"},
         {0x64, 0x01, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x40},
         "extended trigger 1 sent: none: jump 25"},
        // An offset of -5 on a falling PI10, type 1.
        {{"1", "--port", "10:fall", "--offset", "-5"},
         {0x64, 0x01, 0x00, 0x02, 0x00, 0x00, 0xFB, 0xFF, 0x00, 0x20},
         "extended trigger 1 sent: PI10 fall: offset -5"},
    };
    for (const ExtendedCase& c : cases) {
        std::vector<std::string> args{"triggers", "set-extended"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // --file is added to every case so the three sends build one list in the same file.
        args.insert(args.end(), {"--file", ini});
        const Result r = Ctl(args);
        ASSERT_EQ(r.code, kZorvctlOk) << r.err;
        EXPECT_EQ(LastOut(), c.packet);
        EXPECT_TRUE(Has(r.out, c.says)) << r.out;
    }
    PortInTrigAdv stored;
    // The third case replaced index 1; -5 as a 16-bit two's-complement value is 0xFFFB.
    ASSERT_EQ(zorvsim_get_trig_adv(1, &stored), 1);
    EXPECT_EQ(stored.actionValue, 0xFFFB);

    // The file holds entries 0 and 1 (1 replaced), as the window's list.
    std::vector<PortInTrigAdv> list;
    ASSERT_TRUE(trig::ReadAdvList(QString::fromStdString(ini), &list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].actionValue, 0x0805);
    // Entry 1 is the offset rule that replaced the jump rule: type 1 in bits 13 to 15 gives
    // 0x2000.
    EXPECT_EQ(list[1].control, 0x2000);
    const Result get = Ctl({"triggers", "get", "--file", ini});
    EXPECT_TRUE(Has(get.out, "extended rules: 2 of 10\n  0  PI4 rise: outputs or PO1 PO3\n  1  PI10 fall: offset -5\n"))
        << get.out;

    // An index beyond the list's end is sent, but the list keeps no gap.
    const Result gap = Ctl({"triggers", "set-extended", "5", "--port", "PI1:rise", "--jump", "0", "--file", ini});
    EXPECT_EQ(gap.code, kZorvctlOk) << gap.err;
    EXPECT_EQ(zorvsim_get_trig_adv(5, &stored), 1);
    EXPECT_TRUE(Has(gap.out, "not kept in " + ini + ": its list holds 2 entries")) << gap.out;
    ASSERT_TRUE(trig::ReadAdvList(QString::fromStdString(ini), &list));
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(Zorvctl, TriggersRefuseWhatTheWindowCannotSetBeforeSendingAnything)
{
    // Each row breaks one rule: a missing or unknown subcommand, PI11 past the ten inputs, a port
    // without an edge, "up" as an edge, --port in a standard rule, index 10 past 0 to 9, an
    // extended rule without a port, without an action or with two, a jump over 1000, an offset
    // under -1000, outputs outside 1 to 10, an unknown --op, --op without outputs, and a rule
    // option given to get.
    const std::vector<std::vector<std::string>> bad = {
        {"triggers"},
        {"triggers", "set"},
        {"triggers", "set-standard", "--start", "PI11:rise"},
        {"triggers", "set-standard", "--start", "PI1"},
        {"triggers", "set-standard", "--pause", "3:up"},
        {"triggers", "set-standard", "--port", "1:rise"},
        {"triggers", "set-extended", "10", "--port", "1:rise", "--jump", "1"},
        {"triggers", "set-extended", "0", "--jump", "1"},
        {"triggers", "set-extended", "0", "--port", "1:rise"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--jump", "1", "--offset", "2"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--jump", "1001"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--offset", "-1001"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--outputs", "0,11"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--outputs", "1", "--op", "xor"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--jump", "1", "--op", "or"},
        {"triggers", "get", "--start", "1:rise"},
    };
    // args.back() names the failing row; the log is never cleared here, so a count of 0 shows no
    // row sent anything.
    for (const auto& args : bad) {
        const Result r = Ctl(args);
        EXPECT_EQ(r.code, kZorvctlUsage) << args.back();
        EXPECT_EQ(zorvsim_log_count(), 0u) << args.back();
    }
    // The message names what the option expects.
    EXPECT_TRUE(
        Has(Ctl({"triggers", "set-extended", "0", "--port", "1:rise", "--jump", "1001"}).err, "--jump N: 0 to 1000"));
}

}  // namespace

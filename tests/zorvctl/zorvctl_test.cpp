// zorvctl in-process against the simulated controller: opening it, the
// packets of the commands, usage errors, help and documentation, messages.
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

// ---- opening the controller ------------------------------------------------------

TEST_F(Zorvctl, WithoutAControllerEveryDeviceCommandSaysSo)
{
    // With the controller unplugged, every command that needs the device must exit with the
    // no-controller code and message, before it reads or writes any file.
    zorvsim_set_plugged(0);
    const std::string in = Path("ok.csv");
    Write(in, "header\r\na,3,10\r\n");
    // The list holds one call of each device command, with options that would otherwise pass the
    // usage checks, so the only thing that can refuse each of them is the missing controller.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"status"},
                                               {"version"},
                                               {"progress"},
                                               {"wait"},
                                               {"download", in},
                                               {"read-back", Path("o.csv")},
                                               {"run"},
                                               {"run-reset"},
                                               {"stop"},
                                               {"stop", "1", "--soft"},
                                               {"reset"},
                                               {"outputs", "0x400"},
                                               {"move", "1", "--by", "1"},
                                               {"home", "all"},
                                               {"jog", "1", "+"},
                                               {"params", "get"},
                                               {"triggers", "set-standard"},
                                               {"triggers", "set-extended", "0", "--port", "none", "--jump", "0"}}) {
        // args[0] is streamed into each expectation so that a failure names the command that
        // broke.
        const Result r = Ctl(args);
        EXPECT_EQ(r.code, kZorvctlNoController) << args[0];
        EXPECT_TRUE(Has(r.err, "no controller on the bus")) << args[0] << ": " << r.err;
    }
    // read-back must not leave even an empty output file behind when it cannot open the
    // controller.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("o.csv"))));
}

// One way of making the open fail: arm sets the fault in the simulator before the tool runs, code
// is the exit code expected, and says is a text the error output must contain.
struct OpenCase {
    const char* name;
    void (*arm)();
    int code;
    const char* says;
};

// Google Test calls this to print a parameter, so a failing case shows its name and not the raw
// bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each instance runs the version command once under one armed fault.
class OpenFailure : public Zorvctl, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFailure, IsToldApart)
{
    // The fault has to be armed before Ctl, because the tool opens the device inside that call.
    GetParam().arm();
    const Result r = Ctl({"version"});
    EXPECT_EQ(r.code, GetParam().code) << r.err;
    EXPECT_TRUE(Has(r.err, GetParam().says)) << r.err;
    // Whatever the diagnosis opened, it closed again.
    EXPECT_EQ(zorvsim_open_handles(), 0);
    // Only the case that opens successfully reaches the version query, so only then is "software:"
    // expected on the output.
    if (r.code == kZorvctlOk) {
        EXPECT_TRUE(Has(r.out, "software:")) << r.out;
    }
}

// The eacces and eperm cases both map to the permission exit code; claimed and configured both map
// to busy; eio and noErrnoGiven stay no-controller, with different texts.
INSTANTIATE_TEST_SUITE_P(
    Diagnostics, OpenFailure,
    ::testing::Values(
        OpenCase{"unplugged", [] { zorvsim_set_plugged(0); }, kZorvctlNoController,
                 "zorvctl: no controller on the bus (USB 4152:0120)"},
        OpenCase{"eacces", [] { zorvsim_fail_open_errno(100, EACCES); }, kZorvctlNoPermission,
                 "no permission on the device node /dev/bus/usb/001/002 (install the udev rule: see README)"},
        OpenCase{"eperm", [] { zorvsim_fail_open_errno(100, EPERM); }, kZorvctlNoPermission,
                 "no permission on the device node"},
        OpenCase{"claimed", [] { zorvsim_fail_claim(100); }, kZorvctlBusy, "is held by another program"},
        OpenCase{"configured", [] { zorvsim_fail_set_configuration(100); }, kZorvctlBusy, "is held by another program"},
        OpenCase{"eio", [] { zorvsim_fail_open_errno(100, EIO); }, kZorvctlNoController,
                 "is on the bus but could not be opened: Input/output error"},
        // An open that fails without an errno is never "Success".
        OpenCase{"noErrnoGiven", [] { zorvsim_fail_open(100); }, kZorvctlNoController,
                 "is on the bus but could not be opened, and libusb gave no reason\n"},
        OpenCase{"passing", [] { zorvsim_fail_open(1); }, kZorvctlOk, ""}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

// A write that returns -5 during run, and then a read that returns -5 during status, must each end
// as kZorvctlLost and not as a usage or device error.
TEST_F(Zorvctl, AFailedTransferIsALostController)
{
    zorvsim_fail_writes(1, -5);
    const Result r = Ctl({"run"});
    EXPECT_EQ(r.code, kZorvctlLost);
    EXPECT_TRUE(Has(r.err, "controller lost"));
    // The read fault is armed separately so that the second command fails on the read path and not
    // on the write path.
    zorvsim_fail_reads(1, -5);
    EXPECT_EQ(Ctl({"status"}).code, kZorvctlLost);
}

// ---- packets of the commands -------------------------------------------------------

struct PacketCase {
    // The command line handed to Ctl, without the program name.
    std::vector<std::string> args;
    // The exact bytes of the last OUT packet the command should send.
    std::vector<uint8_t> packet;
};

// One instance per command line; the packet is compared with LastOut, so any packets sent before
// the final one are not checked.
class Commands : public Zorvctl, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(Commands, SendTheirPacket)
{
    // A run needs items to run: the controller ignores a start beyond its
    // table, and the tool refuses it.
    const std::string& cmd = GetParam().args[0];
    // 259 delay items fill indices 0 to 258, so run --from 258 starts at the last item. run
    // downloads with --partial and run-reset with --reset, so each has a table of its own kind to
    // start.
    if (cmd == "run" || cmd == "run-reset") {
        const std::string table = Path("t.csv");
        SaveTable(table, std::vector<SerialAction>(259, MakeWordAction(ZORV_ITEM_DELAY, 1)));
        // ASSERT stops the case here: without the download, the run is refused and the packet
        // comparison would mean nothing.
        ASSERT_EQ(Ctl({"download", table, cmd == "run" ? "--partial" : "--reset"}).code, kZorvctlOk);
    }
    const Result r = Ctl(GetParam().args);
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_EQ(LastOut(), GetParam().packet);
}

// Worked numbers: --from 258 is 0x0102 and goes out low byte first as 0x02 0x01. The axes 2 and 3
// of stop travel as 0x01 and 0x02, and stop without an axis sends 0xFF. 0x405, 0b10000000101 and
// 1029 are the same value and all give 0x05 0x04.
INSTANTIATE_TEST_SUITE_P(
    Packets, Commands,
    ::testing::Values(
        PacketCase{{"run"}, {0x55, 0x00, 0x00}}, PacketCase{{"run", "--from", "258"}, {0x55, 0x02, 0x01}},
        PacketCase{{"pause"}, {0x5C, 0x00}}, PacketCase{{"terminate"}, {0x5C, 0x01}}, PacketCase{{"continue"}, {0x5D}},
        PacketCase{{"run-reset"}, {0x5B, 0x00, 0x00}}, PacketCase{{"stop"}, {0x56, 0xFF}},
        PacketCase{{"stop", "2"}, {0x56, 0x01}}, PacketCase{{"stop", "--soft"}, {0x57, 0xFF}},
        PacketCase{{"stop", "3", "--soft"}, {0x57, 0x02}}, PacketCase{{"reset"}, {0x50}},
        PacketCase{{"outputs", "0x405"}, {0x59, 0x05, 0x04}},
        PacketCase{{"outputs", "0b10000000101"}, {0x59, 0x05, 0x04}},
        PacketCase{{"outputs", "1029"}, {0x59, 0x05, 0x04}},
        // move by: mode 1, the sign in the direction bit (6), millimetres
        // (bit 7 clear); target, acc, dec, speed, min speed little-endian.
        PacketCase{{"move", "2", "--by", "-5", "--speed", "200", "--acc", "50", "--dec", "60"},
                   {0x52, 0x01, 0x01, 0x00, 0x00, 0xA0, 0x40, 0x32, 0x00, 0x3C, 0x00, 0xC8, 0x00, 0x00, 0x00}},
        PacketCase{{"move", "3", "--by", "2.25"},
                   {0x52, 0x02, 0x41, 0x00, 0x00, 0x10, 0x40, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00, 0x00, 0x00}},
        PacketCase{{"move", "1", "--to", "12.5"},
                   {0x52, 0x00, 0x42, 0x00, 0x00, 0x48, 0x41, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00, 0x00, 0x00}},
        PacketCase{{"move", "6", "--to", "-0.5"},
                   {0x52, 0x05, 0x42, 0x00, 0x00, 0x00, 0xBF, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00, 0x00, 0x00}},
        // home: the reset mode 3, speed 300 = 0x012C.
        PacketCase{{"home", "3", "--speed", "300"},
                   {0x52, 0x02, 0x43, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x2C, 0x01, 0x00, 0x00}}));

// Each instance is a command line that must be rejected while the arguments are parsed.
class Usage : public Zorvctl, public ::testing::WithParamInterface<std::vector<std::string>> {};

// With no transfer logged and no open counted, the refusal came before the tool touched the
// simulator.
TEST_P(Usage, IsRefusedBeforeTouchingTheController)
{
    const Result r = Ctl(GetParam());
    EXPECT_EQ(r.code, kZorvctlUsage);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(zorvsim_log_count(), 0u);
    EXPECT_EQ(zorvsim_open_count(), 0);
}

// The cases cover a missing command, unknown options, axes outside 1 to 6, an outputs value above
// 16 bits, a missing or out-of-range --from, a negative or non-numeric timeout, comma decimals
// such as "1,5", a speed of 0 or above 65535, and an incomplete params subcommand.
INSTANTIATE_TEST_SUITE_P(
    Errors, Usage,
    ::testing::Values(
        std::vector<std::string>{}, std::vector<std::string>{"bogus"}, std::vector<std::string>{"stop", "7"},
        std::vector<std::string>{"stop", "0"}, std::vector<std::string>{"stop", "1", "--hard"},
        std::vector<std::string>{"outputs", "0x10000"}, std::vector<std::string>{"outputs", "12z"},
        std::vector<std::string>{"download"}, std::vector<std::string>{"download", "a.csv", "--watch"},
        std::vector<std::string>{"status", "--bad"}, std::vector<std::string>{"status", "--verify"},
        std::vector<std::string>{"run", "--from"}, std::vector<std::string>{"run", "--from", "70000"},
        std::vector<std::string>{"run", "--timeout", "5"}, std::vector<std::string>{"version", "extra"},
        std::vector<std::string>{"reset", "1"}, std::vector<std::string>{"wait", "--timeout", "-1"},
        std::vector<std::string>{"wait", "--timeout", "abc"}, std::vector<std::string>{"wait", "--timeout", "1,5"},
        std::vector<std::string>{"move", "1"}, std::vector<std::string>{"move", "1", "--by", "1", "--to", "2"},
        std::vector<std::string>{"move", "7", "--by", "1"}, std::vector<std::string>{"move", "1", "--by", "1,5"},
        std::vector<std::string>{"move", "1", "--by", "x"},
        std::vector<std::string>{"move", "1", "--by", "1", "--speed", "0"},
        std::vector<std::string>{"move", "1", "--by", "1", "--speed", "70000"},
        std::vector<std::string>{"move", "1", "--by", "1", "--acc", "-1"},
        std::vector<std::string>{"move", "1", "--by", "1", "--timeout", "1"}, std::vector<std::string>{"home"},
        std::vector<std::string>{"home", "7"}, std::vector<std::string>{"home", "al"},
        std::vector<std::string>{"jog", "1"}, std::vector<std::string>{"jog", "1", "x"},
        std::vector<std::string>{"jog", "0", "+"}, std::vector<std::string>{"jog", "1", "+", "--speed", "9000"},
        std::vector<std::string>{"jog", "1", "+", "--speed", "0"}, std::vector<std::string>{"params"},
        std::vector<std::string>{"params", "show"}, std::vector<std::string>{"params", "set"},
        std::vector<std::string>{"params", "get", "x.zqddp"}, std::vector<std::string>{"params", "get", "-o"},
        std::vector<std::string>{"download", "a.csv", "--params"}));

// Command names written out here, not taken from the tool: each has its help,
// and the man page, the completion script and the README know it.
const char* const kCommandNames[] = {"status",   "version",  "progress", "wait",      "download",  "read-back",
                                     "run",      "pause",    "continue", "terminate", "run-reset", "move",
                                     "home",     "jog",      "stop",     "reset",     "outputs",   "params",
                                     "firmware", "triggers", "preview"};

// Each listed command must answer --help with a usage line and be present in the man page, the
// bash completion and the README; the overall help must list the exit codes 2 to 13 in all three
// places.
TEST_F(Zorvctl, EveryCommandHasHelpAndIsDocumented)
{
    const QByteArray man = Read(ZORVCTL_SOURCE_DIR "/zorvctl.1");
    const QByteArray completion = Read(ZORVCTL_SOURCE_DIR "/zorvctl.bash");
    const QByteArray readme = Read(ZORVCTL_SOURCE_DIR "/README.md");
    // An empty buffer means Read failed, and every search below would then report a misleading
    // absence, so the test stops here instead.
    ASSERT_FALSE(man.isEmpty());
    ASSERT_FALSE(completion.isEmpty());
    ASSERT_FALSE(readme.isEmpty());
    for (const char* cmd : kCommandNames) {
        const Result r = Ctl({cmd, "--help"});
        EXPECT_EQ(r.code, kZorvctlOk) << cmd;
        // rfind with position 0 only matches at the start, so the help text must begin with
        // "usage: zorvctl " followed by the command.
        EXPECT_EQ(r.out.rfind(std::string("usage: zorvctl ") + cmd, 0), 0u) << r.out;
        const QString c = QString::fromLatin1(cmd);
        // The man page pattern is a line starting with .B or .BR, then the name, then a space or
        // the end of the line. Each '-' in the name may also appear escaped as "\-", as in
        // read\-back.
        EXPECT_TRUE(QString::fromUtf8(man).contains(QRegularExpression(
            QStringLiteral("^\\.BR? %1( |$)").arg(QString(c).replace(QLatin1Char('-'), QStringLiteral("\\\\?-"))),
            QRegularExpression::MultilineOption)))
            << cmd << " in zorvctl.1";
        // In the completion script the name only has to appear as a whole word.
        EXPECT_TRUE(QString::fromUtf8(completion).contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(c))))
            << cmd << " in zorvctl.bash";
        // In the README the name must appear as code: a backtick, the name, then a closing
        // backtick or a space, as in `wait --timeout`.
        EXPECT_TRUE(QString::fromUtf8(readme).contains(QRegularExpression(QStringLiteral("`%1[` ]").arg(c))))
            << cmd << " in README.md";
    }
    const Result all = Ctl({"--help"});
    EXPECT_EQ(all.code, kZorvctlOk);
    EXPECT_TRUE(Has(all.out, "Exit codes"));
    for (int code = 2; code <= 13; ++code) {
        // "N " with a trailing space keeps, for example, 1 from matching inside 13.
        EXPECT_TRUE(Has(all.out, std::to_string(code) + " ")) << code;
        // In the man page each exit code is a bold line of its own; in the README it is a table
        // cell.
        EXPECT_TRUE(man.contains(QByteArray(".B ") + QByteArray::number(code) + "\n")) << code << " in zorvctl.1";
        EXPECT_TRUE(readme.contains(QByteArray("| ") + QByteArray::number(code) + " |")) << code << " in README.md";
    }
    // Help alone must never open the controller or send anything.
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

// The overview names --timeout for every command that takes it; the README
// says where the controller lives and the exact speed-ceiling rule.
TEST_F(Zorvctl, TheDocsSayWhatTheToolDoes)
{
    // The overall help is read once; each command's own help decides whether the command takes
    // --timeout.
    const std::string overview = Ctl({"--help"}).out;
    for (const char* cmd : kCommandNames) {
        if (!Has(Ctl({cmd, "--help"}).out, "--timeout"))
            continue;
        // The command's lines in the overview: from "  cmd " to the next command.
        const size_t at = overview.find(std::string("\n  ") + cmd + " ");
        ASSERT_NE(at, std::string::npos) << cmd;
        // The block ends at the first two-space indented line after the command's own line. If
        // there is none, npos makes substr take the rest of the text.
        const size_t next = overview.find("\n  ", overview.find('\n', at + 1));
        EXPECT_TRUE(Has(overview.substr(at, next - at), "--timeout")) << cmd;
    }
    const QByteArray readme = Read(ZORVCTL_SOURCE_DIR "/README.md");
    // The README must state that every process shares the controller of one running zorvsim serve,
    // and must not say that each process has a simulator of its own.
    EXPECT_FALSE(readme.contains("has its own simulated controller"));
    EXPECT_TRUE(readme.contains("Every process reaches the one controller of a running `zorvsim serve`"));
    // The speed rule is checked word for word, line breaks included, so rewrapping that README
    // paragraph breaks the test.
    EXPECT_TRUE(
        readme.contains("a\nspeed of 500 or less is always sent; a speed above 500 is refused (exit 12,\nbefore "
                        "anything moves) when it is also above the axis's speed ceiling."));
    EXPECT_TRUE(readme.contains("compares the records as they travel on the wire"));
}

TEST_F(Zorvctl, VersionOptionNamesTheRelease)
{
    const Result r = Ctl({"--version"});
    EXPECT_EQ(r.code, kZorvctlOk);
    // The whole output must be exactly one line of three dotted numbers; nothing may come before
    // it or after it.
    EXPECT_TRUE(
        QString::fromStdString(r.out).contains(QRegularExpression(QStringLiteral("^zorvctl \\d+\\.\\d+\\.\\d+\\n$"))))
        << r.out;
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

// ---- messages ------------------------------------------------------------------------

TEST_F(Zorvctl, AFolderAsTheOutputIsSaidToBeOneBeforeAnythingIsRead)
{
    // The fixture's temporary directory is an existing folder, so read-back must refuse it as an
    // output file.
    const std::string folder = dir.path().toStdString();
    const Result back = Ctl({"read-back", folder});
    EXPECT_EQ(back.code, kZorvctlBadFile);
    // The full message is compared, so its wording, the trailing "nothing was read" and the final
    // newline are all fixed.
    EXPECT_EQ(back.err, "zorvctl: " + folder + " is a folder; give the name of a table file; nothing was read\n");
    // A path that ends in a slash counts as a folder even when it does not exist yet.
    const Result slash = Ctl({"read-back", Path("new/")});
    EXPECT_EQ(slash.code, kZorvctlBadFile);
    // A folder named like a parameter file checks that params get looks at what the path is, not
    // at its suffix.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(Path("d.zqddp"))));
    const Result params = Ctl({"params", "get", "-o", Path("d.zqddp")});
    EXPECT_EQ(params.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(params.err, Path("d.zqddp") + " is a folder; give the name of a driver parameter file"))
        << params.err;
    // Up to this point the folder checks must have come before any transfer.
    EXPECT_EQ(zorvsim_log_count(), 0u);

    // A save that fails names the system's reason.
    const Result missing = Ctl({"params", "get", "-o", Path("nowhere/p.zqddp")});
    EXPECT_EQ(missing.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(missing.err, "zorvctl: cannot write " + Path("nowhere/p.zqddp") + ": No such file or directory\n"))
        << missing.err;
}

}  // namespace

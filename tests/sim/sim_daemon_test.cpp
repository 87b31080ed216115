// The simulated controller as a device outside the programs: one
// `zorvsim serve` of the test's own, reached by zorvctl processes, the
// zorvsim tool, claim probes and this process.
#include "daemontestutil.h"

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QStringEncoder>

#include "../support/qtprinters.h"

namespace {

using daemontest::DaemonTest;
using daemontest::Outcome;
using Bytes = std::vector<uint8_t>;

// Adds the tools the tests below share to the daemon fixture: zorvctl runs, claim probes, a probe
// that holds the claim, a handle opened in this process, and a look at the stored table items.
class SimDaemon : public DaemonTest {
protected:
    // Runs zorvctl with Env(), so it reaches this test's daemon. As with every Exec, the code is
    // -1 when the process did not exit normally.
    Outcome Zorvctl(const QStringList& args) const { return Exec(QStringLiteral(ZORVCTL_EXE), args); }

    // Starts this test program again as a claim probe. Its standard output is the single "claim=N"
    // line, or "claim=none" when the controller could not be found or opened.
    Outcome Probe(const char* mode) const
    {
        return Exec(QCoreApplication::applicationFilePath(), {QStringLiteral("--claim-probe"), QLatin1String(mode)});
    }

    // A probe that holds the claim until its input closes.
    void StartHolder(QProcess* p) const
    {
        // Start does not wait for any output, and its Outcome is dropped here. Waiting for the
        // first line makes sure the claim is already made before the test goes on; a probe that
        // never started shows up only as that line missing.
        Start(QCoreApplication::applicationFilePath(), {QStringLiteral("--claim-probe"), QStringLiteral("hold")}, p);
        QByteArray out;
        // The probe's output is collected up to the newline. A failed claim prints a different
        // value and the probe ends, and the equality check below catches that.
        ASSERT_TRUE(zorvtest::WaitForOutput(*p, "\n", &out)) << out.constData();
        ASSERT_EQ(out, QByteArray("claim=0\n"));
    }

    // This process's own handle on the daemon's controller.
    usb_dev_handle* OpenHere()
    {
        // The scan runs again on every call, so the bus list reflects plugs, unplugs, power cycles
        // and daemon restarts. zorvsim_use_daemon in SetUp points these calls at the test's own
        // daemon.
        usb_init();
        usb_find_busses();
        usb_find_devices();
        // Returns the first device that matches the vendor and product ids, opened but not
        // claimed. It returns nullptr when no such device is listed or usb_open fails. Callers
        // claim the handle if they need to and close it themselves.
        for (usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
            for (struct usb_device* d = bus->devices; d; d = d->next)
                if (d->descriptor.idVendor == 0x4152 && d->descriptor.idProduct == 0x0120)
                    return usb_open(d);
        return nullptr;
    }

    // Sends b on endpoint 0x02 with a 300 ms timeout and returns the library's result unchanged:
    // the number of bytes written, or a negative error such as -19 after an unplug or restart.
    static int Write(usb_dev_handle* h, const Bytes& b)
    {
        return usb_bulk_write(h, 0x02, reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()), 300);
    }

    // Copies item i of the table into an 88-byte buffer. When n is negative (no such item), the
    // result is an empty vector rather than a negative length.
    Bytes Item(int table, int i) const
    {
        uint8_t b[88];
        const int n = zorvsim_table_item(table, i, b, sizeof b);
        return Bytes(b, b + std::max(0, n));
    }
};

// The program's table layout, GBK, as zorvctl writes it on read-back.
QByteArray TableCsv()
{
    // The header row is built in three parts: axis 1's columns, then the same eight columns for
    // axes 2 to 6 via arg, then the closing columns. It ends with CRLF.
    QString text = QStringLiteral("序列名称,动作类型,轴1模式/端口输出/延时时间,轴1数值类型,轴1目标位置,"
                                  "轴1加速度,轴1减速度,轴1速度,轴1最低速度,轴1方向,");
    for (int n = 2; n <= 6; ++n)
        text +=
            QStringLiteral("轴%1模式,轴%1数值类型,轴%1目标位置,轴%1加速度,轴%1减速度,轴%1速度,轴%1最低速度,轴%1方向,")
                .arg(n);
    text += QStringLiteral("第三点X轴坐标,第三点Y轴坐标,同步X轴序号,同步Y轴序号,第三点类型\r\n");
    // One data row follows for each action kind from 0 to 5, six rows in all, which matches the
    // zorvsim_table_count(0) == 6 checks. The multi-axis row pads axes 2 to 5 with zero fields so
    // it has as many fields as the header.
    text += QStringLiteral("单轴运动0,0,1,0,40.500,100,100,1000,10,1,2\r\n");
    text += QStringLiteral("多轴运动0,1,6,1,4000.000,200,200,500,5,1,6,1,4000.000,200,200,500,5,1");
    for (int a = 2; a < 6; ++a)
        text += QStringLiteral(",0,0,0.000,0,0,0,0,0");
    text += QStringLiteral(",1.500,-2.250,0,0,0\r\n");
    text += QStringLiteral("端口输出0,2,10000000101\r\n");
    text += QStringLiteral("延时0,3,500\r\n");
    text += QStringLiteral("复位序列0,4,0\r\n");
    text += QStringLiteral("暂停0,5,0\r\n");
    // The text is encoded as GBK because read-back writes GBK, and the tests compare raw bytes,
    // not decoded text.
    QStringEncoder gbk("GBK");
    return gbk.encode(text);
}

// A file that is missing or unreadable gives an empty array, so a comparison against the expected
// bytes fails instead of aborting the test.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here leaves only this helper; the calling test keeps running, and its later
// checks then fail on the missing file.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Item 0 of the table above in its packed form: kind 0, axis 2, mode 1 with
// direction forward, 40.5 mm, 100, 100, 1000, 10.
const Bytes kSelfItem{0x00, 0x02, 0x41, 0x00, 0x00, 0x22, 0x42, 0x64, 0x00, 0x64, 0x00, 0xE8, 0x03, 0x0A, 0x00};

// Two separate zorvctl processes do the download and the read-back, so the table can only pass
// between them through the daemon's controller.
TEST_F(SimDaemon, TableDownloadedByOneZorvctlIsReadBackByAnotherByteExactly)
{
    StartDaemon();
    const QString in = m_dir.filePath(QStringLiteral("in.csv"));
    const QString back = m_dir.filePath(QStringLiteral("back.csv"));
    WriteFile(in, TableCsv());
    const Outcome d = Zorvctl({QStringLiteral("download"), in});
    ASSERT_EQ(d.code, 0) << d.err.constData();
    const Outcome r = Zorvctl({QStringLiteral("read-back"), back});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(ReadFile(back), TableCsv());

    // The stored items are checked in packed form as well, so a fault that the CSV round trip
    // would hide still shows up here.
    ASSERT_EQ(zorvsim_table_count(0), 6);
    EXPECT_EQ(Item(0, 0), kSelfItem);
    EXPECT_EQ(Item(0, 2), (Bytes{0x02, 0x05, 0x04}));
    EXPECT_EQ(Item(0, 3), (Bytes{0x03, 0xF4, 0x01}));
    EXPECT_EQ(Item(0, 5), (Bytes{0x05}));
}

TEST_F(SimDaemon, FlashSurvivesARestartOfTheDaemonMotionDoesNot)
{
    StartDaemon();
    const QString in = m_dir.filePath(QStringLiteral("in.csv"));
    WriteFile(in, TableCsv());
    ASSERT_EQ(Zorvctl({QStringLiteral("download"), in}).code, 0);
    // Sets a nonzero input word so that, after the restart, the inputs can be shown to drop back
    // to 0.
    ASSERT_EQ(Zorvsim({QStringLiteral("inputs"), QStringLiteral("0x3")}).code, 0);
    usb_dev_handle* h = OpenHere();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(usb_claim_interface(h, 0), 0);
    // Axis 4 runs on; outputs on.
    ASSERT_EQ(Write(h, {0x52, 0x03, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 0, 0}), 15);
    ASSERT_EQ(Write(h, {0x59, 0x05, 0x04}), 3);
    // Waits until axis 4 has really moved. Without this, the zero position seen after the restart
    // would prove nothing.
    ASSERT_TRUE(zorvtest::WaitUntil([] {
        DevStatus s{};
        zorvsim_get_dev_status(&s);
        return s.axis[3].stepPosition > 0;
    }));

    // StopDaemon sends SIGTERM, which makes the daemon save its state file. The check that the
    // file exists shows it was written before the second start reads it.
    StopDaemon();
    EXPECT_TRUE(QFile::exists(m_state));
    StartDaemon();

    // The handle from before is gone with the old power; a new one works.
    EXPECT_EQ(Write(h, {0xFF}), -19);
    EXPECT_EQ(usb_close(h), 0);
    // Flash content comes back unchanged after the restart: the same item count, and item 0
    // identical byte for byte.
    EXPECT_EQ(zorvsim_table_count(0), 6);
    EXPECT_EQ(Item(0, 0), kSelfItem);
    DevStatus s{};
    zorvsim_get_dev_status(&s);
    // Motion, inputs and outputs are back at power-on values, unlike the flash.
    EXPECT_EQ(s.axis[3].stepPosition, 0);
    EXPECT_EQ(s.axis[3].motionState, 0);
    EXPECT_EQ(s.inputPorts, 0);
    EXPECT_EQ(zorvsim_get_outputs(), 0);
    const QString back = m_dir.filePath(QStringLiteral("back.csv"));
    ASSERT_EQ(Zorvctl({QStringLiteral("read-back"), back}).code, 0);
    EXPECT_EQ(ReadFile(back), TableCsv());
}

TEST_F(SimDaemon, SecondClaimFailsAsBusyUntilTheHolderEndsOrCrashes)
{
    StartDaemon();
    // Both rounds use one daemon. The first kills the holder; the second lets it end by closing
    // its input. In both cases the daemon must free the claim without any release call.
    for (bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "holder killed" : "holder ends without releasing");
        QProcess holder;
        StartHolder(&holder);
        EXPECT_EQ(zorvsim_claim_holder(), holder.processId());
        // While the claim is held, another process's claim returns -16.
        EXPECT_EQ(Probe("try").out, QByteArray("claim=-16\n"));
        const Outcome status = Zorvsim({QStringLiteral("status")});
        EXPECT_TRUE(status.out.contains("held by:     process " + QByteArray::number(holder.processId())))
            << status.out.constData();
        EXPECT_EQ(Zorvctl({QStringLiteral("status")}).code, 11)
            << "zorvctl reports the controller as held by another program";
        if (crash)
            ::kill(pid_t(holder.processId()), SIGKILL);
        else
            holder.closeWriteChannel();
        // The holder has ended, but the daemon may notice that a little later, so the claim is
        // polled instead of checked once.
        ASSERT_TRUE(holder.waitForFinished(60000));
        ASSERT_TRUE(zorvtest::WaitUntil([] { return zorvsim_claim_holder() == 0; }));
        EXPECT_EQ(Probe("try").out, QByteArray("claim=0\n"));
    }
    // Once both rounds are over nothing holds the claim, so zorvctl succeeds.
    EXPECT_EQ(Zorvctl({QStringLiteral("status")}).code, 0);
}

TEST_F(SimDaemon, PulseOnAPortWithAStartTriggerStartsTheActionTable)
{
    StartDaemon();
    usb_dev_handle* h = OpenHere();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(usb_claim_interface(h, 0), 0);
    // Start on a rising PI3; the table: a delay of 60 s.
    ASSERT_EQ(Write(h, {0x5F, 0x04, 0x00, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 17);
    ASSERT_EQ(Write(h, {0x54, 0x00, 0x00, 0x03, 0x60, 0xEA}), 6);
    // The handle is closed before the pulses; the trigger and the table stay in the device.
    ASSERT_EQ(usb_close(h), 0);
    ASSERT_EQ(zorvsim_sequence_running(), 0);

    // Pulses come from separate zorvsim processes while this process only watches the shared
    // state.
    EXPECT_EQ(Zorvsim({QStringLiteral("pulse"), QStringLiteral("2")}).code, 0);
    EXPECT_EQ(zorvsim_sequence_running(), 0) << "another port";
    const Outcome pulse =
        Zorvsim({QStringLiteral("pulse"), QStringLiteral("3"), QStringLiteral("--width"), QStringLiteral("20")});
    ASSERT_EQ(pulse.code, 0) << pulse.err.constData();
    EXPECT_EQ(zorvsim_sequence_running(), 1);
    const Outcome status = Zorvsim({QStringLiteral("status")});
    EXPECT_TRUE(status.out.contains("run:         action table, item 0\n")) << status.out.constData();
    ASSERT_TRUE(zorvtest::WaitUntil([] { return zorvsim_get_inputs() == 0; })) << "the port goes back";
}

// The walkthrough of the simulator's README without the program's window:
// zorvctl sets the start trigger and downloads the table, a pulse starts it.
TEST_F(SimDaemon, PulseStartsTheTableAfterZorvctlSetTheTrigger)
{
    StartDaemon();
    const QString table = m_dir.filePath(QStringLiteral("table.csv"));
    WriteFile(table, TableCsv());
    // The masks are read straight back from the device to show what zorvctl's trigger command
    // wrote.
    const Outcome trig = Zorvctl({QStringLiteral("triggers"), QStringLiteral("set-standard"), QStringLiteral("--start"),
                                  QStringLiteral("PI1:rise"), QStringLiteral("--no-save")});
    ASSERT_EQ(trig.code, 0) << trig.err.constData();
    PortInTrigNor nor;
    zorvsim_get_trig_nor(&nor);
    // Start on a rising PI1 (bit 0), every other rule "none" (bit 10).
    EXPECT_EQ(nor.startMask, 0x0401);
    EXPECT_EQ(nor.startLevel, 0x0001);
    EXPECT_EQ(nor.pauseMask, 0x0400);
    // The download must not start the table on its own; only the pulse below does.
    const Outcome down = Zorvctl({QStringLiteral("download"), table});
    ASSERT_EQ(down.code, 0) << down.err.constData();
    ASSERT_EQ(zorvsim_sequence_running(), 0);

    const Outcome pulse = Zorvsim({QStringLiteral("pulse"), QStringLiteral("1")});
    ASSERT_EQ(pulse.code, 0) << pulse.err.constData();
    EXPECT_EQ(zorvsim_sequence_running(), 1);
}

// A flash that cannot be written to the state file is no silent loss: the
// daemon says so, its status shows it, and it ends with exit code 5 unless
// a later save succeeded.
TEST_F(SimDaemon, AStateFileThatCannotBeWrittenIsShownAndFailsTheEnd)
{
    StartDaemon();
    // A folder where the state file should be: every save fails.
    ASSERT_TRUE(QDir().mkpath(m_state));
    usb_dev_handle* h = OpenHere();
    ASSERT_NE(h, nullptr);
    // A table write changes the flash and so makes the daemon save. Only the number of bytes sent
    // is checked here.
    ASSERT_EQ(Write(h, {0x54, 0x00, 0x00, 0x03, 0x05, 0x00}), 6);
    QByteArray shown;
    // The status is polled because it may not show the failed save right away.
    ASSERT_TRUE(zorvtest::WaitUntil([&] {
        shown = Zorvsim({QStringLiteral("status")}).out;
        return shown.contains("flash not saved:");
    })) << shown.constData();
    EXPECT_TRUE(shown.contains("state file:  " + QFile::encodeName(m_state) + "; flash not saved: "))
        << shown.constData();

    // Saved again once the folder is gone.
    ASSERT_TRUE(QDir(m_state).removeRecursively());
    ASSERT_TRUE(zorvtest::WaitUntil([&] {
        shown = Zorvsim({QStringLiteral("status")}).out;
        return !shown.contains("flash not saved");
    })) << shown.constData();
    EXPECT_TRUE(QFile::exists(m_state));

    // Not saved at the end: exit code 5 and the reason.
    ASSERT_TRUE(QFile::remove(m_state));
    ASSERT_TRUE(QDir().mkpath(m_state));
    ASSERT_EQ(Write(h, {0x54, 0x01, 0x00, 0x03, 0x06, 0x00}), 6);
    usb_close(h);
    ASSERT_TRUE(
        zorvtest::WaitUntil([&] { return Zorvsim({QStringLiteral("status")}).out.contains("flash not saved:"); }));
    ::kill(pid_t(m_daemon->processId()), SIGTERM);
    ASSERT_TRUE(m_daemon->waitForFinished(60000));
    EXPECT_EQ(m_daemon->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_daemon->exitCode(), 5);
    const QByteArray err = m_daemon->readAllStandardError();
    EXPECT_TRUE(err.contains("zorvsim: ending with the flash not saved: ")) << err.constData();
    // Resetting the process leaves TearDown's StopDaemon nothing to stop.
    m_daemon.reset();
}

// Each usage error names the argument the command expects and its range.
TEST_F(SimDaemon, UsageErrorsNameTheExpectedArgument)
{
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{QStringLiteral("pulse"), QStringLiteral("11")}, "zorvsim: pulse PORT: 1-10, not '11'\n"},
        {{QStringLiteral("pulse")}, "zorvsim: pulse PORT: 1-10, missing\n"},
        {{QStringLiteral("pulse"), QStringLiteral("1"), QStringLiteral("--width")},
         "zorvsim: pulse --width MS: 1-3600000"},
        {{QStringLiteral("inputs"), QStringLiteral("1024")}, "zorvsim: inputs WORD: 0-1023"},
        {{QStringLiteral("fault"), QStringLiteral("reject-stage"), QStringLiteral("9")},
         "zorvsim: fault reject-stage STAGE: 0-5\n"},
        {{QStringLiteral("fault"), QStringLiteral("open")}, "zorvsim: fault open N: a count"},
        {{QStringLiteral("fault"), QStringLiteral("short-read"), QStringLiteral("1")},
         "zorvsim: fault short-read N DROP:"},
        {{QStringLiteral("serve"), QStringLiteral("--state")}, "zorvsim: serve --state FILE: "},
    };
    // No daemon runs in this test, so each of these errors is reported before any connection is
    // tried. startsWith allows a message to continue past the expected prefix.
    for (const auto& c : cases) {
        const Outcome r = Zorvsim(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.startsWith(c.says)) << r.err.constData();
    }
}

TEST_F(SimDaemon, DamagedStateFileIsSetAside)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("state")));
    // The content is something the daemon cannot load as a flash.
    const QByteArray garbage("ZSFLASH1 this is no flash");
    WriteFile(m_state, garbage);
    StartDaemon();
    // Starting and then stopping the daemon collects its standard error in m_daemonErr:
    // StartDaemon stores what was written up to "listening", and StopDaemon appends the rest.
    StopDaemon();
    EXPECT_TRUE(m_daemonErr.contains("is damaged")) << m_daemonErr.constData();
    EXPECT_TRUE(m_daemonErr.contains("set aside as " + QFile::encodeName(m_state) + ".damaged-"))
        << m_daemonErr.constData();
    const QStringList aside =
        QDir(m_dir.filePath(QStringLiteral("state"))).entryList({QStringLiteral("controller.state.damaged-*")});
    // Exactly one file is set aside, and it holds the damaged bytes unchanged.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadFile(m_dir.filePath(QStringLiteral("state/")) + aside[0]), garbage);

    // Power-on defaults, and a good file again once the flash changes.
    StartDaemon();
    // Nothing from the damaged file is loaded.
    EXPECT_EQ(zorvsim_table_count(0), 0);
    usb_dev_handle* h = OpenHere();
    ASSERT_NE(h, nullptr);
    // A single table write gives one item, which is saved at the stop and loaded at the next
    // start.
    ASSERT_EQ(Write(h, {0x54, 0x00, 0x00, 0x05}), 4);
    usb_close(h);
    StopDaemon();
    StartDaemon();
    EXPECT_EQ(zorvsim_table_count(0), 1);
    // StartDaemon replaces m_daemonErr, so this looks only at the latest start.
    EXPECT_FALSE(m_daemonErr.contains("damaged"));
}

TEST_F(SimDaemon, ToolCommandsAndTheirExitCodes)
{
    // Without a daemon: help works, everything else says there is none.
    const Outcome help = Zorvsim({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains("Exit codes"));
    // Each command's help works without a daemon and begins with its own usage line.
    for (const char* cmd :
         {"serve", "plug", "unplug", "inputs", "pulse", "status", "log", "fault", "power-cycle", "erase"}) {
        const Outcome r = Zorvsim({QLatin1String(cmd), QStringLiteral("--help")});
        EXPECT_EQ(r.code, 0) << cmd;
        EXPECT_TRUE(r.out.startsWith(QByteArray("usage: zorvsim ") + cmd)) << r.out.constData();
    }
    // With no daemon listening on the socket, commands end with exit code 3.
    const Outcome none = Zorvsim({QStringLiteral("status")});
    EXPECT_EQ(none.code, 3);
    EXPECT_TRUE(none.err.contains("no simulated controller listens on " + QFile::encodeName(m_socket)));
    struct Usage {
        QStringList args;
    } const usage[] = {
        {{}},
        {{QStringLiteral("frob")}},
        {{QStringLiteral("inputs"), QStringLiteral("1024")}},
        {{QStringLiteral("inputs")}},
        {{QStringLiteral("pulse"), QStringLiteral("11")}},
        {{QStringLiteral("pulse"), QStringLiteral("1"), QStringLiteral("--width")}},
        {{QStringLiteral("plug"), QStringLiteral("now")}},
        {{QStringLiteral("fault"), QStringLiteral("write")}},
        {{QStringLiteral("fault"), QStringLiteral("reply"), QStringLiteral("XYZ")}},
        {{QStringLiteral("serve"), QStringLiteral("--state"), QStringLiteral("a"), QStringLiteral("--no-state")}}};
    // Each usage error ends with exit code 2, before any daemon is contacted.
    for (const Usage& u : usage)
        EXPECT_EQ(Zorvsim(u.args).code, 2) << u.args.join(QLatin1Char(' ')).toStdString();

    StartDaemon();
    // A second serve on the same socket is refused with exit code 4.
    const Outcome second = Zorvsim({QStringLiteral("serve"), QStringLiteral("--no-state")});
    EXPECT_EQ(second.code, 4);
    EXPECT_TRUE(second.err.contains("already listens")) << second.err.constData();

    EXPECT_EQ(Zorvsim({QStringLiteral("unplug")}).code, 0);
    EXPECT_EQ(zorvsim_is_plugged(), 0);
    EXPECT_TRUE(Zorvsim({QStringLiteral("status")}).out.startsWith("controller:  unplugged\n"));
    EXPECT_EQ(Zorvsim({QStringLiteral("plug")}).code, 0);
    EXPECT_EQ(zorvsim_is_plugged(), 1);
    EXPECT_EQ(Zorvsim({QStringLiteral("inputs"), QStringLiteral("0b1000000101")}).code, 0);
    EXPECT_EQ(zorvsim_get_inputs(), 0x205);

    usb_dev_handle* h = OpenHere();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(
        Zorvsim({QStringLiteral("fault"), QStringLiteral("write"), QStringLiteral("2"), QStringLiteral("-5")}).code, 0);
    // The fault is armed for two writes, but only one is sent; fault clear drops the second, so
    // the next write goes through.
    EXPECT_EQ(Write(h, {0xFF}), -5);
    EXPECT_EQ(Zorvsim({QStringLiteral("fault"), QStringLiteral("clear")}).code, 0);
    EXPECT_EQ(Write(h, {0xFF}), 1);
    EXPECT_EQ(Zorvsim({QStringLiteral("fault"), QStringLiteral("reply"), QStringLiteral("c0"), QStringLiteral("03"),
                       QStringLiteral("01")})
                  .code,
              0);
    char buf[8];
    // The canned reply is read without a command written before it.
    ASSERT_EQ(usb_bulk_read(h, 0x82, buf, 8, 100), 3);
    EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{0xC0, 0x03, 0x01}));

    zorvsim_log_clear();
    ASSERT_EQ(Write(h, {0x59, 0x05, 0x04}), 3);
    const Outcome log = Zorvsim({QStringLiteral("log")});
    EXPECT_EQ(log.code, 0);
    // Each log line carries the sending process's id, the direction, the endpoint, the lengths and
    // the bytes in hex.
    const QByteArray line = "  " + QByteArray::number(::getpid()) + "  OUT 0x02    3      3  59 05 04\n";
    EXPECT_TRUE(log.out.contains(line)) << log.out.constData();

    ASSERT_EQ(Write(h, {0x54, 0x00, 0x00, 0x05}), 4);
    EXPECT_EQ(Zorvsim({QStringLiteral("erase")}).code, 0);
    EXPECT_EQ(zorvsim_table_count(0), 0);
    // A power cycle kills open handles with -19. The controller takes some time to come back on
    // the bus, which is why OpenHere is polled.
    EXPECT_EQ(Zorvsim({QStringLiteral("power-cycle")}).code, 0);
    EXPECT_EQ(Write(h, {0xFF}), -19);
    usb_close(h);
    ASSERT_TRUE(zorvtest::WaitUntil([this] { return OpenHere() != nullptr; })) << "back on the bus after the restart";

    // The daemon going away mid-command is a lost connection.
    QProcess follower;
    // log --follow keeps running until the daemon stops; that ends it with exit code 6.
    Start(QStringLiteral(ZORVSIM_TOOL), {QStringLiteral("log"), QStringLiteral("--follow")}, &follower);
    ASSERT_TRUE(follower.waitForReadyRead(60000));
    StopDaemon();
    ASSERT_TRUE(follower.waitForFinished(60000));
    EXPECT_EQ(follower.exitCode(), 6);
}

TEST_F(SimDaemon, ThreadsOfOneProcessAndOtherProcessesShareTheController)
{
    StartDaemon();
    zorvsim_log_clear();
    // Four threads of this process write at once over its one connection;
    // then zorvctl processes query the status.
    constexpr int kThreads = 4, kWrites = 300;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread opens its own handle without claiming it and writes a packet that carries
        // its thread number.
        threads.emplace_back([this, t, &failures] {
            usb_dev_handle* h = OpenHere();
            if (!h) {
                ++failures;
                return;
            }
            for (int i = 0; i < kWrites; ++i)
                if (Write(h, {0x59, static_cast<uint8_t>(t), 0x00}) != 3)
                    ++failures;
            usb_close(h);
        });
    }
    for (std::thread& th : threads)
        th.join();
    // The threads are all joined before any zorvctl query, for the reason given below.
    EXPECT_EQ(failures.load(), 0);
    // Other processes then query the same controller. (Not while the threads
    // write: any command replaces the controller's pending answer, so an
    // unclaimed writer between a query and its read takes the answer away,
    // as it would on the bus.)
    for (int i = 0; i < 3; ++i) {
        const Outcome o = Zorvctl({QStringLiteral("status")});
        EXPECT_EQ(o.code, 0) << o.err.constData();
    }
    // Every write arrived once, each logged with this process's id.
    int mine = 0;
    ZorvSimTransfer t;
    // The loop reads the log until zorvsim_log_get returns 0.
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i)
        if (t.endpoint == 0x02 && t.bytes[0] == 0x59) {
            EXPECT_EQ(t.pid, ::getpid());
            ++mine;
        }
    // 4 threads times 300 writes makes 1200 logged packets, each with this process's id.
    EXPECT_EQ(mine, kThreads * kWrites);
}

}  // namespace

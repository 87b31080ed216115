// The controller unplugged at every request of every operation that talks to
// it (operation x k). An operation runs once without a fault, which counts
// the requests it makes of the controller (open, set configuration, claim
// and every bulk transfer: zorvsim_request_count); then, for every k below
// that count, the simulator leaves the bus just before request k and the
// operation runs again. Each time:
//   - nothing crashes and nothing hangs beyond the time-outs (the command-line
//     tool's waits run on the simulator's manual clock, the transfers have no
//     latency, and the whole test stays far inside its ctest time-out);
//   - the operation reports the failure (the tool by its exit code and a
//     message; the program by its message box, or by the watcher thread's
//     notice in the status bar, which is how the program learns of a lost
//     controller after a call whose result it ignores);
//   - the link is closed (no handle of the controller stays open);
//   - no file the operation would save is damaged (the folder holds exactly
//     what it held before);
//   - once the controller is back on the bus, a new connection works.
//
// The operations run as the program runs them (the main frame, its polling
// threads, the jog panel and the trigger editor, against the real library)
// and as the command-line tool runs them (table transfers, driver
// parameters, firmware, run control, moves: the tool runs the program's own
// model code for these, the same sequence transfer, firmware engine,
// action files and parameter files).
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../support/forwardinglink.h"
#include "../support/hermetic.h"
#include "../support/testhooks.h"
#include "../support/waituntil.h"
#include "config/realtimeopdlg.h"
#include "config/trigsettingdlg.h"
#include "drvparamfile.h"
#include "frame/mainfrm.h"
#include "joglogic.h"
#include "platform/appfolder.h"
#include "platform/statusbar.h"
#include "resource.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"
#include "session/devicesession.h"
#include "session/devlink.h"
#include "zorvctl.h"
#include "zorvlink.h"
#include "zorvsim.h"

namespace {

// ---- the command-line tool -------------------------------------------------------------

struct ToolResult {
    int code;
    std::string out, err;
};

// Waits and time-outs run on the simulator's manual clock; the dead-man
// input of jog is a pipe whose end has come (the jog stops at once).
ToolResult Ctl(std::vector<std::string> args)
{
    args.insert(args.begin(), "zorvctl");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    ZorvctlHooks h;
    h.sleep = [](int ms) { zorvsim_advance_ms(static_cast<unsigned>(ms)); };
    h.nowMs = [] { return static_cast<int64_t>(zorvsim_now_ms()); };
    int pipeFds[2];
    if (::pipe(pipeFds) == 0) {
        ::close(pipeFds[1]);
        h.stdinFd = pipeFds[0];
    }
    const int code = zorvctlMain(static_cast<int>(argv.size()), argv.data(), out, err, h);
    if (h.stdinFd > 0)
        ::close(h.stdinFd);
    return {code, out.str(), err.str()};
}

// ---- the program's link, with the polling threads held -------------------------------

// The real link. Calls from the frame's two polling threads (any thread but
// the window's) wait at a gate of their kind until the test lets them
// through, so that the requests of an operation are the operation's alone
// and the threads run exactly the cycles a test asks for.
class GatedLink : public ForwardingLink {
public:
    enum Kind { Read = 0, Watch = 1 };

    GatedLink() : m_window(std::this_thread::get_id()) {}

    // Lets n more calls of kind through (-1: every call, from now on).
    void Allow(Kind kind, int n)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_permits[kind] = n < 0 ? -1 : m_permits[kind] + n;
        }
        m_cv.notify_all();
    }
    void OpenAll()
    {
        Allow(Read, -1);
        Allow(Watch, -1);
    }
    // Shuts both gates; only while no polling thread runs.
    void ShutAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_permits[Read] = m_permits[Watch] = 0;
    }
    int Completed(Kind kind) const { return m_completed[kind].load(); }

    bool GetStatus() override
    {
        Pass pass(*this, Watch);
        return ForwardingLink::GetStatus();
    }
    int SendDummy() override
    {
        Pass pass(*this, Watch);
        return ForwardingLink::SendDummy();
    }
    int GetAllStatus(DevStatus* status) override
    {
        Pass pass(*this, Read);
        return ForwardingLink::GetAllStatus(status);
    }

private:
    // Waits (off the window's thread) for a permit, at most
    // zorvtest::kWaitLimit (then the test fails and the call goes through);
    // counts the call done when it goes out of scope.
    class Pass {
    public:
        Pass(GatedLink& link, Kind kind) : m_link(link), m_kind(kind)
        {
            m_gated = std::this_thread::get_id() != link.m_window;
            if (!m_gated)
                return;
            std::unique_lock<std::mutex> lock(link.m_mutex);
            if (!link.m_cv.wait_for(lock, zorvtest::kWaitLimit, [&] { return link.m_permits[kind] != 0; }))
                ADD_FAILURE() << "a polling thread was never let through its gate";
            if (link.m_permits[kind] > 0)
                --link.m_permits[kind];
        }
        ~Pass()
        {
            if (m_gated)
                ++m_link.m_completed[m_kind];
        }

    private:
        GatedLink& m_link;
        Kind m_kind;
        bool m_gated = false;
    };

    const std::thread::id m_window;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_permits[2] = {0, 0};
    std::atomic<int> m_completed[2] = {{0}, {0}};
};

// ---- the table ------------------------------------------------------------------------------

class Sweep;

// What a run of an operation gave.
struct Outcome {
    bool failed = false;  // it reported a failure
    std::string report;   // in the words the operator sees
    int code = 0;         // the tool's exit code
};

enum class Side { Tool, Program };

struct Operation {
    const char* name;
    Side side;
    // Once, before the first run: what the controller (its flash outlives an
    // unplug) and, for the program, its windows hold.
    std::function<void(Sweep&)> prepare;
    // Before every run: the files the operation starts from.
    std::function<void(Sweep&)> files;
    std::function<Outcome(Sweep&)> run;
    // Program: the frame is connected before the run (every operation but
    // the connection itself).
    bool connected = true;
    // Tool: the exit codes that report a controller lost after the link was
    // opened (an unplug during the opening gives kZorvctlNoController).
    std::set<int> lostCodes = {kZorvctlLost};
};

void PrintTo(const Operation& op, std::ostream* os)
{
    *os << op.name;
}

class Sweep : public ::testing::TestWithParam<Operation> {
public:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    std::string PathStd(const char* name) const { return Path(name).toStdString(); }
    CMainFrame* Frame() const { return m_frame.get(); }
    GatedLink& Link() { return m_link; }

    // A tool command; "@name" arguments are files in the test's folder.
    Outcome Tool(std::vector<std::string> args)
    {
        for (std::string& s : args)
            if (s.rfind("@", 0) == 0)
                s = PathStd(s.c_str() + 1);
        const ToolResult r = Ctl(args);
        Outcome o;
        o.failed = r.code != kZorvctlOk;
        o.report = r.err;
        o.code = r.code;
        return o;
    }

    // A command of the frame's ribbon.
    Outcome Command(int id)
    {
        m_frame->OnCommand(id);
        return {};
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        if (GetParam().side == Side::Tool) {
            zorvsim_use_manual_clock(1);
            zorvsim_set_fw_reenumerate_ms(300);
        } else {
            ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("AppInfo")));
            plat::SetAppFolderForTesting(m_dir.path());
            m_session = std::make_unique<CDeviceSession>(&m_link);
            m_frame = std::make_unique<CMainFrame>(*m_session);
            // Between two cycles the threads wait only briefly, so that a
            // lost controller is noticed at once once the gates are open.
            m_frame->Session().Poller().SetSleepFunction([](int, const std::function<bool()>& stop) {
                for (int i = 0; i < 2 && !stop(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        }
    }

    void TearDown() override
    {
        m_link.OpenAll();
        m_frame.reset();
        m_session.reset();
        plat::SetAppFolderForTesting(zorvtest::ProcessAppFolder::Path());
        zorvsim_reset();
    }

    // Everything the folder holds, names and bytes.
    std::vector<std::pair<QString, QByteArray>> Folder() const
    {
        std::vector<std::pair<QString, QByteArray>> v;
        for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile f(m_dir.filePath(n));
            v.emplace_back(n, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        }
        return v;
    }

    // Program: the frame connected with both threads held at their gates.
    void Connect()
    {
        m_link.ShutAll();
        m_frame->Session().ConnectDevice();
        ASSERT_TRUE(m_frame->Session().IsConnected());
        m_boxes.clear();
    }

    void Disconnect()
    {
        m_link.OpenAll();
        m_frame->Session().DisconnectDevice();
        ASSERT_FALSE(m_frame->Session().IsConnected());
        m_boxes.clear();
    }

    // Runs the operation once as the program or the tool would: for the
    // program, the threads are let go afterwards, so that a lost controller
    // is noticed and the link closed as in use.
    Outcome Run(const Operation& op)
    {
        if (op.side == Side::Tool)
            return op.run(*this);
        Outcome o = op.run(*this);
        m_link.OpenAll();
        if (!o.failed) {
            // The frame's notices of the loss (a controller still there is
            // told apart below).
            (void)zorvtest::WaitUntil([&] { return !m_frame->Session().IsConnected(); }, zorvtest::Events::Process,
                                      std::chrono::seconds(10));
            const QString notice = m_frame->CaptionStatusBar()->paneText(res::ID_INDICATOR_STATUS);
            const QStringList boxes = m_boxes.texts();
            o.failed = !m_frame->Session().IsConnected() && (!notice.isEmpty() || !boxes.isEmpty());
            o.report = (notice + boxes.join(QLatin1Char('|'))).toStdString();
        }
        return o;
    }

    QTemporaryDir m_dir;
    GatedLink m_link;
    plat::MessageBoxSpy m_boxes;
    std::unique_ptr<CDeviceSession> m_session;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_P(Sweep, EveryRequestOfTheOperation)
{
    const Operation& op = GetParam();
    const auto started = std::chrono::steady_clock::now();
    // A connection of the tool opens (open, set configuration, claim) before
    // anything else.
    constexpr int kOpeningRequests = 3;

    op.prepare(*this);
    ASSERT_FALSE(HasFatalFailure());

    // Once without a fault: it works, and its requests are counted.
    op.files(*this);
    if (op.side == Side::Program && op.connected)
        Connect();
    const unsigned long before = zorvsim_request_count();
    const Outcome clean = op.run(*this);
    const int requests = static_cast<int>(zorvsim_request_count() - before);
    ASSERT_FALSE(clean.failed) << clean.report;
    ASSERT_GT(requests, 0);
    if (op.side == Side::Program)
        Disconnect();

    for (int k = 0; k < requests; ++k) {
        SCOPED_TRACE("unplugged before request " + std::to_string(k) + " of " + std::to_string(requests));
        op.files(*this);
        const auto files = Folder();
        zorvsim_log_enable(0);  // the log would slow the long sweeps down
        if (op.side == Side::Program && op.connected) {
            Connect();
            ASSERT_FALSE(HasFatalFailure());
        }
        zorvsim_unplug_before_request(k);
        const Outcome r = op.side == Side::Tool ? op.run(*this) : Run(op);
        zorvsim_log_enable(1);

        // The unplug happened, and the failure is reported.
        EXPECT_FALSE(zorvsim_is_plugged());
        EXPECT_TRUE(r.failed);
        EXPECT_FALSE(r.report.empty());
        if (op.side == Side::Tool) {
            if (k < kOpeningRequests)
                EXPECT_EQ(r.code, kZorvctlNoController) << r.report;
            else
                EXPECT_TRUE(op.lostCodes.count(r.code)) << "exit " << r.code << ": " << r.report;
        } else {
            // The connection's own message box, or the watcher's notice.
            EXPECT_EQ(QString::fromStdString(r.report),
                      op.connected ? QStringLiteral("设备断开，重新连接") : QStringLiteral("无法启动设备!"));
            EXPECT_FALSE(m_frame->Session().IsConnected());
        }
        // The link is closed.
        EXPECT_EQ(zorvsim_open_handles(), 0);
        // No file was damaged: the folder holds what it held before.
        EXPECT_EQ(Folder(), files) << "the files changed";

        // The controller back on the bus: a new connection works.
        zorvsim_set_plugged(1);
        if (op.side == Side::Tool) {
            zorvsim_advance_ms(1000);
            const ToolResult again = Ctl({"status"});
            EXPECT_EQ(again.code, kZorvctlOk) << again.err;
        } else {
            m_boxes.clear();
            m_frame->Session().ConnectDevice();
            EXPECT_TRUE(m_frame->Session().IsConnected());
            EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("成功启动设备!")});
            Disconnect();
        }
        if (HasFailure())
            break;  // one k says enough; the rest would repeat it
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("[ sweep    ] %-34s %5d requests, each unplugged: %.1f s\n", op.name, requests, seconds);
}

// ---- what the operations start from -------------------------------------------------------

void Nothing(Sweep&) {}

// Writes the file unless it holds these bytes already (the sweeps put the
// same files back before every run).
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && f.readAll() == bytes)
        return;
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A table of n items of every kind the table holds (kinds 0-3 for the reset
// table, 0-5 for the action table; every sixth (fourth) a synchronized
// move, which travels in two packets).
QByteArray TableFile(int n, bool reset)
{
    CSerialActionModel m;
    for (int i = 0; i < n; ++i) {
        const int kind = i % (reset ? 4 : 6);
        SerialAction a;
        std::memset(&a, 0, sizeof a);
        a.kind = static_cast<uint8_t>(kind);
        if (kind == ZORV_ITEM_SELF) {
            a.self.axis = static_cast<uint8_t>(i % 6);
            a.self.motion.mode = 1;
            a.self.motion.targetPos = static_cast<float>(i) / 4.0f;
            a.self.motion.speed = 100;
            a.self.motion.direction = 1;
        } else if (kind == ZORV_ITEM_SYN) {
            for (SelfMotion& m6 : a.syn.motion.axis) {
                m6.mode = 1;
                m6.targetPos = static_cast<float>(i);
                m6.speed = 50;
            }
        } else if (kind == ZORV_ITEM_PORTOUT || kind == ZORV_ITEM_DELAY) {
            a.portOut.value = static_cast<uint16_t>(i + 1);
        }
        m.AppendRaw(QStringLiteral("item%1").arg(i), a);
    }
    return FormatActionsCsv(m);
}

void TableFileOf(Sweep& s, int n, bool reset)
{
    WriteFile(s.Path("table.csv"), TableFile(n, reset));
}

void ControllerHolds(Sweep& s, int n, bool reset)
{
    TableFileOf(s, n, reset);
    ASSERT_FALSE(s.Tool({"download", "@table.csv", reset ? "--reset" : "--verify"}).failed);
}

// The file a read-back would replace.
void OlderReadBack(Sweep& s)
{
    WriteFile(s.Path("back.csv"), "an older file that a failed read-back must leave alone\r\n");
}

void ParamFiles(Sweep& s)
{
    CDrvParamRecords records;
    records[2].microstepMode = 2;
    records[2].travelPerRev = 5.0f;
    ASSERT_TRUE(WriteDrvParamFile(s.Path("axes.zqddp"), records));
    WriteFile(s.Path("saved.zqddp"), "[MotionInfo]\r\nDrviverParam=older\r\n");
}

void FirmwareImage(Sweep& s)
{
    QByteArray image(200, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 13 + 1);
    WriteFile(s.Path("fw.bin"), image);
}

// A short action table without a pause, so that a run of it ends.
void ShortTable(Sweep& s)
{
    ControllerHolds(s, 4, false);
}

// The trigger editor's extended list, full (ten entries).
void TenTriggerEntries(Sweep& s)
{
    CTrigSettingDlg* dlg = s.Frame()->TrigSettingDlg();
    dlg->OnClearList();
    for (int i = 0; i < 10; ++i)
        dlg->OnAddAdv();
    ASSERT_EQ(dlg->Entries().size(), 10u);
}

// The frame's polling thread runs (auto read on when it connects).
void AutoReadOn(Sweep& s)
{
    if (!s.Frame()->Session().IsAutoRead())
        s.Frame()->OnCommand(res::IDC_AUTO_READ);
    ASSERT_TRUE(s.Frame()->Session().IsAutoRead());
}

// Lets one call of the kind through and waits until it returned.
Outcome OneCycle(Sweep& s, GatedLink::Kind kind, int calls)
{
    const int done = s.Link().Completed(kind);
    s.Link().Allow(kind, calls);
    EXPECT_TRUE(
        zorvtest::WaitUntil([&] { return s.Link().Completed(kind) >= done + calls; }, zorvtest::Events::Process));
    return {};
}

Outcome Jog(Sweep& s)
{
    CRealTimeOpDlg* panel = s.Frame()->RealTimeOpDlg();
    panel->OnRtopButton(1008, jog::kPressed);  // axis 3, forward
    panel->OnRtopButton(1008, jog::kReleased);
    return {};
}

Outcome Connect(Sweep& s)
{
    s.Frame()->Session().ConnectDevice();
    return {};
}

Operation ToolOp(const char* name, std::function<void(Sweep&)> prepare, std::function<void(Sweep&)> files,
                 std::vector<std::string> args, std::set<int> lost = {kZorvctlLost})
{
    Operation op;
    op.name = name;
    op.side = Side::Tool;
    op.prepare = std::move(prepare);
    op.files = std::move(files);
    op.run = [args](Sweep& s) { return s.Tool(args); };
    op.lostCodes = std::move(lost);
    return op;
}

Operation ProgramOp(const char* name, std::function<void(Sweep&)> prepare, std::function<Outcome(Sweep&)> run,
                    bool connected = true)
{
    Operation op;
    op.name = name;
    op.side = Side::Program;
    op.prepare = std::move(prepare);
    op.files = Nothing;
    op.run = std::move(run);
    op.connected = connected;
    return op;
}

const std::set<int> kFirmwareLost{kZorvctlFirmwareFailed, kZorvctlFirmwareNoUsb, kZorvctlLost};

const Operation kOperations[] = {
    // The program: its connection, its threads and the windows whose
    // operations the tool has not.
    ProgramOp("connect", Nothing, Connect, /*connected=*/false),
    ProgramOp("status polling cycle", AutoReadOn, [](Sweep& s) { return OneCycle(s, GatedLink::Read, 1); }),
    ProgramOp("watch cycle", Nothing, [](Sweep& s) { return OneCycle(s, GatedLink::Watch, 2); }),
    ProgramOp("read all status", Nothing, [](Sweep& s) { return s.Command(res::ID_READ_ALL_STATUS); }),
    ProgramOp("read version", Nothing, [](Sweep& s) { return s.Command(res::ID_READ_VERSION); }),
    ProgramOp("read sequence progress", Nothing, [](Sweep& s) { return s.Command(res::ID_READ_SERMOT_INFO); }),
    ProgramOp("standard trigger", Nothing,
              [](Sweep& s) {
                  s.Frame()->TrigSettingDlg()->OnSetNor();
                  return Outcome{};
              }),
    ProgramOp("extended trigger list", TenTriggerEntries,
              [](Sweep& s) {
                  s.Frame()->TrigSettingDlg()->OnDownloadAdv();
                  return Outcome{};
              }),
    ProgramOp("stop all axes", Nothing, [](Sweep& s) { return s.Command(res::ID_STOP_ALL_AXES); }),
    ProgramOp(
        "run reset table", [](Sweep& s) { ControllerHolds(s, 4, true); },
        [](Sweep& s) { return s.Command(res::ID_EXEC_RESET_SERIAL); }),
    ProgramOp("jog panel", Nothing, Jog),

    // The tool.
    ToolOp("status", Nothing, Nothing, {"status"}),
    ToolOp("version", Nothing, Nothing, {"version"}),
    ToolOp("progress", Nothing, Nothing, {"progress"}),
    ToolOp("download action table 1200", Nothing, [](Sweep& s) { TableFileOf(s, 1200, false); },
           {"download", "@table.csv"}),
    ToolOp("download reset table 1200", Nothing, [](Sweep& s) { TableFileOf(s, 1200, true); },
           {"download", "@table.csv", "--reset"}),
    ToolOp("read back action table 1200", [](Sweep& s) { ControllerHolds(s, 1200, false); }, OlderReadBack,
           {"read-back", "@back.csv"}),
    ToolOp("read back reset table 1200", [](Sweep& s) { ControllerHolds(s, 1200, true); }, OlderReadBack,
           {"read-back", "@back.csv", "--reset"}),
    ToolOp("driver parameters read", Nothing, ParamFiles, {"params", "get", "-o", "@saved.zqddp"}),
    ToolOp("driver parameters write", Nothing, ParamFiles, {"params", "set", "@axes.zqddp"}),
    ToolOp("firmware all stages", Nothing, FirmwareImage, {"firmware", "@fw.bin"}, kFirmwareLost),
    ToolOp("run", ShortTable, Nothing, {"run"}),
    ToolOp("run and wait", ShortTable, Nothing, {"run", "--wait", "--timeout", "60"}),
    ToolOp("pause", ShortTable, Nothing, {"pause"}),
    ToolOp("continue", ShortTable, Nothing, {"continue"}),
    ToolOp("terminate", ShortTable, Nothing, {"terminate"}),
    ToolOp("run reset table and wait", [](Sweep& s) { ControllerHolds(s, 4, true); }, Nothing,
           {"run-reset", "--wait", "--timeout", "60"}),
    ToolOp("stop all axes", Nothing, Nothing, {"stop"}),
    ToolOp("soft stop", Nothing, Nothing, {"stop", "2", "--soft"}),
    ToolOp("reset", Nothing, Nothing, {"reset"}),
    ToolOp("outputs", Nothing, Nothing, {"outputs", "0x405"}),
    ToolOp("move and wait", Nothing, Nothing, {"move", "1", "--by", "2.5", "--wait", "--timeout", "60"}),
    ToolOp("home all and wait", Nothing, Nothing, {"home", "all", "--wait", "--timeout", "60"}),
    ToolOp("jog", Nothing, Nothing, {"jog", "3", "+"}),
};

std::string TestName(const ::testing::TestParamInfo<Operation>& info)
{
    std::string n = info.param.side == Side::Tool ? "Tool" : "Program";
    bool up = true;
    for (const char* p = info.param.name; *p; ++p) {
        if (*p == ' ') {
            up = true;
            continue;
        }
        n += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
        up = false;
    }
    return n;
}

INSTANTIATE_TEST_SUITE_P(Unplugged, Sweep, ::testing::ValuesIn(kOperations), TestName);

}  // namespace

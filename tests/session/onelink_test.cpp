// Every controller call of the program's windows goes through the one link
// given to the session: the test gives the session a link that records each
// call made on the window's thread and passes it on to the simulated
// controller, runs each command of the windows once, and finds exactly that
// command's calls there. The editors' downloads, runs and "执行选择项", the
// motion pages' moves, the frame's commands and the jog panel included.
#include "../frame/frametest.h"

#include <QPushButton>
#include <QStringList>
#include <QThread>

#include <functional>
#include <mutex>

#include "../customclass/actiontestutil.h"
#include "../support/forwardinglink.h"
#include "config/realtimeopdlg.h"
#include "editors/actionitempanel.h"
#include "editors/rstseractdlg.h"
#include "editors/seractiondlg.h"
#include "motion/actionopdlg.h"
#include "motion/multmotopdlg.h"
#include "motion/portoutopdlg.h"
#include "motion/selfmotopdlg.h"
#include "platform/reportgrid.h"
#include "serialactionlist.h"

namespace {

// The real link, recording the commands and table calls made on the
// window's thread (the polling threads' status reads, presence checks and
// dummy writes are theirs and are not recorded).
class RecordingLink : public ForwardingLink {
public:
    // Calls are recorded only when made on windowThread; the test passes its own thread, the one
    // on which it drives the windows.
    explicit RecordingLink(QThread* windowThread) : m_windowThread(windowThread) {}

    // Swaps the recorded calls out under the lock, returning everything since the previous Take
    // and leaving the list empty, so each command is compared only with its own calls.
    QStringList Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList taken;
        taken.swap(m_calls);
        return taken;
    }

    // Each override evaluates the forwarded call as Record's argument, so the simulated controller
    // has acted before the name is recorded, and the name is recorded whatever the result.
    int OpenDevice() override { return Record(QStringLiteral("OpenDevice"), ForwardingLink::OpenDevice()); }
    int StopMotion(uint8_t axis) override { return Record(Call("StopMotion", axis), ForwardingLink::StopMotion(axis)); }
    int SoftStopMotion(uint8_t axis) override
    {
        return Record(Call("SoftStopMotion", axis), ForwardingLink::SoftStopMotion(axis));
    }
    int ExcSelfMotion(uint8_t axis, const SelfMotion* motion) override
    {
        return Record(Call("ExcSelfMotion", axis), ForwardingLink::ExcSelfMotion(axis, motion));
    }
    int ExcSynMotion(const SynMotion* motion) override
    {
        return Record(QStringLiteral("ExcSynMotion"), ForwardingLink::ExcSynMotion(motion));
    }
    int SetPortOut(uint16_t portOut) override
    {
        return Record(Call("SetPortOut", portOut), ForwardingLink::SetPortOut(portOut));
    }
    int ExcImmedMotion(uint8_t axis, const SelfMotion* motion) override
    {
        return Record(Call("ExcImmedMotion", axis), ForwardingLink::ExcImmedMotion(axis, motion));
    }
    int ImmedSoftStop(uint8_t axis) override
    {
        return Record(Call("ImmedSoftStop", axis), ForwardingLink::ImmedSoftStop(axis));
    }
    int SetSerialAction(uint16_t index, const SerialAction* action) override
    {
        return Record(Call("SetSerialAction", index), ForwardingLink::SetSerialAction(index, action));
    }
    int SetResetSerial(uint16_t index, const SerialAction* action) override
    {
        return Record(Call("SetResetSerial", index), ForwardingLink::SetResetSerial(index, action));
    }
    // Calls that take only an output pointer are recorded by name alone.
    int GetSerActCnt(uint16_t* count) override
    {
        return Record(QStringLiteral("GetSerActCnt"), ForwardingLink::GetSerActCnt(count));
    }
    int GetRstSerCnt(uint16_t* count) override
    {
        return Record(QStringLiteral("GetRstSerCnt"), ForwardingLink::GetRstSerCnt(count));
    }
    int GetSerActItem(uint16_t index, SerialAction* action) override
    {
        return Record(Call("GetSerActItem", index), ForwardingLink::GetSerActItem(index, action));
    }
    int ExcSerailAction(uint16_t firstIndex) override
    {
        return Record(Call("ExcSerailAction", firstIndex), ForwardingLink::ExcSerailAction(firstIndex));
    }
    int ExcResetSerail(uint16_t firstIndex) override
    {
        return Record(Call("ExcResetSerail", firstIndex), ForwardingLink::ExcResetSerail(firstIndex));
    }
    int SerailActionStop(uint8_t mode) override
    {
        return Record(Call("SerailActionStop", mode), ForwardingLink::SerailActionStop(mode));
    }
    int SerailActionContinue() override
    {
        return Record(QStringLiteral("SerailActionContinue"), ForwardingLink::SerailActionContinue());
    }

private:
    // Formats the argument in decimal: Call("SetPortOut", 0x0A01) gives "SetPortOut(2561)", which
    // is why the expectations below write port words in decimal.
    static QString Call(const char* name, int argument)
    {
        return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(argument);
    }
    int Record(const QString& call, int result)
    {
        // Calls from any other thread pass through to the controller unrecorded, so whatever the
        // polling threads call cannot interleave with a command's expected list.
        if (QThread::currentThread() == m_windowThread) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls << call;
        }
        return result;
    }

    // Take and Record both lock m_mutex before touching m_calls.
    QThread* m_windowThread;
    std::mutex m_mutex;
    QStringList m_calls;
};

// One step of the test: a label printed on failure, the action, and the exact calls it must
// produce.
struct Command {
    const char* name;
    std::function<void()> run;
    QStringList calls;  // on the session's link, in order
};

class OneLinkTest : public FrameTest {};

TEST_F(OneLinkTest, EveryCommandOfTheWindowsGoesThroughTheSessionsLink)
{
    RecordingLink link(QThread::currentThread());
    CMainFrame* frame = NewFrame(&link);
    // Connecting must record OpenDevice alone; this Take also empties the list, so the first
    // command starts from nothing.
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    ASSERT_TRUE(frame->Session().IsConnected());
    EXPECT_EQ(link.Take(), QStringList{QStringLiteral("OpenDevice")});

    CActionOpDlg* window = frame->ActionOpDlg();
    CSerActionDlg* actions = window->SerActionDlg();
    CRstSerActDlg* resets = window->RstSerActDlg();
    // Both tables are emptied first so the items below take indices 0 to 2 and 0, which the
    // expected SetSerialAction, GetSerActItem and SetResetSerial indices rely on.
    actions->ActionList()->ClearAll();
    resets->ActionList()->ClearAll();
    // The action table: a port output word, a move of axis 3 and a
    // synchronized move; the reset table: one delay.
    actions->ActionList()->AddPortOut(0x0A01);
    // Axis argument 2 here is what the expected ExcSelfMotion(2) checks when item 1 is run.
    actions->ActionList()->AddSelfMotion(2, Motion(2, 0, 5.0f, 100, 100, 100, 0, 1));
    actions->ActionList()->AddSynMotion(ZeroSyn());
    resets->ActionList()->AddDelay(25);
    // Shows one action-table item in the item panel and runs it; the index is the item's position
    // in the table, 0 to 2 for the three items added above. An ASSERT failing inside returns from
    // this lambda only, and the loop still compares the recorded calls.
    const auto runDisplayed = [actions](int index) {
        ASSERT_TRUE(actions->ItemPanel()->ShowItem(index));
        actions->OnCommand(33140);  // "执行选择项"
    };
    plat::CReportGrid* selfGrid = window->SelfMotOpDlg()->Grid();

    // The order matters: the table is downloaded before it is run and read back, and reading it
    // back expects one GetSerActItem per downloaded item, 0 to 2.
    const Command commands[] = {
        {"action table 下载",
         [&] { actions->OnCommand(1115); },
         {"SetSerialAction(0)", "SetSerialAction(1)", "SetSerialAction(2)", "GetSerActCnt"}},
        {"action table 执行", [&] { actions->OnCommand(1116); }, {"ExcSerailAction(0)"}},
        {"action table 终止", [&] { actions->OnCommand(1118); }, {"SerailActionStop(1)"}},
        {"action table 暂停", [&] { actions->OnCommand(1119); }, {"SerailActionStop(0)"}},
        {"action table 继续", [&] { actions->OnCommand(1120); }, {"SerailActionContinue"}},
        {"action table 从设备读取",
         [&] { actions->OnCommand(32788); },
         {"GetSerActCnt", "GetSerActItem(0)", "GetSerActItem(1)", "GetSerActItem(2)"}},
        {"执行选择项, port output", [&] { runDisplayed(0); }, {"SetPortOut(2561)"}},
        {"执行选择项, single-axis move", [&] { runDisplayed(1); }, {"ExcSelfMotion(2)"}},
        {"执行选择项, multi-axis move", [&] { runDisplayed(2); }, {"ExcSynMotion"}},
        {"reset table 下载", [&] { resets->OnCommand(1121); }, {"SetResetSerial(0)", "GetRstSerCnt"}},
        {"reset table 执行", [&] { resets->OnCommand(1122); }, {"ExcResetSerail(0)"}},
        {"执行轴1", [&] { ASSERT_TRUE(selfGrid->pressButton(0, CSelfMotOpDlg::kColExec)); }, {"ExcSelfMotion(0)"}},
        {"停止轴2", [&] { ASSERT_TRUE(selfGrid->pressButton(1, CSelfMotOpDlg::kColStop)); }, {"StopMotion(1)"}},
        {"软停止轴3",
         [&] { ASSERT_TRUE(selfGrid->pressButton(2, CSelfMotOpDlg::kColSoftStop)); },
         {"SoftStopMotion(2)"}},
        {"执行多轴运动", [&] { window->MultMotOpDlg()->Button(res::IDC_MULT_EXEC)->click(); }, {"ExcSynMotion"}},
        {"所有轴复位", [&] { window->MultMotOpDlg()->Button(res::IDC_MULT_RESET_ALL)->click(); }, {"ExcSynMotion"}},
        {"端口输出",
         [&] {
             // The page shows the word of the table's port output above.
             window->PortOutOpDlg()->PortOut() = 0x0A01;
             // ShowData runs after the word is stored and before the click; 0x0A01 is 10 × 256 +
             // 1, so the link records SetPortOut(2561).
             window->PortOutOpDlg()->ShowData();
             window->PortOutOpDlg()->PortOutButton()->click();
         },
         {"SetPortOut(2561)"}},
        {"动作设置 停止所有轴",
         [&] { window->findChild<QPushButton*>(QStringLiteral("ctl1075"))->click(); },
         {"StopMotion(6)"}},
        {"动作设置 清除端口输出",
         [&] { window->findChild<QPushButton*>(QStringLiteral("ctl1076"))->click(); },
         {"SetPortOut(1024)"}},
        {"ribbon 停止所有轴", [&] { frame->OnCommand(res::ID_STOP_ALL_AXES); }, {"StopMotion(6)"}},
        {"ribbon 执行复位序列", [&] { frame->OnCommand(res::ID_EXEC_RESET_SERIAL); }, {"ExcResetSerail(0)"}},
        {"jog axis 1 (a soft stop, as the panel starts)",
         [&] {
             // Both calls of the pair go into one Take, so the expected list checks the move and
             // then the soft stop in that order.
             frame->RealTimeOpDlg()->OnRtopButton(1000, 0);
             frame->RealTimeOpDlg()->OnRtopButton(1000, 1);
         },
         {"ExcImmedMotion(0)", "ImmedSoftStop(0)"}},
    };
    // A command that makes an extra, missing or reordered call fails here, labelled with its name;
    // because Take empties the list, a stray call cannot leak into the next command's comparison.
    for (const Command& c : commands) {
        c.run();
        EXPECT_EQ(link.Take(), c.calls) << c.name;
    }
    // And the controller took what the link passed on.
    EXPECT_EQ(zorvsim_table_count(0), 3);
    EXPECT_EQ(zorvsim_table_count(1), 1);

    // Disconnects while the link still exists, before the frame is closed.
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    CloseFrame();  // before the link goes
}

}  // namespace

// One operator's session, end to end, in the main frame against the
// simulated controller: compose an action table from the motion pages,
// download it, run it, pause and continue it, read its progress into the
// sequence information pane, read it back, and find what was composed.
#include "../frame/frametest.h"

#include <QLineEdit>
#include <QPushButton>

#include "../customclass/actiontestutil.h"
#include "editors/rstseractdlg.h"
#include "editors/seractiondlg.h"
#include "frame/sermotstatpane.h"
#include "motion/actionopdlg.h"
#include "motion/delayopdlg.h"
#include "motion/multmotopdlg.h"
#include "motion/portoutopdlg.h"
#include "motion/selfmotopdlg.h"
#include "platform/reportgrid.h"
#include "resource.h"
#include "serialactionlist.h"

namespace {

class Scenario : public FrameTest {};

TEST_F(Scenario, ComposeDownloadRunPauseContinueReadProgressAndReadBack)
{
    zorvsim_use_manual_clock(1);
    CMainFrame* frame = NewFrame(nullptr, false);
    frame->Session().ConnectDevice();
    ASSERT_TRUE(frame->Session().IsConnected());
    CActionOpDlg* window = frame->ActionOpDlg();
    CSerActionDlg* editor = window->SerActionDlg();
    CSerialActionList* table = editor->ActionList();
    table->ClearAll();

    // Single-axis page: axis 1 moves by 2 mm, axis 3 to 1.5 mm.
    plat::CReportGrid* self = window->SelfMotOpDlg()->Grid();
    ASSERT_TRUE(self->pickChoiceText(0, 0, QStringLiteral("移动距离")));
    ASSERT_TRUE(self->enterText(0, 2, QStringLiteral("2")));
    ASSERT_TRUE(self->enterText(0, 5, QStringLiteral("800")));
    ASSERT_TRUE(self->pressButton(0, CSelfMotOpDlg::kColAddAction));
    ASSERT_TRUE(self->pickChoiceText(2, 0, QStringLiteral("移动到")));
    ASSERT_TRUE(self->enterText(2, 2, QStringLiteral("1.5")));
    ASSERT_TRUE(self->pressButton(2, CSelfMotOpDlg::kColAddAction));
    // Multi-axis page: axes 1 and 2 in a line to (1, 1).
    CMultMotOpDlg* mult = window->MultMotOpDlg();
    for (int row : {0, 1}) {
        ASSERT_TRUE(mult->Grid()->pickChoiceText(row, 0, QStringLiteral("直线移动到")));
        ASSERT_TRUE(mult->Grid()->enterText(row, 2, QStringLiteral("1")));
    }
    mult->Button(res::IDC_MULT_ADD_ACTION)->click();
    // A delay, a pause, an output word.
    window->DelayOpDlg()->DelayEdit()->setText(QStringLiteral("300"));
    window->DelayOpDlg()->AddActionButton()->click();
    editor->OnCommand(1114);  // "添加暂停"
    window->PortOutOpDlg()->AddActionButton()->click();

    ASSERT_EQ(table->GetCount(), 6);
    EXPECT_EQ(table->Model().Names(), (QStringList{"序列单轴运动1", "序列单轴运动2", "序列多轴运动3", "序列延时4",
                                                   "序列动作暂停5", "序列端口输出6"}));
    const std::vector<SerialAction> composed = table->Model().Records();

    // Download and run.
    editor->OnCommand(1115);
    EXPECT_EQ(zorvsim_table_count(0), 6);
    EXPECT_EQ(frame->Session().Poller().m_bPauseReadStatus.load(), 0);
    editor->OnCommand(1116);
    zorvsim_advance_ms(10);
    ASSERT_EQ(zorvsim_sequence_running(), 1);

    // Pause, read the progress, continue.
    editor->OnCommand(1119);
    frame->OnCommand(res::ID_READ_SERMOT_INFO);
    CSerMotStatPane* pane = frame->SerMotStatPane();
    ASSERT_EQ(pane->RowCounter(), 1);
    EXPECT_EQ(pane->RowTexts(0).at(1), QStringLiteral("是"));
    editor->OnCommand(1120);
    // The table runs to its pause item (index 4) and waits there.
    for (int i = 0; i < 600 && !(zorvsim_sequence_running() == 1 &&
                                 [] {
                                     SerMotStatus s;
                                     zorvsim_get_sermot_status(&s);
                                     return s.currentItem == 4;
                                 }());
         ++i)
        zorvsim_advance_ms(100);
    frame->OnCommand(res::ID_READ_SERMOT_INFO);
    ASSERT_EQ(pane->RowCounter(), 2);
    EXPECT_EQ(pane->RowTexts(1).at(2), QStringLiteral("4"));
    editor->OnCommand(1120);  // past the pause: the port output, then the end
    zorvsim_advance_ms(100);
    EXPECT_EQ(zorvsim_sequence_running(), 0);
    EXPECT_EQ(zorvsim_get_outputs() & 0x3FF, 0);

    // Read back: the same items, named by kind.
    editor->OnCommand(32788);
    ASSERT_EQ(table->GetCount(), 6);
    EXPECT_EQ(table->Model().Names(),
              (QStringList{"单轴运动0", "单轴运动1", "多轴运动0", "延时0", "暂停0", "端口输出0"}));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(SameItem(table->GetAt(i), composed[size_t(i)], false)) << i;
    zorvsim_use_manual_clock(0);
}

}  // namespace

// "获取读取的位置" of the motion pages while the polling thread writes the
// status snapshot: the pages copy the positions under the status lock, so
// ThreadSanitizer sees no race and the copy is a whole snapshot.
#include "../frame/frametest.h"

#include <QLineEdit>
#include <QPushButton>

#include "motion/actionopdlg.h"
#include "motion/multmotopdlg.h"
#include "motion/selfmotopdlg.h"
#include "platform/reportgrid.h"
#include "resource.h"

namespace {

class ActionOpThreadsTest : public FrameTest {};

TEST_F(ActionOpThreadsTest, ReadPositionsCopiesTheSnapshotWhileThePollingThreadWritesIt)
{
    zorvsim_use_manual_clock(1);
    CMainFrame* frame = NewFrame(nullptr, false);  // no painting: see NewFrame
    frame->OnCommand(res::IDC_AUTO_READ);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    ASSERT_TRUE(frame->Session().Poller().IsReadStatusRunning());
    CSelfMotOpDlg* self = frame->ActionOpDlg()->SelfMotOpDlg();
    CMultMotOpDlg* mult = frame->ActionOpDlg()->MultMotOpDlg();

    // Axis 3 by 2.5 mm, axis 5 by -4 mm.
    plat::CReportGrid* grid = self->Grid();
    for (int row : {2, 4}) {
        ASSERT_TRUE(grid->pickChoiceText(row, 0, QStringLiteral("移动距离")));
        ASSERT_TRUE(grid->enterText(row, 2, row == 2 ? QStringLiteral("2.5") : QStringLiteral("4")));
        ASSERT_TRUE(grid->pickChoiceText(row, 6, row == 2 ? QStringLiteral("正向") : QStringLiteral("反向")));
        ASSERT_TRUE(grid->enterText(row, 5, QStringLiteral("1000")));
        ASSERT_TRUE(grid->pressButton(row, CSelfMotOpDlg::kColExec));
    }
    // The model moves in steps while the thread polls and the pages copy.
    int clicks = 0;
    const bool landed = zorvtest::WaitUntil(
        [&] {
            zorvsim_advance_ms(50);
            self->ReadPositionsButton()->click();
            mult->Button(res::IDC_MULT_READ_POS)->click();
            mult->Button(res::IDC_MULT_READ_POINT)->click();
            ++clicks;
            return grid->text(2, 2) == QStringLiteral("2.500") && grid->text(4, 2) == QStringLiteral("-4.000") &&
                   mult->Grid()->text(4, 2) == QStringLiteral("-4.000");
        },
        zorvtest::Events::Process);
    EXPECT_TRUE(landed) << clicks << " clicks";
    EXPECT_GT(frame->StatusViewRefreshes(), 0);
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
}

}  // namespace

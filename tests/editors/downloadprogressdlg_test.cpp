// The download progress dialog as the table editors use it: hidden child,
// shown centred over its parent, range, position, step, hide; and painted
// while a loop on the user-interface thread keeps the event loop from
// running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "editors/downloadprogressdlg.h"

#include "../support/qtprinters.h"

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class DownloadProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_editor.resize(640, 420);
        m_dlg = new CDownloadProgressDlg(&m_editor);
    }
    // The editor on screen, as during a download.
    void ShowEditor()
    {
        m_editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_editor));
    }
    QWidget m_editor;
    CDownloadProgressDlg* m_dlg = nullptr;
};

TEST_F(DownloadProgressTest, IsAHiddenChildWithoutCaptionHoldingTheTextAndBar)
{
    ShowEditor();
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_FALSE(m_dlg->isWindow());
    EXPECT_EQ(m_dlg->parentWidget(), &m_editor);
    EXPECT_EQ(m_dlg->property("dialogId").toInt(), 326);

    const QList<QLabel*> labels = m_dlg->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.at(0)->text(), QStringLiteral("正在下载。已暂停读取状态信息。"));
    EXPECT_EQ(labels.at(0)->accessibleName(), labels.at(0)->text());
    QProgressBar* bar = m_dlg->ProgressBar();
    EXPECT_EQ(bar->objectName(), QStringLiteral("ctl1053"));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_FALSE(bar->accessibleName().isEmpty());
    // Shown, the bar lies below the text.
    m_dlg->ShowProgress();
    EXPECT_GT(bar->geometry().top(), labels.at(0)->geometry().top());
}

TEST_F(DownloadProgressTest, ShowsCentredOverItsParentAndHides)
{
    ShowEditor();
    m_dlg->ShowProgress();
    EXPECT_TRUE(m_dlg->isVisible());
    const QSize size = m_dlg->size();
    EXPECT_EQ(m_dlg->pos(), QPoint((640 - size.width()) / 2, (420 - size.height()) / 2));
    EXPECT_EQ(m_dlg->Pos(), 0);

    m_dlg->HideProgress();
    EXPECT_FALSE(m_dlg->isVisible());

    // A parent smaller than the dialog keeps it at its top-left corner.
    m_editor.resize(100, 40);
    m_dlg->ShowProgress();
    EXPECT_EQ(m_dlg->pos(), QPoint(0, 0));
}

TEST_F(DownloadProgressTest, PositionRangeAndStep)
{
    ShowEditor();
    // The editors' rule: (i + 1) * 100 / n after item i of n.
    m_dlg->ShowProgress();
    const int n = 7;
    std::vector<int> seen;
    for (int i = 0; i < n; ++i) {
        m_dlg->SetPos((i + 1) * 100 / n);
        seen.push_back(m_dlg->Pos());
    }
    EXPECT_EQ(seen, (std::vector<int>{14, 28, 42, 57, 71, 85, 100}));

    // A range of n items, stepped once per item.
    m_dlg->ShowProgress(0, 3);
    EXPECT_EQ(m_dlg->Pos(), 0);
    EXPECT_EQ(m_dlg->ProgressBar()->maximum(), 3);
    for (int expected : {1, 2, 3, 3}) {  // stops at the top
        m_dlg->StepIt();
        EXPECT_EQ(m_dlg->Pos(), expected);
    }
    m_dlg->ShowProgress(10, 50);
    m_dlg->SetStep(15);
    m_dlg->StepIt();
    EXPECT_EQ(m_dlg->Pos(), 25);
    m_dlg->SetPos(-4);  // clamped to the range
    EXPECT_EQ(m_dlg->Pos(), 10);
    m_dlg->SetPos(999);
    EXPECT_EQ(m_dlg->Pos(), 50);
    m_dlg->ShowProgress(5, 5);  // an empty range falls back to 0-100
    EXPECT_EQ(m_dlg->ProgressBar()->minimum(), 0);
    EXPECT_EQ(m_dlg->ProgressBar()->maximum(), 100);
}

TEST_F(DownloadProgressTest, PaintsWhileTheEventLoopIsBusy)
{
    ShowEditor();
    QCoreApplication::processEvents();
    PaintCounter dialogPaints;
    PaintCounter barPaints;
    m_dlg->installEventFilter(&dialogPaints);
    m_dlg->ProgressBar()->installEventFilter(&barPaints);

    // From here on no event is processed, as in a download loop.
    m_dlg->ShowProgress(0, 500);
    EXPECT_GE(dialogPaints.paints, 1);
    EXPECT_GE(barPaints.paints, 1);
    for (int i = 1; i <= 500; ++i) {
        const int before = barPaints.paints;
        m_dlg->StepIt();
        ASSERT_GT(barPaints.paints, before) << "step " << i;
    }
    EXPECT_EQ(m_dlg->Pos(), 500);
}

}  // namespace

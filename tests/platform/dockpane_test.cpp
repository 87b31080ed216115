// Dock panes: never closed by the operator, lazy content, auto-hide to an
// edge tab, layout save and restore.
#include "platform/dockpane.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "../support/qtprinters.h"

using namespace plat;

namespace {

// The fixture builds a main window with a line edit as central widget and three panes. The window
// is shown only when a test calls showWindow, so a test can set panes up before they become
// visible.
class DockFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is owned by the unique_ptr. The central widget and the manager get the window
        // as parent, so Qt deletes them with it; the raw pointers below own nothing.
        window = std::make_unique<QMainWindow>();
        central = new QLineEdit(window.get());
        window->setCentralWidget(central);
        manager = new CDockPaneManager(window.get());
        // Each pane has its own id. The status and sequence panes share the bottom area.
        jog = manager->createPane(40002, "即时操作", Qt::RightDockWidgetArea, QSize(260, 300));
        status = manager->createPane(40004, "设备状态", Qt::BottomDockWidgetArea, QSize(290, 236));
        sequence = manager->createPane(40006, "序列运动信息", Qt::BottomDockWidgetArea, QSize(290, 236));
        window->resize(1000, 700);
    }
    void showWindow()
    {
        window->show();
        // Activation gives the window keyboard focus for the focus test. ASSERT in this void
        // helper returns only from the helper.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<QMainWindow> window;
    QLineEdit* central = nullptr;
    CDockPaneManager* manager = nullptr;
    CDockPane* jog = nullptr;
    CDockPane* status = nullptr;
    CDockPane* sequence = nullptr;
};

}  // namespace

// Creating a pane again with a known id returns the existing pane and ignores the new title and
// area: the title and the right-hand area stay. An unknown id such as 1 gives null.
TEST_F(DockFixture, PanesAreFoundByIdAndCreatedOnce)
{
    EXPECT_EQ(manager->pane(40002), jog);
    EXPECT_EQ(manager->pane(40004), status);
    EXPECT_EQ(manager->pane(1), nullptr);
    EXPECT_EQ(manager->createPane(40002, "x", Qt::LeftDockWidgetArea, QSize()), jog);
    EXPECT_EQ(jog->id(), 40002);
    EXPECT_EQ(jog->windowTitle(), QStringLiteral("即时操作"));
    EXPECT_EQ(window->dockWidgetArea(jog), Qt::RightDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(status), Qt::BottomDockWidgetArea);
}

// close() returns false and the pane stays visible, both docked and floating.
TEST_F(DockFixture, PanesCannotBeClosed)
{
    showWindow();
    for (CDockPane* p : {jog, status, sequence}) {
        EXPECT_FALSE(p->features() & QDockWidget::DockWidgetClosable) << p->id();
        EXPECT_FALSE(p->close()) << p->id();
        EXPECT_TRUE(p->isVisible()) << p->id();
    }
    jog->setFloating(true);
    EXPECT_FALSE(jog->close());
    EXPECT_TRUE(jog->isVisible());
}

// An empty pane emits aboutToShow when it is about to be shown, and the handler attaches its
// content. Once a widget is present, hiding and showing again emit nothing.
TEST_F(DockFixture, EmptyPaneAsksForItsWidgetWhenShown)
{
    QSignalSpy asked(jog, &CDockPane::aboutToShow);
    QLabel* content = nullptr;
    // The connection is tied to jog. The lambda captures content by reference, which lives as long
    // as this test.
    QObject::connect(jog, &CDockPane::aboutToShow, jog, [&] {
        content = new QLabel("jog");
        jog->attach(content);
    });
    showWindow();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(jog->widget(), content);
    jog->hide();
    jog->show();
    EXPECT_EQ(asked.size(), 1);  // it has its widget now
}

// Auto-hide hides the pane behind an edge tab labelled with its title. Each click toggles the pane
// open or closed, while its dock area stays the bottom. Turning auto-hide off removes the tab and
// shows the pane again.
TEST_F(DockFixture, AutoHideCollapsesToATabThatOpensAndClosesThePane)
{
    showWindow();
    sequence->attach(new QLineEdit);
    manager->setAutoHide(sequence, true);
    EXPECT_TRUE(sequence->isAutoHide());
    EXPECT_FALSE(sequence->isVisible());
    QToolButton* tab = manager->autoHideTab(sequence);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->text(), QStringLiteral("序列运动信息"));
    EXPECT_TRUE(tab->isVisible());

    QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_TRUE(sequence->isExpanded());
    EXPECT_TRUE(sequence->isVisible());
    EXPECT_EQ(window->dockWidgetArea(sequence), Qt::BottomDockWidgetArea);

    QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_FALSE(sequence->isExpanded());
    EXPECT_FALSE(sequence->isVisible());

    manager->setAutoHide(sequence, false);
    EXPECT_FALSE(sequence->isAutoHide());
    EXPECT_TRUE(sequence->isVisible());
    EXPECT_EQ(manager->autoHideTab(sequence), nullptr);
}

TEST_F(DockFixture, ExpandedPaneCollapsesWhenFocusMovesElsewhere)
{
    showWindow();
    auto* inside = new QLineEdit;
    sequence->attach(inside);
    manager->setAutoHide(sequence, true);
    manager->expand(sequence);
    ASSERT_TRUE(sequence->isVisible());
    inside->setFocus();
    // Focus changes arrive as events, so they are processed before checking whether the pane
    // collapsed.
    QApplication::processEvents();
    EXPECT_TRUE(sequence->isExpanded());  // focus inside keeps it open
    central->setFocus();
    QApplication::processEvents();
    // Some platforms never give keyboard focus to the central widget; the test skips there instead
    // of failing.
    if (QApplication::focusWidget() != central)
        GTEST_SKIP() << "the platform gives no keyboard focus";
    EXPECT_FALSE(sequence->isExpanded());
    EXPECT_FALSE(sequence->isVisible());
}

// Auto-hide is set before the window is shown, so showing the window does not show the pane and
// asks for nothing; the first expand is its first showing.
TEST_F(DockFixture, AutoHiddenPaneAsksForItsWidgetOnlyWhenOpened)
{
    QSignalSpy asked(sequence, &CDockPane::aboutToShow);
    manager->setAutoHide(sequence, true);
    showWindow();
    EXPECT_EQ(asked.size(), 0);
    manager->expand(sequence);
    EXPECT_EQ(asked.size(), 1);
}

// restoreState brings back the auto-hide flags saved earlier and undoes the later changes. Empty
// data, arbitrary bytes and the plain QMainWindow state are all refused, and a refused restore
// leaves the current layout as it was.
TEST_F(DockFixture, StateRestoresAutoHideAndRejectsForeignData)
{
    showWindow();
    manager->setAutoHide(sequence, true);
    const QByteArray state = manager->saveState();
    manager->setAutoHide(sequence, false);
    manager->setAutoHide(status, true);

    ASSERT_TRUE(manager->restoreState(state));
    EXPECT_TRUE(sequence->isAutoHide());
    EXPECT_FALSE(sequence->isVisible());
    EXPECT_FALSE(status->isAutoHide());
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(jog->isVisible());

    for (const QByteArray& bad : {QByteArray(), QByteArray("garbage"), window->saveState()})
        EXPECT_FALSE(manager->restoreState(bad));
    EXPECT_TRUE(sequence->isAutoHide());
}

// The ribbon: commands out, enabling by the owner's rule, check boxes,
// accessible names, state save and restore.
#include "platform/ribbon.h"
#include "platform/ribbon_p.h"

#include <QAccessible>
#include <QCheckBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "../support/qtprinters.h"

using namespace plat;

namespace {

QString accessibleName(QObject* o)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Name) : QString("<none>");
}

// The frame's ribbon in small: two tabs, a check box, quick access buttons.
class RibbonFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ribbon = std::make_unique<CRibbonBar>();
        ribbon->setObjectName("MainRibbon");
        ribbon->addQuickAccessButton(kConnect, "连接USB设备");
        ribbon->addQuickAccessButton(kDisconnect, "断开USB设备");
        RibbonTab* home = ribbon->addTab("主页");
        RibbonGroup* link = home->addGroup("连接/断开设备");
        connectButton = link->addLargeButton(kConnect, "连接设备", QIcon());
        link->addLargeButton(kDisconnect, "断开设备", QIcon());
        home->addGroup("驱动参数")->addLargeButton(kDriver, "设置驱动参数", QIcon());
        RibbonTab* info = ribbon->addTab("设备信息");
        RibbonGroup* status = info->addGroup("设备状态");
        status->addLargeButton(kReadAll, "读取所有状态", QIcon());
        autoRead = status->addCheckBox(kAutoRead, "自动读取");
        // The lambda reads connected each time it is called, so a test changes that field and then
        // calls updateCommandUI. With connected false it enables kConnect, kDriver and kAutoRead.
        // With connected true it enables kDisconnect, kDriver, kAutoRead and every id from 32781
        // to 32810, including kReadAll (32785) and 32807.
        ribbon->setCommandEnabler([this](int id) {
            if (id == kConnect)
                return !connected;
            if (id >= 32781 && id <= 32810)
                return connected;
            return id == kDisconnect ? connected : true;
        });
        // Showing the bar lays out and shows the current page, which QTest::mouseClick needs for a
        // real click.
        ribbon->resize(800, 160);
        ribbon->show();
    }

    static constexpr int kConnect = 32771;
    static constexpr int kDisconnect = 32772;
    static constexpr int kReadAll = 32785;
    // 138 falls outside the 32781..32810 range and is neither connect nor disconnect, so the rule
    // enables it in both states.
    static constexpr int kAutoRead = 138;
    static constexpr int kDriver = 33154;
    bool connected = false;
    std::unique_ptr<CRibbonBar> ribbon;
    // This is the large ribbon button. controls(kConnect) lists it second, after the quick access
    // button.
    QToolButton* connectButton = nullptr;
    QCheckBox* autoRead = nullptr;
};

}  // namespace

TEST_F(RibbonFixture, EveryControlSendsItsCommand)
{
    QSignalSpy triggered(ribbon.get(), &CRibbonBar::commandTriggered);
    connected = true;
    ribbon->updateCommandUI();
    ribbon->setCurrentTab(1);
    for (int id : {kConnect, kDisconnect, kDriver, kReadAll, kAutoRead}) {
        // Picks the state that enables the command under test: disconnected for kConnect,
        // connected for every other id.
        connected = id != kConnect;
        ribbon->updateCommandUI();
        for (QAbstractButton* c : ribbon->controls(id)) {
            // Makes the page holding the control current. A control whose grandparent widget is
            // not the first tab, quick access buttons included, selects tab 1.
            ribbon->setCurrentTab(c->parentWidget()->parentWidget() == ribbon->tabs()[0] ? 0 : 1);
            triggered.clear();
            // A control that is still hidden is clicked through click(), which needs no visible
            // widget. A visible one gets a real mouse click.
            if (c->isVisible())
                QTest::mouseClick(c, Qt::LeftButton);
            else
                c->click();
            // Stops at the first control that sends no command or more than one.
            ASSERT_EQ(triggered.size(), 1) << id << " " << c->text().toStdString();
            EXPECT_EQ(triggered[0][0].toInt(), id);
        }
    }
}

TEST_F(RibbonFixture, QuickAccessAndRibbonControlsShareTheCommand)
{
    QList<QAbstractButton*> both = ribbon->controls(kConnect);
    // One quick access button plus one large button share kConnect, in the order they were added.
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0]->toolTip(), QStringLiteral("连接USB设备"));
    EXPECT_EQ(both[1], connectButton);
    // An id with no control gives an empty list.
    EXPECT_TRUE(ribbon->controls(12345).isEmpty());
}

TEST_F(RibbonFixture, EnablingFollowsTheOwnersRule)
{
    struct Case {
        bool connected;
        // Ids expected to be enabled in this state. Every other id's controls must be disabled.
        std::set<int> enabled;
    } cases[] = {
        {false, {kConnect, kDriver, kAutoRead}},
        {true, {kDisconnect, kReadAll, kDriver, kAutoRead}},
    };
    for (const Case& c : cases) {
        connected = c.connected;
        ribbon->updateCommandUI();
        for (int id : {kConnect, kDisconnect, kDriver, kReadAll, kAutoRead})
            for (QAbstractButton* control : ribbon->controls(id))
                EXPECT_EQ(control->isEnabled(), c.enabled.count(id) == 1)
                    << "connected=" << c.connected << " id=" << id;
    }
}

TEST_F(RibbonFixture, DisabledControlSendsNothing)
{
    QSignalSpy triggered(ribbon.get(), &CRibbonBar::commandTriggered);
    connected = false;
    ribbon->updateCommandUI();
    ribbon->setCurrentTab(0);
    // last() picks the large ribbon button on tab 0, since the quick access button comes first in
    // the list.
    QAbstractButton* disconnect = ribbon->controls(kDisconnect).last();
    QTest::mouseClick(disconnect, Qt::LeftButton);
    EXPECT_EQ(triggered.size(), 0);
}

TEST_F(RibbonFixture, CheckBoxStateIsSetWithoutSendingTheCommand)
{
    QSignalSpy triggered(ribbon.get(), &CRibbonBar::commandTriggered);
    // Setting the check state from code must not emit commandTriggered, so triggered stays at zero
    // until the user clicks.
    ribbon->setChecked(kAutoRead, true);
    EXPECT_TRUE(autoRead->isChecked());
    EXPECT_TRUE(ribbon->isChecked(kAutoRead));
    ribbon->setChecked(kAutoRead, false);
    EXPECT_FALSE(ribbon->isChecked(kAutoRead));
    EXPECT_EQ(triggered.size(), 0);

    ribbon->setCurrentTab(1);
    // A user click on the check box sends kAutoRead exactly once.
    QTest::mouseClick(autoRead, Qt::LeftButton);
    ASSERT_EQ(triggered.size(), 1);
    EXPECT_EQ(triggered[0][0].toInt(), kAutoRead);
}

TEST_F(RibbonFixture, ControlsAreNamedByTheirCaptions)
{
    struct Case {
        int id;
        QStringList names;
    } cases[] = {
        {kConnect, {"连接USB设备", "连接设备"}},
        {kDisconnect, {"断开USB设备", "断开设备"}},
        {kDriver, {"设置驱动参数"}},
        {kAutoRead, {"自动读取"}},
    };
    // Names come in controls() order. A quick access button is named by the text it was added
    // with, and a large button by its caption.
    for (const Case& c : cases) {
        QStringList names;
        for (QAbstractButton* control : ribbon->controls(c.id))
            names << accessibleName(control);
        EXPECT_EQ(names, c.names) << c.id;
    }
    EXPECT_EQ(connectButton->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(ribbon->tabs()[0]->groups()[0]->caption(), QStringLiteral("连接/断开设备"));
    // A group's accessible name is its caption.
    EXPECT_EQ(accessibleName(ribbon->tabs()[0]->groups()[1]), QStringLiteral("驱动参数"));
    auto* tabBar = ribbon->findChild<QTabBar*>();
    ASSERT_NE(tabBar, nullptr);
    EXPECT_EQ(tabBar->tabText(0), QStringLiteral("主页"));
    EXPECT_EQ(tabBar->tabText(1), QStringLiteral("设备信息"));
    EXPECT_EQ(accessibleName(ribbon->applicationButton()), ribbon->applicationButton()->text());
}

TEST_F(RibbonFixture, ApplicationButtonCarriesTheMenu)
{
    QMenu menu;
    menu.addAction("关于 Velmora-步进电机(&A)...");
    ribbon->setApplicationMenu(&menu);
    EXPECT_EQ(ribbon->applicationButton()->menu(), &menu);
    // With InstantPopup, pressing the button opens the menu at once rather than sending a command.
    EXPECT_EQ(ribbon->applicationButton()->popupMode(), QToolButton::InstantPopup);
}

TEST_F(RibbonFixture, StateRestoresTabAndMinimizedFlag)
{
    ribbon->setCurrentTab(1);
    ribbon->setMinimized(true);
    // The saved state holds the current tab and the minimized flag, both changed back before
    // restoring.
    const QByteArray state = ribbon->saveState();
    ribbon->setCurrentTab(0);
    ribbon->setMinimized(false);
    ASSERT_TRUE(ribbon->restoreState(state));
    EXPECT_EQ(ribbon->currentTab(), 1);
    EXPECT_TRUE(ribbon->isMinimized());

    ribbon->setCurrentTab(0);
    ribbon->setMinimized(false);
    // Empty bytes, unrelated bytes and the first six bytes of a real state are each rejected. The
    // tab and the flag stay untouched, so a failed restore changes nothing.
    for (const QByteArray& bad : {QByteArray(), QByteArray("garbage"), state.left(6)}) {
        EXPECT_FALSE(ribbon->restoreState(bad));
        EXPECT_EQ(ribbon->currentTab(), 0);
        EXPECT_FALSE(ribbon->isMinimized());
    }
    // A state that names a tab this ribbon does not have.
    CRibbonBar other;
    // Three tabs make tab index 2 valid here but out of range for the two-tab fixture ribbon.
    for (int i = 0; i < 3; ++i)
        other.addTab(QString("T%1").arg(i));
    other.setCurrentTab(2);
    EXPECT_FALSE(ribbon->restoreState(other.saveState()));
    EXPECT_EQ(ribbon->currentTab(), 0);
}

TEST_F(RibbonFixture, FirstLayoutSizesApplyToAllLargeButtons)
{
    const int h = ribbon->largeButtonHeight();
    ASSERT_GT(h, 0);
    // Example with h = 40: the group area becomes 58 and each large button 45 wide (40 + 40/8).
    ribbon->setGroupAreaHeight(h * 145 / 100);
    ribbon->setLargeButtonWidth(h + h / 8);
    // A group and button added after the sizes were set must pick them up too.
    RibbonGroup* later = ribbon->tabs()[1]->addGroup("版本信息");
    QToolButton* added = later->addLargeButton(32807, "读取版本", QIcon());
    for (int id : {kConnect, kDisconnect, kDriver, kReadAll, 32807}) {
        // last() again skips the quick access buttons and checks the large button.
        QAbstractButton* b = ribbon->controls(id).last();
        EXPECT_EQ(b->minimumWidth(), h + h / 8) << id;
        EXPECT_EQ(b->maximumWidth(), h + h / 8) << id;
    }
    EXPECT_EQ(added->width(), h + h / 8);
    auto* pages = ribbon->findChild<QWidget*>("RibbonPages");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->maximumHeight(), h * 145 / 100);
}

TEST(RibbonCaption, TooWideCaptionsSplitIntoTwoBalancedLines)
{
    // One unit of width per character keeps the cases readable.
    auto width = [](const QString& t) { return int(t.size()); };
    // Each caption is compared with its expected display form. For instance, the eight-character
    // caption with 6 units available splits 4 + 4, not 6 + 2. The Latin caption breaks only at its
    // blank, and a one-character caption at width 0 comes back unchanged.
    struct Case {
        const char* caption;
        int available;
        const char* shown;
    } cases[] = {
        {"连接设备", 4, "连接设备"},  // fits
        {"设置驱动参数", 5, "设置驱\n动参数"},
        {"读取序列运动信息", 6, "读取序列\n运动信息"},
        {"执行复位序列", 3, "执行复\n位序列"},       // still too wide: best split
        {"Read all status", 9, "Read all\nstatus"},  // at the blank only
        {"X", 0, "X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::SplitCaption(QString::fromUtf8(c.caption), width, c.available), QString::fromUtf8(c.shown))
            << c.caption;
}

TEST_F(RibbonFixture, NarrowLargeButtonShowsTwoLinesButKeepsItsText)
{
    // The cast relies on kDriver's last control being the large button, which exposes
    // displayedCaption.
    auto* driver = static_cast<detail::RibbonLargeButton*>(ribbon->controls(kDriver).last());
    // A width that fits four characters plus 4 pixels is too narrow for the six-character caption,
    // so it shows as 3 + 3 lines.
    ribbon->setLargeButtonWidth(driver->fontMetrics().horizontalAdvance("设置驱动") + 4);
    EXPECT_EQ(driver->displayedCaption(), QStringLiteral("设置驱\n动参数"));
    // The split is display only: text() and the accessible name keep the whole caption.
    EXPECT_EQ(driver->text(), QStringLiteral("设置驱动参数"));
    EXPECT_EQ(accessibleName(driver), QStringLiteral("设置驱动参数"));
    // Widening to twice the caption's width recomputes the displayed caption back to one line.
    ribbon->setLargeButtonWidth(driver->fontMetrics().horizontalAdvance("设置驱动参数") * 2);
    EXPECT_EQ(driver->displayedCaption(), QStringLiteral("设置驱动参数"));
}

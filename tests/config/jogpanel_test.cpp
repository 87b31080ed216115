// The jog panel in the main frame against the simulated controller: what a
// press and a release send, the speed checks, the stored settings, and the
// one stop owed by every jog whose release is lost.
#include "configtest.h"

#include <functional>
#include <memory>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSettings>
#include <QTest>

#include "config/realtimeopdlg.h"
#include "drvderive.h"
#include "drvparamfile.h"
#include "platform/dockpane.h"
#include "zorvlink.h"

namespace {

// Axis 3 (index 2) jogged forward at 1200: command 0x60, axis 2, the packed
// motion (mode 0 | direction 1 << 6, target 0.0, acc, dec and speed 1200,
// minimum speed 0).
const QByteArray kAxis3Forward1200 = Bytes({0x60, 0x02, 0x40, 0, 0, 0, 0, 0xB0, 0x04, 0xB0, 0x04, 0xB0, 0x04, 0, 0});
const QByteArray kSoftStopAxis3 = Bytes({0x61, 0x02, 0x01});
const QByteArray kHardStopAxis3 = Bytes({0x61, 0x02, 0x00});

class JogPanelTest : public FrameTest {
protected:
    // Until driver parameters are derived every ceiling is 500; these tests
    // jog faster, as after reading 800-step drivers (ceiling 15707).
    void SetUp() override
    {
        FrameTest::SetUp();
        QSettings().remove(QStringLiteral("ZORVCommandBars"));  // each test starts with the first layout
        DriverParam p = CDrvParamRecords::DefaultRecord();
        p.microstepMode = 0;
        for (int axis = 0; axis < 6; ++axis)
            GlobalDrvDerive().Derive(axis, p);
    }

    void TearDown() override
    {
        GlobalDrvDerive().Reset();
        FrameTest::TearDown();
    }

    CRealTimeOpDlg* Connect()
    {
        CMainFrame* frame = NewFrame();
        frame->Session().ConnectDevice();
        EXPECT_TRUE(frame->Session().IsConnected());
        m_boxes.clear();
        return frame->RealTimeOpDlg();
    }

    static void SetSpeed(CRealTimeOpDlg* panel, int axis, const QString& text)
    {
        QLineEdit* edit = panel->SpeedEdit(axis);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // The panel's window active, as when the operator works in it.
    void Activate()
    {
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
};

TEST_F(JogPanelTest, HoldingAButtonJogsAndLettingGoStopsOnce)
{
    const struct {
        bool soft;
        QByteArray stop;
    } cases[] = {{true, kSoftStopAxis3}, {false, kHardStopAxis3}};
    for (const auto& c : cases) {
        CRealTimeOpDlg* panel = Connect();
        SetSpeed(panel, 2, QStringLiteral("1200"));
        panel->SoftStopCheck()->setChecked(c.soft);
        zorvsim_log_clear();

        CRTOPButton* button = panel->Button(1008);
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_EQ(OutPackets(0x60), std::vector<QByteArray>{kAxis3Forward1200});
        EXPECT_TRUE(OutPackets(0x61).empty());
        EXPECT_EQ(button->imageIndex(), CRTOPButton::kPosPressed);

        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_EQ(OutPackets(0x61), std::vector<QByteArray>{c.stop}) << c.soft;
        EXPECT_EQ(OutPackets(0x60).size(), 1u);
        EXPECT_EQ(button->imageIndex(), CRTOPButton::kPosReleased);
        EXPECT_TRUE(m_boxes.records().isEmpty());
    }
}

TEST_F(JogPanelTest, TheNegativeButtonOfAxis1JogsBackwards)
{
    CRealTimeOpDlg* panel = Connect();
    zorvsim_log_clear();
    CRTOPButton* button = panel->Button(1000);
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    // Speed 500 (0x01F4), direction 0.
    EXPECT_EQ(CommandPackets(),
              (std::vector<QByteArray>{Bytes({0x60, 0x00, 0x00, 0, 0, 0, 0, 0xF4, 0x01, 0xF4, 0x01, 0xF4, 0x01, 0, 0}),
                                       Bytes({0x61, 0x00, 0x01})}));
    EXPECT_EQ(button->imageIndex(), CRTOPButton::kNegReleased);
}

TEST_F(JogPanelTest, ASpeedOutOfRangeGivesThePromptAndNoMotion)
{
    CRealTimeOpDlg* panel = Connect();
    SetSpeed(panel, 2, QStringLiteral("9000"));
    EXPECT_EQ(m_boxes.texts().value(m_boxes.texts().size() - 1), QStringLiteral("请输入一个 1 至 8192 之间的数字。"));
    EXPECT_EQ(panel->SpeedEdit(2)->text(), QStringLiteral("9000"));  // left as typed
    m_boxes.clear();
    zorvsim_log_clear();

    QTest::mousePress(panel->Button(1008), Qt::LeftButton);
    QTest::mouseRelease(panel->Button(1008), Qt::LeftButton);
    EXPECT_EQ(m_boxes.texts(), QStringList{"请输入一个 1 至 8192 之间的数字。"});
    EXPECT_TRUE(CommandPackets().empty());

    // Text that is no number: the number prompt, again no motion.
    m_boxes.clear();
    SetSpeed(panel, 2, QStringLiteral("x"));
    m_boxes.clear();
    QTest::mousePress(panel->Button(1008), Qt::LeftButton);
    QTest::mouseRelease(panel->Button(1008), Qt::LeftButton);
    EXPECT_EQ(m_boxes.texts(), QStringList{"请输入一个数字。"});
    EXPECT_TRUE(CommandPackets().empty());
}

TEST_F(JogPanelTest, TypedSpeedsAboveTheCeilingBecomeTheCeiling)
{
    GlobalDrvDerive().Reset();
    CRealTimeOpDlg* panel = Connect();
    DriverParam p = CDrvParamRecords::DefaultRecord();
    p.microstepMode = 9;  // 4000 steps: ceiling 3141
    GlobalDrvDerive().Derive(2, p);
    p.microstepMode = 14;  // 40000 steps: ceiling 314
    GlobalDrvDerive().Derive(4, p);

    SetSpeed(panel, 2, QStringLiteral("6000"));
    EXPECT_EQ(panel->SpeedEdit(2)->text(), QStringLiteral("3141"));
    SetSpeed(panel, 4, QStringLiteral("400"));
    EXPECT_EQ(panel->SpeedEdit(4)->text(), QStringLiteral("400"));
    SetSpeed(panel, 4, QStringLiteral("600"));
    EXPECT_EQ(panel->SpeedEdit(4)->text(), QStringLiteral("314"));
    // Axis 1 still has the initial ceiling 500: 501 is lowered, 500 kept.
    SetSpeed(panel, 0, QStringLiteral("501"));
    EXPECT_EQ(panel->SpeedEdit(0)->text(), QStringLiteral("500"));
    EXPECT_TRUE(m_boxes.records().isEmpty());

    zorvsim_log_clear();
    QTest::mousePress(panel->Button(1008), Qt::LeftButton);
    const std::vector<QByteArray> motion = OutPackets(0x60);
    ASSERT_EQ(motion.size(), 1u);
    EXPECT_EQ(motion[0].mid(11, 2), Bytes({0x45, 0x0C}));  // speed 3141
    QTest::mouseRelease(panel->Button(1008), Qt::LeftButton);
}

TEST_F(JogPanelTest, StoredSettingsLoadWithTheirChecks)
{
    // Speeds 9000, 1200, 1, 8192, 8193, 500; soft stop 0.
    ASSERT_TRUE(WriteFile(AppInfoFile(QStringLiteral("SetInfo.ini")),
                          "[MotionInfo]\r\nRTOPInfo=2823B004010000200120F4010000000036\r\n"));
    CMainFrame* frame = NewFrame();
    CRealTimeOpDlg* panel = frame->RealTimeOpDlg();
    const char* expected[6] = {"500", "1200", "1", "8192", "500", "500"};
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(panel->SpeedEdit(axis)->text(), QString::fromLatin1(expected[axis])) << axis;
    EXPECT_FALSE(panel->SoftStopCheck()->isChecked());
}

TEST_F(JogPanelTest, WithoutStoredSettingsSpeedsAre500AndSoftStopIsOn)
{
    CMainFrame* frame = NewFrame();
    CRealTimeOpDlg* panel = frame->RealTimeOpDlg();
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(panel->SpeedEdit(axis)->text(), QStringLiteral("500"));
    EXPECT_TRUE(panel->SoftStopCheck()->isChecked());
}

TEST_F(JogPanelTest, SettingsAreStoredWhenTheProgramCloses)
{
    CMainFrame* frame = NewFrame();
    CRealTimeOpDlg* panel = frame->RealTimeOpDlg();
    SetSpeed(panel, 0, QStringLiteral("300"));
    SetSpeed(panel, 5, QStringLiteral("8192"));
    panel->SoftStopCheck()->setChecked(false);
    frame->close();
    m_frame.reset();
    // 2C 01, four times F4 01, 00 20, 00 00 00 00: sum 0x2D + 4 * 0xF5 + 0x20 = 0x421.
    // The motion pages keep their keys in the same section.
    const QByteArray text = ReadFile(AppInfoFile(QStringLiteral("SetInfo.ini")));
    EXPECT_TRUE(text.startsWith("[MotionInfo]\r\n"));
    EXPECT_TRUE(text.contains("\r\nRTOPInfo=2C01F401F401F401F40100200000000021\r\n"));
}

TEST_F(JogPanelTest, NothingIsSentWhileTheFrameIsDisconnected)
{
    CMainFrame* frame = NewFrame();
    CRealTimeOpDlg* panel = frame->RealTimeOpDlg();
    // The library itself is open, so only the panel's own check keeps the
    // packets from the controller.
    ASSERT_EQ(ZORV_USB_OpenDevice(), 1);
    zorvsim_log_clear();
    SetSpeed(panel, 2, QStringLiteral("9000"));  // no prompt from a press either
    m_boxes.clear();
    for (int id = 1000; id <= 1011; ++id) {
        QTest::mousePress(panel->Button(id), Qt::LeftButton);
        QTest::mouseRelease(panel->Button(id), Qt::LeftButton);
    }
    panel->OnRtopButton(1008, 0);
    panel->OnRtopButton(1008, 1);
    EXPECT_TRUE(CommandPackets().empty());
    EXPECT_TRUE(m_boxes.records().isEmpty());
    ZORV_USB_CloseDevice();
}

TEST_F(JogPanelTest, UnknownIdsAndStatesDoNothing)
{
    CRealTimeOpDlg* panel = Connect();
    zorvsim_log_clear();
    panel->OnRtopButton(1012, 0);
    panel->OnRtopButton(999, 0);
    panel->OnRtopButton(1008, 2);
    panel->OnRtopButton(1008, 1);  // a release without a jog owes nothing
    EXPECT_TRUE(CommandPackets().empty());
}

// ---- releases that never come ---------------------------------------------------

// What holds the button: the left mouse button, or Space on the button
// reached by Tab.
enum class HoldBy { Mouse, Key };

struct LostRelease {
    const char* name;
    std::function<void(JogPanelTest&, CMainFrame*, CRTOPButton*)> lose;
    bool mouseOnly = false;  // means nothing to a key that holds the button
    HoldBy by = HoldBy::Mouse;
};

void PrintTo(const LostRelease& c, std::ostream* os)
{
    *os << c.name << (c.by == HoldBy::Key ? " (Space)" : " (mouse)");
}

class JogLostReleaseTest : public JogPanelTest, public ::testing::WithParamInterface<LostRelease> {
public:
    void ActivateFrame() { Activate(); }
};

TEST_P(JogLostReleaseTest, SendsExactlyOneStopOfThePanelsKind)
{
    CRealTimeOpDlg* panel = Connect();
    Activate();
    SetSpeed(panel, 2, QStringLiteral("1200"));
    panel->SoftStopCheck()->setChecked(false);  // the kind read at the press counts
    zorvsim_log_clear();
    CRTOPButton* button = panel->Button(1008);
    const bool byKey = GetParam().by == HoldBy::Key;
    if (byKey) {
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        QTest::keyPress(button, Qt::Key_Space);
    } else {
        QTest::mousePress(button, Qt::LeftButton);
    }
    ASSERT_EQ(OutPackets(0x60).size(), 1u);
    panel->SoftStopCheck()->setChecked(true);

    GetParam().lose(*this, m_frame.get(), button);
    EXPECT_FALSE(button->isHeld());
    EXPECT_EQ(button->imageIndex(), CRTOPButton::kPosReleased);

    // Whatever comes later (a late release, the program closing) owes nothing.
    if (m_frame && button && button->isVisible()) {
        if (byKey)
            QTest::keyRelease(button, Qt::Key_Space);
        else
            QTest::mouseRelease(button, Qt::LeftButton);
    }
    QApplication::processEvents();
    if (m_frame)
        m_frame->close();
    EXPECT_EQ(OutPackets(0x61), std::vector<QByteArray>{kHardStopAxis3}) << ::testing::PrintToString(GetParam());
    EXPECT_EQ(OutPackets(0x60).size(), 1u);
}

const LostRelease kLostReleases[] = {
    {"a popup takes the mouse",
     [](JogPanelTest&, CMainFrame* frame, CRTOPButton*) {
         auto* menu = new QMenu(frame);
         menu->setAttribute(Qt::WA_DeleteOnClose);
         menu->addAction(QStringLiteral("x"));
         menu->popup(QPoint(10, 10));
         ASSERT_TRUE(zorvtest::WaitUntil([menu] { return menu->isVisible(); }, zorvtest::Events::Process));
         menu->close();
     }},
    {"another window is activated",
     [](JogPanelTest&, CMainFrame* frame, CRTOPButton*) {
         auto* other = new QWidget(nullptr, Qt::Window);
         other->setAttribute(Qt::WA_DeleteOnClose);
         other->show();
         other->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(other));
         EXPECT_FALSE(frame->isActiveWindow());
         other->close();
     }},
    {"another control takes the focus",
     [](JogPanelTest&, CMainFrame* frame, CRTOPButton*) {
         QLineEdit* edit = frame->RealTimeOpDlg()->SpeedEdit(0);
         edit->setFocus(Qt::OtherFocusReason);
         EXPECT_TRUE(edit->hasFocus());
     }},
    {"the pane is hidden",
     [](JogPanelTest&, CMainFrame* frame, CRTOPButton*) { frame->PaneManager()->pane(res::IDP_REALTIMEOP)->hide(); }},
    {"the button is disabled", [](JogPanelTest&, CMainFrame*, CRTOPButton* button) { button->setEnabled(false); }},
    {"the pointer comes back without the button down",
     [](JogPanelTest&, CMainFrame*, CRTOPButton* button) {
         QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
         QApplication::sendEvent(button, &move);
     },
     /*mouseOnly=*/true},
    {"the operator disconnects",
     [](JogPanelTest&, CMainFrame* frame, CRTOPButton*) {
         frame->OnCommand(res::ID_DISCONNECT_DEVICE);
         EXPECT_FALSE(frame->Session().IsConnected());
     }},
    {"the link is lost",
     [](JogPanelTest&, CMainFrame* frame, CRTOPButton*) {
         // The watcher's next dummy write fails while the controller is
         // still there: the frame ends the link, the stop still goes out.
         zorvsim_fail_writes(1, -5);
         ASSERT_TRUE(
             zorvtest::WaitUntil([frame] { return !frame->Session().IsConnected(); }, zorvtest::Events::Process));
     }},
    {"the program closes", [](JogPanelTest&, CMainFrame* frame, CRTOPButton*) { frame->close(); }},
};

// Every case with the mouse, and those that can happen to a key with Space.
std::vector<LostRelease> LostReleaseCases()
{
    std::vector<LostRelease> cases;
    for (HoldBy by : {HoldBy::Mouse, HoldBy::Key}) {
        for (LostRelease c : kLostReleases) {
            if (by == HoldBy::Key && c.mouseOnly)
                continue;
            c.by = by;
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, JogLostReleaseTest, ::testing::ValuesIn(LostReleaseCases()),
                         [](const ::testing::TestParamInfo<LostRelease>& info) {
                             return std::string(info.param.by == HoldBy::Key ? "Key" : "Mouse") +
                                    std::to_string(info.index);
                         });

// ---- the keyboard ------------------------------------------------------------------

// A key press or release as the window system repeats it while the key is
// held down.
void SendAutoRepeat(QWidget* to, QEvent::Type type)
{
    QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), /*autorep=*/true);
    QApplication::sendEvent(to, &e);
}

TEST_F(JogPanelTest, AClickGivesAJogButtonNoFocusSoALaterSpaceJogsNothing)
{
    CRealTimeOpDlg* panel = Connect();
    Activate();
    SetSpeed(panel, 2, QStringLiteral("1200"));
    zorvsim_log_clear();
    CRTOPButton* button = panel->Button(1008);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(OutPackets(0x60), std::vector<QByteArray>{kAxis3Forward1200});
    EXPECT_EQ(OutPackets(0x61), std::vector<QByteArray>{kSoftStopAxis3});
    EXPECT_FALSE(button->hasFocus());

    // Space and Select go wherever the focus is now (the key events are
    // sent to the window, as the window system sends them).
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Select}) {
        QTest::keyPress(static_cast<QWidget*>(nullptr), key);
        SendAutoRepeat(QApplication::focusWidget(), QEvent::KeyRelease);
        SendAutoRepeat(QApplication::focusWidget(), QEvent::KeyPress);
        QTest::keyRelease(static_cast<QWidget*>(nullptr), key);
    }
    EXPECT_EQ(OutPackets(0x60).size(), 1u);
    EXPECT_EQ(OutPackets(0x61).size(), 1u);

    // The same with a button that had the focus by Tab before the click:
    // the click takes it away.
    panel->SpeedEdit(1)->setFocus();
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    QTest::mouseClick(panel->Button(1003), Qt::LeftButton);
    EXPECT_FALSE(button->hasFocus());
    zorvsim_log_clear();
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
    EXPECT_TRUE(CommandPackets().empty());
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

TEST_F(JogPanelTest, SpaceOnAButtonReachedByTabJogsWhileHeldAndStopsOnceWhenLetGo)
{
    CRealTimeOpDlg* panel = Connect();
    Activate();
    SetSpeed(panel, 2, QStringLiteral("1200"));
    // The focus chain of row 3: axis 2's speed edit, then the negative and
    // the positive button of axis 3.
    panel->SpeedEdit(1)->setFocus();
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    CRTOPButton* button = panel->Button(1008);
    ASSERT_EQ(QApplication::focusWidget(), button);
    zorvsim_log_clear();

    QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Space);
    EXPECT_EQ(OutPackets(0x60), std::vector<QByteArray>{kAxis3Forward1200});
    EXPECT_TRUE(OutPackets(0x61).empty());
    EXPECT_TRUE(button->isHeld());
    EXPECT_EQ(button->imageIndex(), CRTOPButton::kPosPressed);

    // Held down: the window system repeats the key, and the pointer may pass
    // over the button; neither starts or stops anything.
    for (int i = 0; i < 3; ++i) {
        SendAutoRepeat(button, QEvent::KeyRelease);
        SendAutoRepeat(button, QEvent::KeyPress);
    }
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(button, &move);
    EXPECT_EQ(OutPackets(0x60).size(), 1u);
    EXPECT_TRUE(OutPackets(0x61).empty());

    QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Space);
    EXPECT_EQ(OutPackets(0x61), std::vector<QByteArray>{kSoftStopAxis3});
    EXPECT_EQ(OutPackets(0x60).size(), 1u);
    EXPECT_FALSE(button->isHeld());
    EXPECT_EQ(button->imageIndex(), CRTOPButton::kPosReleased);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

// ---- touch and assistive technology ---------------------------------------------

TEST_F(JogPanelTest, TouchPointsJogAndACancelledTouchStops)
{
    CRealTimeOpDlg* panel = Connect();
    // The test owns the device it makes (deleting it unregisters it).
    const std::unique_ptr<QPointingDevice> owned(QTest::createTouchDevice());
    QPointingDevice* device = owned.get();
    CRTOPButton* button = panel->Button(1008);
    QWidget* window = m_frame.get();
    const QPoint centre = button->mapTo(window, button->rect().center());
    SetSpeed(panel, 2, QStringLiteral("1200"));
    zorvsim_log_clear();

    QTest::touchEvent(window, device).press(0, centre, window);
    EXPECT_EQ(OutPackets(0x60), std::vector<QByteArray>{kAxis3Forward1200});
    QTest::touchEvent(window, device).move(0, centre + QPoint(2, 1), window);
    EXPECT_EQ(OutPackets(0x60).size(), 1u);  // moving does nothing
    EXPECT_TRUE(OutPackets(0x61).empty());
    QTest::touchEvent(window, device).release(0, centre, window);
    EXPECT_EQ(OutPackets(0x61), std::vector<QByteArray>{kSoftStopAxis3});

    zorvsim_log_clear();
    QTest::touchEvent(window, device).press(0, centre, window);
    QTouchEvent cancel(QEvent::TouchCancel, device);
    QApplication::sendEvent(button, &cancel);
    EXPECT_EQ(OutPackets(0x61), std::vector<QByteArray>{kSoftStopAxis3});
    EXPECT_FALSE(button->isHeld());
}

TEST_F(JogPanelTest, TheTwelveImageButtonsAreNamedForAssistiveTechnology)
{
    CRealTimeOpDlg* panel = Connect();
    for (int axis = 0; axis < 6; ++axis) {
        for (int direction = 0; direction < 2; ++direction) {
            const int id = direction ? jog::kPositiveIds[axis] : jog::kNegativeIds[axis];
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(panel->Button(id));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("轴%1%2").arg(axis + 1).arg(
                                                      direction ? QStringLiteral("正向") : QStringLiteral("反向")));
            EXPECT_EQ(a->role(), QAccessible::Button);
        }
        QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(panel->SpeedEdit(axis));
        EXPECT_EQ(edit->text(QAccessible::Name), QStringLiteral("轴%1速度").arg(axis + 1));
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->SoftStopCheck())->text(QAccessible::Name),
              QStringLiteral("软停止"));

    // Their press action gives a short jog: the motion, then its stop.
    zorvsim_log_clear();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(panel->Button(1008));
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(zorvtest::WaitUntil([] { return OutPackets(0x61).size() == 1; }, zorvtest::Events::Process));
    EXPECT_EQ(CommandPackets(),
              (std::vector<QByteArray>{Bytes({0x60, 0x02, 0x40, 0, 0, 0, 0, 0xF4, 0x01, 0xF4, 0x01, 0xF4, 0x01, 0, 0}),
                                       kSoftStopAxis3}));
}

TEST_F(JogPanelTest, ThePanelFillsItsPane)
{
    CMainFrame* frame = NewFrame();
    frame->resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::processEvents();
    plat::CDockPane* pane = frame->PaneManager()->pane(res::IDP_REALTIMEOP);
    CRealTimeOpDlg* panel = frame->RealTimeOpDlg();
    EXPECT_EQ(pane->widget(), panel);
    EXPECT_TRUE(panel->isVisible());
    // Every button and edit lies inside the panel and is at least as large
    // as its image.
    for (int id = 1000; id <= 1011; ++id) {
        CRTOPButton* b = panel->Button(id);
        EXPECT_TRUE(panel->rect().contains(QRect(b->mapTo(panel, QPoint(0, 0)), b->size()))) << id;
        EXPECT_GE(b->width(), 36) << id;
        EXPECT_GE(b->height(), 36) << id;
    }
    for (int axis = 0; axis < 6; ++axis) {
        QLineEdit* e = panel->SpeedEdit(axis);
        EXPECT_TRUE(panel->rect().contains(QRect(e->mapTo(panel, QPoint(0, 0)), e->size()))) << axis;
    }
}

}  // namespace

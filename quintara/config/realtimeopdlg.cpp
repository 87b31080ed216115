#include "config/realtimeopdlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHideEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>

#include "drvderive.h"
#include "platform/ddx.h"
#include "platform/winmsg.h"
#include "resource.h"
#include "session/devicesession.h"

// ---- CRTOPButton -------------------------------------------------------------------

CRTOPButton::CRTOPButton(int id, bool positive, QWidget* panel, QWidget* parent)
    : QPushButton(parent), m_nId(id), m_bPositive(positive), m_pPanel(panel)
{
    setObjectName(QStringLiteral("ctl%1").arg(id));
    const char* files[4] = {"jog_pos_down", "jog_neg_down", "jog_pos_up", "jog_neg_up"};
    for (int i = 0; i < 4; ++i) {
        m_images[i] = QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(files[i]))).pixmap(QSize(32, 32));
    }
    setText(QString());
    setIconSize(QSize(32, 32));
    setMinimumSize(44, 40);
    setMaximumHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Touch points come as touch events (not as synthesized mouse events)
    // wherever a touch screen exists; elsewhere none ever arrive.
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Moves without a button pressed tell that a release went elsewhere.
    setMouseTracking(true);
    // Only Tab gives the focus: a button clicked keeps none, so a stray key
    // afterwards cannot jog its axis.
    setFocusPolicy(Qt::TabFocus);
    ShowImage(positive ? kPosReleased : kNegReleased);

    // The one activation without anything held: assistive technology's
    // "press" action ends in clicked() (the keys that press the button are
    // handled below and never click it). A click that ends a mouse press
    // (m_bPointer, kept until that press's release has been handled, also
    // when the release was lost before) never jogs again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_bPointer || m_bHeld)
            return;
        Press();
        Release();
    });
}

namespace {

// The keys that press a push button.
bool IsPressKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Select;
}

}  // namespace

void CRTOPButton::ShowImage(int index)
{
    m_nImage = index;
    setIcon(QIcon(m_images[index]));
}

void CRTOPButton::Report(int state)
{
    if (!m_pPanel)
        return;
    plat::WindowMessageEvent message(jog::WM_RTOP_BUTTON, static_cast<quintptr>(m_nId), state);
    QCoreApplication::sendEvent(m_pPanel, &message);
}

void CRTOPButton::Press()
{
    ShowImage(m_bPositive ? kPosPressed : kNegPressed);
    Report(jog::kPressed);
}

void CRTOPButton::Release()
{
    ShowImage(m_bPositive ? kPosReleased : kNegReleased);
    Report(jog::kReleased);
}

void CRTOPButton::LoseRelease()
{
    if (!m_bHeld)
        return;
    m_bHeld = false;
    m_nHeldKey = 0;
    setDown(false);
    Release();
}

void CRTOPButton::mousePressEvent(QMouseEvent* e)
{
    if (m_nHeldKey) {
        e->accept();  // the key holds the button; its release ends the jog
        return;
    }
    if (e->button() == Qt::LeftButton) {
        m_bHeld = true;
        m_bPointer = true;
        Press();
        if (!m_bHeld) {
            // The press handling lost the release already (its range
            // message took the focus): do not show the button down.
            e->accept();
            return;
        }
    }
    // The button keeps the mouse until the release (Qt's implicit grab), so
    // the release comes back here wherever the pointer is then.
    QPushButton::mousePressEvent(e);
}

void CRTOPButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_nHeldKey) {
        e->accept();
        return;
    }
    const bool left = e->button() == Qt::LeftButton;
    if (left && m_bHeld) {
        m_bHeld = false;
        Release();
    }
    QPushButton::mouseReleaseEvent(e);
    if (left)
        m_bPointer = false;  // after the base, whose clicked() must not jog again
}

void CRTOPButton::mouseMoveEvent(QMouseEvent* e)
{
    // Held, but the left button is no longer down: its release went
    // elsewhere.
    if (!m_bTouch && !m_nHeldKey && !(e->buttons() & Qt::LeftButton)) {
        LoseRelease();
        m_bPointer = false;
    }
    QPushButton::mouseMoveEvent(e);
}

void CRTOPButton::keyPressEvent(QKeyEvent* e)
{
    if (!IsPressKey(e->key())) {
        QPushButton::keyPressEvent(e);
        return;
    }
    // Not passed on: the base would click the button on the key's release.
    e->accept();
    if (e->isAutoRepeat() || m_bHeld)
        return;
    m_bHeld = true;
    m_nHeldKey = e->key();
    setDown(true);
    // A range message shown by the press takes the focus, which loses the
    // release (focusOutEvent) before Press() returns.
    Press();
}

void CRTOPButton::keyReleaseEvent(QKeyEvent* e)
{
    if (!IsPressKey(e->key())) {
        QPushButton::keyReleaseEvent(e);
        return;
    }
    e->accept();
    if (e->isAutoRepeat() || e->key() != m_nHeldKey)
        return;
    m_nHeldKey = 0;
    if (m_bHeld) {
        m_bHeld = false;
        setDown(false);
        Release();
    }
}

bool CRTOPButton::event(QEvent* e)
{
    // A touch point on a button that a key holds does nothing.
    if (m_nHeldKey && (e->type() == QEvent::TouchBegin || e->type() == QEvent::TouchUpdate ||
                       e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel)) {
        e->accept();
        return true;
    }
    switch (e->type()) {
    case QEvent::TouchBegin:
        m_bHeld = true;
        m_bPointer = true;
        m_bTouch = true;
        Press();
        e->accept();
        return true;
    case QEvent::TouchUpdate:
        e->accept();  // a moving touch point does nothing
        return true;
    case QEvent::TouchEnd:
        if (m_bHeld) {
            m_bHeld = false;
            Release();
        }
        m_bPointer = false;
        m_bTouch = false;
        e->accept();
        return true;
    case QEvent::TouchCancel:
        LoseRelease();
        m_bPointer = false;
        m_bTouch = false;
        e->accept();
        return true;
    case QEvent::WindowDeactivate:
        // Another window (or the desktop) takes the input: the release may
        // never come back here.
        LoseRelease();
        return QPushButton::event(e);
    default: return QPushButton::event(e);
    }
}

void CRTOPButton::focusOutEvent(QFocusEvent* e)
{
    // A popup, another window or a focus change while the button is held:
    // the release may go elsewhere.
    LoseRelease();
    QPushButton::focusOutEvent(e);
}

void CRTOPButton::hideEvent(QHideEvent* e)
{
    LoseRelease();
    QPushButton::hideEvent(e);
}

void CRTOPButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange && !isEnabled())
        LoseRelease();
    QPushButton::changeEvent(e);
}

// ---- CRealTimeOpDlg ----------------------------------------------------------------

CRealTimeOpDlg::CRealTimeOpDlg(CDeviceSession& session, QWidget* parent) : QWidget(parent), m_device(session)
{
    setObjectName(QStringLiteral("RealTimeOpDlg"));
    setProperty("dialogId", res::IDD_REALTIMEOP);
    setAccessibleName(tr("即时操作"));
    // A click on a jog button (which takes no focus) gives the focus to the
    // panel: whatever had it before, a jog button reached by Tab included,
    // no longer gets the keys, and a popup or another control that takes the
    // focus during a mouse jog tells the panel (focusOutEvent).
    setFocusPolicy(Qt::ClickFocus);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    m_pSoftStop = new QCheckBox(tr("软停止"), this);
    m_pSoftStop->setObjectName(QStringLiteral("ctl%1").arg(jog::kSoftStopId));
    m_pSoftStop->setAccessibleName(tr("软停止"));
    grid->addWidget(m_pSoftStop, 0, 0, 1, 5);

    for (int axis = 0; axis < jog::kAxisCount; ++axis) {
        const int row = axis + 1;
        const int n = axis + 1;
        auto* label = new QLabel(tr("轴%1").arg(n), this);
        grid->addWidget(label, row, 0);

        auto* neg = new CRTOPButtonNeg(jog::kNegativeIds[axis], this, this);
        neg->setAccessibleName(tr("轴%1反向").arg(n));
        neg->setToolTip(neg->accessibleName());
        auto* pos = new CRTOPButtonPos(jog::kPositiveIds[axis], this, this);
        pos->setAccessibleName(tr("轴%1正向").arg(n));
        pos->setToolTip(pos->accessibleName());
        m_pNegButtons[axis] = neg;
        m_pPosButtons[axis] = pos;
        grid->addWidget(neg, row, 1);
        grid->addWidget(pos, row, 2);

        auto* speedLabel = new QLabel(tr("速度"), this);
        grid->addWidget(speedLabel, row, 3);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("ctl%1").arg(jog::kSpeedEditIds[axis]));
        // Six edits share the label "速度"; the axis makes each name unique.
        edit->setAccessibleName(tr("轴%1速度").arg(n));
        edit->setMinimumWidth(56);
        speedLabel->setBuddy(edit);
        grid->addWidget(edit, row, 4);
        m_pSpeedEdits[axis] = edit;
        connect(edit, &QLineEdit::textEdited, this, [this, axis] { OnSpeedEdited(axis); });
    }
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(4, 3);
    // The six rows share the pane's height; past the buttons' largest size
    // the rest stays below them.
    for (int row = 1; row <= jog::kAxisCount; ++row)
        grid->setRowStretch(row, 1);

    WriteFields();
    LoadSettings();

    // A held jog is stopped while the link can still carry the stop.
    connect(&m_device, &CDeviceSession::aboutToClose, this, &CRealTimeOpDlg::StopJogs);
}

CRealTimeOpDlg::~CRealTimeOpDlg()
{
    SaveSettings();
}

CRTOPButton* CRealTimeOpDlg::Button(int id) const
{
    jog::Button b;
    if (!jog::ButtonFromId(id, &b))
        return nullptr;
    return b.direction ? m_pPosButtons[b.axis] : m_pNegButtons[b.axis];
}

bool CRealTimeOpDlg::ReadFields()
{
    for (int axis = 0; axis < jog::kAxisCount; ++axis) {
        long long v = 0;
        if (!plat::DdxInt(this, m_pSpeedEdits[axis]->text(), jog::kMinSpeed, jog::kMaxSpeed, &v))
            return false;
        m_fields.speeds[axis] = static_cast<int>(v);
    }
    m_fields.softStop = m_pSoftStop->isChecked() ? 1 : 0;
    return true;
}

void CRealTimeOpDlg::WriteFields()
{
    m_bWritingFields = true;
    for (int axis = 0; axis < jog::kAxisCount; ++axis)
        m_pSpeedEdits[axis]->setText(QString::number(m_fields.speeds[axis]));
    m_pSoftStop->setChecked(m_fields.softStop != 0);
    m_bWritingFields = false;
}

void CRealTimeOpDlg::OnSpeedEdited(int axis)
{
    if (m_bWritingFields)
        return;
    ReadFields();  // a bad field has shown its message; go on with what was read
    int speed = m_fields.speeds[axis];
    if (jog::ApplySpeedCeiling(&speed, GlobalDrvDerive().SpeedCeiling(axis))) {
        m_fields.speeds[axis] = speed;
        WriteFields();
    }
}

void CRealTimeOpDlg::LoadSettings()
{
    if (jog::LoadSettings(jog::SettingsFile(), &m_fields))
        WriteFields();
}

void CRealTimeOpDlg::SaveSettings()
{
    // At exit nobody may be asked anything: a bad field keeps its last value,
    // and every field is read on its own.
    plat::CDdxUnattended unattended;
    for (int axis = 0; axis < jog::kAxisCount; ++axis) {
        long long v = 0;
        if (plat::DdxInt(this, m_pSpeedEdits[axis]->text(), jog::kMinSpeed, jog::kMaxSpeed, &v))
            m_fields.speeds[axis] = static_cast<int>(v);
    }
    m_fields.softStop = m_pSoftStop->isChecked() ? 1 : 0;
    jog::SaveSettings(jog::SettingsFile(), m_fields);
}

void CRealTimeOpDlg::OnRtopButton(int buttonId, int state)
{
    const bool connected = m_device.IsConnected();
    jog::Button button;
    if (state == jog::kPressed) {
        if (!connected)
            return;
        if (!ReadFields())
            return;  // the framework's message has been shown; no motion
        if (!jog::ButtonFromId(buttonId, &button))
            return;
        const SelfMotion motion =
            jog::JogMotion(static_cast<uint16_t>(m_fields.speeds[button.axis]), static_cast<uint8_t>(button.direction));
        m_device.Link().ExcImmedMotion(static_cast<uint8_t>(button.axis), &motion);
        m_session.Started(buttonId, button.axis, m_fields.softStop != 0);
    } else if (state == jog::kReleased) {
        jog::CJogSession::Stop stop;
        if (!m_session.Released(buttonId, &stop) || !connected)
            return;  // no jog of this button is running, or no link to stop it on
        if (stop.soft)
            m_device.Link().ImmedSoftStop(static_cast<uint8_t>(stop.axis));
        else
            m_device.Link().ImmedStop(static_cast<uint8_t>(stop.axis));
    }
}

void CRealTimeOpDlg::StopJogs()
{
    if (m_session.IsEmpty())
        return;
    // Each held button reports its release, which ends its jog; anything
    // left over (a jog whose button forgot it) is stopped here.
    for (int axis = 0; axis < jog::kAxisCount; ++axis) {
        m_pNegButtons[axis]->LoseRelease();
        m_pPosButtons[axis]->LoseRelease();
    }
    const std::vector<jog::CJogSession::Stop> stops = m_session.TakeAll();
    if (!m_device.IsConnected())
        return;
    for (const jog::CJogSession::Stop& stop : stops) {
        if (stop.soft)
            m_device.Link().ImmedSoftStop(static_cast<uint8_t>(stop.axis));
        else
            m_device.Link().ImmedStop(static_cast<uint8_t>(stop.axis));
    }
}

bool CRealTimeOpDlg::event(QEvent* e)
{
    if (const auto* message = plat::WindowMessageEvent::From(e)) {
        if (message->message() == jog::WM_RTOP_BUTTON)
            OnRtopButton(static_cast<int>(message->wParam()), static_cast<int>(message->lParam()));
        return true;
    }
    // The window that holds the panel (the frame, or the pane when it
    // floats) is deactivated.
    if (e->type() == QEvent::WindowDeactivate)
        StopJogs();
    return QWidget::event(e);
}

void CRealTimeOpDlg::focusOutEvent(QFocusEvent* e)
{
    // The release of a mouse or touch jog may now go elsewhere.
    StopJogs();
    QWidget::focusOutEvent(e);
}

void CRealTimeOpDlg::hideEvent(QHideEvent* e)
{
    StopJogs();
    QWidget::hideEvent(e);
}

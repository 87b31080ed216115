// The jog panel (dialog 319), the client of pane 40002 "即时操作": per axis
// a negative and a positive image button that jog the axis while held, and
// the axis's jog speed; "软停止" chooses how a jog is stopped.
//
// A jog started by a held button always ends with one stop of the kind the
// panel had at the press: on the button's release, and also when the
// release can no longer come (the button loses the mouse or its touch point
// is cancelled, the button or the panel loses the focus, the panel or its
// window is deactivated or hidden, the link is closed or lost, the program
// closes).
#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include "joglogic.h"

class CDeviceSession;
class QCheckBox;
class QLineEdit;

// The toolkit-style image button of the panel. It reports its press and
// release to the panel synchronously as WM_RTOP_BUTTON (wParam = its id,
// lParam = 0 pressed, 1 released).
//
// A click gives the button no keyboard focus (only Tab does), so a key
// pressed after a mouse jog never reaches it. With the focus, Space (or
// Select) works as the mouse button: key down presses, key up releases, the
// key's auto-repeat does nothing. While one source (mouse, touch point, key)
// holds the button the others are ignored. An activation without anything
// held (assistive technology's press action) reports a press immediately
// followed by a release: a short jog.
class CRTOPButton : public QPushButton {
    Q_OBJECT
public:
    enum Image { kPosPressed = 0, kNegPressed = 1, kPosReleased = 2, kNegReleased = 3 };

    CRTOPButton(int id, bool positive, QWidget* panel, QWidget* parent);

    int id() const { return m_nId; }
    bool isPositive() const { return m_bPositive; }
    // True between a press by mouse, touch or key and its release (or the
    // loss of that release).
    bool isHeld() const { return m_bHeld; }
    // Index of the image shown now (Image).
    int imageIndex() const { return m_nImage; }

    // Forgets a press whose release will not come: shows the released image
    // and reports the release. Does nothing when not held.
    void LoseRelease();

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Press();
    void Release();
    void ShowImage(int index);
    void Report(int state);

    int m_nId;
    bool m_bPositive;
    QWidget* m_pPanel;
    bool m_bHeld = false;
    bool m_bPointer = false;  // the current press came from a mouse or a touch point
    bool m_bTouch = false;    // ... from a touch point
    int m_nHeldKey = 0;       // the key that holds the button (Qt::Key), 0 when none
    int m_nImage = -1;
    QPixmap m_images[4];
};

// Positive (right column, direction 1) and negative (left column,
// direction 0) buttons; they differ only in their images.
class CRTOPButtonPos : public CRTOPButton {
    Q_OBJECT
public:
    CRTOPButtonPos(int id, QWidget* panel, QWidget* parent) : CRTOPButton(id, true, panel, parent) {}
};

class CRTOPButtonNeg : public CRTOPButton {
    Q_OBJECT
public:
    CRTOPButtonNeg(int id, QWidget* panel, QWidget* parent) : CRTOPButton(id, false, panel, parent) {}
};

class CRealTimeOpDlg : public QWidget {
    Q_OBJECT
public:
    // session: the controller calls and the connection state (no call is
    // made while disconnected); it must outlive the panel. Every held jog
    // is stopped before the session closes the link. Loads "RTOPInfo".
    explicit CRealTimeOpDlg(CDeviceSession& session, QWidget* parent = nullptr);
    // Stores "RTOPInfo" (fields read back without prompts: a text that is
    // no number or out of range keeps the last value read).
    ~CRealTimeOpDlg() override;

    // Sends the stop owed for every held jog (of the kind each had at its
    // press) while connected, and lets go of the buttons. Runs before the
    // session closes the link; the frame calls it when the program closes.
    void StopJogs();

    // Handles WM_RTOP_BUTTON (also what the buttons send).
    void OnRtopButton(int buttonId, int state);

    // Controls by id: buttons 1000-1011, speed edits 1026-1031; check box 1050.
    CRTOPButton* Button(int id) const;
    QLineEdit* SpeedEdit(int axis) const { return m_pSpeedEdits[axis]; }
    QCheckBox* SoftStopCheck() const { return m_pSoftStop; }

    // The fields as last read from (or written to) the controls.
    const jog::Settings& Fields() const { return m_fields; }

    void LoadSettings();
    void SaveSettings();

protected:
    bool event(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Reads the six speeds (range 1-8192) and the check box into m_fields,
    // stopping at the first bad field, which shows the framework's message;
    // returns false then.
    bool ReadFields();
    void WriteFields();
    void OnSpeedEdited(int axis);

    CDeviceSession& m_device;
    CRTOPButton* m_pNegButtons[jog::kAxisCount] = {};
    CRTOPButton* m_pPosButtons[jog::kAxisCount] = {};
    QLineEdit* m_pSpeedEdits[jog::kAxisCount] = {};
    QCheckBox* m_pSoftStop = nullptr;
    jog::Settings m_fields;
    jog::CJogSession m_session;
    bool m_bWritingFields = false;
};

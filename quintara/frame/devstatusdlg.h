// The device status view (dialog 322), the client of pane 40004 "设备状态":
// six axis rows (state, direction, speed, position, step position) in one
// group box and the ten input ports in a second one. It only shows display
// fields made by SetDevStatus; the frame hands them over.
#pragma once

#include <QMap>
#include <QWidget>

#include "session/statustext.h"

class QCheckBox;
class QLineEdit;

class CDevStatusDlg : public QWidget {
    Q_OBJECT
public:
    explicit CDevStatusDlg(QWidget* parent = nullptr);

    // Transfers the display fields to the controls.
    void ShowFields(const DevStatusFields& fields);

    // The read-only edit with the given control id (1012-1052), or nullptr.
    QLineEdit* Edit(int controlId) const { return m_edits.value(controlId); }
    // The check box of input port k (1-10).
    QCheckBox* PortCheck(int k) const;

    // Control ids by axis (0-5) and by port (0-9).
    static const int kStateIds[ZORV_AXIS_COUNT];
    static const int kDirectionIds[ZORV_AXIS_COUNT];
    static const int kSpeedIds[ZORV_AXIS_COUNT];
    static const int kPositionIds[ZORV_AXIS_COUNT];
    static const int kStepPositionIds[ZORV_AXIS_COUNT];
    static const int kPortIds[ZORV_PORT_COUNT];

private:
    QLineEdit* AddEdit(int controlId, const QString& label);

    QMap<int, QLineEdit*> m_edits;
    QCheckBox* m_ports[ZORV_PORT_COUNT] = {};
};

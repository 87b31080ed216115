// The multi-axis motion page, page 1 ("多轴运动", dialog 349) of the action
// operation window. It edits one synchronized move of all six axes: grid
// 1079 holds one row per axis (mode, value type, target, acceleration,
// deceleration, speed, direction), the group "同步轴" names the X and Y axes
// of the interpolation plane (lists 1109, 1110), the group "圆弧第三点" the
// arc's third point (edit boxes 1116, 1117, kind list 1111).
//
// Buttons: 1081 "执行多轴运动" runs the move, 1082 "添加到动作表" and 1083
// "添加到复位表" append it as a multi-axis action, 1080 "所有轴复位" sends
// every axis to its reset, 1084 "获取读取的位置" copies the snapshot's
// positions into the targets, 1085 "获取读取的位置" those of the sync axes
// into the third point.
//
// Rules: an axis that is neither the X nor the Y sync axis cannot take an
// interpolated mode (the cell falls back to "无运动" when picked), and an
// operator's pick never leaves X and Y on the same axis (the list picked
// moves on). Both are checked only when the operator changes the cell or
// list; loaded values are shown as they are.
//
// The sequence editors insert actions built from this page: they call
// CurrentMotion() (CollectInput, then a copy of the record).
#pragma once

#include <QWidget>

#include "motionpages.h"

class CDeviceSession;
class CSerialActionList;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace plat {
class CReportGrid;
}

class CMultMotOpDlg : public QWidget {
    Q_OBJECT
public:
    // session: the controller and the status snapshot; actionTable and
    // resetTable: the two editors' lists 1082 and 1083 append to; all three
    // must outlive the page. parent is the window's tab control. Reads the
    // settings file and shows the record.
    CMultMotOpDlg(CDeviceSession& session, CSerialActionList* actionTable, CSerialActionList* resetTable,
                  QWidget* parent);
    ~CMultMotOpDlg() override;

    // Controls into the record (nothing before the grid was first filled):
    // ends an edit in progress, reads the two edit boxes into the third point
    // (a text that is no number gets the standard prompt and leaves that
    // coordinate as it was), stores the three lists' selections (none gives
    // 255), then the six rows as the single-axis page does. Minimum speeds
    // are not touched.
    void CollectInput();
    // Record into the controls: the three lists, the third point and the six
    // rows. A code a list has no entry for leaves it without a selection.
    void ShowData();
    // Reads "SynMotionInfo" (101 bytes) of the settings file; modes above 8
    // become 0, an X axis above 5 becomes 0, a Y axis above 5 becomes 1, a
    // kind above 1 becomes 0. Does not show it. Returns whether the key was
    // read.
    bool LoadSettings();
    // CollectInput, then writes "SynMotionInfo". Returns whether the file
    // was written.
    bool SaveSettings();

    // The record itself (the parameter file reads and writes it directly).
    SynMotion& Record() { return m_record; }
    // For the sequence editors: CollectInput, then a copy of the record.
    SynMotion CurrentMotion();

    plat::CReportGrid* Grid() const { return m_pGrid; }
    QComboBox* SyncXList() const { return m_pSyncX; }
    QComboBox* SyncYList() const { return m_pSyncY; }
    QComboBox* PointTypeList() const { return m_pPointType; }
    QLineEdit* PointXEdit() const { return m_pPointX; }
    QLineEdit* PointYEdit() const { return m_pPointY; }
    // By control id: 1080, 1081, 1082, 1083, 1084, 1085.
    QPushButton* Button(int id) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillRows();
    void ShowPoint();
    bool ReadPointBox(QLineEdit* edit, float* value);
    void OnCellEdited(int row, int col);
    void OnSyncXPicked(int index);
    void OnSyncYPicked(int index);
    void OnExecute();
    void OnAddTo(bool resetTable);
    void OnResetAll();
    void OnReadPositions();
    void OnReadPointPositions();
    void LayoutControls();

    CDeviceSession& m_session;
    CSerialActionList* m_pActionTable;
    CSerialActionList* m_pResetTable;
    SynMotion m_record;
    float m_fPointX = 0.0f;
    float m_fPointY = 0.0f;
    plat::CReportGrid* m_pGrid = nullptr;
    QGroupBox* m_pSyncGroup = nullptr;
    QGroupBox* m_pPointGroup = nullptr;
    QComboBox* m_pSyncX = nullptr;
    QComboBox* m_pSyncY = nullptr;
    QComboBox* m_pPointType = nullptr;
    QLineEdit* m_pPointX = nullptr;
    QLineEdit* m_pPointY = nullptr;
    QList<QPushButton*> m_topButtons;
    QPushButton* m_pReadPoint = nullptr;
    bool m_bFilled = false;
    bool m_bShown = false;
};

// The single-axis motion page, page 0 ("单轴运动", dialog 348) of the action
// operation window. Grid 1078 shows one row per axis (row i for axis i+1)
// with the axis's mode, value type, target, acceleration, deceleration,
// speed and direction, and five buttons per row: "执行轴N" runs the axis's
// motion, "停止轴N" and "软停止轴N" stop it, the two "添加轴N" append the
// row as a single-axis action to the action table (column 10) or the reset
// table (column 11). Button 1081 "获取读取的位置" copies the axes'
// positions of the status snapshot into the targets.
//
// The page keeps seven SelfMotion records: axes 1-6 and a seventh that is
// never shown or edited but kept for the settings and parameter files. The
// grid holds text; CollectInput brings the records up to date before every
// use, ShowData rebuilds the rows from them.
//
// The sequence editors insert actions built from this page: they call
// CurrentMotion(axis) (CollectInput, then a copy of the record).
#pragma once

#include <QWidget>

#include "motionpages.h"

class CDeviceSession;
class CSerialActionList;
class QPushButton;

namespace plat {
class CReportGrid;
}

class CSelfMotOpDlg : public QWidget {
    Q_OBJECT
public:
    // Grid columns 7-11: the buttons.
    enum ButtonColumn {
        kColExec = motionpage::kAxisColumns,  // "执行轴%d"
        kColStop,                             // "停止轴%d"
        kColSoftStop,                         // "软停止轴%d"
        kColAddAction,                        // "添加轴%d" (添加到动作表)
        kColAddReset,                         // "添加轴%d" (添加到复位表)
        kColumnCount
    };

    // session: the controller and the status snapshot; actionTable and
    // resetTable: the two editors' lists the "添加轴%d" buttons append to;
    // all three must outlive the page. parent is the window's tab control.
    // Reads the settings file and shows the records.
    CSelfMotOpDlg(CDeviceSession& session, CSerialActionList* actionTable, CSerialActionList* resetTable,
                  QWidget* parent);
    ~CSelfMotOpDlg() override;

    // Grid into records 0-5 (nothing before the grid was first filled): ends
    // an edit in progress, then mode, value type and direction by their
    // cells' codes, the target as a float, acceleration, deceleration and
    // speed modulo 65536 (see motionpages.h). The seventh record and the
    // minimum speeds are not touched.
    void CollectInput();
    // Rebuilds the six rows from records 0-5.
    void ShowData();
    // Reads "SelfMotionInfo" (105 bytes) of the settings file into the seven
    // records; every mode above 3 becomes 2. Does not show them. Returns
    // whether the key was read.
    bool LoadSettings();
    // CollectInput, then writes "SelfMotionInfo". Returns whether the file
    // was written.
    bool SaveSettings();

    // The seven records (the parameter file reads and writes them directly).
    motionpage::SelfMotionRecords& Records() { return m_records; }
    // Record index 0-6 (index 0-5 is axis 1-6).
    SelfMotion& Record(int index) { return m_records.at(static_cast<size_t>(index)); }
    // For the sequence editors: CollectInput, then a copy of record index
    // (0-6).
    SelfMotion CurrentMotion(int index);

    plat::CReportGrid* Grid() const { return m_pGrid; }
    QPushButton* ReadPositionsButton() const { return m_pReadPos; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnGridButton(int row, int col);
    void OnReadPositions();
    void LayoutControls();

    CDeviceSession& m_session;
    CSerialActionList* m_pActionTable;
    CSerialActionList* m_pResetTable;
    motionpage::SelfMotionRecords m_records;
    plat::CReportGrid* m_pGrid = nullptr;
    QPushButton* m_pReadPos = nullptr;
    bool m_bFilled = false;
    bool m_bShown = false;
};

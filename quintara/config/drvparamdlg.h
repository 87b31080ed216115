// The driver parameter editor (dialog 345, "驱动参数"): a modeless window
// created hidden with the frame and shown centred by "设置驱动参数". Six grid
// rows edit the drivers of axes 1-6; the parameters are read from and
// written to the controller, saved to and loaded from "*.zqddp" files, and
// kept in AppInfo/DriverInfo.ini (written each time the window is closed and
// when the program closes).
//
// Every path that changes the records (reading the controller, loading a
// file or the settings, taking in the grid) derives their speed ceilings and
// steps per millimetre into GlobalDrvDerive(), which the jog panel and the
// old-layout import read.
#pragma once

#include <QDialog>

#include "drvparamfile.h"

class QCheckBox;
class QPushButton;
class IZorvLink;

namespace plat {
class CReportGrid;
}

class CDrvParamDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDC_READ = 1073,
        IDC_SET_ALL = 1074,
        IDC_GRID = 1105,
        IDC_SAVE = 1110,
        IDC_IMPORT = 1111,
        IDC_AUTO_RESET = 1125,
        IDC_AUTO_REPEAT = 1126
    };

    // Loads DriverInfo.ini (deriving every record) and shows the records.
    explicit CDrvParamDlg(IZorvLink& link, QWidget* parent = nullptr);
    ~CDrvParamDlg() override;

    // Takes the grid and the two check boxes into records 1-6 (an edit in
    // progress is ended first) and derives those rows. Nothing while the
    // grid has no rows.
    void CollectInput();
    // Rebuilds the six rows from records 1-6 and the check boxes from
    // record 1.
    void ShowData();
    // Reads DriverInfo.ini into the seven records (codes above 14 become
    // 5, every record derived); a missing or damaged value changes nothing.
    void LoadSettings();
    // CollectInput, then writes the seven records to DriverInfo.ini.
    void SaveSettings();

    // The buttons' actions.
    void OnReadParams();      // 1073 "读取参数"
    void OnSetAllParams();    // 1074 "设置所有参数"
    void OnSetAxis(int row);  // "轴%d设置" of grid row 0-5
    void OnSaveFile();        // 1110 "保存数据"
    void OnImportFile();      // 1111 "导入数据"
    // Loads a driver parameter file as 1111 does once a file is chosen (a
    // file opened from the command line or the desktop). False when it
    // could not be read; the records are then unchanged.
    bool ImportFile(const QString& path);

    const CDrvParamRecords& Records() const { return m_records; }
    plat::CReportGrid* Grid() const { return m_pGrid; }
    QPushButton* Button(int id) const;
    QCheckBox* AutoResetCheck() const { return m_pAutoReset; }
    QCheckBox* AutoRepeatCheck() const { return m_pAutoRepeat; }

protected:
    // Closing the window (its close box, Escape) hides it and stores the
    // settings.
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shares the grid's width out to the twelve columns in proportion to
    // their designed widths.
    void FitColumns();

    IZorvLink& m_link;
    CDrvParamRecords m_records;
    plat::CReportGrid* m_pGrid = nullptr;
    QPushButton* m_pRead = nullptr;
    QPushButton* m_pSetAll = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pImport = nullptr;
    QCheckBox* m_pAutoReset = nullptr;
    QCheckBox* m_pAutoRepeat = nullptr;
};

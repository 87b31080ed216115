// The action operation window "动作设置" (dialog 347): a modeless window that
// the main frame creates hidden and shows centred by "动作操作". Closing it
// only hides it.
//
// Four icon buttons above a tab control (1077) with six pages:
//   0 "单轴运动"  CSelfMotOpDlg    2 "端口输出"  CPortOutOpDlg    4 "动作列表"  CSerActionDlg
//   1 "多轴运动"  CMultMotOpDlg    3 "延时"      CDelayOpDlg      5 "复位列表"  CRstSerActDlg
// 1075 "停止所有轴" stops every axis, 1076 "清除端口输出" sets all outputs
// to 0, 1078 "保存数据" and 1079 "导入数据" write and read the four motion
// pages' state in a parameter file ("*.zqd", see motionparamfile.h). The
// document of the frame opens and saves through the same two operations
// (SaveParameterFile, LoadParameterFile), so the file menu and the buttons
// read and write the same data.
//
// The pages reach the controller and the status snapshot through the device
// session, and the motion pages append to the two editors' lists, which
// they are given; the editors reach the motion pages and the session through
// their host (motion/actionophost.h).
#pragma once

#include <QDialog>

#include "frame/quintaradoc.h"
#include "motion/actionophost.h"

class CDeviceSession;
class CSelfMotOpDlg;
class CMultMotOpDlg;
class CPortOutOpDlg;
class CDelayOpDlg;
class CSerActionDlg;
class CRstSerActDlg;
class CSerialActionList;
class QPushButton;
class QTabWidget;

class CActionOpDlg : public QDialog, public IDocumentData {
    Q_OBJECT
public:
    enum Page { kSelfMotPage, kMultMotPage, kPortOutPage, kDelayPage, kSerActionPage, kRstSerActPage, kPageCount };

    // Made by the frame while it is created; the pages read their settings
    // here. session must outlive the window; parent is the main window.
    CActionOpDlg(CDeviceSession& session, QWidget* parent);
    ~CActionOpDlg() override;

    // ---- the pages ---------------------------------------------------------------
    CSelfMotOpDlg* SelfMotOpDlg() const { return m_pSelfMotOpDlg; }
    CMultMotOpDlg* MultMotOpDlg() const { return m_pMultMotOpDlg; }
    CPortOutOpDlg* PortOutOpDlg() const { return m_pPortOutOpDlg; }
    CDelayOpDlg* DelayOpDlg() const { return m_pDelayOpDlg; }
    CSerActionDlg* SerActionDlg() const { return m_pSerActionDlg; }
    CRstSerActDlg* RstSerActDlg() const { return m_pRstSerActDlg; }
    QTabWidget* TabCtrl() const { return m_pTab; }
    // The page at a tab index (nullptr outside 0-5).
    QWidget* PageAt(int index) const;

    // The action table editor's list and the reset table editor's list, to
    // which the motion pages' "添加到动作表" / "添加到复位表" append.
    CSerialActionList* ActionList() const;
    CSerialActionList* ResetList() const;

    // ---- the parameter file ------------------------------------------------------
    // "保存数据" without the dialog: when path's extension is exactly "zqd",
    // takes each motion page's input (the delay box with its prompt, see
    // CDelayOpDlg::ReadDelayBox) and writes the four keys. Returns false and
    // writes nothing for another extension; false too when a key could not
    // be written.
    bool SaveParameterFile(const QString& path);
    // "导入数据" without the dialog: reads the four keys of path, each on its
    // own, and shows what was read on its page (a missing or damaged key
    // leaves its page as it is). Returns the number of keys read (0-4).
    int LoadParameterFile(const QString& path);

    // The document's data (IDocumentData): the same two operations.
    bool LoadDocument(const QString& path) override;
    bool SaveDocument(const QString& path) override;

    // The motion pages' settings when the main window closes: the
    // single-axis and multi-axis pages (the port output and delay pages
    // write theirs when they are destroyed).
    void SaveSettingsOnClose();

    // The filter of the parameter file dialogs.
    static QString ParameterFileFilter();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* AddButton(int id, const QString& text, const char* icon);
    void OnStopAllAxes();
    void OnClearPorts();
    void OnSaveData();
    void OnLoadData();
    void LayoutControls();

    CDeviceSession& m_session;
    ActionOpParts m_parts;  // what the editors reach, filled in as the pages are made
    QTabWidget* m_pTab = nullptr;
    QPushButton* m_pStopAll = nullptr;
    QList<QPushButton*> m_buttons;
    CSelfMotOpDlg* m_pSelfMotOpDlg = nullptr;
    CMultMotOpDlg* m_pMultMotOpDlg = nullptr;
    CPortOutOpDlg* m_pPortOutOpDlg = nullptr;
    CDelayOpDlg* m_pDelayOpDlg = nullptr;
    CSerActionDlg* m_pSerActionDlg = nullptr;
    CRstSerActDlg* m_pRstSerActDlg = nullptr;
    bool m_bShown = false;
};

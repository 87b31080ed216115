// The main frame: ribbon, status bar, the three docking panes and every
// modeless window of the program. Its connection commands and the status
// reading go to the device session, which the frame and its windows share;
// the frame shows what the session reports (status view, status pane,
// message boxes).
#pragma once

#include <QMainWindow>

#include "frame/language.h"
#include "zorvrecords.h"

class QAction;
class QMenu;
class CActionOpDlg;
class CDeviceSession;
class CDevStatusDlg;
class CDrvParamDlg;
class CQuintaraDoc;
class CRealTimeOpDlg;
class CSerMotStatPane;
class CTrigSettingDlg;

namespace plat {
class CCaptionStatusBar;
class CDockPane;
class CDockPaneManager;
class CRibbonBar;
}  // namespace plat

class CPathView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // session: the program's session with the controller, which must
    // outlive the frame. Reads the stored auto-read switch into it.
    explicit CMainFrame(CDeviceSession& session, QWidget* parent = nullptr);
    // Writes the auto-read switch, stops both threads and closes the
    // controller if it is connected, without any message box.
    ~CMainFrame() override;

    // Runs a command of the ribbon, the quick access bar or a menu.
    void OnCommand(int commandId);
    // The frame's enabling rule for the present state.
    bool IsCommandEnabled(int commandId) const;
    // Applies the enabling rule and the auto-read check to every control.
    void UpdateCommandUI();

    // Opens a ".zqd" document (command line, drop, Ctrl+O).
    bool OpenDocumentFile(const QString& path);

    // Marks the process as driving the simulated controller: title suffix
    // and a status bar note.
    void SetSimulatedController(bool simulated);

    CDeviceSession& Session() const { return m_session; }
    plat::CRibbonBar* Ribbon() const { return m_pRibbon; }
    plat::CCaptionStatusBar* CaptionStatusBar() const { return m_pStatusBar; }
    plat::CDockPaneManager* PaneManager() const { return m_pPaneManager; }
    CDevStatusDlg* DevStatusDlg() const { return m_pDevStatusDlg; }
    CSerMotStatPane* SerMotStatPane() const { return m_pSerMotStatPane; }
    CRealTimeOpDlg* RealTimeOpDlg() const { return m_pRealTimeOpDlg; }
    CTrigSettingDlg* TrigSettingDlg() const { return m_pTrigSettingDlg; }
    CDrvParamDlg* DrvParamDlg() const { return m_pDrvParamDlg; }
    CActionOpDlg* ActionOpDlg() const { return m_pActionOpDlg; }
    CQuintaraDoc* Document() const { return m_pDoc; }
    // The view of the document: the path preview.
    CPathView* PathView() const { return m_pPathView; }
    QAction* StopAllAction() const { return m_pStopAllAction; }
    // The "语言 / Language" menu at the end of the application menu.
    QMenu* LanguageMenu() const { return m_pLanguageMenu; }
    // Stores the language of the next start (that menu's entries) and tells
    // the operator it applies then.
    void ChooseLanguage(language::Language choice);
    // How often the status view has been refreshed (a test observes the
    // polling through it).
    int StatusViewRefreshes() const { return m_nStatusViewRefreshes; }

    // The key that runs "停止所有轴" from every window while connected.
    static const QKeySequence& StopAllKey();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateStatusBar();
    void CreateRibbon();
    void CreatePanes();
    void CreateShortcuts();
    void RestoreCommandBarsState();
    void SaveCommandBarsState();
    void DoFirstLayout();
    void ApplyInitialPaneSizes();
    void AttachPaneWindow(plat::CDockPane* pane);
    // The path preview's inputs and the editor it points into.
    void ConnectPathView();
    void ShowCentred(QWidget* window);
    void UpdateTitle();

    // What the session reports.
    void OnConnected();
    void OnDeviceLost();
    void OnThreadStartFailed();

    void ReadAllStatus();
    void ReadVersion();
    void ReadSerMotInfo();
    void ShowDevStatus();
    void ShowAbout();
    void RunSoftUpgradeDlg();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();

    CDeviceSession& m_session;
    plat::CDockPaneManager* m_pPaneManager = nullptr;
    plat::CDockPane* m_pRealTimePane = nullptr;
    plat::CDockPane* m_pSerMotPane = nullptr;
    plat::CDockPane* m_pDevStatusPane = nullptr;
    CSerMotStatPane* m_pSerMotStatPane = nullptr;
    CRealTimeOpDlg* m_pRealTimeOpDlg = nullptr;
    CDevStatusDlg* m_pDevStatusDlg = nullptr;
    CTrigSettingDlg* m_pTrigSettingDlg = nullptr;
    CDrvParamDlg* m_pDrvParamDlg = nullptr;
    CActionOpDlg* m_pActionOpDlg = nullptr;
    plat::CCaptionStatusBar* m_pStatusBar = nullptr;
    plat::CRibbonBar* m_pRibbon = nullptr;
    QAction* m_pStopAllAction = nullptr;
    QMenu* m_pLanguageMenu = nullptr;
    CQuintaraDoc* m_pDoc = nullptr;
    CPathView* m_pPathView = nullptr;
    bool m_bFirstLayoutDone = false;
    bool m_bPaneStateRestored = false;
    bool m_bSimulated = false;
    SerMotStatus m_stSerMotStatus{};
    int m_nStatusViewRefreshes = 0;
};

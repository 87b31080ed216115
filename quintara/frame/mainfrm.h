// The main frame: ribbon, status bar, the three docking panes and every
// modeless window of the program; connection handling and the status
// polling threads (through CStatusPoller).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <QMainWindow>

#include "session/devlink.h"
#include "session/statuspoller.h"

class QAction;
class CActionOpDlg;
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

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // link defaults to the library's exports (ZorvLink()); tests may pass a
    // scripted controller. The link must outlive the frame.
    explicit CMainFrame(IZorvLink* link = nullptr, QWidget* parent = nullptr);
    // Writes the auto-read switch, stops both threads and closes the
    // controller if it is connected, without any message box.
    ~CMainFrame() override;

    // ---- operations used by other windows -------------------------------------
    void ConnectDevice();
    void DisconnectDevice();
    void OnDeviceLost();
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

    // ---- state shared with other windows ----------------------------------------
    int m_bDevConnected = 0;
    int m_bAutoRead = 0;

private:
    std::unique_ptr<CStatusPoller> m_pPoller;

public:
    // The status lock, the snapshot and the pause flag live in the poller;
    // these names are how the rest of the program reaches them.
    std::mutex& m_csDevStatus;
    DevStatus& m_stDevStatus;
    std::atomic<int>& m_bPauseReadStatus;

    CStatusPoller& Poller() { return *m_pPoller; }
    IZorvLink& Link() const { return m_link; }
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
    QAction* StopAllAction() const { return m_pStopAllAction; }
    // How often the status view has been refreshed (a test observes the
    // polling through it).
    int StatusViewRefreshes() const { return m_nStatusViewRefreshes; }

    // The key that runs "停止所有轴" from every window while connected.
    static const QKeySequence& StopAllKey();

signals:
    // m_bDevConnected has changed (connected, disconnected, or the
    // controller lost); connected is its new value. Windows that keep a copy
    // of it follow.
    void connectionChanged(int connected);

protected:
    bool event(QEvent* event) override;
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
    void ShowCentred(QWidget* window);
    void UpdateTitle();

    void ReadAllStatus();
    void ToggleAutoRead();
    void ReadVersion();
    void ReadSerMotInfo();
    void ShowDevStatus();
    void ShowAbout();
    void RunSoftUpgradeDlg();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();

    IZorvLink& m_link;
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
    CQuintaraDoc* m_pDoc = nullptr;
    bool m_bFirstLayoutDone = false;
    bool m_bPaneStateRestored = false;
    bool m_bSimulated = false;
    SerMotStatus m_stSerMotStatus{};
    int m_nStatusViewRefreshes = 0;
};

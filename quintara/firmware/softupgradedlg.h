// The firmware update dialog "软件更新" (dialog 336), run modally by the main
// frame's "设备软件更新". It loads a "*.bin" image, shows it as a hex dump
// (a model that formats rows on demand), and sends it to the controller with
// the firmware engine CSoftUpdateEngine on its worker SoftUpdateThread.
//
// While an update runs the session's polling threads are stopped (the
// controller restarts twice and the link is closed and reopened); the end of
// the update, or closing the dialog during one, starts them again. The
// update goes through the session's firmware link, on the session's link.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "platform/winmsg.h"

class CDeviceSession;
class CHexDumpModel;
class CSoftUpdateEngine;
class QAction;
class QLabel;
class QProgressBar;
class QTableView;
class QToolBar;

class CSoftUpgradeDlg : public QDialog {
    Q_OBJECT
public:
    // session must outlive the dialog; parent is the main window, over
    // which the dialog is centred.
    CSoftUpgradeDlg(CDeviceSession& session, QWidget* parent);
    // Stops a running update (see done()) and frees the image.
    ~CSoftUpgradeDlg() override;

    // ---- tool bar commands ------------------------------------------------------
    // 33151, 33152, 33153; other ids are ignored.
    void OnCommand(int commandId);
    // 33151 after the file dialog: loads path into the hex view. Returns true
    // when the image was replaced; a failure shows its message and keeps the
    // image there was. Ignored (false) while an update runs.
    bool OpenImageFile(const QString& path);

    // ---- state, for tests ------------------------------------------------------------
    bool IsUpdating() const { return m_bUpdating; }
    bool IsImageLoaded() const { return m_bImageLoaded; }
    const QByteArray& Image() const { return m_image; }
    // The session's m_bDevConnected as last seen (taken at creation and on
    // every change of the connection); "连接USB" is enabled only while it
    // is 0.
    int LinkOpenCopy() const { return m_bLinkOpen; }
    QString StatusText() const;
    int ProgressPos() const;
    // True from a stop request until the next update starts. Safe from any
    // thread (a test link polls it).
    bool UpdateStopRequested() const { return m_bStopUpdate.load(); }

    QToolBar* ToolBar() const { return m_pToolBar; }
    QAction* CommandAction(int commandId) const;
    QTableView* HexGrid() const { return m_pHexGrid; }
    CHexDumpModel* HexModel() const { return m_pHexModel; }
    QLabel* StatusLabel() const { return m_pStatus; }
    QProgressBar* ProgressBar() const { return m_pProgress; }

    // For tests: replaces the waits of SoftUpdateThread. The function gets
    // the time in ms and a predicate that turns true on a stop request, and
    // returns when either happens. Set it before starting an update.
    using SleepFunction = std::function<void(int ms, const std::function<bool()>& stopRequested)>;
    void SetSleepFunction(SleepFunction sleep) { m_sleep = std::move(sleep); }

    // Closing the dialog while an update runs stops SoftUpdateThread and, if
    // the session still counts as connected, starts its polling again, so
    // that the watch thread reports a controller the update left behind.
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateToolBar();
    void CreateHexGrid();
    void LayoutControls();
    void UpdateToolBar();
    void SetStatusText(const QString& text);

    void OnOpenFile();
    void OnStartUpdate();
    void OnConnectUsb();

    void SoftUpdateThread();
    void ThreadSleep(int ms);
    void StopUpdateThread();
    void OnUpdateEnded(int message);
    void EndUpdateOnClose();
    // Display changes queued by the thread: the latest text and position.
    void QueueText(const QString& text);
    void QueueProgress(int percent);
    void PostDisplay();
    void ShowQueuedDisplay();

    CDeviceSession& m_session;

    QToolBar* m_pToolBar = nullptr;
    QTableView* m_pHexGrid = nullptr;
    CHexDumpModel* m_pHexModel = nullptr;
    QLabel* m_pStatus = nullptr;
    QProgressBar* m_pProgress = nullptr;
    bool m_bShownOnce = false;

    QByteArray m_image;  // the whole file; replaced by each successful open
    bool m_bImageLoaded = false;
    bool m_bUpdating = false;
    int m_bLinkOpen = 0;

    // ---- SoftUpdateThread ------------------------------------------------------------
    std::unique_ptr<CSoftUpdateEngine> m_pEngine;  // one per update, alive while the thread is
    std::thread m_thread;
    std::atomic<bool> m_bStopUpdate{false};
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepCv;
    SleepFunction m_sleep;
    plat::WindowMessagePort m_port;

    // Written by the thread, shown by the user-interface thread.
    std::mutex m_displayMutex;
    QString m_queuedText;        // guarded by m_displayMutex
    bool m_bTextQueued = false;  // guarded by m_displayMutex
    std::atomic<int> m_nQueuedProgress{-1};
    std::atomic<bool> m_bDisplayPosted{false};
};

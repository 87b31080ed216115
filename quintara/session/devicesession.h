// The program's one session with the controller: the link every controller
// call goes through, the connection and auto-read switches (m_bDevConnected,
// m_bAutoRead), the status polling threads with their snapshot, status lock
// and pause flag, and the sequence and firmware links of the editors and the
// firmware engine, both built on that same link. A test that gives the
// session its link sees every call of the program.
//
// Windows take the session (or the part of it they need) and follow its
// signals; none of them reaches into the main frame for this state. The
// session shows nothing: the frame turns its signals into the status pane
// text and the message boxes.
//
// Everything here runs on the user-interface thread, the thread the session
// lives in. The polling threads post their news to the session, which
// emits statusUpdated() or handles the loss there; they never wait for this
// thread.
#pragma once

#include <array>
#include <memory>

#include <QObject>

#include "session/devlink.h"
#include "session/statuspoller.h"

class IFirmwareLink;
class ISequenceLink;

class CDeviceSession : public QObject {
    Q_OBJECT
public:
    // link defaults to the library's exports (ZorvLink()); a test passes its
    // own, which must outlive the session. The session starts disconnected
    // with auto read off.
    explicit CDeviceSession(IZorvLink* link = nullptr, QObject* parent = nullptr);
    // Shutdown(): both threads stopped, the controller closed if connected.
    ~CDeviceSession() override;

    CDeviceSession(const CDeviceSession&) = delete;
    CDeviceSession& operator=(const CDeviceSession&) = delete;

    // ---- the links -------------------------------------------------------------------
    IZorvLink& Link() const { return m_link; }
    // The sequence tables (download, read-back, run, pause, continue) and the
    // firmware update, as the editors and the firmware engine call them:
    // both forward to Link().
    ISequenceLink& SequenceLink() const { return *m_pSequenceLink; }
    IFirmwareLink& FirmwareLink() const { return *m_pFirmwareLink; }

    // ---- connection ---------------------------------------------------------------------
    enum class ConnectResult { AlreadyConnected, OpenFailed, Connected };
    // "连接设备": opens the controller and starts the polling (the read
    // thread only with auto read on). Connected once the open succeeded, even
    // if a thread could not be created (threadStartFailed() says so; a read
    // thread that did not start switches auto read off). The connected state
    // is published only then: connectionChanged(1), then connected().
    // OpenFailed: connectFailed(), nothing else changes.
    ConnectResult ConnectDevice();

    enum class DisconnectResult { NotConnected, CloseFailed, Closed };
    // "断开设备": aboutToClose(), both threads stopped (read thread first),
    // the controller closed. CloseFailed: disconnectFailed(); the session
    // stays connected with both threads stopped, so the command can be
    // repeated. Closed: connectionChanged(0), then disconnected().
    DisconnectResult DisconnectDevice();

    // The controller is gone (the watch thread's report, or the firmware
    // dialog after an update that could not reopen the link): when
    // connected, aboutToClose(), both threads stopped, the link closed (the
    // result does not matter) and connectionChanged(0). deviceLost() in
    // every case, so that the operator is told.
    void OnDeviceLost();

    // The end of the program: both threads stopped and the controller closed
    // if connected, without any signal.
    void Shutdown();

    bool IsConnected() const { return m_bDevConnected != 0; }

    // ---- auto read ------------------------------------------------------------------------
    bool IsAutoRead() const { return m_bAutoRead != 0; }
    // "自动读取": while connected, stops or starts the read thread; then the
    // switch turns over (autoReadChanged()). Returns false, with the switch
    // left off, when the read thread could not be created
    // (threadStartFailed()).
    bool ToggleAutoRead();
    // The stored switch at start. While connected it acts as the toggle.
    void SetAutoRead(bool on);

    // ---- the polling threads --------------------------------------------------------------
    CStatusPoller& Poller() { return *m_pPoller; }
    // Stops both threads (read thread first); the connection stays. The
    // firmware update talks to the controller alone in between.
    void StopPolling();
    // Starts the threads again when connected: the read thread with auto
    // read on, then the watch thread. Returns false when a thread could not
    // be created (threadStartFailed() for each; a read thread that did not
    // start switches auto read off).
    bool StartPolling();

    // While a table downloads (pause = 1) the read thread leaves the
    // controller alone. Setting it waits until the read thread has
    // acknowledged that it is outside a status transfer (at most
    // CStatusPoller::kPauseAckTimeoutMs), so that no status read comes
    // between the first and the last item. Returns false when that wait ran
    // out (the pause is set all the same). pause = 0 lets it read again.
    bool SetPauseReadStatus(int pause);

    // ---- the status -----------------------------------------------------------------------
    // "读取所有状态": one status read on this thread. True when the snapshot
    // and the display fields were updated.
    bool ReadStatusOnce();
    // Copies taken under the status lock m_csDevStatus.
    DevStatus Snapshot() const;
    DevStatusFields DisplayFields() const;
    // The six axes' positions of the snapshot (all 0.0 before the first
    // read): what "获取读取的位置" takes.
    std::array<float, ZORV_AXIS_COUNT> ReadPositions() const;

signals:
    // m_bDevConnected has changed; connected is its new value.
    void connectionChanged(int connected);
    // ConnectDevice() opened the controller (after connectionChanged(1)).
    void connected();
    // ConnectDevice() could not open the controller.
    void connectFailed();
    // A polling thread could not be created (connect, toggle, restart).
    void threadStartFailed();
    // DisconnectDevice() closed the controller (after connectionChanged(0)).
    void disconnected();
    // DisconnectDevice() could not close the controller.
    void disconnectFailed();
    // OnDeviceLost() ran: the controller is gone and the link closed.
    void deviceLost();
    // The link is about to be closed, on request or after a loss: last
    // chance to send a stop over it (a held jog).
    void aboutToClose();
    // m_bAutoRead has changed.
    void autoReadChanged(int autoRead);
    // The read thread stored a new snapshot (WM_DEVSTATUS_UPDATED).
    void statusUpdated();

protected:
    // The polling threads' posted messages.
    bool event(QEvent* event) override;

private:
    IZorvLink& m_link;
    std::unique_ptr<ISequenceLink> m_pSequenceLink;
    std::unique_ptr<IFirmwareLink> m_pFirmwareLink;
    std::unique_ptr<CStatusPoller> m_pPoller;

    // Both 0 or 1, written on this thread only.
    int m_bDevConnected = 0;  // opened by ConnectDevice and not closed since
    int m_bAutoRead = 0;      // continuous status reading switched on
};

/*
 * Keeps the program's one connection to the controller. It binds a single link, either the one
 * passed in or ZorvLink(), and builds the sequence and firmware adapters and the status poller on
 * it. Connect, disconnect, loss and shutdown stop or start the poller's threads around the link's
 * open and close, and each state change goes out as a signal. The threads post window messages to
 * this object, and event() turns them into statusUpdated() or OnDeviceLost() on the session's
 * thread.
 */
#include "session/devicesession.h"

#include "platform/winmsg.h"
#include "resource.h"
#include "seqtransfer.h"
#include "softupdate.h"

namespace {

// The editors' calls, each table's on its own export.
class CSessionSequenceLink final : public ISequenceLink {
public:
    explicit CSessionSequenceLink(IZorvLink& link) : m_link(link) {}

    int SetItem(SeqTable table, uint16_t index, const SerialAction* action) override
    {
        // Reset selects the reset table's exports; any other table value goes to the action
        // table's exports.
        return table == SeqTable::Reset ? m_link.SetResetSerial(index, action) : m_link.SetSerialAction(index, action);
    }
    int GetCount(SeqTable table, uint16_t* count) override
    {
        return table == SeqTable::Reset ? m_link.GetRstSerCnt(count) : m_link.GetSerActCnt(count);
    }
    int GetItem(SeqTable table, uint16_t index, SerialAction* action) override
    {
        return table == SeqTable::Reset ? m_link.GetRstSerItem(index, action) : m_link.GetSerActItem(index, action);
    }
    int Run(SeqTable table, uint16_t firstIndex) override
    {
        return table == SeqTable::Reset ? m_link.ExcResetSerail(firstIndex) : m_link.ExcSerailAction(firstIndex);
    }
    // Stop and Continue take no table, so they reach the same export whichever table Run() was
    // given.
    int Stop(uint8_t mode) override { return m_link.SerailActionStop(mode); }
    int Continue() override { return m_link.SerailActionContinue(); }

private:
    IZorvLink& m_link;
};

class CSessionFirmwareLink final : public IFirmwareLink {
public:
    explicit CSessionFirmwareLink(IZorvLink& link) : m_link(link) {}

    int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs) override
    {
        return m_link.TransmitSoftUpdate(frame, reply, timeoutMs);
    }
    bool GetStatus() override { return m_link.GetStatus(); }
    int CloseDevice() override { return m_link.CloseDevice(); }
    int OpenDevice() override { return m_link.OpenDevice(); }

private:
    IZorvLink& m_link;
};

}  // namespace

// m_link is declared first, so it is bound before the adapters and the poller that keep references
// to it are built; a null link selects the process-wide ZorvLink().
CDeviceSession::CDeviceSession(IZorvLink* link, QObject* parent)
    : QObject(parent), m_link(link ? *link : ZorvLink()),
      m_pSequenceLink(std::make_unique<CSessionSequenceLink>(m_link)),
      m_pFirmwareLink(std::make_unique<CSessionFirmwareLink>(m_link)),
      m_pPoller(std::make_unique<CStatusPoller>(m_link, this))
{}

CDeviceSession::~CDeviceSession()
{
    // The threads are stopped before the poller and the adapters are destroyed, so neither thread
    // touches the link after that.
    Shutdown();
}

// ---- connection -----------------------------------------------------------------------

CDeviceSession::ConnectResult CDeviceSession::ConnectDevice()
{
    if (m_bDevConnected)
        return ConnectResult::AlreadyConnected;
    // Only a 0 result counts as failure; the switches and threads are left untouched then.
    if (m_link.OpenDevice() == 0) {
        emit connectFailed();
        return ConnectResult::OpenFailed;
    }
    // The threads may post at once; their messages are handled on this
    // thread, after the state below is in place.
    const bool readFailed = m_bAutoRead && !m_pPoller->StartReadStatusThread();
    // The switch shows what really runs: no reading thread, no tick.
    if (readFailed)
        m_bAutoRead = 0;
    // The watch thread starts whatever auto read says, so a lost controller is reported even
    // without status reading.
    const bool watchFailed = !m_pPoller->StartWatchDeviceThread();
    m_bDevConnected = 1;
    emit connectionChanged(m_bDevConnected);
    // The failure signals follow connectionChanged(1), so listeners see the connected state before
    // the switch turning off.
    if (readFailed) {
        emit autoReadChanged(m_bAutoRead);
        emit threadStartFailed();
    }
    if (watchFailed)
        emit threadStartFailed();
    emit connected();
    return ConnectResult::Connected;
}

CDeviceSession::DisconnectResult CDeviceSession::DisconnectDevice()
{
    if (!m_bDevConnected)
        return DisconnectResult::NotConnected;
    emit aboutToClose();
    // Both threads are joined before the close, so no status read or dummy write is in flight on
    // the link.
    StopPolling();
    if (m_link.CloseDevice() == 0) {
        emit disconnectFailed();
        return DisconnectResult::CloseFailed;
    }
    m_bDevConnected = 0;
    emit connectionChanged(m_bDevConnected);
    emit disconnected();
    return DisconnectResult::Closed;
}

void CDeviceSession::OnDeviceLost()
{
    // When already disconnected, only deviceLost() is emitted.
    if (m_bDevConnected) {
        emit aboutToClose();
        StopPolling();
        // The close result is ignored: the controller is treated as gone either way.
        m_link.CloseDevice();
        m_bDevConnected = 0;
        emit connectionChanged(m_bDevConnected);
    }
    emit deviceLost();
}

void CDeviceSession::Shutdown()
{
    // This runs even when disconnected; stopping a thread that does not run does nothing.
    StopPolling();
    if (m_bDevConnected)
        m_link.CloseDevice();
    m_bDevConnected = 0;
}

// ---- auto read --------------------------------------------------------------------------

bool CDeviceSession::ToggleAutoRead()
{
    // While disconnected no thread is touched and only the stored switch flips, so a later
    // ConnectDevice() honours it.
    if (m_bDevConnected) {
        if (m_bAutoRead) {
            m_pPoller->StopReadStatusThread();
        } else if (!m_pPoller->StartReadStatusThread()) {
            // Reading did not start: the switch stays off rather than show a
            // reading that does not happen.
            emit threadStartFailed();
            return false;
        }
    }
    m_bAutoRead = !m_bAutoRead;
    emit autoReadChanged(m_bAutoRead);
    return true;
}

void CDeviceSession::SetAutoRead(bool on)
{
    // Comparing first makes a call with the current value a no-op with no signal.
    if (on != IsAutoRead())
        ToggleAutoRead();
}

// ---- the polling threads ------------------------------------------------------------------

void CDeviceSession::StopPolling()
{
    m_pPoller->StopReadStatusThread();
    m_pPoller->StopWatchDeviceThread();
}

bool CDeviceSession::StartPolling()
{
    // Disconnected counts as success, since nothing is meant to run.
    if (!m_bDevConnected)
        return true;
    bool started = true;
    // Both starts are tried even if the first fails, and each failure raises its own
    // threadStartFailed().
    if (m_bAutoRead && !m_pPoller->StartReadStatusThread()) {
        m_bAutoRead = 0;
        emit autoReadChanged(m_bAutoRead);
        emit threadStartFailed();
        started = false;
    }
    if (!m_pPoller->StartWatchDeviceThread()) {
        emit threadStartFailed();
        started = false;
    }
    return started;
}

bool CDeviceSession::SetPauseReadStatus(int pause)
{
    return m_pPoller->SetPauseReadStatus(pause);
}

// ---- the status -------------------------------------------------------------------------

bool CDeviceSession::ReadStatusOnce()
{
    return m_pPoller->ReadStatusOnce();
}

DevStatus CDeviceSession::Snapshot() const
{
    return m_pPoller->Snapshot();
}

DevStatusFields CDeviceSession::DisplayFields() const
{
    return m_pPoller->DisplayFields();
}

std::array<float, ZORV_AXIS_COUNT> CDeviceSession::ReadPositions() const
{
    const DevStatus status = m_pPoller->Snapshot();
    std::array<float, ZORV_AXIS_COUNT> positions{};
    // One snapshot copy taken under the lock once, so all axes come from the same read.
    for (size_t axis = 0; axis < positions.size(); ++axis)
        positions[axis] = status.axis[axis].position;
    return positions;
}

bool CDeviceSession::event(QEvent* event)
{
    if (const auto* message = plat::WindowMessageEvent::From(event)) {
        switch (message->message()) {
        case res::WM_DEVSTATUS_UPDATED: emit statusUpdated(); return true;
        case res::WM_DEV_DISCONNECTED: OnDeviceLost(); return true;
        // Any other window message is consumed without action; only non-window events reach
        // QObject::event.
        default: return true;
        }
    }
    return QObject::event(event);
}

#include "session/statuspoller.h"

#include <system_error>

#include "platform/winmsg.h"
#include "resource.h"

namespace {

constexpr int kReadPeriodMs = 100;
constexpr int kPausePollMs = 50;
constexpr int kWatchBeforeDummyMs = 50;
constexpr int kWatchAfterDummyMs = 80;

}  // namespace

CStatusPoller::CStatusPoller(IZorvLink& link, QObject* target) : m_link(link), m_pTarget(target) {}

CStatusPoller::~CStatusPoller()
{
    StopReadStatusThread();
    StopWatchDeviceThread();
}

void CStatusPoller::SetSleepFunction(SleepFunction sleep)
{
    m_sleep = std::move(sleep);
}

void CStatusPoller::SetThreadStarterForTesting(ThreadStarter starter)
{
    m_threadStarter = std::move(starter);
}

std::thread CStatusPoller::StartThread(void (CStatusPoller::*body)())
{
    if (m_threadStarter)
        return m_threadStarter([this, body] { (this->*body)(); });
    return std::thread(body, this);
}

void CStatusPoller::Sleep(int ms, const std::atomic<bool>& flag)
{
    if (m_sleep) {
        m_sleep(ms, [&flag] { return flag.load(); });
        return;
    }
    std::unique_lock<std::mutex> lock(m_sleepMutex);
    m_sleepCv.wait_for(lock, std::chrono::milliseconds(ms), [&flag] { return flag.load(); });
}

bool CStatusPoller::StartReadStatusThread()
{
    if (m_readThread.joinable())
        return true;
    m_bReadStop = false;
    m_bPauseReadStatus = 0;
    m_bReadRunning = true;
    try {
        m_readThread = StartThread(&CStatusPoller::ReadStatusThread);
    } catch (const std::system_error&) {
        m_bReadRunning = false;
        return false;
    }
    return true;
}

bool CStatusPoller::StartWatchDeviceThread()
{
    if (m_watchThread.joinable())
        return true;
    m_bWatchStop = false;
    m_bDeviceMissing = false;
    m_bWatchRunning = true;
    try {
        m_watchThread = StartThread(&CStatusPoller::WatchDeviceThread);
    } catch (const std::system_error&) {
        m_bWatchRunning = false;
        return false;
    }
    return true;
}

void CStatusPoller::StopThread(std::thread& thread, std::atomic<bool>& stop, std::atomic<bool>& running)
{
    if (!thread.joinable())
        return;
    {
        // Setting the flag under the sleep mutex makes sure a thread that has
        // just tested it and is about to wait still sees the notification.
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        stop = true;
    }
    m_sleepCv.notify_all();
    thread.join();
    running = false;
    stop = false;
}

void CStatusPoller::StopReadStatusThread()
{
    StopThread(m_readThread, m_bReadStop, m_bReadRunning);
    m_bPauseReadStatus = 0;
}

void CStatusPoller::StopWatchDeviceThread()
{
    StopThread(m_watchThread, m_bWatchStop, m_bWatchRunning);
}

bool CStatusPoller::ReadStatusOnce()
{
    // The transfer fills a record of this call's own; the lock is taken only
    // for the copy and the conversion, never across the transfer, so a
    // controller that is slow to answer never keeps the window waiting on
    // the lock.
    // (A successful read writes every field of it.)
    DevStatus fresh{};
    if (m_link.GetAllStatus(&fresh) <= 0)
        return false;
    std::lock_guard<std::mutex> lock(m_csDevStatus);
    m_stDevStatus = fresh;
    SetDevStatus(m_stDevStatus, &m_devFields);
    return true;
}

DevStatusFields CStatusPoller::DisplayFields() const
{
    std::lock_guard<std::mutex> lock(m_csDevStatus);
    return m_devFields;
}

DevStatus CStatusPoller::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_csDevStatus);
    return m_stDevStatus;
}

bool CStatusPoller::SetPauseReadStatus(int pause)
{
    m_bPauseReadStatus = pause;
    if (!pause)
        return true;
    // The thread marks its cycle before it reads the flag, and this side
    // sets the flag before it reads the mark (both sequentially consistent):
    // a thread that found the flag clear is seen here inside its cycle, and
    // is waited for until its read has returned.
    std::unique_lock<std::mutex> lock(m_cycleMutex);
    return m_cycleCv.wait_for(lock, std::chrono::milliseconds(kPauseAckTimeoutMs),
                              [this] { return !m_bReadInCycle.load(); });
}

void CStatusPoller::LeaveReadCycle()
{
    {
        // Under the mutex, so that a pause about to wait sees the mark
        // cleared or gets the notification.
        std::lock_guard<std::mutex> lock(m_cycleMutex);
        m_bReadInCycle = false;
    }
    m_cycleCv.notify_all();
}

void CStatusPoller::ReadStatusThread()
{
    while (!m_bReadStop) {
        m_bReadInCycle = true;
        if (m_bPauseReadStatus) {
            LeaveReadCycle();
            ++m_nPauseCycles;
            Sleep(kPausePollMs, m_bReadStop);
            continue;
        }
        // A failed read leaves the snapshot as it was (the library copies
        // only a complete reply); the next cycle simply tries again.
        const bool read = ReadStatusOnce();
        LeaveReadCycle();
        if (read)
            plat::PostWindowMessage(m_pTarget, res::WM_DEVSTATUS_UPDATED);
        Sleep(kReadPeriodMs, m_bReadStop);
    }
}

void CStatusPoller::WatchDeviceThread()
{
    while (!m_bWatchStop) {
        if (!m_bDeviceMissing) {
            if (!m_link.GetStatus()) {
                m_bDeviceMissing = true;
                plat::PostWindowMessage(m_pTarget, res::WM_DEV_DISCONNECTED);
                continue;
            }
            Sleep(kWatchBeforeDummyMs, m_bWatchStop);
            if (m_bWatchStop)
                break;
            if (m_link.SendDummy() <= 0) {
                m_bDeviceMissing = true;
                plat::PostWindowMessage(m_pTarget, res::WM_DEV_DISCONNECTED);
            }
        }
        Sleep(kWatchAfterDummyMs, m_bWatchStop);
    }
}

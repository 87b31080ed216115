// The two polling threads of the device session and the state they share with
// the user-interface thread.
//
// ReadStatusThread reads the whole controller status every 100 ms into the
// snapshot m_stDevStatus, converts it into the status view's display fields
// and posts WM_DEVSTATUS_UPDATED. WatchDeviceThread checks every 130 ms that
// the controller is still on the bus and answers a dummy write; on a loss it
// posts WM_DEV_DISCONNECTED once. Both only post to their target and never
// wait for the user-interface thread, so the stop operations, which wait for
// the thread's end, always return. Their sleeps end early on a stop request.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QObject>

#include "session/devlink.h"
#include "session/statustext.h"

class CStatusPoller {
public:
    // Messages go to target (through plat::PostWindowMessage); link is used by
    // both threads and must outlive the poller.
    CStatusPoller(IZorvLink& link, QObject* target);
    ~CStatusPoller();  // stops both threads

    CStatusPoller(const CStatusPoller&) = delete;
    CStatusPoller& operator=(const CStatusPoller&) = delete;

    // Start a thread unless it runs already. Return false only when the
    // thread could not be created (nothing runs then).
    bool StartReadStatusThread();
    bool StartWatchDeviceThread();
    // Stop a thread and wait for its end; nothing happens if it does not run.
    void StopReadStatusThread();
    void StopWatchDeviceThread();

    bool IsReadStatusRunning() const { return m_bReadRunning.load(); }
    // Number of cycles ReadStatusThread has idled because of the pause flag
    // since the poller was made; lets a test know the pause has been seen.
    unsigned PauseCycles() const { return m_nPauseCycles.load(); }
    bool IsWatchDeviceRunning() const { return m_bWatchRunning.load(); }

    // One status read on the calling thread. The reply lands in a record of
    // the call's own, which is copied into the snapshot and converted into
    // the display fields under the status lock; the lock is never held
    // across the transfer. Returns true when snapshot and fields were
    // updated; a failed read changes neither.
    bool ReadStatusOnce();

    // A copy of the display fields taken under the status lock.
    DevStatusFields DisplayFields() const;
    // A copy of the snapshot taken under the status lock.
    DevStatus Snapshot() const;

    // How long SetPauseReadStatus(1) waits for the read thread to leave a
    // status transfer: well beyond one transfer with the library's
    // time-outs (50 ms to write, 100 ms to read, plus one other transfer
    // ahead of it on the library's lock).
    static constexpr int kPauseAckTimeoutMs = 2000;

    // Sets m_bPauseReadStatus. Setting 1 returns once ReadStatusThread is
    // outside a status transfer: a read it had begun before it could see
    // the flag has ended, and it makes no other until the flag is 0 again.
    // Returns true then, or at once when the thread does not run; false
    // when the wait ran out (the flag is set all the same). The thread never
    // waits for the caller.
    bool SetPauseReadStatus(int pause);

    // Guards m_stDevStatus and the display fields. Held only for copies and
    // the conversion: never across a library call, never while waiting for
    // another thread.
    mutable std::mutex m_csDevStatus;
    DevStatus m_stDevStatus{};  // the last status read successfully
    // While 1, ReadStatusThread leaves the controller alone (table
    // downloads): set it through SetPauseReadStatus.
    std::atomic<int> m_bPauseReadStatus{0};

    // For tests: replaces the sleeps of both threads. The function gets the
    // period in ms and a predicate that turns true on a stop request; it
    // returns when either happens. Set it before starting a thread.
    using SleepFunction = std::function<void(int ms, const std::function<bool()>& stopRequested)>;
    void SetSleepFunction(SleepFunction sleep);

    // For tests: starts the threads in place of std::thread's constructor,
    // so that a test can make the creation fail (by throwing
    // std::system_error, as std::thread does when the system has no room
    // for another thread). Null restores the default.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
    void SetThreadStarterForTesting(ThreadStarter starter);

private:
    void ReadStatusThread();
    void WatchDeviceThread();
    // Sleeps ms unless flag turns true first.
    void Sleep(int ms, const std::atomic<bool>& flag);
    void StopThread(std::thread& thread, std::atomic<bool>& stop, std::atomic<bool>& running);

    IZorvLink& m_link;
    QObject* m_pTarget;
    DevStatusFields m_devFields;  // guarded by m_csDevStatus

    std::thread m_readThread;
    std::atomic<bool> m_bReadStop{false};
    std::atomic<bool> m_bReadRunning{false};
    std::atomic<unsigned> m_nPauseCycles{0};
    // True from before ReadStatusThread looks at the pause flag until its
    // status read has returned; cleared under m_cycleMutex, which
    // SetPauseReadStatus waits on.
    std::atomic<bool> m_bReadInCycle{false};
    std::mutex m_cycleMutex;
    std::condition_variable m_cycleCv;
    void LeaveReadCycle();

    std::thread m_watchThread;
    std::atomic<bool> m_bWatchStop{false};
    std::atomic<bool> m_bWatchRunning{false};
    std::atomic<bool> m_bDeviceMissing{false};

    std::thread StartThread(void (CStatusPoller::*body)());

    std::mutex m_sleepMutex;
    std::condition_variable m_sleepCv;
    SleepFunction m_sleep;
    ThreadStarter m_threadStarter;
};

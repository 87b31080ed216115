// Numbered window messages posted between threads. A worker thread posts a
// message to a window of the user-interface thread and never waits for it.
#pragma once

#include <QEvent>
#include <QObject>

#include <atomic>
#include <memory>

namespace plat {

// The event that carries one posted message. Receivers override event() (or
// customEvent()) and take the message with WindowMessageEvent::From(e).
class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(int message, quintptr wParam, qintptr lParam);
    ~WindowMessageEvent() override;

    static QEvent::Type eventType();

    // The event as a window message, or null for any other event. Receivers
    // test events through this rather than through type(): see Handover().
    static const WindowMessageEvent* From(const QEvent* e);

    int message() const { return m_nMessage; }
    quintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }

    // An event is built on the posting thread, then read and deleted on the
    // receiver's. Qt's queue lock orders the two, but that lock lives in
    // uninstrumented code; every post also bumps this counter (release) and
    // From() and the destructor read it (acquire), so ThreadSanitizer sees
    // the hand-over as well and needs no suppression. Used by the posting
    // functions of this file only.
    static std::atomic<unsigned>& Handover();

private:
    int m_nMessage;
    quintptr m_wParam;
    qintptr m_lParam;
};

// Queues message for target in target's thread and returns at once. Safe
// from any thread. A null target is ignored. If target is destroyed before
// the message is delivered, the message is dropped (Qt removes the pending
// events of a deleted object); posting to an object that is already deleted
// is the caller's error, as with any pointer.
void PostWindowMessage(QObject* target, int message, quintptr wParam = 0, qintptr lParam = 0);

// A handle through which a worker thread posts to a target that may be
// destroyed while the worker still runs. Made in the target's thread; copies
// share one state and may be used from any thread. Once the target's QObject
// destructor has begun (it emits destroyed()), post() drops the message and
// returns false; a post that races with the destruction either queues before
// it (the event is then removed with the target) or is dropped, and never
// touches a freed object.
class WindowMessagePort {
public:
    WindowMessagePort() = default;  // posts nowhere
    explicit WindowMessagePort(QObject* target);

    // Queues message for the target and returns true, or returns false when
    // the target is gone (or there never was one). Never waits for the
    // target's thread.
    bool post(int message, quintptr wParam = 0, qintptr lParam = 0) const;
    bool isAlive() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace plat

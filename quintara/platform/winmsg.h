// Numbered window messages posted between threads. A worker thread posts a
// message to a window of the user-interface thread and never waits for it.
#pragma once

#include <QEvent>
#include <QObject>

namespace plat {

// The event that carries one posted message. Receivers override event() (or
// customEvent()) and test e->type() == WindowMessageEvent::eventType().
class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(int message, quintptr wParam, qintptr lParam);

    static QEvent::Type eventType();

    int message() const { return m_nMessage; }
    quintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }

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
void PostWindowMessage(QObject* target, int message, quintptr wParam = 0,
                       qintptr lParam = 0);

}  // namespace plat

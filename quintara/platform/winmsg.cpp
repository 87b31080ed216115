#include "platform/winmsg.h"

#include <QCoreApplication>

namespace plat {

WindowMessageEvent::WindowMessageEvent(int message, quintptr wParam,
                                       qintptr lParam)
    : QEvent(eventType()), m_nMessage(message), m_wParam(wParam),
      m_lParam(lParam)
{
}

QEvent::Type WindowMessageEvent::eventType()
{
    static const QEvent::Type type =
        static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* target, int message, quintptr wParam,
                       qintptr lParam)
{
    if (!target)
        return;
    // postEvent only queues (it takes the receiver thread's queue lock, never
    // waits for that thread). The event queue owns the event; if target is
    // destroyed first, its destructor removes the event unsent.
    QCoreApplication::postEvent(target,
                                new WindowMessageEvent(message, wParam, lParam));
}

}  // namespace plat

#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

namespace plat {

WindowMessageEvent::WindowMessageEvent(int message, quintptr wParam, qintptr lParam)
    : QEvent(eventType()), m_nMessage(message), m_wParam(wParam), m_lParam(lParam)
{}

WindowMessageEvent::~WindowMessageEvent()
{
    (void)Handover().load(std::memory_order_acquire);
}

std::atomic<unsigned>& WindowMessageEvent::Handover()
{
    static std::atomic<unsigned> counter{0};
    return counter;
}

const WindowMessageEvent* WindowMessageEvent::From(const QEvent* e)
{
    (void)Handover().load(std::memory_order_acquire);
    if (!e || e->type() != eventType())
        return nullptr;
    return static_cast<const WindowMessageEvent*>(e);
}

QEvent::Type WindowMessageEvent::eventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* target, int message, quintptr wParam, qintptr lParam)
{
    if (!target)
        return;
    // postEvent only queues (it takes the receiver thread's queue lock, never
    // waits for that thread). The event queue owns the event; if target is
    // destroyed first, its destructor removes the event unsent.
    auto* event = new WindowMessageEvent(message, wParam, lParam);
    WindowMessageEvent::Handover().fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(target, event);
}

struct WindowMessagePort::Shared {
    QMutex lock;
    QObject* target = nullptr;
};

WindowMessagePort::WindowMessagePort(QObject* target) : m_shared(std::make_shared<Shared>())
{
    if (!target)
        return;
    m_shared->target = target;
    std::weak_ptr<Shared> weak = m_shared;
    // destroyed() comes from the target's destructor in the target's thread,
    // before its pending events are removed; after this no post reaches it.
    QObject::connect(target, &QObject::destroyed, [weak] {
        if (std::shared_ptr<Shared> shared = weak.lock()) {
            QMutexLocker lock(&shared->lock);
            shared->target = nullptr;
        }
    });
}

bool WindowMessagePort::post(int message, quintptr wParam, qintptr lParam) const
{
    if (!m_shared)
        return false;
    // Held while posting so the target cannot finish being destroyed in the
    // middle of postEvent. postEvent only queues, so the hold is short.
    QMutexLocker lock(&m_shared->lock);
    if (!m_shared->target)
        return false;
    auto* event = new WindowMessageEvent(message, wParam, lParam);
    WindowMessageEvent::Handover().fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(m_shared->target, event);
    return true;
}

bool WindowMessagePort::isAlive() const
{
    if (!m_shared)
        return false;
    QMutexLocker lock(&m_shared->lock);
    return m_shared->target != nullptr;
}

}  // namespace plat

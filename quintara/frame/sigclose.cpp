/*
 * Turns SIGTERM, SIGINT and, unless it was ignored at start, SIGHUP into a call of a stored
 * function on the object's own thread. The handler only writes one byte into a process-wide socket
 * pair. A QSocketNotifier on the other end wakes the event loop, and OnReadable drains the bytes
 * and runs the function. Only the first closer constructed in a process installs anything, and its
 * destructor restores the default handlers before closing the pair.
 */
#include "frame/sigclose.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

// The pair is process-wide because a signal handler can reach nothing else.
int g_signalFds[2] = {-1, -1};

extern "C" void WriteSignalByte(int)
{
    // errno is saved and restored because write may change it while the interrupted code may be
    // about to read it.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe only means a close is already pending.
    [[maybe_unused]] ssize_t written = ::write(g_signalFds[0], &byte, 1);
    errno = savedErrno;
}

}  // namespace

CSignalCloser::CSignalCloser(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (g_signalFds[0] >= 0)
        return;  // one closer per process
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0) {
        g_signalFds[0] = g_signalFds[1] = -1;
        return;
    }
    m_pNotifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CSignalCloser::OnReadable);

    struct sigaction action = {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A program started with nohup keeps ignoring the hang-up.
    struct sigaction hangUp = {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &action, nullptr);
        m_bHangUpInstalled = true;
    }
}

CSignalCloser::~CSignalCloser()
{
    if (!m_pNotifier)
        return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    if (m_bHangUpInstalled)
        std::signal(SIGHUP, SIG_DFL);
    delete m_pNotifier;
    m_pNotifier = nullptr;
    ::close(g_signalFds[0]);
    ::close(g_signalFds[1]);
    g_signalFds[0] = g_signalFds[1] = -1;
}

void CSignalCloser::OnReadable()
{
    char bytes[16];
    // Everything pending is read in one pass, so bytes from several signals that arrived before
    // this slot ran lead to a single call.
    while (::read(g_signalFds[1], bytes, sizeof bytes) > 0) {
    }
    if (m_onSignal)
        m_onSignal();
}

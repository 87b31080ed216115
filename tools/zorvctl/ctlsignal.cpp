/*
 * Implements the signal guard with a self-pipe: the handler only stores the signal number in an
 * atomic and writes one byte to the pipe, so a poll on WakeFd() wakes at once, while the main code
 * reads the number through CaughtSignal(). The guard saves each handler it replaces and restores
 * them, in reverse order, when it is destroyed.
 */
#include "ctlsignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace ctl {

namespace {

// Cleared by each guard's constructor but not by its destructor, so CaughtSignal() still reports a
// signal after the guard that caught it is gone.
std::atomic<int> g_signal{0};
// -1 while no guard holds a pipe; the handler then writes nothing.
std::atomic<int> g_wakeFd{-1};

void OnSignal(int sig)
{
    // The write below can change errno, and the handler must leave it as the interrupted code had
    // it.
    const int saved = errno;
    g_signal.store(sig);
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const char c = 0;
        // The pipe is non-blocking, so a full pipe makes this write fail instead of hanging the
        // handler; the result is ignored on purpose.
        [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
    }
    errno = saved;
}

}  // namespace

int CaughtSignal()
{
    return g_signal.load();
}

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "a signal";
    }
}

SignalGuard::SignalGuard(bool deadMan)
{
    g_signal.store(0);
    // If pipe2 fails, m_pipe stays {-1, -1}: WakeFd() returns -1, which poll ignores, and signals
    // are still recorded.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) == 0)
        g_wakeFd.store(m_pipe[1]);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        Install(sig, sa);
    if (deadMan) {
        Install(SIGQUIT, sa);
        // A reader that goes away must not kill us before the stop.
        struct sigaction ign;
        std::memset(&ign, 0, sizeof ign);
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        Install(SIGPIPE, ign);
    }
}

SignalGuard::~SignalGuard()
{
    // m_saved has room for five entries, exactly what the dead-man guard installs: SIGINT,
    // SIGTERM, SIGHUP, SIGQUIT and SIGPIPE.
    for (size_t i = m_count; i-- > 0;)
        sigaction(m_saved[i].sig, &m_saved[i].old, nullptr);
    g_wakeFd.store(-1);
    if (m_pipe[0] >= 0) {
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }
}

void SignalGuard::Install(int sig, const struct sigaction& sa)
{
    m_saved[m_count].sig = sig;
    sigaction(sig, &sa, &m_saved[m_count].old);
    ++m_count;
}

}  // namespace ctl

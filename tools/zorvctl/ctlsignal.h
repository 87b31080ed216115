// Signals in zorvctl: a command that waits, transfers item by item or jogs
// catches SIGINT, SIGTERM and SIGHUP (and SIGQUIT for the jog) while it
// runs, and ends at its next step with what it has done said, instead of
// being killed in the middle (a jog killed that way would leave its axis
// running).
#pragma once

#include <csignal>
#include <cstddef>

namespace ctl {

// The signal the running command caught, 0 while none did.
int CaughtSignal();
// "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT".
const char* SignalName(int sig);

// Catches SIGINT, SIGTERM and SIGHUP (and SIGQUIT, with SIGPIPE ignored, for
// the dead-man jog) for as long as it lives; a signal only sets what
// CaughtSignal() returns and wakes WakeFd(). The handlers found are put back
// at the end, whatever they were (also SIG_IGN: an operator's Ctrl+C must
// still end a watch or a jog).
class SignalGuard {
public:
    explicit SignalGuard(bool deadMan = false);
    ~SignalGuard();
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    int WakeFd() const { return m_pipe[0]; }

private:
    void Install(int sig, const struct sigaction& sa);

    struct Saved {
        int sig;
        struct sigaction old;
    };
    Saved m_saved[5];
    size_t m_count = 0;
    int m_pipe[2] = {-1, -1};
};

}  // namespace ctl

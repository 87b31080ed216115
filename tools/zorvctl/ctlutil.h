// Small pieces the commands of zorvctl share: number parsing, text, the
// signal guard of the commands that wait, and the messages for a file that
// cannot be read.
#ifndef ZORVCTL_CTLUTIL_H
#define ZORVCTL_CTLUTIL_H

#include <QString>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <string>

#include "platform/boundedread.h"

namespace ctl {

// Parses 0x... (hex), 0b... (binary) or decimal into 0..max.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value);
// A decimal integer with an optional sign, in lo..hi.
bool ParseInteger(const std::string& text, long lo, long hi, long& value);
// A decimal number with '.' as the decimal point, whatever the locale.
bool ParseDecimal(const std::string& text, double& value);

std::string Str(const QString& s);
std::string Num(long long v);
// Now as ISO 8601, UTC, with milliseconds.
std::string NowIso();
// "2.5" for 2500 ms.
std::string Seconds(long long ms);
// The system's text for an errno; never "Success": 0 gives "no reason given".
std::string ErrorText(int error);

// The signal the running command caught, 0 while none did.
int CaughtSignal();
// "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT".
const char* SignalName(int sig);

// Catches SIGINT, SIGTERM and SIGHUP (and SIGQUIT, with SIGPIPE ignored, for
// the dead-man jog) for as long as it lives; a signal only sets what
// CaughtSignal() returns and wakes WakeFd(). The handlers found are put back
// at the end, whatever they were (also SIG_IGN: an operator's Ctrl+C must
// still end a watch or a jog).
class SignalGuard
{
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

// What went wrong reading `file`, for "zorvctl: ..." messages: "cannot open
// FILE: reason", "FILE is a folder, not KIND", "cannot read FILE: reason",
// or, beyond the bound, "FILE is N bytes (at least N, for a device or a
// pipe); KIND holds at most MAX bytes". Empty for a file that was read.
std::string FileReadProblem(const std::string& file, const plat::BoundedRead& r, const std::string& kind,
                            unsigned long long maxBytes);
// True when path names a folder: an existing one (links followed), or any
// path that ends in '/'.
bool NamesFolder(const std::string& path);
// The same for a file that cannot be written; error is the errno.
std::string FileWriteProblem(const std::string& file, int error, const std::string& kind);

} // namespace ctl

#endif // ZORVCTL_CTLUTIL_H

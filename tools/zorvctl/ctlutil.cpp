#include "ctlutil.h"

#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ctl {

// ---- numbers and text --------------------------------------------------------------

bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value)
{
    if (text.empty())
        return false;
    int base = 10;
    std::string digits = text;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text.substr(2);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        digits = text.substr(2);
    }
    if (digits.empty() || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    value = v;
    return true;
}

bool ParseInteger(const std::string& text, long lo, long hi, long& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

bool ParseDecimal(const std::string& text, double& value)
{
    bool ok = false;
    const double v = QString::fromStdString(text).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::string Str(const QString& s)
{
    return s.toStdString();
}

std::string Num(long long v)
{
    return std::to_string(v);
}

std::string NowIso()
{
    return Str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}

std::string Seconds(long long ms)
{
    return Str(QString::number(static_cast<double>(ms) / 1000.0));
}

std::string ErrorText(int error)
{
    return error ? std::string(std::strerror(error)) : std::string("no reason given");
}

// ---- signals ---------------------------------------------------------------------

namespace {

std::atomic<int> g_signal{0};
std::atomic<int> g_wakeFd{-1};

void OnSignal(int sig)
{
    const int saved = errno;
    g_signal.store(sig);
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
    }
    errno = saved;
}

} // namespace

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

// ---- files -----------------------------------------------------------------------

std::string FileReadProblem(const std::string& file, const plat::BoundedRead& r, const std::string& kind,
                            unsigned long long maxBytes)
{
    switch (r.status) {
    case plat::BoundedRead::Ok:
        return std::string();
    case plat::BoundedRead::OpenFailed:
        return "cannot open " + file + ": " + ErrorText(r.error);
    case plat::BoundedRead::TooLarge:
        return file + " is " + (r.sizeExact ? "" : "more than ") + Num(static_cast<long long>(r.sizeExact ? r.size : maxBytes)) +
               " bytes; " + kind + " holds at most " + Num(static_cast<long long>(maxBytes)) + " bytes";
    case plat::BoundedRead::ReadFailed:
    default:
        if (r.error == EISDIR)
            return file + " is a folder, not " + kind;
        if (r.error == EINVAL)
            return file + " is not a regular file (a device or a pipe), not " + kind;
        return "cannot read " + file + ": " + ErrorText(r.error);
    }
}

bool NamesFolder(const std::string& path)
{
    struct stat st;
    return (!path.empty() && path.back() == '/') || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

std::string FileWriteProblem(const std::string& file, int error, const std::string& kind)
{
    if (error == EISDIR)
        return file + " is a folder; give the name of " + kind;
    if (error == EFBIG)
        return file + " is there and is no " + kind + " (larger than any); it was left as it is";
    return "cannot write " + file + ": " + ErrorText(error);
}

} // namespace ctl

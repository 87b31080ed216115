/*
 * Helpers the zorvctl commands share: number parsing that ignores the locale, small conversions to
 * std::string, and one-line messages for a file that could not be read or written. Each function
 * stands alone; the message builders turn a bounded read's status or an errno into text for
 * "zorvctl: ..." lines.
 */
#include "ctlutil.h"

#include <QDateTime>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace ctl {

// ---- numbers and text --------------------------------------------------------------

bool ParseDecimal(const std::string& text, double& value)
{
    bool ok = false;
    const double v = QString::fromStdString(text).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParseAxis(const std::string& text, int& axis)
{
    unsigned long n = 0;
    // Only one character is accepted, so "03" and "12" fail before parsing, and 0 is refused; "3"
    // gives axis 2.
    if (text.size() != 1 || !ParseUnsigned(text, 6, n) || n < 1)
        return false;
    axis = static_cast<int>(n) - 1;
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
    // QString::number keeps six significant digits: 2500 gives "2.5", but 1234567 gives "1234.57".
    return Str(QString::number(static_cast<double>(ms) / 1000.0));
}

std::string ErrorText(int error)
{
    // strerror(0) would read as success, so 0 gets its own text.
    return error ? std::string(std::strerror(error)) : std::string("no reason given");
}

// ---- files -----------------------------------------------------------------------

std::string FileReadProblem(const std::string& file, const plat::BoundedRead& r, const std::string& kind,
                            unsigned long long maxBytes)
{
    switch (r.status) {
    case plat::BoundedRead::Ok: return std::string();
    case plat::BoundedRead::OpenFailed: return "cannot open " + file + ": " + ErrorText(r.error);
    case plat::BoundedRead::TooLarge:
        // With an exact size the real size is named ("is 5000 bytes"); without one, only the bound
        // is known ("is more than 4096 bytes").
        return file + " is " + (r.sizeExact ? "" : "more than ") +
               Num(static_cast<long long>(r.sizeExact ? r.size : maxBytes)) + " bytes; " + kind + " holds at most " +
               Num(static_cast<long long>(maxBytes)) + " bytes";
    case plat::BoundedRead::ReadFailed:
    default:
        // An unknown status is reported like a read failure; EISDIR and EINVAL get their own
        // wording before the generic errno text.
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
    // A trailing slash counts as a folder even if nothing exists there; stat follows links, so a
    // link to a folder counts too.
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

}  // namespace ctl

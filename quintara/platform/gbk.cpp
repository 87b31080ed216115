#include "platform/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <iconv.h>

#include <cerrno>

namespace plat {

namespace {

// Converts with iconv, for Qt builds without ICU. Unconvertible input is
// replaced by replacement and skipped, as Qt's converters do.
QByteArray iconvConvert(const char* to, const char* from, const QByteArray& in, const QByteArray& replacement, int unit)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QByteArray();
    QByteArray out;
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char buffer[256];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<int>(dst - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: replace one input unit and go on.
            out.append(replacement);
            size_t skip = std::min<size_t>(static_cast<size_t>(unit), srcLeft);
            src += skip;
            srcLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

QByteArray toGbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    if (encoder.isValid())
        return encoder.encode(text);
    QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), static_cast<int>(text.size() * 2));
    return iconvConvert("GBK", "UTF-16LE", utf16, "?", 2);
}

QString fromGbk(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK");
    if (decoder.isValid())
        return decoder.decode(bytes);
    QByteArray utf8 = iconvConvert("UTF-8", "GBK", bytes, "\xEF\xBF\xBD", 1);
    return QString::fromUtf8(utf8);
}

}  // namespace plat

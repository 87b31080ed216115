#include "serialactioncsv.h"

#include "serialactionmodel.h"
#include "../model/drvderive.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/atomicfile.h"
#include "platform/boundedread.h"
#include "platform/ddx.h"
#include "platform/gbk.h"

namespace {

// ---- text encoding ----------------------------------------------------------

bool IsAscii(const char* b, const char* e)
{
    for (; b != e; ++b)
        if (static_cast<unsigned char>(*b) >= 0x80)
            return false;
    return true;
}

bool IsAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QByteArray EncodeGbk(const QString& s)
{
    return IsAscii(s) ? s.toLatin1() : plat::toGbk(s);
}

// Whole tables convert thousands of names; making a converter per name costs
// more than the rest of the parsing. These keep one converter for a whole
// file (reset before each name, so a broken name cannot leak state into the
// next) and fall back to the platform's functions where Qt has no GBK.
class NameEncoder {
public:
    QByteArray encode(const QString& s)
    {
        if (IsAscii(s))
            return s.toLatin1();
        if (!m_enc.isValid())
            return plat::toGbk(s);
        m_enc.resetState();
        return m_enc.encode(s);
    }

private:
    QStringEncoder m_enc{"GBK", QStringConverter::Flag::Stateless};
};

class NameDecoder {
public:
    QString decode(const char* b, const char* e)
    {
        if (IsAscii(b, e))
            return QString::fromLatin1(b, e - b);
        // The comma that ends the name in the file goes through the decoder
        // too: a name that ends in half a character (a lone lead byte) then
        // shows U+FFFD for it, where the decoder would otherwise drop it,
        // and a name of only such a byte would come out empty.
        QByteArray bytes(b, e - b);
        bytes.append(',');
        QString name = m_dec.isValid() ? (m_dec.resetState(), m_dec.decode(bytes)) : plat::fromGbk(bytes);
        if (name.endsWith(QLatin1Char(',')))
            name.chop(1);
        return name;
    }

private:
    QStringDecoder m_dec{"GBK", QStringConverter::Flag::Stateless};
};

// ---- writing ------------------------------------------------------------------

// One line's fields are formatted into a fixed buffer and appended to the
// text in one piece. The longest line (55 fields, each float at most 47
// characters as "%.03f") stays far below its size.
struct Line {
    char buf[4096];
    size_t n = 0;
    void append(char c) { buf[n++] = c; }
    void append(const char* s, size_t len)
    {
        std::memcpy(buf + n, s, len);
        n += len;
    }
};

void AppendUInt(Line& out, unsigned long v)
{
    const auto r = std::to_chars(out.buf + out.n, out.buf + sizeof out.buf, v);
    out.n = static_cast<size_t>(r.ptr - out.buf);
}

// "%.03f" of the value promoted to double, with '.' whatever the locale.
void AppendFloat(Line& out, float v)
{
    const auto r =
        std::to_chars(out.buf + out.n, out.buf + sizeof out.buf, static_cast<double>(v), std::chars_format::fixed, 3);
    out.n = static_cast<size_t>(r.ptr - out.buf);
}

void AppendBinary(Line& out, uint16_t w)
{
    if (w == 0) {
        out.append('0');
        return;
    }
    int top = 15;
    while (!(w & (1u << top)))
        --top;
    for (int b = top; b >= 0; --b)
        out.append((w & (1u << b)) ? '1' : '0');
}

void AppendAxis(Line& out, const SelfMotion& m)
{
    AppendUInt(out, m.mode);
    out.append(',');
    AppendUInt(out, m.valueType);
    out.append(',');
    AppendFloat(out, m.targetPos);
    out.append(',');
    AppendUInt(out, m.acc);
    out.append(',');
    AppendUInt(out, m.dec);
    out.append(',');
    AppendUInt(out, m.speed);
    out.append(',');
    AppendUInt(out, m.minSpeed);
    out.append(',');
    AppendUInt(out, m.direction);
}

// The name as it goes into the file: commas and line breaks would split the
// line on reading, and an empty name would end the import there; both would
// silently drop the rest of the table.
QByteArray FileName(NameEncoder& enc, const QString& name)
{
    QString clean = SanitizeName(name);
    if (clean.isEmpty())
        clean = QStringLiteral(" ");
    return enc.encode(clean);
}

// ---- reading -------------------------------------------------------------------

struct Span {
    const char* b = nullptr;
    const char* e = nullptr;
    bool empty() const { return b == e; }
};

bool IsDigits(Span s)
{
    if (s.empty())
        return false;
    for (const char* p = s.b; p != s.e; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

bool IsBits(Span s)
{
    if (s.empty())
        return false;
    for (const char* p = s.b; p != s.e; ++p)
        if (*p != '0' && *p != '1')
            return false;
    return true;
}

// Value of a digit string, wrapping; the callers keep 8 or 16 bits of it,
// which the wrap does not change.
uint64_t DigitsValue(Span s)
{
    uint64_t v = 0;
    for (const char* p = s.b; p != s.e; ++p)
        v = v * 10 + static_cast<unsigned>(*p - '0');
    return v;
}

// True when the digit string's value is at most max (leading zeros and all,
// without the wrap of DigitsValue).
bool DigitsAtMost(Span s, uint64_t max)
{
    const char* p = s.b;
    while (p != s.e && *p == '0')
        ++p;
    // 19 digits always fit in 64 bits.
    return s.e - p <= 19 && DigitsValue(Span{p, s.e}) <= max;
}

// The leading numeric part of the text ("1-2" is 1, "-" is 0), with '.' as
// the decimal point whatever the locale, always finite.
float FloatValue(Span s, bool* clamped = nullptr)
{
    if (clamped)
        *clamped = false;
    // Fast path for what the writer produces: [-]digits[.digits] with at
    // most 15 digits. Integer mantissa and power of ten are both exact in a
    // double (below 2^53 and 10^22), so the one division rounds exactly as
    // the general conversion does.
    {
        const char* p = s.b;
        const bool neg = p != s.e && *p == '-';
        if (neg)
            ++p;
        uint64_t mant = 0;
        int digits = 0, frac = 0;
        bool dot = false, ok = p != s.e;
        for (; p != s.e; ++p) {
            if (*p >= '0' && *p <= '9') {
                mant = mant * 10 + static_cast<unsigned>(*p - '0');
                ++digits;
                if (dot)
                    ++frac;
            } else if (*p == '.' && !dot) {
                dot = true;
            } else {
                ok = false;
                break;
            }
        }
        static const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        if (ok && digits > 0 && digits <= 15) {
            const double v = static_cast<double>(mant) / kPow10[frac];
            return static_cast<float>(neg ? -v : v);
        }
    }
    // Anything else, a number beyond the float range or too small for it
    // included: the shared conversion saturates at the largest float and
    // lets an underflow give 0, so no item ever holds an infinity (which a
    // save would write as "inf", a text no reader takes back).
    const double v = plat::LeadingDecimal(s.b, s.e);
    if (clamped)
        *clamped = std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max());
    return plat::ClampToFloat(v);
}

// Cuts the text before the next comma and moves past that comma; false when
// there is no further comma.
bool NextField(const char*& p, const char* end, Span& f)
{
    const char* c = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
    if (!c)
        return false;
    f.b = p;
    f.e = c;
    p = c + 1;
    return true;
}

// The last field of a line: the rest of the line when it is all of the
// field's characters, otherwise the part before the next comma, which then
// must be.
template <typename Pred>
bool TailField(const char* p, const char* end, Pred valid, Span& f)
{
    if (p == end)
        return false;
    Span rest{p, end};
    if (valid(rest)) {
        f = rest;
        return true;
    }
    if (!NextField(p, end, f))
        return false;
    return valid(f);
}

struct LineParser {
    CsvLayout layout = CsvLayout::Current;
    const CDrvDerive* steps = nullptr;
    CsvLoadResult* result = nullptr;  // where values that do not fit are noted
    const char* reason = "";
    int lineNo = 0;
    const char* lineStart = nullptr;
    Span last;  // the field IntField or FloatField read last

    bool Fail(const char* why)
    {
        reason = why;
        return false;
    }

    // Notes a field whose value the item cannot hold as written.
    void Note(const char* field, Span f, const char* range, const QString& sent)
    {
        if (!result)
            return;
        ++result->valueNoteCount;
        if (result->valueNotes.size() >= kCsvMaxValueNotes)
            return;
        CsvValueNote n;
        n.line = lineNo;
        n.column = static_cast<int>(f.b - lineStart) + 1;
        n.field = QString::fromLatin1(field);
        n.text = QString::fromLatin1(f.b, static_cast<qsizetype>(f.e - f.b));
        n.range = QString::fromLatin1(range);
        n.sent = sent;
        result->valueNotes.append(n);
    }

    // The low 8 or 16 bits of the digit field f, whose value is v; a value
    // beyond them is noted.
    uint64_t Fit(uint64_t v, Span f, unsigned bits, const char* field)
    {
        const uint64_t max = (uint64_t(1) << bits) - 1;
        if (!DigitsAtMost(f, max))
            Note(field, f, bits == 8 ? "0-255" : "0-65535", QString::number(v & max));
        return v & max;
    }
    uint8_t Fit8(uint64_t v, const char* field) { return static_cast<uint8_t>(Fit(v, last, 8, field)); }
    uint16_t Fit16(uint64_t v, const char* field) { return static_cast<uint16_t>(Fit(v, last, 16, field)); }
    uint8_t Fit8(Span f, const char* field) { return static_cast<uint8_t>(Fit(DigitsValue(f), f, 8, field)); }
    uint16_t Fit16(Span f, const char* field) { return static_cast<uint16_t>(Fit(DigitsValue(f), f, 16, field)); }

    // A field followed by a comma that holds only digits. Scanning stops at
    // the first other character, which must then be that comma: the same
    // as cutting at the comma and checking the digits, in one pass.
    bool IntField(const char*& p, const char* end, uint64_t& v, const char* what)
    {
        const char* q = p;
        uint64_t x = 0;
        while (q != end && *q >= '0' && *q <= '9')
            x = x * 10 + static_cast<unsigned>(*q++ - '0');
        if (q == p || q == end || *q != ',')
            return Fail(what);
        v = x;
        last = Span{p, q};
        p = q + 1;
        return true;
    }

    bool FloatField(const char*& p, const char* end, float& v, const char* what, const char* field)
    {
        const char* q = p;
        while (q != end && ((*q >= '0' && *q <= '9') || *q == '-' || *q == '.'))
            ++q;
        if (q == p || q == end || *q != ',')
            return Fail(what);
        last = Span{p, q};
        bool clamped = false;
        v = FloatValue(last, &clamped);
        if (clamped)
            Note(field, last, "a float, at most 3.4e38", QString::number(static_cast<double>(v), 'g', 9));
        p = q + 1;
        return true;
    }

    bool AxisGroup(const char*& p, const char* end, SelfMotion& m)
    {
        uint64_t v;
        float t;
        if (!IntField(p, end, v, "bad or missing mode"))
            return false;
        m.mode = Fit8(v, "mode");
        if (layout == CsvLayout::Current) {
            if (!IntField(p, end, v, "bad or missing value type"))
                return false;
            m.valueType = v > 1 ? 0 : static_cast<uint8_t>(v);
            if (v > 1)
                Note("value type", last, "0-1", QStringLiteral("0"));
        } else {
            m.valueType = 0;
        }
        if (!FloatField(p, end, t, "bad or missing target position", "target position"))
            return false;
        m.targetPos = t;
        if (!IntField(p, end, v, "bad or missing acceleration"))
            return false;
        m.acc = Fit16(v, "acceleration");
        if (!IntField(p, end, v, "bad or missing deceleration"))
            return false;
        m.dec = Fit16(v, "deceleration");
        if (!IntField(p, end, v, "bad or missing speed"))
            return false;
        m.speed = Fit16(v, "speed");
        if (!IntField(p, end, v, "bad or missing minimum speed"))
            return false;
        m.minSpeed = Fit16(v, "minimum speed");
        if (!IntField(p, end, v, "bad or missing direction"))
            return false;
        if (!DigitsAtMost(last, 1))
            Note("direction", last, "0-1", QString::number(layout == CsvLayout::Current ? 1 : int(v & 1)));
        if (layout == CsvLayout::Current)
            m.direction = v > 1 ? 1 : static_cast<uint8_t>(v);
        else
            // Old files may hold any number here. The controller takes bit 0
            // of it, so that bit is what the item keeps: a value above 1
            // stored as read would move the axis one way when downloaded at
            // once and the other way once saved and loaded again (the
            // current layout reads every value above 1 as 1).
            m.direction = static_cast<uint8_t>(v & 1);
        return true;
    }

    // Old layout: the target was read as a step count; turn it into
    // millimetres with the axis's steps per millimetre. Where no usable
    // factor exists (an axis above 5, a travel per revolution of 0 or a
    // table not derived yet) the step count is kept and marked as steps, so
    // that no infinite or meaningless target is ever stored.
    void ToMillimetres(SelfMotion& m, unsigned axis) const
    {
        if (layout != CsvLayout::Old)
            return;
        const float factor = (steps && axis < ZORV_AXIS_COUNT) ? steps->StepsPerMm(static_cast<int>(axis)) : 0.0f;
        if (factor != 0.0f && std::isfinite(factor)) {
            const float mm = m.targetPos / factor;
            if (std::isfinite(mm)) {
                m.targetPos = mm;
                m.valueType = 0;
                return;
            }
        }
        m.valueType = 1;
    }
};

enum class LineResult { Bad, Added, AddedAndStop };

LineResult ParseItem(LineParser& lp, const char* p, const char* end, SerialAction& rec)
{
    Span f;
    uint64_t v;
    // Kind: up to the next comma, or the rest of the line for kinds that
    // need nothing after it.
    const char* c = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
    f.b = p;
    f.e = c ? c : end;
    p = c ? c + 1 : end;
    if (!IsDigits(f)) {
        lp.Fail("bad or missing kind");
        return LineResult::Bad;
    }
    v = DigitsValue(f);
    // Counting digits guards against a wrapped value of a very long field.
    const unsigned kind = (v > 5 || f.e - f.b > 18) ? static_cast<unsigned>(ZORV_ITEM_DELAY) : static_cast<unsigned>(v);
    rec.kind = static_cast<uint8_t>(kind);
    if (!DigitsAtMost(f, ZORV_ITEM_PAUSE))
        lp.Note("kind", f, "0-5", QStringLiteral("3 (a delay)"));

    switch (kind) {
    case ZORV_ITEM_SELF: {
        SelfMotion& m = rec.self.motion;
        if (!lp.AxisGroup(p, end, m))
            return LineResult::Bad;
        if (!TailField(p, end, IsDigits, f)) {
            lp.Fail("bad or missing axis number");
            return LineResult::Bad;
        }
        rec.self.axis = lp.Fit8(f, "axis");
        lp.ToMillimetres(m, rec.self.axis);
        return LineResult::Added;
    }
    case ZORV_ITEM_SYN: {
        SynMotion& s = rec.syn.motion;
        for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
            SelfMotion m = s.axis[a];
            if (!lp.AxisGroup(p, end, m))
                return LineResult::Bad;
            lp.ToMillimetres(m, static_cast<unsigned>(a));
            s.axis[a] = m;
        }
        float t;
        if (!lp.FloatField(p, end, t, "bad or missing third point X", "third point X"))
            return LineResult::Bad;
        s.thirdPointX = t;
        if (!lp.FloatField(p, end, t, "bad or missing third point Y", "third point Y"))
            return LineResult::Bad;
        s.thirdPointY = t;
        if (!lp.IntField(p, end, v, "bad or missing synchronized X axis"))
            return LineResult::Bad;
        s.syncAxisX = static_cast<uint8_t>(v);
        // syncAxisY may end the line; the third-point type is then 0.
        if (!NextField(p, end, f)) {
            Span rest{p, end};
            if (!IsDigits(rest)) {
                lp.Fail("bad or missing synchronized Y axis");
                return LineResult::Bad;
            }
            s.syncAxisY = static_cast<uint8_t>(DigitsValue(rest));
            s.thirdPointType = 0;
            return LineResult::Added;
        }
        if (!IsDigits(f)) {
            lp.Fail("bad synchronized Y axis");
            return LineResult::Bad;
        }
        s.syncAxisY = static_cast<uint8_t>(DigitsValue(f));
        Span rest{p, end};
        if (rest.empty() || IsDigits(rest)) {
            s.thirdPointType = rest.empty() ? 0 : lp.Fit8(rest, "third point type");
            return LineResult::Added;
        }
        if (!NextField(p, end, f)) {
            // No further comma: the type is 0, the item is kept and the
            // import ends after it.
            s.thirdPointType = 0;
            lp.Fail("bad third point type");
            return LineResult::AddedAndStop;
        }
        if (!IsDigits(f)) {
            lp.Fail("bad third point type");
            return LineResult::Bad;
        }
        s.thirdPointType = lp.Fit8(f, "third point type");
        return LineResult::Added;
    }
    case ZORV_ITEM_PORTOUT: {
        if (!TailField(p, end, IsBits, f)) {
            lp.Fail("bad or missing output word");
            return LineResult::Bad;
        }
        uint16_t w = 0;
        int k = 0;
        const char* q = f.e;
        for (; q != f.b && k < 16; ++k) {
            --q;
            if (*q == '1')
                w = static_cast<uint16_t>(w | (1u << k));
        }
        // Bits above 15 are dropped.
        if (std::find(f.b, q, '1') != q)
            lp.Note("output word", f, "16 bits", QString::number(w, 2));
        rec.portOut.value = w;
        return LineResult::Added;
    }
    case ZORV_ITEM_DELAY:
        if (!TailField(p, end, IsDigits, f)) {
            lp.Fail("bad or missing delay");
            return LineResult::Bad;
        }
        rec.delay.value = lp.Fit16(f, "delay");
        return LineResult::Added;
    default:  // kinds 4 and 5 carry nothing
        return LineResult::Added;
    }
}

// ---- files ----------------------------------------------------------------------

bool ReadAll(const QString& path, QByteArray& data, CsvLoadResult& r)
{
    // A device or a pipe has no size to check beforehand: it is read until
    // it passes the bound.
    const plat::BoundedRead file =
        plat::ReadFileBounded(QFile::encodeName(path).toStdString(), static_cast<uint64_t>(kCsvMaxFileBytes), data);
    switch (file.status) {
    case plat::BoundedRead::Ok: r.opened = true; return true;
    case plat::BoundedRead::OpenFailed: r.sysError = file.error; return false;
    case plat::BoundedRead::TooLarge:
        r.opened = true;
        r.tooLarge = true;
        r.fileBytes = static_cast<qint64>(file.size);
        return false;
    case plat::BoundedRead::ReadFailed:
    default:
        r.opened = true;
        r.sysError = file.error;
        r.cause = CsvCauseFromErrno(file.error);
        if (r.cause == kCsvCauseNone)
            r.cause = kCsvCauseGeneric;
        return false;
    }
}

CsvLoadResult LoadFile(CSerialActionModel& model, const QString& path, CsvLayout layout, const CDrvDerive* steps)
{
    CsvLoadResult r;
    QByteArray data;
    if (!ReadAll(path, data, r))
        return r;
    // Only now that the whole file is in memory is the list replaced, so a
    // failed read leaves it as it was.
    r = ParseActionsCsv(model, data, layout, steps);
    r.opened = true;
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------

int CsvCauseFromErrno(int err)
{
    switch (err) {
    case 0: return kCsvCauseNone;
    case ENOENT: return kCsvCauseFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kCsvCauseBadPath;
    case EMFILE:
    case ENFILE: return kCsvCauseTooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return kCsvCauseAccessDenied;
    case EBADF:
    case EISDIR: return kCsvCauseInvalidFile;
    case EIO: return kCsvCauseHardIo;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kCsvCauseDiskFull;
    default: return kCsvCauseGeneric;
    }
}

QString CsvFileErrorText(int cause)
{
    return QCoreApplication::translate("csv", "文件操作失败的原因是:%1").arg(cause);
}

QString CsvTooLargeText()
{
    return QCoreApplication::translate("csv", "文件过大，不是动作列表文件：动作列表最多%1项，文件最大%2 MB。")
        .arg(kCsvMaxItems)
        .arg(kCsvMaxFileBytes / (1024 * 1024));
}

QString CsvStoppedText(const CsvLoadResult& r)
{
    return QCoreApplication::translate("csv", "第%1行格式不正确，导入在此停止：已读取%2项，该行及其后的内容未导入。")
        .arg(r.stopLine)
        .arg(r.items);
}

QByteArray ActionsCsvHeader()
{
    static const QByteArray header = [] {
        QString h = QStringLiteral("序列名称,动作类型,轴1模式/端口输出/延时时间,轴1数值类型,轴1目标位置,"
                                   "轴1加速度,轴1减速度,轴1速度,轴1最低速度,轴1方向,");
        for (int n = 2; n <= 6; ++n)
            h += QStringLiteral("轴%1模式,轴%1数值类型,轴%1目标位置,轴%1加速度,轴%1减速度,轴%1速度,"
                                "轴%1最低速度,轴%1方向,")
                     .arg(n);
        h += QStringLiteral("第三点X轴坐标,第三点Y轴坐标,同步X轴序号,同步Y轴序号,第三点类型\r\n");
        return EncodeGbk(h);
    }();
    return header;
}

QByteArray FormatActionsCsv(const CSerialActionModel& model)
{
    QByteArray out = ActionsCsvHeader();
    const int n = model.GetCount();
    out.reserve(out.size() + n * 96);
    NameEncoder enc;
    for (int i = 0; i < n; ++i) {
        const SerialAction& a = model.GetAt(i);
        out.append(FileName(enc, model.GetName(i)));
        Line line;
        line.append(',');
        AppendUInt(line, a.kind);
        line.append(',');
        switch (a.kind) {
        case ZORV_ITEM_SELF:
            AppendAxis(line, a.self.motion);
            line.append(',');
            AppendUInt(line, a.self.axis);
            break;
        case ZORV_ITEM_SYN: {
            const SynMotion& s = a.syn.motion;
            for (int k = 0; k < ZORV_AXIS_COUNT; ++k) {
                AppendAxis(line, s.axis[k]);
                line.append(',');
            }
            AppendFloat(line, s.thirdPointX);
            line.append(',');
            AppendFloat(line, s.thirdPointY);
            line.append(',');
            AppendUInt(line, s.syncAxisX);
            line.append(',');
            AppendUInt(line, s.syncAxisY);
            line.append(',');
            AppendUInt(line, s.thirdPointType);
            break;
        }
        case ZORV_ITEM_PORTOUT: AppendBinary(line, a.portOut.value); break;
        case ZORV_ITEM_DELAY: AppendUInt(line, a.delay.value); break;
        default: line.append('0'); break;
        }
        line.append("\r\n", 2);
        out.append(line.buf, static_cast<qsizetype>(line.n));
    }
    return out;
}

namespace {
// Whether nothing but white space and line ends is left.
bool OnlyBlankLines(const char* p, const char* end)
{
    return std::all_of(p, end, [](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; });
}
}  // namespace

CsvLoadResult ParseActionsCsv(CSerialActionModel& model, const QByteArray& text, CsvLayout layout,
                              const CDrvDerive* steps)
{
    CsvLoadResult r;
    r.opened = true;

    const char* p = text.constData();
    const char* const end = p + text.size();
    // A text far beyond any table is refused whole, before the list is
    // touched: nothing is allocated for it.
    const qsizetype lines = std::count(p, end, '\n');
    if (text.size() > kCsvMaxFileBytes || lines > kCsvMaxItems + 1) {
        r.tooLarge = true;
        r.fileBytes = text.size();
        r.items = model.GetCount();
        return r;
    }
    model.ClearAll();

    // The first line is the header, skipped unread (only compared with the
    // current layout's, for callers that expect the old one).
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    {
        const char* headerEnd = nl ? nl : end;
        if (headerEnd > p && headerEnd[-1] == '\r')
            --headerEnd;
        const QByteArray header = ActionsCsvHeader().chopped(2);  // without its CR LF
        r.currentHeader = headerEnd - p == header.size() &&
                          std::memcmp(p, header.constData(), static_cast<size_t>(header.size())) == 0;
    }
    if (!nl) {
        model.ResetPointers();
        r.wholeFile = true;
        return r;
    }
    p = nl + 1;
    // Room for a full table at most; a longer one grows as it is read.
    model.Reserve(static_cast<int>(std::min<qsizetype>(lines, CSerialActionModel::kDefaultMaxCount)));

    LineParser lp;
    lp.layout = layout;
    lp.steps = steps;
    lp.result = &r;
    NameDecoder names;
    // One record serves every line: bytes that a line's kind does not set
    // keep what an earlier line left there.
    SerialAction rec;
    std::memset(&rec, 0, sizeof rec);
    int lineNo = 1;
    while (p < end) {
        ++lineNo;
        nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* next = nl ? nl + 1 : end;
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        // Blank lines at the end are the end of the table, not a line of it.
        if (OnlyBlankLines(p, end)) {
            r.wholeFile = true;
            break;
        }
        lp.lineNo = lineNo;
        lp.lineStart = p;

        const char* q = p;
        Span name;
        LineResult res = LineResult::Bad;
        if (!NextField(q, lineEnd, name) || name.empty())
            lp.Fail("bad or missing name");
        else
            res = ParseItem(lp, q, lineEnd, rec);
        if (res == LineResult::Bad) {
            r.stopLine = lineNo;
            r.stopReason = QString::fromLatin1(lp.reason);
            break;
        }
        model.AppendRaw(names.decode(name.b, name.e), rec);
        if (res == LineResult::AddedAndStop) {
            r.stopLine = lineNo;
            r.stopLineKept = true;
            r.stopReason = QString::fromLatin1(lp.reason);
            r.wholeFile = OnlyBlankLines(next, end);
            break;
        }
        p = next;
    }
    if (p >= end)
        r.wholeFile = true;
    r.items = model.GetCount();
    model.ResetPointers();
    return r;
}

CsvSaveResult SaveActionsCsv(const CSerialActionModel& model, const QString& path)
{
    CsvSaveResult r;
    const plat::SafeWriteResult w = plat::WriteFileAtomically(path, FormatActionsCsv(model));
    // The file "could be opened" once its temporary file existed.
    r.opened = w.ok() || w.failedStep > plat::SafeWriteStep::CreateTemp;
    if (!w.ok()) {
        r.sysError = w.error;
        r.cause = CsvCauseFromErrno(w.error);
        if (r.cause == kCsvCauseNone)
            r.cause = kCsvCauseGeneric;
    }
    return r;
}

CsvLoadResult LoadActionsCsv(CSerialActionModel& model, const QString& path)
{
    return LoadFile(model, path, CsvLayout::Current, nullptr);
}

CsvLoadResult LoadOldActionsCsv(CSerialActionModel& model, const QString& path, const CDrvDerive& steps)
{
    return LoadFile(model, path, CsvLayout::Old, &steps);
}

bool IsCsvOpenInSpreadsheet(const QString& path)
{
    const QFileInfo info(path);
    const QString lock = info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
    return QFileInfo::exists(lock);
}

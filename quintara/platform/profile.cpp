#include "platform/profile.h"
#include "platform/profile_p.h"

#include "platform/atomicfile.h"
#include "platform/ddx.h"
#include "platform/gbk.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <climits>
#include <cstring>

namespace plat {

namespace {

// Serialises read-modify-write cycles of this process, so two threads that
// write different keys of one file do not lose each other's change.
QMutex g_fileLock;

// One line of an INI file as stored (without its line end) with what it is.
struct Line {
    enum Kind { Other, Section, Key };
    QByteArray raw;
    Kind kind = Other;
    QString name;      // section or key name, trimmed
    QByteArray value;  // key value as stored, trimmed
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimBlanks(const QByteArray& s)
{
    int b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

Line parseLine(const QByteArray& raw)
{
    Line line;
    line.raw = raw;
    QByteArray t = trimBlanks(raw);
    if (t.isEmpty() || t[0] == ';' || t[0] == '#')
        return line;
    if (t[0] == '[') {
        // Searched in the decoded text: ']' (0x5D) can be the second byte of
        // a GBK character. '=' and the blanks never can.
        const QString text = fromGbk(t);
        int close = text.indexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Line::Section;
            line.name = text.mid(1, close - 1).trimmed();
        }
        return line;
    }
    int eq = t.indexOf('=');
    if (eq > 0) {
        line.kind = Line::Key;
        line.name = fromGbk(trimBlanks(t.left(eq)));
        line.value = trimBlanks(t.mid(eq + 1));
    }
    return line;
}

// The lines of a file's text. Accepts CR LF and LF line ends.
QList<Line> parseText(const QByteArray& data)
{
    QList<Line> lines;
    if (data.isEmpty())
        return lines;
    QList<QByteArray> raw = data.split('\n');
    if (raw.last().isEmpty())
        raw.removeLast();  // the line end of the last line
    lines.reserve(raw.size());
    for (QByteArray& r : raw) {
        if (r.endsWith('\r'))
            r.chop(1);
        lines.append(parseLine(r));
    }
    return lines;
}

QByteArray textOf(const QList<Line>& lines)
{
    QByteArray data;
    for (const Line& line : lines) {
        data += line.raw;
        data += "\r\n";
    }
    return data;
}

// Reads the file's lines. Returns false if the file does not exist or cannot
// be read (a file beyond the bound counts as unreadable), with the errno in
// *error (EFBIG for a file beyond the bound).
bool readLines(const QString& file, QList<Line>* lines, int* error = nullptr)
{
    QByteArray text;
    const BoundedRead r = ReadProfileFile(file, &text);
    if (error)
        *error = r.ok() ? 0 : r.status == BoundedRead::TooLarge ? EFBIG : r.error;
    if (!r.ok())
        return false;
    *lines = parseText(text);
    return true;
}

bool writeLines(const QString& file, const QList<Line>& lines, int* error)
{
    // The program's one safe writer: the whole file goes to a temporary file
    // beside it that is renamed over the target only when complete; a
    // missing folder is never created.
    const SafeWriteResult w = WriteFileAtomically(file, textOf(lines));
    *error = w.error;
    return w.ok();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first section line named section, or -1.
int findSection(const QList<Line>& lines, const QString& section)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section.trimmed()))
            return i;
    return -1;
}

// Index past the last line of the section that starts at sectionLine.
int sectionEnd(const QList<Line>& lines, int sectionLine)
{
    int i = sectionLine + 1;
    while (i < lines.size() && lines[i].kind != Line::Section)
        ++i;
    return i;
}

int findKey(const QList<Line>& lines, int sectionLine, const QString& key)
{
    int end = sectionEnd(lines, sectionLine);
    for (int i = sectionLine + 1; i < end; ++i)
        if (lines[i].kind == Line::Key && sameName(lines[i].name, key.trimmed()))
            return i;
    return -1;
}

bool findValue(const QList<Line>& lines, const QString& section, const QString& key, QByteArray* value)
{
    int s = findSection(lines, section);
    if (s < 0)
        return false;
    int k = findKey(lines, s, key);
    if (k < 0)
        return false;
    *value = lines[k].value;
    return true;
}

// Returns the stored value of [section] key=, or false when absent.
bool readValue(const QString& section, const QString& key, const QString& file, QByteArray* value)
{
    QList<Line> lines;
    {
        QMutexLocker lock(&g_fileLock);
        if (!readLines(file, &lines))
            return false;
    }
    return findValue(lines, section, key, value);
}

// Sets, deletes or adds as WritePrivateProfileString describes. Returns
// false when the names are refused; *changed tells whether lines changed.
bool setValue(QList<Line>& lines, const QString& section, const QString& key, const QString& value, bool* changed)
{
    *changed = false;
    if (section.trimmed().isEmpty() || (!key.isNull() && key.trimmed().isEmpty()))
        return false;
    int s = findSection(lines, section);

    if (key.isNull()) {  // delete the whole section
        if (s < 0)
            return true;
        lines.erase(lines.begin() + s, lines.begin() + sectionEnd(lines, s));
        *changed = true;
        return true;
    }
    int k = s < 0 ? -1 : findKey(lines, s, key);
    if (value.isNull()) {  // delete the key
        if (k < 0)
            return true;
        lines.removeAt(k);
        *changed = true;
        return true;
    }

    if (k >= 0) {
        // Keep the stored spelling of the key, replace only the value.
        QByteArray name = trimBlanks(lines[k].raw.left(lines[k].raw.indexOf('=')));
        lines[k] = parseLine(name + '=' + toGbk(value.trimmed()));
    } else {
        Line entry = parseLine(toGbk(key.trimmed()) + '=' + toGbk(value.trimmed()));
        if (s < 0) {
            if (!lines.isEmpty() && !trimBlanks(lines.last().raw).isEmpty())
                lines.append(parseLine(QByteArray()));
            lines.append(parseLine('[' + toGbk(section.trimmed()) + ']'));
            lines.append(entry);
        } else {
            // After the section's last non-blank line, so that a blank line
            // before the next section stays where it is.
            int at = sectionEnd(lines, s);
            while (at > s + 1 && trimBlanks(lines[at - 1].raw).isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }
    *changed = true;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

QByteArray EncodeProfileStruct(const void* data, int size)
{
    static const char digits[] = "0123456789ABCDEF";
    if (size < 0 || (size > 0 && !data))
        return QByteArray();
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    QByteArray text;
    text.reserve(2 * size + 2);
    unsigned sum = 0;
    for (int i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
        sum += bytes[i];
    }
    text += digits[(sum >> 4) & 0x0F];
    text += digits[sum & 0x0F];
    return text;
}

bool DecodeProfileStruct(const QByteArray& text, void* data, int size)
{
    if (size < 0 || (size > 0 && !data))
        return false;
    if (text.size() != 2 * static_cast<qsizetype>(size) + 2)
        return false;
    QByteArray bytes(size + 1, '\0');
    for (int i = 0; i <= size; ++i) {
        int hi = hexDigit(text[2 * i]);
        int lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    unsigned sum = 0;
    for (int i = 0; i < size; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    if ((sum & 0xFF) != static_cast<unsigned char>(bytes[size]))
        return false;
    if (size > 0)
        std::memcpy(data, bytes.constData(), static_cast<size_t>(size));
    return true;
}

bool WritePrivateProfileStruct(const QString& section, const QString& key, const void* data, int size,
                               const QString& file, int* error)
{
    if (size < 0 || (size > 0 && !data)) {
        if (error)
            *error = EINVAL;
        return false;
    }
    return WritePrivateProfileString(section, key, QString::fromLatin1(EncodeProfileStruct(data, size)), file, error);
}

BoundedRead ReadProfileFile(const QString& file, QByteArray* text)
{
    return ReadFileBounded(QFile::encodeName(file).toStdString(), static_cast<uint64_t>(kProfileMaxBytes), *text);
}

bool GetProfileStructFromText(const QByteArray& text, const QString& section, const QString& key, void* data, int size)
{
    QByteArray value;
    if (!findValue(parseText(text), section, key, &value))
        return false;
    return DecodeProfileStruct(value, data, size);
}

bool GetPrivateProfileStruct(const QString& section, const QString& key, void* data, int size, const QString& file)
{
    QByteArray value;
    if (!readValue(section, key, file, &value))
        return false;
    return DecodeProfileStruct(value, data, size);
}

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def, const QString& file)
{
    QByteArray value;
    if (!readValue(section, key, file, &value))
        return def;
    return fromGbk(value);
}

int GetPrivateProfileInt(const QString& section, const QString& key, int def, const QString& file)
{
    QByteArray value;
    if (!readValue(section, key, file, &value))
        return def;
    long long v = LeadingInt(fromGbk(value));
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file,
                               int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = EINVAL;
    if (section.trimmed().isEmpty() || (!key.isNull() && key.trimmed().isEmpty()))
        return false;
    QMutexLocker lock(&g_fileLock);
    QList<Line> lines;
    // Only a file that is not there is made anew; one that is there but
    // cannot be read is never replaced blindly.
    if (!readLines(file, &lines, &err) && err != ENOENT)
        return false;
    bool changed = false;
    if (!setValue(lines, section, key, value, &changed))
        return false;
    err = 0;
    // Deleting what is absent succeeds without touching the file.
    return changed ? writeLines(file, lines, &err) : true;
}

namespace detail {

bool ProfileTextValue(const QByteArray& text, const QString& section, const QString& key, QByteArray* value)
{
    return findValue(parseText(text), section, key, value);
}

bool ProfileTextWithValue(const QByteArray& text, const QString& section, const QString& key, const QString& value,
                          QByteArray* out)
{
    QList<Line> lines = parseText(text);
    bool changed = false;
    if (!setValue(lines, section, key, value, &changed))
        return false;
    *out = changed ? textOf(lines) : text;
    return true;
}

}  // namespace detail

}  // namespace plat

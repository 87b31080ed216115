// Profile (INI) files and the profile structs kept in them. Whatever the
// file holds: reading never crashes; a struct value decodes only when it is
// exactly two hexadecimal digits per byte plus a matching checksum, and
// then encodes back to the same digits; a write changes only its own line
// (every other line keeps its text and order), the value written reads
// back, and every other key reads as before.
//
// Input: byte 0 picks the key to write and byte 1 its value's length; the
// rest is the file.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/profile.h"
#include "platform/profile_p.h"

#include "fuzzcheck.h"

namespace {

struct Name {
    const char* section;
    const char* key;
};

// The sections and keys the program's files use, and spellings that differ
// only in case and blanks, which name the same key.
const Name kNames[] = {
    {"MotionInfo", "SelfMotionInfo"},
    {"MotionInfo", "SynMotionInfo"},
    {"MotionInfo", "PortOutInfo"},
    {"MotionInfo", "DelayInfo"},
    {"MotionInfo", "RTOPInfo"},
    {"MotionInfo", "DrviverParam"},
    {"MainInfo", "MainFrameInfo"},
    {"TrigInfo", "TrigNorInfo"},
    {"motioninfo", " drviverparam "},
    {" MAININFO", "mainframeinfo"},
    {"x", "y"},
};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

// The struct sizes the program stores.
const int kSizes[] = {1, 2, 4, 16, 80, 101, 105, 168};

QString Section(int i)
{
    return QString::fromLatin1(kNames[i].section);
}
QString Key(int i)
{
    return QString::fromLatin1(kNames[i].key);
}

bool SameName(int a, int b)
{
    return Section(a).trimmed().compare(Section(b).trimmed(), Qt::CaseInsensitive) == 0 &&
           Key(a).trimmed().compare(Key(b).trimmed(), Qt::CaseInsensitive) == 0;
}

QList<QByteArray> Lines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

// True when every line of a appears in b in the same order.
bool IsSubsequence(const QList<QByteArray>& a, const QList<QByteArray>& b)
{
    int j = 0;
    for (const QByteArray& line : a) {
        while (j < b.size() && b[j] != line)
            ++j;
        if (j == b.size())
            return false;
        ++j;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int target = data[0] % kNameCount;
    const int valueBytes = data[1] % 170;
    const QByteArray text(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    QByteArray before[kNameCount];
    bool found[kNameCount];
    for (int i = 0; i < kNameCount; ++i) {
        found[i] = plat::detail::ProfileTextValue(text, Section(i), Key(i), &before[i]);
        if (!found[i])
            continue;
        for (int n : kSizes) {
            unsigned char record[168];
            if (plat::DecodeProfileStruct(before[i], record, n))
                FUZZ_CHECK(plat::EncodeProfileStruct(record, n) == before[i].toUpper());
        }
    }

    // A struct of valueBytes bytes taken from the file's own bytes.
    const QByteArray record = text.left(valueBytes).leftJustified(valueBytes, '\0');
    const QByteArray encoded = plat::EncodeProfileStruct(record.constData(), valueBytes);
    QByteArray after;
    FUZZ_CHECK(
        plat::detail::ProfileTextWithValue(text, Section(target), Key(target), QString::fromLatin1(encoded), &after));

    QByteArray value;
    FUZZ_CHECK(plat::detail::ProfileTextValue(after, Section(target), Key(target), &value));
    FUZZ_CHECK(value == encoded);
    unsigned char back[170];
    FUZZ_CHECK(plat::DecodeProfileStruct(value, back, valueBytes));
    FUZZ_CHECK(QByteArray(reinterpret_cast<const char*>(back), valueBytes) == record);

    for (int i = 0; i < kNameCount; ++i) {
        if (SameName(i, target))
            continue;
        QByteArray now;
        const bool has = plat::detail::ProfileTextValue(after, Section(i), Key(i), &now);
        FUZZ_CHECK(has == found[i]);
        if (has)
            FUZZ_CHECK(now == before[i]);
    }

    // Only the written line changed: the old lines are all still there, in
    // their order, and at most a blank line, a section line and the key
    // line were added. Where the key existed its line was replaced; a write
    // of a marker shows which line that is.
    const QList<QByteArray> oldLines = Lines(text);
    const QList<QByteArray> newLines = Lines(after);
    QList<QByteArray> kept = oldLines;
    if (found[target]) {
        FUZZ_CHECK(newLines.size() == oldLines.size());
        // (A marker the key does not hold already.)
        const QString marker = before[target] == "Q7MARK7Q" ? QStringLiteral("Q8MARK8Q") : QStringLiteral("Q7MARK7Q");
        QByteArray marked;
        FUZZ_CHECK(plat::detail::ProfileTextWithValue(text, Section(target), Key(target), marker, &marked));
        const QList<QByteArray> markedLines = Lines(marked);
        FUZZ_CHECK(markedLines.size() == oldLines.size());
        int at = -1;
        for (int i = 0; i < markedLines.size() && at < 0; ++i)
            if (markedLines[i] != oldLines[i])
                at = i;
        FUZZ_CHECK(at >= 0 && markedLines[at].endsWith(marker.toLatin1()));
        kept.removeAt(at);
    } else {
        FUZZ_CHECK(newLines.size() > oldLines.size() && newLines.size() <= oldLines.size() + 3);
    }
    FUZZ_CHECK(IsSubsequence(kept, newLines));
    return 0;
}

// Profile files: the struct encoding and the INI rules of the Windows
// profile functions (case-insensitive names, everything else preserved,
// CR LF, GBK, missing folder never created).
#include "platform/gbk.h"
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <vector>

#include "../support/qtprinters.h"

using namespace plat;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name = QStringLiteral("Test.ini")) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

// ---- struct encoding -------------------------------------------------------

struct EncodeCase {
    std::vector<unsigned char> bytes;
    const char* text;
};

// Each encoding is two upper-case hex digits per byte in memory order, then the low byte of the
// byte sum. For example, 0x12 + 0x34 + 0xAB = 0xF1 gives "1234ABF1", and 0xFF * 3 = 0x2FD keeps
// FD. An empty input still carries the checksum "00".
TEST(ProfileStruct, EncodesBytesInMemoryOrderThenByteSum)
{
    const EncodeCase cases[] = {
        {{0x01}, "0101"},
        {{0x00}, "0000"},
        {{0xFF, 0x01}, "FF0100"},  // sum 0x100 keeps its low byte
        {{0x12, 0x34, 0xAB}, "1234ABF1"},
        {{0xFF, 0xFF, 0xFF}, "FFFFFFFD"},
        {{}, "00"},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(EncodeProfileStruct(c.bytes.data(), int(c.bytes.size())), QByteArray(c.text)) << c.text;
    }
}

TEST(ProfileStruct, EncodesRecordInMemoryOrder)
{
    // On a little-endian host the bytes in memory are 01 02 03 04, so their sum 0x0A becomes the
    // checksum digits "0A".
    const quint32 value = 0x04030201;  // little-endian in memory
    EXPECT_EQ(EncodeProfileStruct(&value, sizeof value), QByteArray("010203040A"));
}

struct DecodeCase {
    const char* text;
    int size;
    bool ok;
    std::vector<unsigned char> bytes;  // expected when ok
};

// Decoding succeeds only when the text is exactly 2 * (size + 1) hex digits and the final pair
// equals the low byte of the decoded bytes' sum. Digits may be upper or lower case. Signs, spaces
// and non-hex characters are refused.
TEST(ProfileStruct, DecodesOnlyExactLengthWithMatchingChecksum)
{
    const DecodeCase cases[] = {
        {"0101", 1, true, {0x01}},
        {"0000", 1, true, {0x00}},
        {"1234ABF1", 3, true, {0x12, 0x34, 0xAB}},
        {"1234abf1", 3, true, {0x12, 0x34, 0xAB}},  // lower case accepted
        {"FF0100", 2, true, {0xFF, 0x01}},
        {"010", 1, false, {}},     // too short
        {"010101", 1, false, {}},  // too long
        {"0101", 2, false, {}},    // length of another record
        {"", 1, false, {}},
        {"0102", 1, false, {}},  // wrong checksum
        {"0201", 1, false, {}},
        {"0G0G", 1, false, {}},  // not hex
        {"+1+1", 1, false, {}},
        {" 101", 1, false, {}},
    };
    for (const DecodeCase& c : cases) {
        // The buffer is filled with 0xEE before each decode, so a rejected case can show that
        // nothing was written into it.
        std::vector<unsigned char> data(size_t(c.size), 0xEE);
        bool ok = DecodeProfileStruct(QByteArray(c.text), data.data(), c.size);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(data, c.bytes) << c.text;
        else
            EXPECT_EQ(data, std::vector<unsigned char>(size_t(c.size), 0xEE)) << "data changed by rejected " << c.text;
    }
}

// The record mixes an int, a double and a byte array, so its raw bytes, padding included, travel
// through the file. The read uses other letter cases for the section and key names.
TEST_F(ProfileFile, StructRoundTripAndRejectedValuesKeepData)
{
    struct Record {
        qint32 a;
        double b;
        unsigned char c[3];
    } in{-5, 2.5, {1, 2, 3}}, out{};
    ASSERT_TRUE(WritePrivateProfileStruct("MainInfo", "Rec", &in, sizeof in, path()));
    ASSERT_TRUE(GetPrivateProfileStruct("MAININFO", "rec", &out, sizeof out, path()));
    EXPECT_EQ(0, memcmp(&in, &out, sizeof in));

    // Each failing read below must leave these two bytes as they were. The cases are a stored
    // record of another size, a missing key, a missing section and a missing file.
    unsigned char keep[2] = {0xAA, 0xBB};
    EXPECT_FALSE(GetPrivateProfileStruct("MainInfo", "Rec", keep, 2, path()));  // wrong size
    EXPECT_FALSE(GetPrivateProfileStruct("MainInfo", "None", keep, 2, path()));
    EXPECT_FALSE(GetPrivateProfileStruct("None", "Rec", keep, 2, path()));
    EXPECT_FALSE(GetPrivateProfileStruct("MainInfo", "Rec", keep, 2, path("absent.ini")));
    EXPECT_EQ(keep[0], 0xAA);
    EXPECT_EQ(keep[1], 0xBB);
}

// One data byte becomes two digits plus the two checksum digits, and the file gets a new section
// with CR LF line ends.
TEST_F(ProfileFile, OneByteStructIsStoredAsFourDigits)
{
    unsigned char on = 1;
    ASSERT_TRUE(WritePrivateProfileStruct("MainInfo", "MainFrameInfo", &on, 1, path()));
    EXPECT_EQ(readAll(path()), QByteArray("[MainInfo]\r\nMainFrameInfo=0101\r\n"));
}

// ---- INI rules -------------------------------------------------------------

TEST_F(ProfileFile, WriteReplacesOnlyTheMatchingLineAndUsesCrLf)
{
    // The input uses bare LF, a comment, spaces around '=' and a blank line. After the write every
    // line ends in CR LF, and only the matched value changes.
    writeAll(path(), "; settings\n"
                     "[Other]\n"
                     "Alpha = 1\n"
                     "[MainInfo]\n"
                     "MainFrameInfo=0000\n"
                     "Extra=keep\n"
                     "\n"
                     "[Last]\n"
                     "x=y\n");
    // The section and key are matched case-insensitively, but the rewritten line keeps the
    // spelling already in the file.
    ASSERT_TRUE(WritePrivateProfileString("maininfo", "MAINFRAMEINFO", "0101", path()));
    EXPECT_EQ(readAll(path()), QByteArray("; settings\r\n"
                                          "[Other]\r\n"
                                          "Alpha = 1\r\n"
                                          "[MainInfo]\r\n"
                                          "MainFrameInfo=0101\r\n"
                                          "Extra=keep\r\n"
                                          "\r\n"
                                          "[Last]\r\n"
                                          "x=y\r\n"));
}

// A new key goes after the last key of its section, ahead of any blank line. A new section goes at
// the end, after a blank line.
TEST_F(ProfileFile, NewKeysJoinTheirSectionAndNewSectionsGoLast)
{
    writeAll(path(), "[A]\r\nk1=1\r\n\r\n[B]\r\nk2=2\r\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "k3", "3", path()));
    ASSERT_TRUE(WritePrivateProfileString("C", "k4", "4", path()));
    ASSERT_TRUE(WritePrivateProfileString("B", "k5", "5", path()));
    EXPECT_EQ(readAll(path()), QByteArray("[A]\r\nk1=1\r\nk3=3\r\n\r\n"
                                          "[B]\r\nk2=2\r\nk5=5\r\n\r\n"
                                          "[C]\r\nk4=4\r\n"));
}

// Names and values are trimmed, and the first matching key wins, so "speed=999" is never read.
// Only the first of two sections whose names differ by case is searched. A missing file yields the
// default.
TEST_F(ProfileFile, ReadsAreCaseInsensitiveTrimmedAndFirstMatchWins)
{
    writeAll(path(), "[Set]\n"
                     "  Speed  =  120 mm \n"
                     "speed=999\n"
                     "Empty=\n"
                     ";Hidden=1\n"
                     "[set]\n"
                     "Later=1\n"
                     "[ Spaced ]\r\n"
                     "k=v\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Set", "Speed", "120 mm"},  {"SET", "SPEED", "120 mm"}, {"set", "speed", "120 mm"},
        {"Set", "Empty", ""},        {"Set", "Later", "<def>"},  // only the first [set] section counts
        {"Set", "Hidden", "<def>"},                              // comment lines are no keys
        {"Set", ";Hidden", "<def>"}, {"Spaced", "K", "v"},       {"Nope", "Speed", "<def>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<def>", path()), QString(c.expected))
            << c.section << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileString("Set", "Speed", "<def>", path("absent.ini")), "<def>");
}

TEST_F(ProfileFile, WriteUpdatesTheFirstOfDuplicateKeysAndKeepsItsSpelling)
{
    // With two keys equal except for case, only the first is rewritten. The written value is
    // trimmed.
    writeAll(path(), "[S]\r\nKey=1\r\nkey=2\r\n");
    ASSERT_TRUE(WritePrivateProfileString("s", "KEY", "  new  ", path()));
    EXPECT_EQ(readAll(path()), QByteArray("[S]\r\nKey=new\r\nkey=2\r\n"));
}

TEST_F(ProfileFile, NullValueDeletesKeyAndNullKeyDeletesSection)
{
    // A null value removes the key line, and a null key removes the section with all its lines.
    // Removing a key that does not exist still succeeds and leaves the bytes unchanged.
    writeAll(path(), "[A]\r\nk1=1\r\nk2=2\r\n[B]\r\nk3=3\r\n");
    ASSERT_TRUE(WritePrivateProfileString("A", "K1", QString(), path()));
    EXPECT_EQ(readAll(path()), QByteArray("[A]\r\nk2=2\r\n[B]\r\nk3=3\r\n"));
    ASSERT_TRUE(WritePrivateProfileString("A", "absent", QString(), path()));
    EXPECT_EQ(readAll(path()), QByteArray("[A]\r\nk2=2\r\n[B]\r\nk3=3\r\n"));
    ASSERT_TRUE(WritePrivateProfileString("b", QString(), QString(), path()));
    EXPECT_EQ(readAll(path()), QByteArray("[A]\r\nk2=2\r\n"));
    // An empty (not null) value is a value.
    ASSERT_TRUE(WritePrivateProfileString("A", "k2", "", path()));
    EXPECT_EQ(readAll(path()), QByteArray("[A]\r\nk2=\r\n"));
}

TEST_F(ProfileFile, MissingFileIsCreatedMissingFolderIsNot)
{
    // The file is created when absent, but its folder is not. Both the string and struct writers
    // fail for a path in a missing folder.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", path("new.ini")));
    EXPECT_EQ(readAll(path("new.ini")), QByteArray("[S]\r\nk=v\r\n"));

    const QString inMissing = dir.filePath("AppInfo/Main.ini");
    unsigned char b = 1;
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", inMissing));
    EXPECT_FALSE(WritePrivateProfileStruct("S", "k", &b, 1, inMissing));
    EXPECT_FALSE(QDir(dir.filePath("AppInfo")).exists());
}

// A file beyond the profile bound is no settings file of ours: its values
// count as absent, a write never replaces it, and a device that never ends
// (/dev/zero) is not read to its end.
TEST_F(ProfileFile, AFileBeyondTheBoundIsUnreadAndNeverReplaced)
{
    // The keys come first and the filler pushes the size past kProfileMaxBytes. Reads must treat
    // the whole file as absent, and a write must fail with EFBIG without touching it.
    QByteArray big = "[S]\r\nk=0101\r\n";
    big += QByteArray(int(kProfileMaxBytes), ';');
    {
        QFile f(path("big.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(big);
    }
    unsigned char b = 0;
    EXPECT_FALSE(GetPrivateProfileStruct("S", "k", &b, 1, path("big.ini")));
    EXPECT_EQ(GetPrivateProfileString("S", "k", "none", path("big.ini")), QStringLiteral("none"));
    int error = 0;
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", path("big.ini"), &error));
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(readAll(path("big.ini")), big);
    // Reading must stop at the bound on a device with no end; otherwise this call would never
    // return.
    EXPECT_FALSE(GetPrivateProfileStruct("S", "k", &b, 1, "/dev/zero"));

    // A folder is told as one; a missing folder by the system's reason.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", path("folder.ini"), &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_FALSE(WritePrivateProfileStruct("S", "k", &b, 1, dir.filePath("none/x.ini"), &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(WritePrivateProfileStruct("S", "k", &b, 1, path("ok.ini"), &error));
    EXPECT_EQ(error, 0);
}

TEST_F(ProfileFile, WriteLeavesNoTemporaryFileBehind)
{
    // After three rewrites the folder holds only the profile. QDir::Hidden also lists dot-named
    // files that a write might leave.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WritePrivateProfileString("S", QString("k%1").arg(i), "v", path()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Test.ini"});
}

TEST_F(ProfileFile, GbkNamesAndValuesRoundTrip)
{
    const QString section = QStringLiteral("轴参数");
    const QString value = QStringLiteral("设备断开，重新连接");
    // Section, key and value are stored as GBK bytes, not UTF-8, and read back to the same text.
    ASSERT_TRUE(WritePrivateProfileString(section, QStringLiteral("状态"), value, path()));
    EXPECT_EQ(readAll(path()),
              QByteArray("[") + toGbk(section) + "]\r\n" + toGbk("状态") + "=" + toGbk(value) + "\r\n");
    EXPECT_EQ(GetPrivateProfileString(section, QStringLiteral("状态"), "", path()), value);
}

TEST(Gbk, ConvertsCodePage936)
{
    EXPECT_EQ(toGbk(QStringLiteral("设备")), QByteArray("\xC9\xE8\xB1\xB8"));
    EXPECT_EQ(fromGbk(QByteArray("\xC9\xE8\xB1\xB8")), QStringLiteral("设备"));
    EXPECT_EQ(toGbk("AZ az 09"), QByteArray("AZ az 09"));
    const QString mixed = QStringLiteral("软件版本V2.1.5 主板，（测试）");
    EXPECT_EQ(fromGbk(toGbk(mixed)), mixed);
}

TEST_F(ProfileFile, IntReadsTheLeadingNumberOrTheDefault)
{
    // Leading spaces are skipped, and the leading integer is taken, so "-7x" gives -7 and "3.9"
    // gives 3. A present but non-numeric or empty value gives 0 rather than the default, which
    // applies only to a missing key or file.
    writeAll(path(), "[S]\na=42\nb=  -7x\nc=abc\nd=\ne=3.9\n");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"a", 42}, {"b", -7}, {"c", 0}, {"d", 0}, {"e", 3}, {"missing", 55}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("S", c.key, 55, path()), c.expected) << c.key;
    EXPECT_EQ(GetPrivateProfileInt("S", "a", 55, path("absent.ini")), 55);
}

TEST_F(ProfileFile, SectionNameWhoseGbkBytesHoldABracketIsFound)
{
    // A Chinese character whose second GBK byte is ']' must not end the name.
    QString tricky;
    // The loop scans the CJK range for the first character whose second GBK byte is ']'. The
    // assertion after it requires that such a character exists.
    for (char16_t c = 0x4E00; c < 0x9FA5 && tricky.isEmpty(); ++c) {
        QByteArray b = toGbk(QString(QChar(c)));
        if (b.size() == 2 && b[1] == ']')
            tricky = QString(QChar(c));
    }
    ASSERT_FALSE(tricky.isEmpty());
    const QString section = QStringLiteral("轴") + tricky + QStringLiteral("参数");
    ASSERT_TRUE(WritePrivateProfileString(section, "k", "1", path()));
    // This name is a prefix of the first one, ending at the tricky character. A parser that
    // stopped at the ']' byte would merge or confuse the two sections.
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("轴") + tricky, "k", "2", path()));
    EXPECT_EQ(GetPrivateProfileString(section, "k", "", path()), "1");
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("轴") + tricky, "k", "", path()), "2");
}

// Driver parameter records, their files (*.zqddp, DriverInfo.ini) and the
// texts of one grid row.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../support/filebytes.h"
#include "../support/hermetic.h"
#include "../support/qtprinters.h"
#include "drvderive.h"
#include "drvparamfile.h"
#include "platform/appfolder.h"
#include "platform/profile.h"

namespace {

// One default record as stored: off, code 5, 1800.0, 0, 100.0, 100, 2,
// flags 0 1 1 0 0 0 0. Its bytes add up to 668.
const char kDefaultRecordHex[] = "0005"
                                 "0000E144"
                                 "00000000"
                                 "0000C842"
                                 "6400"
                                 "02"
                                 "00010100000000";

// A set whose records all differ from the defaults and from each other.
CDrvParamRecords DistinctRecords()
{
    CDrvParamRecords set;
    // Each field is computed from the record index, so no two of the seven records compare equal
    // and a read that shifts or drops a record is caught by the equality checks.
    for (int r = 0; r < CDrvParamRecords::kRecordCount; ++r) {
        DriverParam& p = set[r];
        p.driveEnable = r & 1;
        // Codes 0, 2, ..., 12 stay inside the range 0 to 14 that loading keeps, so a load would
        // not replace any of them.
        p.microstepMode = static_cast<uint8_t>(r * 2);
        p.maxTravel = 10.5f * (r + 1);
        p.spareValue = -0.25f * r;
        p.travelPerRev = 2.0f + r;
        p.resetSpeed = static_cast<uint16_t>(1000 + r);
        // Record 6 gets 206, the value checked for the last record after the round trip.
        p.resetBuffer = static_cast<uint8_t>(200 + r);
        // These four flags are set opposite to their defaults; stopAtPosLimit, negLimitInverted
        // and autoResetOnPower keep their default values.
        p.dirReversed = 1;
        p.stopAtNegLimit = 0;
        p.posLimitInverted = 1;
        p.autoRepeatTable = 1;
    }
    return set;
}

class DrvParamFileTest : public ::testing::Test {
protected:
    // An invalid temporary directory stops the test here, before any file is written.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Files live in the fixture's own temporary directory, which QTemporaryDir removes with the
    // fixture, so no test sees another's files.
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

}  // namespace

// Every record of a default-constructed set must hold the values spelled out byte by byte in
// kDefaultRecordHex.
TEST(DrvParamRecords, StartAtTheDocumentedDefaults)
{
    const CDrvParamRecords set;
    for (int r = 0; r < CDrvParamRecords::kRecordCount; ++r) {
        const DriverParam& p = set[r];
        EXPECT_EQ(p.driveEnable, 0);
        EXPECT_EQ(p.microstepMode, 5);
        EXPECT_EQ(V(p.maxTravel), 1800.0f);
        EXPECT_EQ(V(p.spareValue), 0.0f);
        EXPECT_EQ(V(p.travelPerRev), 100.0f);
        EXPECT_EQ(V(p.resetSpeed), 100);
        EXPECT_EQ(p.resetBuffer, 2);
        EXPECT_EQ(p.dirReversed, 0);
        EXPECT_EQ(p.stopAtNegLimit, 1);
        EXPECT_EQ(p.stopAtPosLimit, 1);
        EXPECT_EQ(p.negLimitInverted, 0);
        EXPECT_EQ(p.posLimitInverted, 0);
        EXPECT_EQ(p.autoResetOnPower, 0);
        EXPECT_EQ(p.autoRepeatTable, 0);
    }
}

TEST_F(DrvParamFileTest, WritesTheSevenRecordsAsOneProfileStruct)
{
    const QString path = Path(QStringLiteral("a.zqddp"));
    ASSERT_TRUE(WriteDrvParamFile(path, CDrvParamRecords()));
    // One section line and one key, both ending in CRLF; the value is the upper-case hex of all
    // record bytes with floats little-endian (1800.0f, bytes 44 E1 00 00, appears as 0000E144),
    // then one checksum byte.
    QByteArray expected = "[MotionInfo]\r\nDrviverParam=";
    for (int r = 0; r < 7; ++r)
        expected += kDefaultRecordHex;
    expected += "44\r\n";  // 7 * 668 = 4676, modulo 256 = 0x44
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(DrvParamFileTest, KeepsTheOtherLinesOfAnExistingFile)
{
    const QString path = Path(QStringLiteral("DriverInfo.ini"));
    // An existing file with a comment, another section and a key after the parameter value: only
    // the text after DrviverParam= may change.
    WriteAll(path, "; kept\r\n[Other]\r\nx=1\r\n[MotionInfo]\r\nDrviverParam=00\r\ny=2\r\n");
    ASSERT_TRUE(WriteDrvParamFile(path, CDrvParamRecords()));
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.startsWith("; kept\r\n[Other]\r\nx=1\r\n[MotionInfo]\r\nDrviverParam=0005"));
    // The old value 00 is replaced by the full record hex and its checksum, and y=2 still follows
    // it.
    EXPECT_TRUE(text.endsWith("44\r\ny=2\r\n"));
}

TEST_F(DrvParamFileTest, ReadsBackEveryByte)
{
    const QString path = Path(QStringLiteral("a.zqddp"));
    const CDrvParamRecords written = DistinctRecords();
    ASSERT_TRUE(WriteDrvParamFile(path, written));
    CDrvParamRecords read;
    // Reading starts from a default set, so any record the file failed to fill would differ from
    // the distinct set written.
    ASSERT_TRUE(ReadDrvParamFile(path, &read));
    EXPECT_TRUE(read == written);
    EXPECT_EQ(read[6].resetBuffer, 206);  // the seventh record travels too
}

TEST_F(DrvParamFileTest, ADamagedValueLeavesEveryRecordUnchanged)
{
    const QString path = Path(QStringLiteral("a.zqddp"));
    const CDrvParamRecords before = DistinctRecords();
    struct Case {
        const char* name;
        QByteArray text;
    };
    QByteArray good = "[MotionInfo]\r\nDrviverParam=";
    for (int r = 0; r < 7; ++r)
        good += kDefaultRecordHex;
    // The right checksum is 44, so 45 must be rejected.
    QByteArray badSum = good + "45\r\n";
    // 167 bytes: the last byte (0x00) dropped, so the sum still matches.
    QByteArray shortValue = good;
    shortValue.chop(2);
    shortValue += "44\r\n";
    // Other key: DriverParam without the extra v is not the key read. Other section: [Motion]
    // instead of [MotionInfo]. Both still carry a valid value and checksum.
    const Case cases[] = {
        {"missing file", QByteArray()},
        {"wrong checksum", badSum},
        {"167 bytes", shortValue},
        {"other key", "[MotionInfo]\r\nDriverParam=" + good.mid(good.indexOf('=') + 1) + "44\r\n"},
        {"other section", "[Motion]\r\n" + good.mid(good.indexOf('\n') + 1) + "44\r\n"},
    };
    for (const Case& c : cases) {
        // Removing first makes the missing-file case real and keeps one case's file from reaching
        // the next.
        QFile::remove(path);
        // Only the missing-file case has a null text, so only it leaves no file.
        if (!c.text.isNull())
            WriteAll(path, c.text);
        // The records start as the distinct set, so a failed load that overwrote any part of them
        // would show.
        CDrvParamRecords records = before;
        CDrvDerive derive;
        EXPECT_FALSE(LoadDrvParamFile(path, &records, &derive)) << c.name;
        EXPECT_TRUE(records == before) << c.name;
        // A fresh CDrvDerive reports ceiling 500 for axis 0; still 500 means the failed load
        // derived nothing.
        EXPECT_EQ(derive.SpeedCeiling(0), 500) << c.name;
    }
    // The same text with its right checksum is read.
    WriteAll(path, good + "44\r\n");
    // With its right checksum the same text turns all seven records into the defaults, so the
    // cases above fail only through their damage.
    CDrvParamRecords records = before;
    EXPECT_TRUE(ReadDrvParamFile(path, &records));
    EXPECT_TRUE(records == CDrvParamRecords());
}

TEST_F(DrvParamFileTest, LoadingReplacesCodesAbove14AndDerivesEveryRecord)
{
    const QString path = Path(QStringLiteral("a.zqddp"));
    CDrvParamRecords stored;
    stored[0].microstepMode = 0;
    stored[0].travelPerRev = 5.0f;
    // Code 20 is above 14, so loading puts the default code 5 in its place; codes 0 and 14 are
    // kept as stored.
    stored[2].microstepMode = 20;  // record 3
    stored[6].microstepMode = 14;
    stored[6].travelPerRev = 4.0f;
    ASSERT_TRUE(WriteDrvParamFile(path, stored));

    CDrvParamRecords records;
    CDrvDerive derive;
    ASSERT_TRUE(LoadDrvParamFile(path, &records, &derive));
    EXPECT_EQ(records[2].microstepMode, 5);
    EXPECT_EQ(records[0].microstepMode, 0);
    EXPECT_EQ(records[6].microstepMode, 14);
    // Steps per millimetre is the code's step count over travelPerRev: code 0 is 800 steps, 800 /
    // 5 = 160; code 14 is 40000 steps, 40000 / 4 = 10000. The ceiling falls as steps rise: 800
    // gives 15707, 25600 gives 490, 40000 gives 314.
    EXPECT_EQ(derive.SpeedCeiling(0), 15707);
    EXPECT_EQ(derive.StepsPerMm(0), 160.0f);
    EXPECT_EQ(derive.SpeedCeiling(2), 490);
    EXPECT_EQ(derive.StepsPerMm(2), 256.0f);  // 25600 / 100
    EXPECT_EQ(derive.SpeedCeiling(6), 314);
    EXPECT_EQ(derive.StepsPerMm(6), 10000.0f);
}

// Only a last path part ending in lower-case .zqddp passes; a directory named x.zqddp, another
// letter case, a suffix after it or an empty path all fail.
TEST(DrvParamFileName, TheExtensionMustBeExactlyZqddp)
{
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"/tmp/a.zqddp", true},     {"a.zqddp", true},
        {"/tmp/x.y/a.zqddp", true}, {"/tmp/a.ZQDDP", false},
        {"/tmp/a.Zqddp", false},    {"/tmp/a.zqddp.bak", false},
        {"/tmp/a", false},          {"/tmp/x.zqddp/a", false},
        {"/tmp/a.zqd", false},      {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDrvParamFileName(QString::fromUtf8(c.path)), c.ok) << c.path;
}

TEST(DrvParamFileName, SettingsLiveInAppInfo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The app folder is process-wide, so the test points it at its own directory first.
    plat::SetAppFolderForTesting(dir.path());
    EXPECT_EQ(DriverInfoFile(), dir.path() + QStringLiteral("/AppInfo/DriverInfo.ini"));
    // The temporary folder is deleted when dir goes out of scope, so without this restore later
    // tests would resolve their files there.
    plat::SetAppFolderForTesting(zorvtest::ProcessAppFolder::Path());
}

// ---- grid texts -----------------------------------------------------------------

TEST(DrvParamGrid, HeadersWidthsAndButtons)
{
    const QStringList headers = DrvParamHeaders();
    // Twelve columns; the header texts and the pixel widths below are checked index by index.
    ASSERT_EQ(headers.size(), 12);
    EXPECT_EQ(headers.at(0), QStringLiteral("轴序号"));
    EXPECT_EQ(headers.at(7), QStringLiteral("细分模式"));
    EXPECT_EQ(headers.at(11), QStringLiteral("复位缓冲"));
    const int widths[] = {116, 115, 160, 210, 210, 210, 210, 115, 160, 160, 160, 115};
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(DrvParamColumnWidth(c), widths[c]) << c;
    EXPECT_EQ(DrvParamAxisButtonText(3), QStringLiteral("轴3设置"));
    // Only codes 0 to 6 are offered as choices; codes 7 to 14 can be shown in a cell but not
    // picked.
    EXPECT_EQ(MicrostepChoices(), (QStringList{"800", "1600", "3200", "6400", "12800", "25600", "51200"}));
}

TEST(DrvParamGrid, SubdivisionCellShowsTheStepsOfEveryValidCode)
{
    const char* texts[15] = {"800",  "1600", "3200", "6400", "12800", "25600", "51200", "1000",
                             "2000", "4000", "5000", "8000", "10000", "20000", "40000"};
    // Every code 0 to 14 shows its step count; 20 lies outside the table and shows a prefix
    // followed by the raw number.
    for (uint8_t code = 0; code < 15; ++code)
        EXPECT_EQ(MicrostepCellText(code), QString::fromLatin1(texts[code])) << int(code);
    EXPECT_EQ(MicrostepCellText(20), QStringLiteral("代码20"));
}

TEST(DrvParamGrid, DefaultRowTexts)
{
    const DrvParamRow row = DrvParamRowFromRecord(CDrvParamRecords::DefaultRecord());
    // The default record sets only its two stop-at-limit flags, so only checks 2 and 3 are on.
    const bool checks[6] = {false, false, true, true, false, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row.checks[i], checks[i]) << i;
    // The row keeps the raw code, and the floats show three decimals, so 1800 becomes 1800.000.
    EXPECT_EQ(row.microstep, 5);
    EXPECT_EQ(row.maxTravel, QStringLiteral("1800.000"));
    EXPECT_EQ(row.travelPerRev, QStringLiteral("100.000"));
    EXPECT_EQ(row.resetSpeed, QStringLiteral("100"));
    EXPECT_EQ(row.resetBuffer, QStringLiteral("2"));
}

TEST(DrvParamGrid, RowTextsConvertByTheirLeadingNumber)
{
    const struct {
        const char* maxTravel;
        const char* travel;
        const char* speed;
        const char* buffer;
        float maxTravelValue;
        float travelValue;
        uint16_t speedValue;
        uint8_t bufferValue;
    } cases[] = {
        {"5", "5.000", "100", "300", 5.0f, 5.0f, 100, 44},    {"12.5mm", "abc", "70000", "256", 12.5f, 0.0f, 4464, 0},
        {" -3.25", "", "-1", "-1", -3.25f, 0.0f, 65535, 255}, {"1e3", "0.001", "65536x", "2", 1000.0f, 0.001f, 0, 2},
        {"1e40", "-1e40", "", "x", FLT_MAX, -FLT_MAX, 0, 0},
    };
    // Each text is read by its leading number, then narrowed: 12.5mm gives 12.5 and abc gives 0;
    // speed 70000 wraps to 70000 - 65536 = 4464 and -1 to 65535; buffer 300 gives 300 - 256 = 44;
    // 1e40 is held at FLT_MAX.
    for (const auto& c : cases) {
        DriverParam p = CDrvParamRecords::DefaultRecord();
        // A non-default hidden value, to show that the row conversion never writes it.
        p.spareValue = 7.5f;
        DrvParamRow row = DrvParamRowFromRecord(p);
        row.maxTravel = QString::fromLatin1(c.maxTravel);
        row.travelPerRev = QString::fromLatin1(c.travel);
        row.resetSpeed = QString::fromLatin1(c.speed);
        row.resetBuffer = QString::fromLatin1(c.buffer);
        DrvParamRowToRecord(row, false, false, &p);
        EXPECT_EQ(V(p.maxTravel), c.maxTravelValue) << c.maxTravel;
        EXPECT_EQ(V(p.travelPerRev), c.travelValue) << c.travel;
        EXPECT_EQ(V(p.resetSpeed), c.speedValue) << c.speed;
        EXPECT_EQ(p.resetBuffer, c.bufferValue) << c.buffer;
        EXPECT_EQ(V(p.spareValue), 7.5f);  // the hidden value is never touched
    }
}

TEST(DrvParamGrid, ChecksAndSwitchesBecomeZeroOrOne)
{
    DriverParam p;
    // Every byte is poisoned with 0xAA, so each flag below must be written as exactly 0 or 1 and
    // not left over.
    std::memset(&p, 0xAA, sizeof p);
    DrvParamRow row;
    row.checks[0] = true;
    row.checks[3] = true;
    row.microstep = 0;  // "800"
    // The first switch argument, true here, sets autoResetOnPower to 1 and the second, false, sets
    // autoRepeatTable to 0; unchecked boxes give 0.
    DrvParamRowToRecord(row, true, false, &p);
    EXPECT_EQ(p.driveEnable, 1);
    EXPECT_EQ(p.dirReversed, 0);
    EXPECT_EQ(p.stopAtNegLimit, 0);
    EXPECT_EQ(p.stopAtPosLimit, 1);
    EXPECT_EQ(p.negLimitInverted, 0);
    EXPECT_EQ(p.posLimitInverted, 0);
    EXPECT_EQ(p.microstepMode, 0);
    EXPECT_EQ(p.autoResetOnPower, 1);
    EXPECT_EQ(p.autoRepeatTable, 0);
}

TEST(DrvParamGrid, CodesTheChoiceDoesNotOfferAreKeptWhenWrittenBack)
{
    // Codes 7, 11 and 14 are valid but not among the choices, and 20 is not valid; the row must
    // carry each back unchanged.
    for (uint8_t code : {uint8_t(7), uint8_t(11), uint8_t(14), uint8_t(20)}) {
        DriverParam p = CDrvParamRecords::DefaultRecord();
        p.microstepMode = code;
        const DrvParamRow row = DrvParamRowFromRecord(p);
        // The record is changed to 3 first, so the code written back can only come from the row.
        p.microstepMode = 3;
        DrvParamRowToRecord(row, false, false, &p);
        EXPECT_EQ(p.microstepMode, code);
    }
    // No code in the row keeps the record's.
    DriverParam p = CDrvParamRecords::DefaultRecord();
    p.microstepMode = 9;
    DrvParamRow row = DrvParamRowFromRecord(p);
    // -1 means the row holds no choice, so the record's code 9 is left in place.
    row.microstep = -1;
    DrvParamRowToRecord(row, false, false, &p);
    EXPECT_EQ(p.microstepMode, 9);
}

TEST(DrvParamGrid, UneditedTravelsKeepEveryDigit)
{
    DriverParam p = CDrvParamRecords::DefaultRecord();
    // 12.34567 shows as 12.346; writing that unchanged text back must not round the stored float
    // to three decimals.
    p.maxTravel = 12.34567f;
    p.travelPerRev = std::nanf("");
    DrvParamRow row = DrvParamRowFromRecord(p);
    EXPECT_EQ(row.maxTravel, QStringLiteral("12.346"));
    EXPECT_EQ(row.travelPerRev, QStringLiteral("nan"));
    // Neither text was edited, so both stored values come back bit for bit, NaN included.
    DrvParamRowToRecord(row, false, false, &p);
    EXPECT_EQ(V(p.maxTravel), 12.34567f);
    EXPECT_TRUE(std::isnan(p.travelPerRev));

    // An edited cell is converted.
    row.maxTravel = QStringLiteral("12.3456");
    row.travelPerRev = QStringLiteral("5");
    DrvParamRowToRecord(row, false, false, &p);
    EXPECT_EQ(V(p.maxTravel), 12.3456f);
    EXPECT_EQ(V(p.travelPerRev), 5.0f);
}

// The motion pages without a window: initial records, grid text conversions
// (in the C locale whatever the operator's), the checks after a read, the
// multi-axis rules, the port output word, the delay reading, and the
// parameter and settings files byte for byte.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../support/germanlocale.h"
#include "../support/recordbuilders.h"
#include "motionpages.h"
#include "motionparamfile.h"

using namespace motionpage;
using motionfile::FileKind;

namespace {

// A copy of a field of a packed record: the test macros take their
// arguments by reference, which a packed field cannot give.
template <typename T>
T V(T value)
{
    return value;
}

// Compares two records with memcmp over their whole size, so every field, the float target
// included, must match bit for bit.
bool SameMotion(const SelfMotion& a, const SelfMotion& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Gives an empty array when the file cannot be opened, so a missing file fails the comparison with
// the expected bytes instead of stopping the test.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open ends only this helper, as an assertion in a void function does; the calling test
// goes on with nothing written.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A profile struct value made by hand: the bytes in upper-case hex and their
// sum modulo 256.
QByteArray Hex(const std::vector<uint8_t>& bytes)
{
    // Worked example: the bytes {0x01, 0x0A} give "010A" and the sum 0x0B, so "010A0B", the
    // PortOutInfo value checked further down.
    unsigned sum = 0;
    QByteArray text;
    for (uint8_t b : bytes) {
        text += QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        sum += b;
    }
    // Only the low 8 bits of the sum are kept: 0xF4 + 0x01 = 0xF5 fits as it is, while a sum of
    // 0x1F0 would give "F0".
    return text + QByteArray::number(sum & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// The 15 bytes of an axis record with mode m, millimetres, target 0.0,
// acc/dec/speed 100, minimum speed 0, direction d.
std::vector<uint8_t> AxisBytes(uint8_t mode, uint8_t direction = 1)
{
    // Layout as the parameter-file test spells it out: mode, value type, the float target in
    // little-endian order, then acc, dec, speed and minimum speed as two little-endian bytes each,
    // then the direction; 0x64 is 100.
    return {mode, 0, 0, 0, 0, 0, 0x64, 0, 0x64, 0, 0x64, 0, 0, 0, direction};
}

// With six modes this makes six 15-byte axis records, the two floats and three code bytes: 90 + 8
// + 3 = 101 bytes.
std::vector<uint8_t> SynBytes(const std::vector<uint8_t>& modes, uint8_t kind, uint8_t x, uint8_t y)
{
    std::vector<uint8_t> bytes;
    for (uint8_t mode : modes) {
        const std::vector<uint8_t> axis = AxisBytes(mode);
        bytes.insert(bytes.end(), axis.begin(), axis.end());
    }
    // third point X = 1.5f (0x3FC00000), Y = -2.0f (0xC0000000)
    for (uint8_t b : {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0})
        bytes.push_back(b);
    // The third point's kind, then the X and Y sync axes, each one byte after the floats.
    bytes.push_back(kind);
    bytes.push_back(x);
    bytes.push_back(y);
    return bytes;
}

// Each test gets its own temporary folder, removed with its contents when the fixture goes, so no
// file from one test reaches the next.
class MotionFiles : public ::testing::Test {
protected:
    // Without a usable temporary folder every path below would point nowhere, so the test stops
    // here.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // A file with one "MotionInfo" line per entry.
    QString FileWith(const char* name, const QByteArray& lines)
    {
        const QString path = Path(name);
        // The section header comes first; each entry in lines must bring its own CRLF ending, as
        // every caller does.
        WriteFile(path, "[MotionInfo]\r\n" + lines);
        return path;
    }
    QTemporaryDir m_dir;
};

// German numbers in the C library and in Qt (the shared helper builds the
// locale where the system has none); skipped where it cannot be set.
class GermanNumbers : public zorvtest::WithGermanNumbers<> {};

}  // namespace

// ---- initial values -----------------------------------------------------------------

TEST(MotionRecords, InitialValuesOfEveryPage)
{
    // Initial self record, in Motion's argument order: mode 2 ("移动到"), value type 0 (millimetres),
    // target 0.0, acc, dec and speed 100, minimum speed 0, direction 1 ("正向").
    const SelfMotion expected = Motion(2, 0, 0.0f, 100, 100, 100, 0, 1);
    for (const SelfMotion& record : InitialSelfMotions())
        EXPECT_TRUE(SameMotion(record, expected));

    // The multi-axis record starts with every axis at mode 0, "无运动" in its list, and with the sync
    // axes X = 轴0 and Y = 轴1, which do not clash.
    const SynMotion syn = InitialSynMotion();
    for (const SelfMotion& axis : syn.axis)
        EXPECT_TRUE(SameMotion(axis, Motion(0, 0, 0.0f, 100, 100, 100, 0, 1)));
    EXPECT_EQ(V(syn.thirdPointX), 0.0f);
    EXPECT_EQ(V(syn.thirdPointY), 0.0f);
    EXPECT_EQ(syn.thirdPointType, 0);
    EXPECT_EQ(syn.syncAxisX, 0);
    EXPECT_EQ(syn.syncAxisY, 1);
    EXPECT_EQ(kInitialPortOut, 0);
    EXPECT_EQ(kInitialDelay, 10u);

    // The row shows the target with three decimals and the integers with none, while the codes
    // stay as list indexes.
    const AxisRow row = AxisRowOf(InitialSelfMotion());
    EXPECT_EQ(row.mode, 2);
    EXPECT_EQ(row.valueType, 0);
    EXPECT_EQ(row.target, QStringLiteral("0.000"));
    EXPECT_EQ(row.acc, QStringLiteral("100"));
    EXPECT_EQ(row.dec, QStringLiteral("100"));
    EXPECT_EQ(row.speed, QStringLiteral("100"));
    EXPECT_EQ(row.direction, 1);
}

TEST(MotionRecords, ChoiceListsInCodeOrder)
{
    // The index of each entry is the code stored in the records and files, so moving an entry
    // changes what stored codes mean.
    EXPECT_EQ(SelfModeTexts(), (QStringList{"移动", "移动距离", "移动到", "复位"}));
    EXPECT_EQ(SynModeTexts(), (QStringList{"无运动", "移动", "移动距离", "移动到", "复位", "直线移动距离", "直线移动到",
                                           "圆弧移动距离", "圆弧移动到"}));
    EXPECT_EQ(ValueTypeTexts(), (QStringList{"毫米", "步进值"}));
    EXPECT_EQ(DirectionTexts(), (QStringList{"反向", "正向"}));
    EXPECT_EQ(SyncAxisTexts(), (QStringList{"轴0", "轴1", "轴2", "轴3", "轴4", "轴5"}));
    EXPECT_EQ(ThirdPointTypeTexts(), (QStringList{"圆心点", "经过点"}));
    EXPECT_EQ(PortTexts(), (QStringList{"PO1", "PO2", "PO3", "PO4", "PO5", "PO6", "PO7", "PO8", "PO9", "PO10"}));
    EXPECT_EQ(PortOpTexts(),
              (QStringList{"无操作", "设置操作", "或操作", "与操作", "异或操作", "取反操作", "清零操作"}));
}

// ---- grid conversions ----------------------------------------------------------------

// The pages' rows convert through the grid conversions of the platform
// layer; these cases are the pages' own.
TEST(MotionGridText, RowIntegersTakeTheLeadingNumberModulo65536)
{
    // Each text goes into acc, dec and speed at once and must give the leading integer wrapped to
    // 16 bits: 70000 - 65536 = 4464, -1 gives 65535, "1.9" stops at the dot, and a leading space
    // or plus sign is accepted.
    const struct {
        const char* text;
        uint16_t expected;
    } cases[] = {
        {"70000", 4464}, {"-1", 65535}, {"12abc", 12},    {"abc", 0}, {"", 0},
        {" 42", 42},     {"65536", 0},  {"65535", 65535}, {"1.9", 1}, {"+7", 7},
    };
    for (const auto& c : cases) {
        AxisRow row = AxisRowOf(InitialSelfMotion());
        row.acc = row.dec = row.speed = QString::fromUtf8(c.text);
        SelfMotion record = InitialSelfMotion();
        ReadAxisRow(row, &record);
        EXPECT_EQ(V(record.acc), c.expected) << c.text;
        EXPECT_EQ(V(record.dec), c.expected) << c.text;
        EXPECT_EQ(V(record.speed), c.expected) << c.text;
    }
}

TEST(MotionGridText, RowTargetsTakeTheLeadingNumberAndShowThreeDecimals)
{
    // Targets take the leading float in the C locale: "1,5" stops at the comma and gives 1.0,
    // "-10.5mm" drops the unit, and "1e39", above the float range, gives FLT_MAX, whose text is
    // not checked.
    const struct {
        const char* text;
        float target;
        const char* shown;
    } cases[] = {
        {"1.23456", 1.23456f, "1.235"}, {"-10.5mm", -10.5f, "-10.500"}, {"abc", 0.0f, "0.000"},
        {"1,5", 1.0f, "1.000"},         {"1e39", FLT_MAX, nullptr},     {"-2.5", -2.5f, "-2.500"},
    };
    for (const auto& c : cases) {
        AxisRow row = AxisRowOf(InitialSelfMotion());
        row.target = QString::fromUtf8(c.text);
        SelfMotion record = InitialSelfMotion();
        ReadAxisRow(row, &record);
        EXPECT_EQ(V(record.targetPos), c.target) << c.text;
        // The shown text rounds to three decimals, so 1.23456 becomes "1.235".
        if (c.shown) {
            EXPECT_EQ(AxisRowOf(record).target, QString::fromUtf8(c.shown)) << c.text;
        }
    }
}

// Under a German locale, where the comma is the decimal sign, the rows still write and read the
// dot: "2,75" reads as 2.0, just as in the C locale.
TEST_F(GermanNumbers, RowsIgnoreTheDecimalCommaLocale)
{
    AxisRow row = AxisRowOf(Motion(1, 0, 12.5f, 1000, 2000, 3000, 0, 0));
    EXPECT_EQ(row.target, QStringLiteral("12.500"));
    EXPECT_EQ(row.acc, QStringLiteral("1000"));
    SelfMotion record = InitialSelfMotion();
    for (const auto& [text, target] : {std::pair<const char*, float>{"2.75", 2.75f}, {"2,75", 2.0f}}) {
        row.target = QString::fromUtf8(text);
        ReadAxisRow(row, &record);
        EXPECT_EQ(V(record.targetPos), target) << text;
    }
    EXPECT_EQ(AxisRowOf(Motion(0, 0, 1.23456f, 0, 0, 0, 0, 0)).target, QStringLiteral("1.235"));
}

TEST(MotionGridText, RowsReadIntoTheRecordAndLeaveTheMinimumSpeed)
{
    // The row has no minimum speed column, so the 77 must survive ReadAxisRow while every other
    // field is replaced by the converted cells.
    SelfMotion record = Motion(2, 0, 0.0f, 100, 100, 100, 77, 1);
    AxisRow row;
    row.mode = 3;
    row.valueType = 1;
    row.target = QStringLiteral("1.23456");
    row.acc = QStringLiteral("70000");
    row.dec = QStringLiteral("-1");
    row.speed = QStringLiteral("12abc");
    row.direction = 0;
    ReadAxisRow(row, &record);
    // Expected: 70000 becomes 4464, -1 becomes 65535, "12abc" becomes 12, and the codes 3, 1 and 0
    // are copied as they are.
    EXPECT_TRUE(SameMotion(record, Motion(3, 1, 1.23456f, 4464, 65535, 12, 77, 0)));
}

// A damaged but well-formed file may hold a value type or direction of 2 or
// more. The grid keeps such a code in its cell until the operator picks an
// entry, so the row gives it back unchanged; a cell without any entry (-1)
// gives 255.
TEST(MotionGridText, CodesWithoutEntryAreKept)
{
    // Value type 5 and direction 9 lie outside their two-entry lists, yet they come back unchanged
    // through the row.
    SelfMotion record = Motion(1, 5, 3.0f, 10, 20, 30, 0, 9);
    AxisRow row = AxisRowOf(record);
    EXPECT_EQ(row.valueType, 5);
    EXPECT_EQ(row.direction, 9);
    SelfMotion back = Motion(0, 0, 0.0f, 0, 0, 0, 0, 0);
    ReadAxisRow(row, &back);
    EXPECT_TRUE(SameMotion(back, record));

    // A cell with no selection (-1) stores 255, the code that CodeSelection maps back to -1 in the
    // selection test.
    row.mode = -1;
    ReadAxisRow(row, &back);
    EXPECT_EQ(back.mode, 255);
}

// ---- checks after a read ----------------------------------------------------------------

TEST(MotionChecks, ModesSyncAxesKindsOperationsAndDelays)
{
    // Record 0 takes mode 3, the last valid one, record 1 takes 4, the first invalid one, and
    // record 6 takes 255; every mode above 3 becomes 2, "移动到".
    SelfMotionRecords self = InitialSelfMotions();
    self[0].mode = 3;
    self[1].mode = 4;
    self[6].mode = 255;
    CheckSelfModes(&self);
    EXPECT_EQ(self[0].mode, 3);
    EXPECT_EQ(self[1].mode, 2);
    EXPECT_EQ(self[6].mode, 2);

    SynMotion syn = InitialSynMotion();
    syn.axis[2].mode = 8;
    syn.axis[3].mode = 9;
    syn.syncAxisX = 7;
    syn.syncAxisY = 9;
    syn.thirdPointType = 2;
    // The same record goes through both checks. The parameter-file check only fixes modes above 8.
    // The settings check also puts the sync axes and the third-point kind back to 0, 1 and 0.
    SynMotion paramFile = syn;
    CheckSynModes(&paramFile);
    EXPECT_EQ(paramFile.axis[2].mode, 8);
    EXPECT_EQ(paramFile.axis[3].mode, 0);
    EXPECT_EQ(paramFile.syncAxisX, 7);
    EXPECT_EQ(paramFile.syncAxisY, 9);
    EXPECT_EQ(paramFile.thirdPointType, 2);
    CheckSynSettings(&syn);
    EXPECT_EQ(syn.axis[3].mode, 0);
    EXPECT_EQ(syn.syncAxisX, 0);
    EXPECT_EQ(syn.syncAxisY, 1);
    EXPECT_EQ(syn.thirdPointType, 0);

    // The port word holds PO1 to PO10 in bits 0-9 and the operation in bits 10-12, and leaves bits
    // 13-15 alone. 0x1C05 has operation 7, one past "清零操作", which becomes 1, giving 0x0400 |
    // 0x0005.
    EXPECT_EQ(CheckPortOutSettings(0x1C05), 0x0405);  // operation 7 -> 1, ports kept
    EXPECT_EQ(CheckPortOutSettings(0xFC00), 0xE400);  // bits 13-15 kept
    EXPECT_EQ(CheckPortOutSettings(0x0A01), 0x0A01);

    // Settings delays outside 1..20000 load as 10; 0x10005 is not cut to 16 bits first, so it too
    // becomes 10 rather than 5.
    const struct {
        uint32_t stored, loaded;
    } delays[] = {{0, 10}, {30000, 10}, {20001, 10}, {20000, 20000}, {1, 1}, {0x10005, 10}};
    for (const auto& d : delays)
        EXPECT_EQ(CheckDelaySettings(d.stored), d.loaded) << d.stored;
}

// ---- multi-axis rules ---------------------------------------------------------------------

TEST(MultiAxisRules, InterpolatedModesOnlyOnTheSyncAxes)
{
    // Modes 5 to 8 (the line and arc moves) are allowed only on the two sync axes, while the other
    // modes go on any axis; with no sync axes (-1) the arc mode fails even on axis 0.
    const struct {
        int mode, axis, x, y;
        bool allowed;
    } cases[] = {
        {8, 3, 0, 1, false}, {3, 3, 0, 1, true}, {8, 0, 0, 1, true}, {5, 1, 0, 1, true},
        {5, 2, 0, 1, false}, {4, 5, 0, 1, true}, {6, 5, 2, 5, true}, {7, 0, -1, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSynModeAllowed(c.mode, c.axis, c.x, c.y), c.allowed) << "mode " << c.mode << " axis " << c.axis;
}

TEST(MultiAxisRules, SyncAxisListsNeverShowTheSameAxisAfterAPick)
{
    // The pick comes first and the other list's axis second, as the no-clash cases (4, 1) -> 4 and
    // (0, 3) -> 0 show; on a clash SyncYAfterPick gives the next axis, wrapping 5 -> 0, and
    // SyncXAfterPick the previous one, wrapping 0 -> 5.
    EXPECT_EQ(SyncYAfterPick(2, 2), 3);  // X = 轴2, pick 轴2 in Y
    EXPECT_EQ(SyncYAfterPick(5, 5), 0);  // X = 轴5, pick 轴5 in Y
    EXPECT_EQ(SyncXAfterPick(0, 0), 5);  // Y = 轴0, pick 轴0 in X
    EXPECT_EQ(SyncXAfterPick(3, 3), 2);
    EXPECT_EQ(SyncXAfterPick(4, 1), 4);  // no clash: the pick stands
    EXPECT_EQ(SyncYAfterPick(0, 3), 0);
}

TEST(MultiAxisRules, ResetAllKeepsOnlyTheRowsSpeeds)
{
    // Every axis gets its own acc, dec and speed (10, 20 and 30 plus the axis), so a reset that
    // mixed up rows would show, and every other field is set away from its reset value.
    SynMotion current = InitialSynMotion();
    for (int axis = 0; axis < kAxisRows; ++axis)
        current.axis[axis] = Motion(static_cast<uint8_t>(axis + 1), 1, 9.0f, static_cast<uint16_t>(10 + axis),
                                    static_cast<uint16_t>(20 + axis), static_cast<uint16_t>(30 + axis), 5, 0);
    current.thirdPointX = 4.0f;
    current.syncAxisX = 3;
    // Each axis must come back as mode 4 ("复位" in the multi-axis list), millimetres, target 0,
    // minimum speed 0 and direction 0, keeping only its own three speeds; the third point X and
    // the sync axis X return to 0.
    const SynMotion reset = ResetAllMotion(current);
    for (int axis = 0; axis < kAxisRows; ++axis) {
        EXPECT_TRUE(SameMotion(reset.axis[axis],
                               Motion(4, 0, 0.0f, static_cast<uint16_t>(10 + axis), static_cast<uint16_t>(20 + axis),
                                      static_cast<uint16_t>(30 + axis), 0, 0)))
            << "axis " << axis;
    }
    EXPECT_EQ(V(reset.thirdPointX), 0.0f);
    EXPECT_EQ(reset.syncAxisX, 0);
    EXPECT_EQ(current.axis[0].mode, 1);  // the page's record is not changed
}

TEST(MultiAxisRules, SelectionsAndCodes)
{
    // A selection of -1 becomes code 255, and a code maps to a selection only when it is below the
    // entry count, so code 6 with 6 entries and code 255 both give -1.
    EXPECT_EQ(SelectionCode(-1), 255);
    EXPECT_EQ(SelectionCode(4), 4);
    EXPECT_EQ(CodeSelection(5, 6), 5);
    EXPECT_EQ(CodeSelection(6, 6), -1);
    EXPECT_EQ(CodeSelection(255, 2), -1);
}

// ---- port output word ------------------------------------------------------------------------

TEST(PortOutWord, PortsAndOperationMakeTheWord)
{
    // With PO1 and PO10 set, bits 0 and 9 give 0x0201, and operation 2 shifted to bit 10 adds
    // 0x0800, so the word is 0x0A01.
    std::array<bool, kPortCount> ports{};
    ports[0] = true;
    ports[9] = true;
    EXPECT_EQ(ComposePortOut(0, 2, ports), 0x0A01);    // PO1 + PO10, "或操作"
    EXPECT_EQ(ComposePortOut(0, -1, ports), 0x1E01);   // no selection: operation 7
    // An empty port array clears bits 0-9 of 0xE3FF, bits 13-15 stay, and operation 1 adds 0x0400:
    // 0xE000 | 0x0400 = 0xE400.
    EXPECT_EQ(ComposePortOut(0xE3FF, 1, {}), 0xE400);  // bits 13-15 kept, ports replaced
    EXPECT_EQ(PortOutOperation(0x1E01), 7);
    EXPECT_TRUE(PortBit(0x0A01, 9));
    EXPECT_FALSE(PortBit(0x0A01, 8));
    // Index 10 lies past PO10, so it reads false even in an all-ones word.
    EXPECT_FALSE(PortBit(0xFFFF, 10));
}

// ---- delay reading ------------------------------------------------------------------------------

TEST(DelayReadingTest, RangeAndNumbers)
{
    // Unlike the grid integers, the delay text must be a whole number, with spaces around it
    // allowed, so "12abc" and "1.5" leave the 77. A number outside 1..20000 is still stored and
    // reported as OutOfRange, -5 wrapping to 4294967291.
    const struct {
        const char* text;
        DelayReading reading;
        uint32_t delay;  // the delay afterwards, starting from 77
    } cases[] = {
        {"10", DelayReading::Ok, 10},
        {" 20000 ", DelayReading::Ok, 20000},
        {"1", DelayReading::Ok, 1},
        {"20001", DelayReading::OutOfRange, 20001},
        {"0", DelayReading::OutOfRange, 0},
        {"-5", DelayReading::OutOfRange, 4294967291u},
        {"abc", DelayReading::NotANumber, 77},
        {"12abc", DelayReading::NotANumber, 77},
        {"", DelayReading::NotANumber, 77},
        {"1.5", DelayReading::NotANumber, 77},
    };
    for (const auto& c : cases) {
        uint32_t delay = 77;
        EXPECT_EQ(ReadDelayText(QString::fromUtf8(c.text), &delay), c.reading) << c.text;
        EXPECT_EQ(delay, c.delay) << c.text;
    }
}

// ---- the files ------------------------------------------------------------------------------------

TEST(MotionFileNames, OnlyTheExactExtensionCounts)
{
    // Only a lower-case ".zqd" at the end of the file name counts; a folder named x.zqd or a
    // longer suffix does not count, and a second dot in the name is accepted.
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"/tmp/a.zqd", true},    {"/tmp/a.ZQD", false},  {"/tmp/a.txt", false},  {"/tmp/a", false},
        {"/tmp/x.zqd/a", false}, {"/tmp/a.b.zqd", true}, {"/tmp/a.zqdx", false}, {"/tmp/a.Zqd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(motionfile::HasParameterFileExtension(QString::fromUtf8(c.path)), c.ok) << c.path;
}

TEST_F(MotionFiles, ParameterFileHoldsFourKeysByteForByte)
{
    const QString path = Path("a.zqd");
    SelfMotionRecords self = InitialSelfMotions();
    self[1] = Motion(1, 1, 1.5f, 1, 2, 3, 4, 0);  // 01 01 0000C03F 0100 0200 0300 0400 00
    SynMotion syn = InitialSynMotion();
    syn.thirdPointX = 1.5f;
    syn.thirdPointY = -2.0f;
    syn.thirdPointType = 1;
    syn.syncAxisX = 2;
    syn.syncAxisY = 3;
    ASSERT_TRUE(motionfile::WriteSelfMotionInfo(path, self));
    ASSERT_TRUE(motionfile::WriteSynMotionInfo(path, syn));
    ASSERT_TRUE(motionfile::WritePortOutInfo(path, 0x0A01));
    // The parameter file stores the delay in two bytes, so 0x12345 is written as 0x2345: "4523"
    // plus the sum 0x68.
    ASSERT_TRUE(motionfile::WriteDelayInfo(path, FileKind::Parameter, 0x12345));

    std::vector<uint8_t> selfBytes;
    for (int r = 0; r < kSelfRecords; ++r) {
        const std::vector<uint8_t> axis =
            r == 1 ? std::vector<uint8_t>{1, 1, 0, 0, 0xC0, 0x3F, 1, 0, 2, 0, 3, 0, 4, 0, 0} : AxisBytes(2);
        selfBytes.insert(selfBytes.end(), axis.begin(), axis.end());
    }
    // The keys appear in the order they were written, each as upper-case hex followed by its
    // checksum byte; PortOutInfo's 010A0B is 0x0A01 in little-endian order with the sum 0x0B.
    const QByteArray expected = "[MotionInfo]\r\n"
                                "SelfMotionInfo=" +
                                Hex(selfBytes) +
                                "\r\n"
                                "SynMotionInfo=" +
                                Hex(SynBytes({0, 0, 0, 0, 0, 0}, 1, 2, 3)) +
                                "\r\n"
                                "PortOutInfo=010A0B\r\n"
                                "DelayInfo=452368\r\n";
    EXPECT_EQ(ReadFile(path), expected);

    // The start values differ from what was written, so each read must fill its target; the
    // delay's upper half shows that only two bytes are read.
    SelfMotionRecords selfBack{};
    SynMotion synBack{};
    uint16_t portBack = 0;
    uint32_t delayBack = 0xABCD0000u;
    ASSERT_TRUE(motionfile::ReadSelfMotionInfo(path, &selfBack));
    ASSERT_TRUE(motionfile::ReadSynMotionInfo(path, FileKind::Parameter, &synBack));
    ASSERT_TRUE(motionfile::ReadPortOutInfo(path, FileKind::Parameter, &portBack));
    ASSERT_TRUE(motionfile::ReadDelayInfo(path, FileKind::Parameter, &delayBack));
    EXPECT_EQ(std::memcmp(selfBack.data(), self.data(), sizeof self), 0);
    EXPECT_EQ(std::memcmp(&synBack, &syn, sizeof syn), 0);
    EXPECT_EQ(portBack, 0x0A01);
    EXPECT_EQ(delayBack, 0xABCD2345u);  // the upper 16 bits keep their value
}

TEST_F(MotionFiles, SettingsFileKeepsTheWholeDelayAndTheJogPanelsKey)
{
    // The key already in the file keeps its place, and the new key is added after it.
    const QString path = FileWith("SetInfo.ini", "RTOPInfo=0101\r\n");
    ASSERT_TRUE(motionfile::WriteDelayInfo(path, FileKind::Settings, 500));
    // The settings file holds all four delay bytes: 500 = 0x01F4 in little-endian order is
    // F4010000, with the sum 0xF5.
    EXPECT_EQ(ReadFile(path), QByteArray("[MotionInfo]\r\nRTOPInfo=0101\r\nDelayInfo=F4010000F5\r\n"));

    uint32_t delay = 0;
    ASSERT_TRUE(motionfile::ReadDelayInfo(path, FileKind::Settings, &delay));
    EXPECT_EQ(delay, 500u);
    // Each file is read with its own length: the 4-byte value is no 2-byte one.
    delay = 7;
    EXPECT_FALSE(motionfile::ReadDelayInfo(path, FileKind::Parameter, &delay));
    EXPECT_EQ(delay, 7u);
}

TEST_F(MotionFiles, SettingsDelayOutsideTheRangeLoadsAsTen)
{
    // 30750000A5 is 30000, above 20000, so it loads as 10, and 204E00006E is 20000, the top of the
    // range. The space in the last value makes the read fail, so the delay keeps 77.
    const struct {
        const char* value;
        uint32_t loaded;
    } cases[] = {
        {"0000000000", 10},  // 0
        {"30750000A5", 10},  // 30000
        {"204E00006E", 20000},
        {"01000000 01", 77},  // not a profile struct
    };
    for (const auto& c : cases) {
        const QString path = FileWith("SetInfo.ini", QByteArray("DelayInfo=") + c.value + "\r\n");
        uint32_t delay = 77;
        // Only the value afterwards is checked, not whether the read succeeded.
        motionfile::ReadDelayInfo(path, FileKind::Settings, &delay);
        EXPECT_EQ(delay, c.loaded) << c.value;
    }
}

TEST_F(MotionFiles, PortOutValuesAreCheckedForLengthAndSum)
{
    // 000404 is 0x0400 with the sum 4, while a wrong sum, a missing byte or an extra byte each
    // fail and leave 0x0123.
    const struct {
        const char* value;
        FileKind kind;
        bool read;
        uint16_t portOut;  // afterwards, starting from 0x0123
    } cases[] = {
        {"000404", FileKind::Parameter, true, 0x0400}, {"000405", FileKind::Parameter, false, 0x0123},
        {"0004", FileKind::Parameter, false, 0x0123},  {"00040404", FileKind::Parameter, false, 0x0123},
        {"031C1F", FileKind::Settings, true, 0x0403},   // operation 7 -> "设置操作"
        {"031C1F", FileKind::Parameter, true, 0x1C03},  // kept as stored
    };
    for (const auto& c : cases) {
        const QString path = FileWith("p.zqd", QByteArray("PortOutInfo=") + c.value + "\r\n");
        uint16_t portOut = 0x0123;
        EXPECT_EQ(motionfile::ReadPortOutInfo(path, c.kind, &portOut), c.read) << c.value;
        EXPECT_EQ(portOut, c.portOut) << c.value;
    }
}

TEST_F(MotionFiles, SynMotionChecksDependOnTheFile)
{
    // Axis 0 has mode 8 (valid) and axis 2 mode 9, one past the list; the third-point kind 2 and
    // the sync axes 7 and 9 are all outside their lists.
    const QByteArray value = Hex(SynBytes({8, 0, 9, 0, 0, 0}, 2, 7, 9));
    const QString path = FileWith("p.zqd", "SynMotionInfo=" + value + "\r\n");

    // A settings read fixes the modes and also puts the sync axes and the kind back to 0, 1 and 0,
    // while the third-point floats stay as read.
    SynMotion settings = InitialSynMotion();
    ASSERT_TRUE(motionfile::ReadSynMotionInfo(path, FileKind::Settings, &settings));
    EXPECT_EQ(settings.axis[0].mode, 8);
    EXPECT_EQ(settings.axis[2].mode, 0);
    EXPECT_EQ(settings.syncAxisX, 0);
    EXPECT_EQ(settings.syncAxisY, 1);
    EXPECT_EQ(settings.thirdPointType, 0);
    EXPECT_EQ(V(settings.thirdPointX), 1.5f);
    EXPECT_EQ(V(settings.thirdPointY), -2.0f);

    // A parameter read fixes only the mode and keeps the out-of-range sync axes and kind as
    // stored.
    SynMotion param = InitialSynMotion();
    ASSERT_TRUE(motionfile::ReadSynMotionInfo(path, FileKind::Parameter, &param));
    EXPECT_EQ(param.axis[2].mode, 0);
    EXPECT_EQ(param.syncAxisX, 7);
    EXPECT_EQ(param.syncAxisY, 9);
    EXPECT_EQ(param.thirdPointType, 2);
}

TEST_F(MotionFiles, SelfMotionModesAboveThreeLoadAsMoveTo)
{
    std::vector<uint8_t> bytes;
    // Seven records: modes 0 to 3 are valid and 4, 5 and 200 are not, and each invalid one must
    // load as 2, "移动到".
    for (uint8_t mode : {0, 4, 5, 3, 1, 2, 200}) {
        const std::vector<uint8_t> axis = AxisBytes(mode, 1);
        bytes.insert(bytes.end(), axis.begin(), axis.end());
    }
    const QString path = FileWith("p.zqd", "SelfMotionInfo=" + Hex(bytes) + "\r\n");
    SelfMotionRecords records{};
    ASSERT_TRUE(motionfile::ReadSelfMotionInfo(path, &records));
    const uint8_t expected[] = {0, 2, 2, 3, 1, 2, 2};
    for (int r = 0; r < kSelfRecords; ++r)
        EXPECT_EQ(records[static_cast<size_t>(r)].mode, expected[r]) << "record " << r;
}

TEST_F(MotionFiles, EachKeyIsReadOnItsOwn)
{
    // A damaged SelfMotionInfo (one byte short), a good PortOutInfo, nothing
    // else: only the port output word changes.
    const std::vector<uint8_t> shortSelf(104, 0);
    const QString path = FileWith("p.zqd", "SelfMotionInfo=" + Hex(shortSelf) + "\r\nPortOutInfo=000404\r\n");
    SelfMotionRecords self = InitialSelfMotions();
    SynMotion syn = InitialSynMotion();
    uint16_t portOut = 0;
    uint32_t delay = 10;
    // The missing keys and the damaged one each fail without touching their targets.
    EXPECT_FALSE(motionfile::ReadSelfMotionInfo(path, &self));
    EXPECT_FALSE(motionfile::ReadSynMotionInfo(path, FileKind::Parameter, &syn));
    EXPECT_TRUE(motionfile::ReadPortOutInfo(path, FileKind::Parameter, &portOut));
    EXPECT_FALSE(motionfile::ReadDelayInfo(path, FileKind::Parameter, &delay));
    EXPECT_TRUE(SameMotion(self[0], InitialSelfMotion()));
    const SynMotion initial = InitialSynMotion();
    EXPECT_EQ(std::memcmp(&syn, &initial, sizeof syn), 0);
    EXPECT_EQ(portOut, 0x0400);
    EXPECT_EQ(delay, 10u);
}

TEST_F(MotionFiles, NoFolderNoFileAndNoWrite)
{
    // The AppInfo folder does not exist and the write must not create it, so both the write and
    // the read fail and the value stays 9.
    const QString path = Path("AppInfo/SetInfo.ini");
    EXPECT_FALSE(motionfile::WritePortOutInfo(path, 1));
    EXPECT_FALSE(QDir(Path("AppInfo")).exists());
    uint16_t portOut = 9;
    EXPECT_FALSE(motionfile::ReadPortOutInfo(path, FileKind::Settings, &portOut));
    EXPECT_EQ(portOut, 9);
}

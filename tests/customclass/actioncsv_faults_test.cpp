// Faults a round-trip fuzz harness found in the action list files, kept as
// regression cases: numbers beyond the float range, memory sized from the
// file, and what an import that stops tells its caller.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cfloat>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include "actiontestutil.h"
#include "drvderive.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"

namespace {

constexpr const char* kFltMaxText = "340282346638528859811704183484516925440.000";

struct NumberCase {
    const char* name;
    CsvLayout layout;
    QByteArray field;  // the target field as the file holds it
    float expected;    // the target the item gets
    uint8_t valueType;
    const char* savedAs;  // the field as a save writes it back
};

class FileNumbers : public ::testing::TestWithParam<NumberCase> {};

// The line after the bad number must still load: before the fault was
// mended, the saved "inf" ended the next import there and silently dropped
// every later item.
TEST_P(FileNumbers, EveryNumberReadIsFiniteAndSavesAsANumber)
{
    const NumberCase& c = GetParam();
    const QByteArray text =
        "h\r\na,0,2," + QByteArray(c.layout == CsvLayout::Current ? "0," : "") + c.field + ",1,1,1,0,1,0\r\nb,3,10\r\n";
    CDrvDerive steps;  // nothing derived: old-layout step counts stay steps
    CSerialActionModel m;
    const CsvLoadResult r = ParseActionsCsv(m, text, c.layout, &steps);
    EXPECT_EQ(r.stopLine, 0);
    ASSERT_EQ(m.GetCount(), 2);
    const SelfMotion& motion = m.GetAt(0).self.motion;
    EXPECT_EQ(motion.targetPos, c.expected);
    EXPECT_EQ(motion.valueType, c.valueType);

    const QByteArray saved = FormatActionsCsv(m);
    const QByteArray line = "a,0,2," + QByteArray::number(c.valueType) + "," + c.savedAs + ",1,1,1,0,1,0\r\n";
    EXPECT_TRUE(saved.contains(line)) << saved.constData();
    CSerialActionModel back;
    const CsvLoadResult r2 = ParseActionsCsv(back, saved);
    EXPECT_EQ(r2.stopLine, 0);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(FormatActionsCsv(back), saved);
}

INSTANTIATE_TEST_SUITE_P(
    ActionCsv, FileNumbers,
    ::testing::Values(
        NumberCase{"FortyNines", CsvLayout::Current, QByteArray(40, '9'), FLT_MAX, 0, kFltMaxText},
        NumberCase{"FortyNinesNegative", CsvLayout::Current, "-" + QByteArray(40, '9'), -FLT_MAX, 0,
                   "-340282346638528859811704183484516925440.000"},
        NumberCase{"OldFortyThreeSevens", CsvLayout::Old, QByteArray(43, '7'), FLT_MAX, 1, kFltMaxText},
        NumberCase{"UnderflowGivesZero", CsvLayout::Current, "0." + QByteArray(323, '0') + "1", 0.0f, 0, "0.000"},
        NumberCase{"UnderflowNegativeGivesZero", CsvLayout::Current, "-0." + QByteArray(400, '0') + "7", -0.0f, 0,
                   "-0.000"},
        NumberCase{"TheLargestFloatReadsBack", CsvLayout::Current, "340282346638528859811704183484516925440.000",
                   FLT_MAX, 0, kFltMaxText},
        NumberCase{"ALongOrdinaryNumber", CsvLayout::Current, "12.50000000000000000000000000000", 12.5f, 0, "12.500"}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(ActionCsvNumbers, OldLayoutMillimetresOfTheLargestStepCountStayFinite)
{
    // 25600 steps per revolution over 100 mm: 256 steps per millimetre.
    CDrvDerive steps;
    DriverParam p{};
    p.microstepMode = 5;
    p.travelPerRev = 100.0f;
    steps.Derive(0, p);
    CSerialActionModel m;
    ParseActionsCsv(m, "h\r\na,0,2," + QByteArray(43, '7') + ",1,1,1,0,1,0\r\n", CsvLayout::Old, &steps);
    ASSERT_EQ(m.GetCount(), 1);
    EXPECT_EQ(m.GetAt(0).self.motion.targetPos, FLT_MAX / 256.0f);
    EXPECT_EQ(m.GetAt(0).self.motion.valueType, 0);
}

TEST(ActionCsvNumbers, OldLayoutDirectionKeepsTheBitTheControllerTakes)
{
    CSerialActionModel m;
    ParseActionsCsv(m, "h\r\na,0,2,1,1,1,1,0,4,0\r\nb,0,2,1,1,1,1,0,5,0\r\n", CsvLayout::Old, nullptr);
    ASSERT_EQ(m.GetCount(), 2);
    EXPECT_EQ(m.GetAt(0).self.motion.direction, 0);
    EXPECT_EQ(m.GetAt(1).self.motion.direction, 1);
    // ... so that the items mean the same after a save and a load.
    CSerialActionModel back;
    ParseActionsCsv(back, FormatActionsCsv(m));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetAt(0).self.motion.direction, 0);
    EXPECT_EQ(back.GetAt(1).self.motion.direction, 1);
}

TEST(ActionCsvNames, ANameEndingInHalfACharacterKeepsAMark)
{
    // 0xA7 opens a two-byte GBK character that the comma cuts short.
    CSerialActionModel m;
    ParseActionsCsv(m, "h\r\n\xA7,3,10\r\nx\xA7,4,0\r\n");
    ASSERT_EQ(m.GetCount(), 2);
    EXPECT_EQ(m.GetName(0), QString(QChar(0xFFFD)));
    EXPECT_EQ(m.GetName(1), QStringLiteral("x") + QChar(0xFFFD));
    CSerialActionModel back;
    ParseActionsCsv(back, FormatActionsCsv(m));
    EXPECT_EQ(back.GetCount(), 2);
}

// ---- size bounds -----------------------------------------------------------------

class CsvBounds : public ::testing::Test {
protected:
    QTemporaryDir dir;
    CSerialActionModel model;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        model.AppendRaw(QStringLiteral("kept"), MakeWordAction(ZORV_ITEM_DELAY, 7));
    }
    void ExpectRefusedAndKept(const CsvLoadResult& r)
    {
        EXPECT_TRUE(r.opened);
        EXPECT_TRUE(r.tooLarge);
        EXPECT_EQ(r.cause, 0);
        ASSERT_EQ(model.GetCount(), 1);
        EXPECT_EQ(model.GetName(0), QStringLiteral("kept"));
    }
};

TEST_F(CsvBounds, AFileFarLargerThanAnyTableIsRefusedUnread)
{
    // 100 MB of nothing (a sparse file): refused by its size alone.
    const QString p = dir.filePath(QStringLiteral("huge.csv"));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(100LL * 1024 * 1024));
    f.close();
    const CsvLoadResult r = LoadActionsCsv(model, p);
    ExpectRefusedAndKept(r);
    EXPECT_EQ(r.fileBytes, 100LL * 1024 * 1024);
}

TEST_F(CsvBounds, AStreamWithoutEndIsRefusedAtTheBound)
{
    // A device has no size: reading stops at the bound.
    const CsvLoadResult r = LoadActionsCsv(model, QStringLiteral("/dev/zero"));
    ExpectRefusedAndKept(r);
    EXPECT_GT(r.fileBytes, kCsvMaxFileBytes);
}

TEST_F(CsvBounds, MoreLinesThanATableCanHoldAreRefused)
{
    // Small in bytes, but more lines than the controller can number.
    const QByteArray text = "h\n" + QByteArray(kCsvMaxItems + 1, '\n');
    ExpectRefusedAndKept(ParseActionsCsv(model, text));
}

TEST_F(CsvBounds, AFullSixteenBitTableStillLoads)
{
    QByteArray text = "h\r\n";
    for (int i = 0; i < kCsvMaxItems; ++i)
        text += "d,3,1\r\n";
    const CsvLoadResult r = ParseActionsCsv(model, text);
    EXPECT_FALSE(r.tooLarge);
    EXPECT_EQ(r.items, kCsvMaxItems);
    EXPECT_EQ(model.GetCount(), kCsvMaxItems);
}

// ---- the stopped import ----------------------------------------------------------

TEST(ActionCsvStop, TheMessageNamesTheLineAndTheItemsRead)
{
    CSerialActionModel m;
    const CsvLoadResult r = ParseActionsCsv(m, "h\r\na,3,1\r\nb,3,2\r\nc,3,x\r\nd,3,4\r\n");
    EXPECT_EQ(r.stopLine, 4);
    EXPECT_EQ(r.items, 2);
    EXPECT_EQ(m.GetCount(), 2);
    EXPECT_EQ(CsvStoppedText(r), QStringLiteral("第4行格式不正确，导入在此停止：已读取2项，该行及其后的内容未导入。"));
}

TEST(ActionCsvStop, TheTooLargeMessageGivesTheBounds)
{
    EXPECT_EQ(CsvTooLargeText(), QStringLiteral("文件过大，不是动作列表文件：动作列表最多65536项，文件最大32 MB。"));
}

}  // namespace

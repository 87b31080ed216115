// Action list files: the writer's bytes, the reader's rules, the old layout,
// safe saving and the decimal point under a foreign locale.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "../support/germanlocale.h"
#include "actiontestutil.h"
#include "drvderive.h"
#include "platform/gbk.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"

namespace {

// Converts a UTF-8 literal to the GBK bytes the action files hold, so expected file contents can
// be written as readable Chinese text and compared byte for byte.
QByteArray Gbk(const char* utf8)
{
    return plat::toGbk(QString::fromUtf8(utf8));
}

// The header line, typed out in full.
QByteArray ExpectedHeader()
{
    // The exact header a save writes, ending in CRLF: two leading columns, eight per axis for six
    // axes (axis 1's first column also names the output word and the delay time), then five for
    // the third point and the two sync axes.
    return Gbk("序列名称,动作类型,轴1模式/端口输出/延时时间,轴1数值类型,轴1目标位置,轴1加速度,轴1减速度,轴1速度,"
               "轴1最低速度,轴1方向,"
               "轴2模式,轴2数值类型,轴2目标位置,轴2加速度,轴2减速度,轴2速度,轴2最低速度,轴2方向,"
               "轴3模式,轴3数值类型,轴3目标位置,轴3加速度,轴3减速度,轴3速度,轴3最低速度,轴3方向,"
               "轴4模式,轴4数值类型,轴4目标位置,轴4加速度,轴4减速度,轴4速度,轴4最低速度,轴4方向,"
               "轴5模式,轴5数值类型,轴5目标位置,轴5加速度,轴5减速度,轴5速度,轴5最低速度,轴5方向,"
               "轴6模式,轴6数值类型,轴6目标位置,轴6加速度,轴6减速度,轴6速度,轴6最低速度,轴6方向,"
               "第三点X轴坐标,第三点Y轴坐标,同步X轴序号,同步Y轴序号,第三点类型\r\n");
}

// Expected lines for the items FillEveryKind adds, kinds 0 to 5 in order. They are a single-axis
// line of eleven fields ending in the axis number, a synchronous line with six groups of eight
// axis fields plus five third-point fields, an output word written as binary digits, a delay, and
// kinds 4 and 5 with a lone 0.
QByteArray EveryKindLines()
{
    return QByteArray("a,0,1,0,12.500,100,200,300,10,1,2\r\n"
                      "b,1,2,1,-3.250,1,2,3,4,0,"
                      "0,0,0.000,0,0,0,0,0,0,0,0.000,0,0,0,0,0,0,0,0.000,0,0,0,0,0,0,0,0.000,0,0,0,0,0,"
                      "8,0,0.125,65535,7,8,9,1,-1.500,2.000,0,1,1\r\n"
                      "c,2,10000000101\r\n") +
           Gbk("序列延时1") + QByteArray(",3,500\r\ne,4,0\r\nf,5,0\r\n");
}

// Gives each test its own temporary folder, removed with its contents when the fixture ends, plus
// helpers to build paths in it and to write or read whole files.
class CsvFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // An ASSERT here only leaves Write itself. The calling test goes on after a failed write
        // and fails later on the file's contents.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray Read(const QString& path)
    {
        QFile f(path);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void. A failed open yields an empty array.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(CsvFiles, EmptyListSavesOnlyTheHeader)
{
    CSerialActionModel m;
    const QString p = Path("empty.csv");
    ASSERT_TRUE(SaveActionsCsv(m, p).ok());
    const QByteArray bytes = Read(p);
    // An empty model writes the header and nothing else, not even a blank line after it.
    EXPECT_EQ(bytes, ExpectedHeader());
    // GBK without byte-order mark: the file starts with 序 (D0 F2).
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("d0f2c1d0"));
}

TEST_F(CsvFiles, EveryKindIsWrittenByteExactAndReadsBackEqual)
{
    CSerialActionModel m;
    FillEveryKind(m);
    const QString p = Path("all.csv");
    ASSERT_TRUE(SaveActionsCsv(m, p).ok());
    // The saved bytes must equal the expected text exactly, so any change to field order, number
    // format or line ends in the writer shows up here.
    EXPECT_EQ(Read(p), ExpectedHeader() + EveryKindLines());

    CSerialActionModel back;
    const CsvLoadResult r = LoadActionsCsv(back, p);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.stopLine, 0);
    ASSERT_EQ(back.GetCount(), m.GetCount());
    // SameItem compares the item contents. Names are checked separately with GetName.
    for (int i = 0; i < m.GetCount(); ++i) {
        EXPECT_EQ(back.GetName(i), m.GetName(i));
        EXPECT_TRUE(SameItem(back.GetAt(i), m.GetAt(i))) << "item " << i;
    }
}

// One fixture line after the header, what the list holds afterwards.
struct ReaderCase {
    const char* title;
    std::string lines;
    int items;     // items loaded
    int stopLine;  // 0: no malformed line
    // May be empty; the test then checks only the counts and the stop line.
    std::function<void(const CSerialActionModel&)> check;
};

class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, Rule)
{
    const ReaderCase& c = GetParam();
    CSerialActionModel m;
    // The list starts with one item, so a count equal to c.items shows the import replaced the
    // list rather than appending to it.
    m.AddDelay(1);  // replaced by the import
    const CsvLoadResult r = ParseActionsCsv(m, QByteArray("header\r\n") + Bytes(c.lines));
    EXPECT_EQ(m.GetCount(), c.items);
    EXPECT_EQ(r.items, c.items);
    EXPECT_EQ(r.stopLine, c.stopLine);
    if (c.check)
        c.check(m);
}

const std::string kSelf = "s,0,1,0,1.000,1,1,1,1,1,3\r\n";
// A synchronous line that ends after the sync-axis fields, without a third-point type, so each
// case can append the type field it tests.
const std::string kSynHead =
    "y,1,1,0,1.000,1,1,1,1,1,0,0,0.000,0,0,0,0,0,0,0,0.000,0,0,0,0,0,0,0,0.000,0,0,0,0,0,0,0,0.000,0,0,0,0,0,"
    "0,0,0.000,0,0,0,0,0,-2.500,3.500,4,5";

// Case titles hold spaces, which gtest does not accept in test names, so the names are built from
// the case index instead.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, Reader,
    ::testing::Values(
        ReaderCase{"kind 9 is a delay from the rest of the line", "n,9,250\r\n", 1, 0,
                   [](const CSerialActionModel& m) {
                       // Kind 9 is outside 0 to 5, yet it loads as a delay, taking 250 from the
                       // next field.
                       EXPECT_EQ(m.GetAt(0).kind, ZORV_ITEM_DELAY);
                       EXPECT_EQ(V(m.GetAt(0).delay.value), 250);
                   }},
        ReaderCase{"valueType 7 and direction 4 are clamped", "n,0,2,7,5.000,1,2,3,4,4,1\r\n", 1, 0,
                   [](const CSerialActionModel& m) {
                       // Out-of-range small fields do not stop the import: valueType 7 loads as 0
                       // and direction 4 as 1.
                       EXPECT_EQ(m.GetAt(0).self.motion.valueType, 0);
                       EXPECT_EQ(m.GetAt(0).self.motion.direction, 1);
                       EXPECT_EQ(m.GetAt(0).self.axis, 1);
                   }},
        ReaderCase{"integers keep their field width", "n,0,300,1,5.000,65537,2,3,4,1,258\r\nd,3,70000\r\n", 2, 0,
                   [](const CSerialActionModel& m) {
                       // Numbers wrap to their field width. Mode 300 is 300 - 256 = 44 in one
                       // byte, axis 258 is 2, acceleration 65537 is 1 in sixteen bits, and delay
                       // 70000 becomes 70000 - 65536 = 4464.
                       EXPECT_EQ(m.GetAt(0).self.motion.mode, 44);
                       EXPECT_EQ(V(m.GetAt(0).self.motion.acc), 1);
                       EXPECT_EQ(m.GetAt(0).self.axis, 2);
                       EXPECT_EQ(V(m.GetAt(1).delay.value), 70000 - 65536);
                   }},
        ReaderCase{"a bad field in the middle of a kind-0 line ends the import there",
                   kSelf + "n,0,1,0,1.000,1,x,1,1,1,1\r\n" + kSelf, 1, 3, nullptr},
        ReaderCase{"an empty field ends the import", kSelf + "n,0,1,0,,1,1,1,1,1,1\r\n", 1, 3, nullptr},
        ReaderCase{"a target with a letter ends the import", kSelf + "n,0,1,0,1e3,1,1,1,1,1,1\r\n", 1, 3, nullptr},
        ReaderCase{"a bad field in the fourth group of a kind-1 line ends the import",
                   kSelf + "y,1,1,0,1.000,1,1,1,1,1,0,0,0.000,0,0,0,0,0,0,0,0.000,0,0,0,0,0,0,0,?,0,0,0,0,0,"
                           "0,0,0.000,0,0,0,0,0,0,0,0.000,0,0,0,0,0,0.000,0.000,0,1,0\r\n",
                   1, 3, nullptr},
        ReaderCase{"a missing third-point type is 0", kSynHead + "\r\n" + kSelf, 2, 0,
                   [](const CSerialActionModel& m) {
                       // Only the type field is absent, so it is 0. The third point and sync axes
                       // before it still load from kSynHead.
                       const SynMotion& s = m.GetAt(0).syn.motion;
                       EXPECT_EQ(s.thirdPointType, 0);
                       EXPECT_EQ(s.syncAxisX, 4);
                       EXPECT_EQ(s.syncAxisY, 5);
                       EXPECT_EQ(V(s.thirdPointX), -2.5f);
                       EXPECT_EQ(V(s.thirdPointY), 3.5f);
                   }},
        ReaderCase{"a third-point type cut at a comma", kSynHead + ",1,extra\r\n" + kSelf, 2, 0,
                   [](const CSerialActionModel& m) { EXPECT_EQ(m.GetAt(0).syn.motion.thirdPointType, 1); }},
        ReaderCase{"a bad third-point type without a further comma keeps the item and ends the import",
                   kSynHead + ",x1\r\n" + kSelf, 1, 2,
                   [](const CSerialActionModel& m) { EXPECT_EQ(m.GetAt(0).syn.motion.thirdPointType, 0); }},
        ReaderCase{"an axis number cut at a comma", "n,0,1,0,1.000,1,1,1,1,1,4,rest\r\n", 1, 0,
                   [](const CSerialActionModel& m) { EXPECT_EQ(m.GetAt(0).self.axis, 4); }},
        ReaderCase{"an axis number with a letter and no comma ends the import", "n,0,1,0,1.000,1,1,1,1,1,4x\r\n", 0, 2,
                   nullptr},
        ReaderCase{"a missing axis number ends the import", kSelf + "n,0,1,0,1.000,1,1,1,1,1,\r\n", 1, 3, nullptr},
        ReaderCase{"the output word drops bits above 15", "p,2,110000000000000101\r\n", 1, 0,
                   [](const CSerialActionModel& m) { EXPECT_EQ(V(m.GetAt(0).portOut.value), 0x0005); }},
        ReaderCase{"an output word with a 2 ends the import", "p,2,1021\r\n", 0, 2, nullptr},
        ReaderCase{"kinds 4 and 5 ignore the rest of the line", "r,4,whatever,else\r\np,5\r\n", 2, 0,
                   [](const CSerialActionModel& m) {
                       // The fields after the kind are not read for these kinds, and a line of
                       // only a name and a kind is enough.
                       EXPECT_EQ(m.GetAt(0).kind, ZORV_ITEM_RESET);
                       EXPECT_EQ(m.GetAt(1).kind, ZORV_ITEM_PAUSE);
                   }},
        ReaderCase{"a line without a comma ends the import", kSelf + "no comma here\r\n" + kSelf, 1, 3, nullptr},
        ReaderCase{"a line starting with a comma ends the import", ",3,5\r\n", 0, 2, nullptr},
        ReaderCase{"a negative kind ends the import", "n,-1,5\r\n", 0, 2, nullptr},
        ReaderCase{"plain LF line ends are read too", "a,3,1\nb,3,2\n", 2, 0, nullptr},
        ReaderCase{"bytes a kind does not set keep the previous line's values",
                   "n,0,1,0,1.000,77,1,1,1,1,3\r\nd,3,513\r\n", 2, 0,
                   [](const CSerialActionModel& m) {
                       // The delay line wrote bytes 0-2 only; the bytes after
                       // them still hold the single-axis line's motion.
                       EXPECT_EQ(m.GetAt(1).raw[1], 0x01);
                       // Delay 513 is 0x0201, stored low byte first: 0x01 in byte 1, 0x02 in byte
                       // 2.
                       EXPECT_EQ(m.GetAt(1).raw[2], 0x02);
                       EXPECT_EQ(m.GetAt(1).raw[8], 77);  // SelfMotion.acc of the line before
                   }}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return "case" + std::to_string(info.index); });

// One target field as the file holds it, and the float it must load as.
struct TargetCase {
    const char* field;
    float value;
};

class TargetText : public ::testing::TestWithParam<TargetCase> {};

// A target is converted by its leading numeric part, as the program's number
// fields are.
TEST_P(TargetText, ConvertsItsLeadingNumber)
{
    CSerialActionModel m;
    // Only the target field varies. The rest is a valid single-axis line, so every case must load
    // exactly one item.
    const QByteArray line = QByteArray("h\r\nn,0,1,0,") + GetParam().field + ",1,1,1,1,1,0\r\n";
    ParseActionsCsv(m, line);
    ASSERT_EQ(m.GetCount(), 1);
    const float v = m.GetAt(0).self.motion.targetPos;
    EXPECT_EQ(v, GetParam().value);
    // -0.0f compares equal to 0.0f, so only the sign bit tells "-0.000" from "0.000".
    EXPECT_EQ(std::signbit(v), std::signbit(GetParam().value));
}

// 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 2^24 = 16777216. Text after the
// leading number is dropped, as in "1.2.3" and "5-3", and a lone "-" or "." gives 0.
INSTANTIATE_TEST_SUITE_P(Fields, TargetText,
                         ::testing::Values(TargetCase{"0.100", 0.1f}, TargetCase{"-0.000", -0.0f},
                                           TargetCase{"123456.789", 123456.789f}, TargetCase{".5", 0.5f},
                                           TargetCase{"7.", 7.0f}, TargetCase{"1.2.3", 1.2f}, TargetCase{"5-3", 5.0f},
                                           TargetCase{"-", 0.0f}, TargetCase{".", 0.0f},
                                           TargetCase{"16777217.000", 16777216.0f},
                                           TargetCase{"1234567890123456789.5", 1234567890123456789.5f},
                                           TargetCase{"-340282346638528859811704183484516925440.000",
                                                      -340282346638528859811704183484516925440.0f}));

// The name "left,right\nnext" would otherwise split its line into extra fields and a second line.
// The save turns the comma into a full-width one and the line break into a space. The empty name
// reads back as a single space.
TEST_F(CsvFiles, ACommaInANameIsSavedAsAFullWidthCommaSoTheRestOfTheTableSurvives)
{
    CSerialActionModel m;
    m.AddDelay(1);
    m.AppendRaw(QStringLiteral("left,right\nnext"), MakeWordAction(ZORV_ITEM_DELAY, 2));
    m.AppendRaw(QString(), MakeWordAction(ZORV_ITEM_DELAY, 3));
    m.AddDelay(4);
    const QString p = Path("comma.csv");
    ASSERT_TRUE(SaveActionsCsv(m, p).ok());
    const QByteArray bytes = Read(p);
    // A3 AC is the GBK form of the full-width comma, as the name read back below confirms.
    EXPECT_TRUE(bytes.contains(QByteArray("left") + QByteArray::fromHex("a3ac") + "right next,3,2\r\n"));

    CSerialActionModel back;
    const CsvLoadResult r = LoadActionsCsv(back, p);
    EXPECT_EQ(r.stopLine, 0);
    ASSERT_EQ(back.GetCount(), 4);
    EXPECT_EQ(back.GetName(1), QStringLiteral("left，right next"));
    EXPECT_EQ(back.GetName(2), QStringLiteral(" "));
    // The item after the odd names still loads with its own value, so the line structure survived
    // the save.
    EXPECT_EQ(V(back.GetAt(3).delay.value), 4);
}

// Written by hand: the name "x" is followed by "y" where the kind should be. The import stops at
// that line with only the item before it loaded.
TEST_F(CsvFiles, ARawCommaInAFileNameFieldEndsTheImportAtThatLine)
{
    const QString p = Path("raw.csv");
    Write(p, "h\r\na,3,1\r\nx,y,3,2\r\nb,3,3\r\n");
    CSerialActionModel m;
    const CsvLoadResult r = LoadActionsCsv(m, p);
    EXPECT_EQ(m.GetCount(), 1);
    EXPECT_EQ(r.stopLine, 3);
}

// Values their field cannot hold load as the reading rules make them, and
// each is noted with its line, column, text and the value the item holds.
TEST(CsvValueNotes, NameEveryValueThatDoesNotFitItsField)
{
    CSerialActionModel m;
    const QByteArray text = ActionsCsvHeader() + "a,0,300,7,10.000,65536,100,99999,0,4,256\r\n"
                                                 "b,3,99999999999\r\n"
                                                 "c,12,20\r\n"
                                                 "d,2,10000000000000000101\r\n"
                                                 "e,3,0000000000000000000000065535\r\n"
                                                 "f,0,1,0,1000000000000000000000000000000000000000.000,1,1,1,1,1,0\r\n";
    const CsvLoadResult r = ParseActionsCsv(m, text);
    ASSERT_EQ(r.stopLine, 0);
    ASSERT_EQ(m.GetCount(), 6);
    struct Want {
        int line, column;
        const char* field;
        const char* text;
        const char* sent;
    };
    // Columns count characters from 1, not fields: in "a,0,300,7," the 300 starts at character 5
    // and the 7 at character 9. Sent values are the loaded ones. For example, speed 99999 becomes
    // 99999 - 65536 = 34463, and delay 99999999999 modulo 65536 is 59391. The output word keeps
    // its low sixteen digits, shown without leading zeros, and the target is clamped to the
    // largest float.
    const Want want[] = {
        {2, 5, "mode", "300", "44"},
        {2, 9, "value type", "7", "0"},
        {2, 18, "acceleration", "65536", "0"},
        {2, 28, "speed", "99999", "34463"},
        {2, 36, "direction", "4", "1"},
        {2, 38, "axis", "256", "0"},
        {3, 5, "delay", "99999999999", "59391"},
        {4, 3, "kind", "12", "3 (a delay)"},
        {5, 5, "output word", "10000000000000000101", "101"},
        {7, 9, "target position", "1000000000000000000000000000000000000000.000", "3.40282347e+38"},
    };
    // The notes must come in file order, line by line and left to right within a line.
    ASSERT_EQ(r.valueNotes.size(), qsizetype(std::size(want)));
    EXPECT_EQ(r.valueNoteCount, int(std::size(want)));
    for (size_t i = 0; i < std::size(want); ++i) {
        const CsvValueNote& n = r.valueNotes[qsizetype(i)];
        EXPECT_EQ(n.line, want[i].line) << i;
        EXPECT_EQ(n.column, want[i].column) << i;
        EXPECT_EQ(n.field, QLatin1String(want[i].field)) << i;
        EXPECT_EQ(n.text, QLatin1String(want[i].text)) << i;
        EXPECT_EQ(n.sent, QLatin1String(want[i].sent)) << i;
    }
    // The items hold what was noted; leading zeros alone are no overflow.
    EXPECT_EQ(V(m.GetAt(0).self.motion.speed), 34463);
    EXPECT_EQ(V(m.GetAt(4).delay.value), 65535);
    EXPECT_TRUE(r.currentHeader);
}

// Each of the 150 delays of 70000 gives one note. The list keeps kCsvMaxValueNotes of them, while
// valueNoteCount counts all 150.
TEST(CsvValueNotes, AreCountedBeyondTheKeptOnes)
{
    // Any header other than the current one leaves currentHeader false, yet the lines are still
    // read.
    QByteArray text = "old header\r\n";
    for (int i = 0; i < 150; ++i)
        text += "n,3,70000\r\n";
    CSerialActionModel m;
    const CsvLoadResult r = ParseActionsCsv(m, text);
    EXPECT_EQ(r.valueNotes.size(), kCsvMaxValueNotes);
    EXPECT_EQ(r.valueNoteCount, 150);
    EXPECT_FALSE(r.currentHeader);
}

// Blank lines after the last item end the table; one before further lines
// ends the import there, as any malformed line.
TEST(CsvBlankLines, AtTheEndAreNoLineOfTheTable)
{
    CSerialActionModel m;
    // Trailing empty lines, a line of only a space and a tab, and a bare LF end are all taken as
    // the end of the table.
    CsvLoadResult r = ParseActionsCsv(m, "h\r\nn,3,1\r\nn,3,2\r\n\r\n \t\r\n\n");
    EXPECT_EQ(r.stopLine, 0);
    EXPECT_EQ(m.GetCount(), 2);
    // The same model is reused: this import replaces its content, and the blank third line ends
    // the import after one item.
    r = ParseActionsCsv(m, "h\r\nn,3,1\r\n\r\nn,3,2\r\n");
    EXPECT_EQ(r.stopLine, 3);
    EXPECT_EQ(m.GetCount(), 1);
}

TEST_F(CsvFiles, TwoThousandLinesLoadWithoutCapacityLimit)
{
    QByteArray text = ExpectedHeader();
    // Each name and delay value carry the line's index, so the last item shows both its position
    // and its content.
    for (int i = 0; i < 2000; ++i)
        text += "d" + QByteArray::number(i) + ",3," + QByteArray::number(i) + "\r\n";
    const QString p = Path("big.csv");
    Write(p, text);
    CSerialActionModel m;
    // The model's own maximum of 10 items does not limit an import: all 2000 lines load.
    m.SetMaxCount(10);
    const CsvLoadResult r = LoadActionsCsv(m, p);
    EXPECT_EQ(r.items, 2000);
    ASSERT_EQ(m.GetCount(), 2000);
    EXPECT_EQ(V(m.GetAt(1999).delay.value), 1999);
    EXPECT_EQ(m.GetName(1999), QStringLiteral("d1999"));
}

TEST_F(CsvFiles, MissingFileLeavesTheListAsItWas)
{
    CSerialActionModel m;
    m.AddDelay(5);
    // A file that cannot be opened leaves the existing item in place, and the result reports it
    // through opened.
    const CsvLoadResult r = LoadActionsCsv(m, Path("absent.csv"));
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(m.GetCount(), 1);
    // A path in a folder that does not exist reports opened as false for a save too.
    EXPECT_FALSE(SaveActionsCsv(m, Path("no/such/folder/x.csv")).opened);
}

TEST_F(CsvFiles, AFailedWriteReportsItsCauseAndLeavesTheOldFileInPlace)
{
    CSerialActionModel small;
    small.AddDelay(1);
    const QString p = Path("keep.csv");
    ASSERT_TRUE(SaveActionsCsv(small, p).ok());
    // The one-item file is the baseline that the failed save must leave untouched.
    const QByteArray before = Read(p);

    CSerialActionModel big;
    for (int i = 0; i < 100; ++i)
        big.AddDelay(static_cast<uint16_t>(i));
    // Limit the file size below the new text: the write fails with EFBIG
    // (the signal that would come with it is ignored for the test).
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit lim = old;
    // Ten bytes above the old file, so the hundred-item text cannot fit.
    lim.rlim_cur = static_cast<rlim_t>(before.size() + 10);
    auto prev = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    const CsvSaveResult r = SaveActionsCsv(big, p);
    // The limit and the handler are put back straight after the save, before any assertion, so a
    // failure cannot leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, prev);

    EXPECT_TRUE(r.opened);
    // EFBIG is reported under the same cause as a full disk.
    EXPECT_EQ(r.cause, kCsvCauseDiskFull);
    EXPECT_EQ(CsvFileErrorText(r.cause), QStringLiteral("文件操作失败的原因是:13"));
    // Unchanged bytes show the old file was neither truncated nor partly overwritten.
    EXPECT_EQ(Read(p), before);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.csv")});
}

// ---- replacing and in-place writing ---------------------------------------------

mode_t ModeOf(const QString& path)
{
    struct stat st;
    // Keeps the permission, setuid, setgid and sticky bits. It gives 0 when stat fails, so a
    // missing file fails the mode checks below.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

ino_t InodeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The umask for the life of the object.
class Umask {
public:
    // umask returns the previous mask, kept so the destructor restores it when the enclosing scope
    // ends.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

TEST_F(CsvFiles, ReplacingAFileKeepsItsPermissionBits)
{
    CSerialActionModel m;
    FillEveryKind(m);
    // 0444 is included because replacing through a rename needs write access to the folder, not to
    // the file, so a read-only file is still replaced.
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0754), mode_t(0444)}) {
        const QString p = Path("kept.csv");
        QFile::remove(p);
        // 5000 bytes, longer than the new text, so leftover old bytes would show in the
        // comparison.
        Write(p, QByteArray(5000, 'x'));
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode), 0);
        const ino_t before = InodeOf(p);
        ASSERT_TRUE(SaveActionsCsv(m, p).ok()) << std::oct << mode;
        EXPECT_EQ(Read(p), ExpectedHeader() + EveryKindLines()) << std::oct << mode;
        EXPECT_EQ(ModeOf(p), mode) << std::oct << mode;
        EXPECT_NE(InodeOf(p), before) << "replaced through a temporary file";
    }
    // No temporary file is left behind after any of the four saves.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.csv")});
}

TEST_F(CsvFiles, ANewFileGetsTheUsualModeLessTheUmask)
{
    CSerialActionModel m;
    m.AddDelay(3);
    // A new file starts from 0666, and the umask clears bits from it: 0666 & ~027 = 0640.
    for (const auto& c : {std::pair<mode_t, mode_t>{022, 0644}, {027, 0640}, {077, 0600}}) {
        const QString p = Path("new.csv");
        QFile::remove(p);
        {
            // The mask applies only inside this block and is restored before the checks.
            Umask mask(c.first);
            ASSERT_TRUE(SaveActionsCsv(m, p).ok());
        }
        EXPECT_EQ(ModeOf(p), c.second) << "umask " << std::oct << c.first;
        EXPECT_EQ(Read(p), ExpectedHeader() + Gbk("序列延时1") + ",3,3\r\n");
    }
}

// When no temporary file can be made beside the target, the file is written
// in place: same file, same mode, the old bytes fully replaced.
TEST_F(CsvFiles, WithoutRoomForATemporaryTheFileIsWrittenInPlace)
{
    // "." + name + ".XXXXXX" passes the 255-byte limit of a file name, the
    // name itself does not.
    const QString p = dir.path() + QLatin1Char('/') + QString(246, QLatin1Char('a')) + QStringLiteral(".csv");
    CSerialActionModel m;
    FillEveryKind(m);

    // Longer than the new text, so the in-place write must also cut the file to the new length.
    Write(p, QByteArray(5000, 'x'));  // longer than the new text
    ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0640), 0);
    const ino_t before = InodeOf(p);
    const CsvSaveResult r = SaveActionsCsv(m, p);
    ASSERT_TRUE(r.ok()) << r.sysError;
    EXPECT_EQ(Read(p), ExpectedHeader() + EveryKindLines());
    // The same inode shows the file was written in place, not replaced.
    EXPECT_EQ(InodeOf(p), before);
    EXPECT_EQ(ModeOf(p), mode_t(0640));

    // No file yet: created in place.
    ASSERT_TRUE(QFile::remove(p));
    {
        Umask mask(022);
        ASSERT_TRUE(SaveActionsCsv(m, p).ok());
    }
    EXPECT_EQ(Read(p), ExpectedHeader() + EveryKindLines());
    // Created in place, the file still gets 0666 less the umask 022.
    EXPECT_EQ(ModeOf(p), mode_t(0644));
    // No temporary or other file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The other way no temporary can be made: a folder without write access that
// holds a writable file.
TEST_F(CsvFiles, AWritableFileInAReadOnlyFolderIsWrittenInPlace)
{
    const QString folder = Path("ro");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ro")));
    const QString p = folder + QStringLiteral("/t.csv");
    Write(p, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // Restores write access to the folder when the test ends, also on a skip or a failure, so the
    // temporary folder and the file in it can be removed.
    struct Restore {
        QByteArray folder;
        ~Restore() { ::chmod(folder.constData(), 0755); }
    } restore{QFile::encodeName(folder)};
    // A process allowed to write anyway could make the temporary file, so the in-place path would
    // go untested.
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        GTEST_SKIP() << "running with the right to write into any folder (root)";

    CSerialActionModel m;
    m.AddDelay(3);
    const ino_t before = InodeOf(p);
    ASSERT_TRUE(SaveActionsCsv(m, p).ok());
    EXPECT_EQ(Read(p), ExpectedHeader() + Gbk("序列延时1") + ",3,3\r\n");
    EXPECT_EQ(InodeOf(p), before);
    // Nothing but the target appears in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.csv")});
}

TEST_F(CsvFiles, SavingThroughASymbolicLinkReplacesTheFileItPointsTo)
{
    const QString real = Path("real.csv");
    const QString link = Path("link.csv");
    Write(real, "old");
    ASSERT_TRUE(QFile::link(real, link));
    CSerialActionModel m;
    m.AddDelay(3);
    ASSERT_TRUE(SaveActionsCsv(m, link).ok());
    // The link itself survives the save, and the new text lands in the file it points to.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Read(real), ExpectedHeader() + Gbk("序列延时1") + ",3,3\r\n");
}

TEST_F(CsvFiles, SpreadsheetLockFileBesideTheFileMeansOpen)
{
    const QString p = Path("t.csv");
    Write(p, ExpectedHeader());
    EXPECT_FALSE(IsCsvOpenInSpreadsheet(p));
    // A lock file named ".~lock." + file name + "#" in the same folder marks that file as open.
    Write(Path(".~lock.t.csv#"), ",user,host,01.01.2026 10:00,user;");
    EXPECT_TRUE(IsCsvOpenInSpreadsheet(p));
    // A lock file for one name says nothing about another file in the folder.
    EXPECT_FALSE(IsCsvOpenInSpreadsheet(Path("other.csv")));
}

// ---- old layout -------------------------------------------------------------------

class OldLayout : public CsvFiles {
protected:
    CDrvDerive steps;
    void SetUp() override
    {
        DriverParam p;
        // Zeroes every field first, so the fields not set below are 0 rather than indeterminate.
        std::memset(&p, 0, sizeof p);
        p.microstepMode = 2;  // 3200 pulses
        // 3200 pulses over 5 mm give 640 steps per millimetre on every axis.
        p.travelPerRev = 5.0f;
        for (int a = 0; a < 6; ++a)
            steps.Derive(a, p);
        // Derives axis index 3 again with no travel, so that axis has no factor.
        p.travelPerRev = 0.0f;  // axis 4: no usable factor
        steps.Derive(3, p);
    }
};

TEST_F(OldLayout, StepCountsBecomeMillimetres)
{
    const QString p = Path("old.csv");
    // Old synchronous groups have seven fields, with no value type. On axis 1, -6400 steps / 640 =
    // -10 mm, and each further group moves 3200 steps, or 5 mm.
    QByteArray syn = "y,1,1,-6400,1,1,1,1,0,";
    for (int g = 1; g < 6; ++g)
        syn += "0,3200,0,0,0,0,0,";
    syn += "1.500,2.500,1,2,1\r\n";
    // The old header line is skipped whatever it says. The single-axis line has no value type
    // either: 3200 steps on axis 1 load as 5 mm.
    Write(p, QByteArray("anything at all\r\n"
                        "s,0,2,3200,10,20,30,40,3,1\r\n") +
                 syn);
    CSerialActionModel m;
    const CsvLoadResult r = LoadOldActionsCsv(m, p, steps);
    EXPECT_EQ(r.stopLine, 0);
    ASSERT_EQ(m.GetCount(), 2);
    const SerialAction& s = m.GetAt(0);
    EXPECT_EQ(s.self.axis, 1);
    EXPECT_EQ(V(s.self.motion.targetPos), 5.0f);
    EXPECT_EQ(s.self.motion.valueType, 0);
    EXPECT_EQ(s.self.motion.direction, 1);  // bit 0 of the 3 read, as the controller takes it
    EXPECT_EQ(V(s.self.motion.minSpeed), 40);
    const SynMotion& y = m.GetAt(1).syn.motion;
    EXPECT_EQ(V(y.axis[0].targetPos), -10.0f);
    EXPECT_EQ(y.axis[0].valueType, 0);
    EXPECT_EQ(V(y.axis[2].targetPos), 5.0f);
    // Axis 4 has a travel per revolution of 0: its steps are kept.
    EXPECT_EQ(V(y.axis[3].targetPos), 3200.0f);
    // valueType 1 marks the target as a step count, and 0 marks it as millimetres.
    EXPECT_EQ(y.axis[3].valueType, 1);
    EXPECT_EQ(V(y.thirdPointX), 1.5f);
    EXPECT_EQ(y.thirdPointType, 1);
}

struct NoFactorCase {
    const char* line;
    float target;
};

class OldLayoutNoFactor : public OldLayout, public ::testing::WithParamInterface<NoFactorCase> {};

// Axis numbers above 5 and axes with a travel per revolution of 0 have no
// steps-per-millimetre factor: the step count is kept, marked as steps.
TEST_P(OldLayoutNoFactor, KeepsTheStepCountAsSteps)
{
    const QString p = Path("nofactor.csv");
    // A delay line follows the tested line to show the import goes on past it.
    Write(p, QByteArray("h\r\n") + GetParam().line + "\r\nd,3,9\r\n");
    CSerialActionModel m;
    const CsvLoadResult r = LoadOldActionsCsv(m, p, steps);
    EXPECT_EQ(r.stopLine, 0);
    ASSERT_EQ(m.GetCount(), 2);
    const SelfMotion& mo = m.GetAt(0).self.motion;
    EXPECT_EQ(mo.valueType, 1);
    EXPECT_EQ(V(mo.targetPos), GetParam().target);
    EXPECT_TRUE(std::isfinite(mo.targetPos));
}

// Axis fields 6 and 255 lie beyond the six derived axes, and 3 is the axis derived with no travel.
INSTANTIATE_TEST_SUITE_P(Choices, OldLayoutNoFactor,
                         ::testing::Values(NoFactorCase{"s,0,2,3200,1,1,1,1,1,6", 3200.0f},
                                           NoFactorCase{"s,0,2,-1600,1,1,1,1,1,255", -1600.0f},
                                           NoFactorCase{"s,0,2,800,1,1,1,1,1,3", 800.0f}));

TEST_F(OldLayout, ATableNotDerivedYetKeepsSteps)
{
    CDrvDerive fresh;  // every factor still 0.0
    CSerialActionModel m;
    // With no factor anywhere, the step count is kept and marked as steps.
    ParseActionsCsv(m, "h\r\ns,0,2,3200,1,1,1,1,1,0\r\n", CsvLayout::Old, &fresh);
    ASSERT_EQ(m.GetCount(), 1);
    EXPECT_EQ(m.GetAt(0).self.motion.valueType, 1);
    EXPECT_EQ(V(m.GetAt(0).self.motion.targetPos), 3200.0f);
}

// ---- locale --------------------------------------------------------------------

// Runs a test under a German numeric locale (decimal comma) in the C library
// and in Qt (the shared helper builds one where the system has none).
// TearDown puts everything back, also when the test fails part-way, so later
// tests in the process see the "C" point.
class DecimalComma : public zorvtest::WithGermanNumbers<CsvFiles> {};

TEST_F(DecimalComma, DecimalPointStaysADotUnderADecimalCommaLocale)
{
    // Checks that the locale switch took effect, so the test can only pass if the writer and the
    // reader ignore the C library's decimal point.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    CSerialActionModel m;
    FillEveryKind(m);
    const QString p = Path("de.csv");
    ASSERT_TRUE(SaveActionsCsv(m, p).ok());
    const QByteArray bytes = Read(p);
    CSerialActionModel back;
    const CsvLoadResult r = LoadActionsCsv(back, p);
    CSerialActionModel old;
    // An old-layout target with a fractional step count, read with no derive table so the value
    // stays in steps. It must read as 1600.5, not as 1600.
    ParseActionsCsv(old, "h\r\ns,0,2,1600.5,1,1,1,1,1,9\r\n", CsvLayout::Old, nullptr);

    // The bytes must match the same expected text as under the "C" locale, with dots.
    EXPECT_EQ(bytes, ExpectedHeader() + EveryKindLines());
    EXPECT_EQ(r.stopLine, 0);
    ASSERT_EQ(back.GetCount(), m.GetCount());
    for (int i = 0; i < m.GetCount(); ++i)
        EXPECT_TRUE(SameItem(back.GetAt(i), m.GetAt(i))) << "item " << i;
    ASSERT_EQ(old.GetCount(), 1);
    EXPECT_EQ(V(old.GetAt(0).self.motion.targetPos), 1600.5f);
}

}  // namespace

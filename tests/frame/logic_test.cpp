// Widget-free logic of the program: version text, status conversion,
// enabling rule, window placement, sequence CSV text and file, the stored
// auto-read switch, the document, the --sim helpers and the signal closer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "frame/mainprofile.h"
#include "frame/quintaradoc.h"
#include "frame/sermotcsv.h"
#include "frame/sigclose.h"
#include "frame/simmode.h"
#include "platform/gbk.h"
#include "resource.h"
#include "session/statustext.h"

#include "../support/germanlocale.h"
#include "../support/qtprinters.h"
#include "../support/waituntil.h"

namespace {

// Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so that a
// comparison with expected content fails readably instead of matching an empty array.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE inside a void helper returns only from this helper, so a failed open is reported but
// the calling test keeps running; the QFile closes and flushes when it leaves scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// ---- version text ----------------------------------------------------------

struct VersionCase {
    uint16_t software, mainBoard, driverBoard, commBoard;
    const char* text;
};

TEST(VersionText, FormatsEveryBoardAsMajorMinorPatch)
{
    // The cases fit major = value / 1000, minor = value % 1000 / 10 and patch = value % 10; for
    // example, 65535 gives 65, then 535 / 10 = 53, then 5, which is V65.53.5, and 1234 gives
    // V1.23.4.
    const VersionCase cases[] = {
        {2015, 0, 0, 0, "软件版本V2.1.5 主板版本V0.0.0 驱动板版本V0.0.0 通信板版本V0.0.0"},
        {1000, 1000, 1000, 1000, "软件版本V1.0.0 主板版本V1.0.0 驱动板版本V1.0.0 通信板版本V1.0.0"},
        {1234, 999, 10, 65535, "软件版本V1.23.4 主板版本V0.99.9 驱动板版本V0.1.0 通信板版本V65.53.5"},
    };
    for (const VersionCase& c : cases) {
        // Value-initialised, so any DevVersion field not set below is zero.
        DevVersion v{};
        v.software = c.software;
        v.mainBoard = c.mainBoard;
        v.driverBoard = c.driverBoard;
        v.commBoard = c.commBoard;
        EXPECT_EQ(FormatVersionText(v), QString::fromUtf8(c.text)) << c.software;
    }
}

// ---- status conversion -----------------------------------------------------

TEST(DevStatusConversion, InputPortsFollowTheirBits)
{
    // Each case lists the 1-based ports expected to be checked. Port k follows bit k - 1, so
    // 0x0201 sets bits 0 and 9, which are ports 1 and 10.
    const struct {
        uint16_t ports;
        std::vector<int> checked;
    } cases[] = {
        {0x0201, {1, 10}},
        {0x0000, {}},
        {0x03FF, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0xFC10, {5}},  // bits above port 10 are not ports
    };
    for (const auto& c : cases) {
        DevStatus status{};
        status.inputPorts = c.ports;
        DevStatusFields fields;
        SetDevStatus(status, &fields);
        // Every port from 1 to ZORV_PORT_COUNT is compared, so a port set wrongly is caught as
        // well as one left clear wrongly.
        for (int k = 1; k <= ZORV_PORT_COUNT; ++k) {
            const bool expected = std::find(c.checked.begin(), c.checked.end(), k) != c.checked.end();
            EXPECT_EQ(fields.inputPort[k - 1], expected) << "ports " << c.ports << " port " << k;
        }
    }
}

TEST(DevStatusConversion, AxisFieldsAreConvertedPerAxis)
{
    DevStatus status{};
    // Positions are printed with three decimals and rounded, so 1234.5678 becomes "1234.568" and
    // 100000.0 keeps all of its integer digits.
    const float positions[ZORV_AXIS_COUNT] = {12.5f, -0.25f, 0.0f, 1234.5678f, -1.0f, 100000.0f};
    const char* texts[ZORV_AXIS_COUNT] = {"12.500", "-0.250", "0.000", "1234.568", "-1.000", "100000.000"};
    // Each axis gets distinct values derived from its index, so a field copied from the wrong axis
    // fails. motionState cycles through the four known codes and direction through both.
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i) {
        status.axis[i].position = positions[i];
        status.axis[i].stepPosition = -1000 * i;
        status.axis[i].speed = uint16_t(8191 - i);
        status.axis[i].motionState = uint8_t(i % 4);
        status.axis[i].direction = uint8_t(i % 2);
    }
    DevStatusFields fields;
    SetDevStatus(status, &fields);
    // These are indexed by code: motion state 3 shows the fourth text and direction 0 shows the
    // first.
    const char* states[] = {"停止", "加速", "减速", "匀速"};
    const char* directions[] = {"反向", "正向"};
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i) {
        EXPECT_STREQ(fields.axis[i].positionText, texts[i]) << i;
        EXPECT_EQ(fields.axis[i].stepPosition, -1000 * i);
        EXPECT_EQ(fields.axis[i].speed, 8191u - unsigned(i));
        EXPECT_EQ(fields.axis[i].stateText, QString::fromUtf8(states[i % 4]));
        EXPECT_EQ(fields.axis[i].directionText, QString::fromUtf8(directions[i % 2]));
    }
}

// The application object sets the C library's locale from the environment,
// and printf's "%.03f" follows it: an operator with a German locale read
// positions as "1,235".
TEST(DevStatusConversion, PositionsKeepThePointUnderAGermanLocale)
{
    // The guard switches the numeric locale to German for this test only; where the system lacks
    // that locale, the test is skipped rather than passing without proving anything.
    zorvtest::GermanNumericLocale german;
    if (!german.ok())
        GTEST_SKIP() << zorvtest::kNoGermanLocale;
    // This probe proves the locale is active. With a German decimal comma, plain snprintf must
    // give "1,235"; otherwise the checks below would show nothing.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.03f", double(1.2345f));
    ASSERT_STREQ(probe, "1,235");  // the locale really bites

    DevStatus status{};
    // FLT_MAX and -FLT_MAX check that even the widest float in fixed notation comes back whole:
    // sign, 39 integer digits, a point and three decimals.
    const float positions[ZORV_AXIS_COUNT] = {1.2345f, -0.5f, 1234567.0f, FLT_MAX, -FLT_MAX, 0.0f};
    const char* texts[ZORV_AXIS_COUNT] = {"1.235",
                                          "-0.500",
                                          "1234567.000",
                                          "340282346638528859811704183484516925440.000",
                                          "-340282346638528859811704183484516925440.000",
                                          "0.000"};
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        status.axis[i].position = positions[i];
    DevStatusFields fields;
    SetDevStatus(status, &fields);
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        EXPECT_STREQ(fields.axis[i].positionText, texts[i]) << i;
}

TEST(DevStatusConversion, InitialFieldsAndCodesOutsideTheTables)
{
    // A default-constructed DevStatusFields holds the texts shown before any read. The position
    // "0.0" has one decimal, not the three of a converted value.
    const DevStatusFields initial;
    EXPECT_EQ(initial.axis[0].stateText, QStringLiteral("停止"));
    EXPECT_EQ(initial.axis[0].directionText, QStringLiteral("正向"));
    EXPECT_STREQ(initial.axis[5].positionText, "0.0");
    // Codes outside the tables are shown with their number, so state 7 and direction 2 appear as
    // "未知(7)" and "未知(2)".
    EXPECT_EQ(MotionStateText(7), QStringLiteral("未知(7)"));
    EXPECT_EQ(DirectionText(2), QStringLiteral("未知(2)"));
}

// ---- enabling rule -----------------------------------------------------------

TEST(CommandEnabling, FollowsTheFramesRule)
{
    // Each id is checked in both connection states. In this table, connect is the only entry
    // enabled solely while disconnected.
    const struct {
        int id;
        bool whenDisconnected;
        bool whenConnected;
    } cases[] = {
        {res::ID_CONNECT_DEVICE, true, false},
        {res::ID_DISCONNECT_DEVICE, false, true},
        {32780, true, true},
        {res::ID_CONNECTED_FIRST, false, true},
        {res::ID_READ_ALL_STATUS, false, true},
        {res::ID_STOP_ALL_AXES, false, true},
        {res::ID_EXEC_RESET_SERIAL, false, true},
        {res::ID_READ_VERSION, false, true},
        {res::ID_READ_SERMOT_INFO, false, true},
        {res::ID_SET_TRIGGER, false, true},
        {32811, true, true},
        {res::ID_ALWAYS_FIRST, true, true},
        {res::ID_ALWAYS_LAST, true, true},
        {res::ID_SET_DRIVER_PARAM, true, true},
        {res::ID_ACTION_OP, true, true},
        {res::ID_SOFT_UPDATE, true, true},
        {res::IDC_AUTO_READ, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCommandEnabled(c.id, false), c.whenDisconnected) << c.id;
        EXPECT_EQ(IsCommandEnabled(c.id, true), c.whenConnected) << c.id;
    }
}

// ---- placement of the modeless windows ----------------------------------------

TEST(CentredWindow, AddsTheClientOriginAndTruncatesTowardZero)
{
    // The expected top-left is frame origin plus client origin plus half the size difference. For
    // the second case that is 100 + 104 + (800 - 640) / 2 = 284 and 50 + 80 + (600 - 420) / 2 =
    // 220.
    const struct {
        QRect frame;
        QPoint client;
        QSize dialog;
        QPoint expected;
    } cases[] = {
        {QRect(0, 0, 1280, 800), QPoint(0, 0), QSize(640, 420), QPoint(320, 190)},
        {QRect(100, 50, 800, 600), QPoint(104, 80), QSize(640, 420), QPoint(284, 220)},
        // A window wider than the frame: (100 - 105) / 2 = -2, not -3.
        {QRect(0, 0, 100, 100), QPoint(0, 0), QSize(105, 107), QPoint(-2, -3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CentredTopLeft(c.frame, c.client, c.dialog), c.expected);
}

// ---- sequence motion CSV ---------------------------------------------------------

SerMotStatus SampleSerMot(uint8_t running, uint16_t item, int32_t base)
{
    // Axis i gets start step base + i, start encoder base + 10 * i, move step -120 * i and move
    // encoder 7 * i. Every column of a row therefore differs, and negative counts appear.
    SerMotStatus s{};
    s.running = running;
    s.currentItem = item;
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        s.axis[i] = SerMotAxis{base + i, base + 10 * i, -120 * i, 7 * i};
    return s;
}

TEST(SerMotCsv, HeadingsAndWidthsCoverTwentySevenColumns)
{
    // The 27 columns are index, running flag and current item, then four per axis for six axes: 3
    // + 6 * 4.
    const QStringList headings = SerMotColumnHeadings();
    ASSERT_EQ(headings.size(), 27);
    EXPECT_EQ(headings.mid(0, 7), (QStringList{"序号", "是否运行", "当前运动序列号", "轴1开始步进位置",
                                               "轴1开始编码位置", "轴1移动步进值", "轴1移动编码值"}));
    EXPECT_EQ(headings.last(), QStringLiteral("轴6移动编码值"));
    const QList<int> widths = SerMotColumnWidths();
    ASSERT_EQ(widths.size(), 27);
    EXPECT_EQ(widths.mid(0, 7), (QList<int>{60, 80, 120, 130, 130, 120, 120}));
}

TEST(SerMotCsv, RowTextsShowRunningItemAndSignedCounts)
{
    // This row has index 3, running 5 and item 65535. A nonzero running byte shows "是" and the
    // item prints unsigned at its maximum. With base -7, axis 1 reads -7, -7, 0, 0, while axis 6
    // reads -7 + 5 = -2, -7 + 50 = 43, -600 and 35.
    const QStringList running = SerMotRowTexts(3, SampleSerMot(5, 65535, -7));
    ASSERT_EQ(running.size(), 27);
    EXPECT_EQ(running.mid(0, 7), (QStringList{"3", "是", "65535", "-7", "-7", "0", "0"}));
    EXPECT_EQ(running.mid(23), (QStringList{"-2", "43", "-600", "35"}));
    // A zero running byte shows "否".
    EXPECT_EQ(SerMotRowTexts(0, SampleSerMot(0, 0, 0)).at(1), QStringLiteral("否"));
}

TEST(SerMotCsv, FileTextIsGbkWithCrLfAndNoBom)
{
    // The expected header is built in UTF-8, so the GBK output can be compared after decoding it
    // back. It ends with CR LF like every line.
    const QByteArray header = QStringLiteral("序号,是否运行,当前运动序列号,"
                                             "轴1开始步进位置,轴1开始编码位置,轴1移动步进值,轴1移动编码值,"
                                             "轴2开始步进位置,轴2开始编码位置,轴2移动步进值,轴2移动编码值,"
                                             "轴3开始步进位置,轴3开始编码位置,轴3移动步进值,轴3移动编码值,"
                                             "轴4开始步进位置,轴4开始编码位置,轴4移动步进值,轴4移动编码值,"
                                             "轴5开始步进位置,轴5开始编码位置,轴5移动步进值,轴5移动编码值,"
                                             "轴6开始步进位置,轴6开始编码位置,轴6移动步进值,轴6移动编码值\r\n")
                                  .toUtf8();
    // "序号" in GBK is D0 F2 BA C5.
    const QByteArray empty = SerMotCsvBytes({});
    // An empty row list still yields the header line, whose first bytes are GBK rather than UTF-8,
    // followed by the comma.
    EXPECT_TRUE(empty.startsWith(QByteArray::fromHex("d0f2bac52c")));
    EXPECT_EQ(plat::fromGbk(empty).toUtf8(), header);

    const QList<QStringList> rows{SerMotRowTexts(0, SampleSerMot(1, 2, 100)), SerMotRowTexts(1, SampleSerMot(0, 3, 0))};
    const QByteArray bytes = SerMotCsvBytes(rows);
    const QByteArray expected =
        header +
        "0,是,2,100,100,0,0,101,110,-120,7,102,120,-240,14,103,130,-360,21,104,140,-480,28,105,150,-600,35\r\n" +
        "1,否,3,0,0,0,0,1,10,-120,7,2,20,-240,14,3,30,-360,21,4,40,-480,28,5,50,-600,35\r\n";
    EXPECT_EQ(plat::fromGbk(bytes).toUtf8(), expected);
    // There are three line ends, for the header and two rows, and each is a CR LF pair with no
    // bare LF or CR.
    EXPECT_EQ(bytes.count('\n'), 3);
    EXPECT_EQ(bytes.count('\r'), 3);
    // No UTF-8 byte order mark is written before the GBK text.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
}

// Each test gets a fresh temporary directory, removed with the fixture, and a one-row table to
// save.
class SerMotSave : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir m_dir;
    const QList<QStringList> m_rows{SerMotRowTexts(0, SampleSerMot(1, 1, 1))};
};

TEST_F(SerMotSave, WritesTheWholeTextAndReplacesAnOldFile)
{
    const QString path = Path(QStringLiteral("info.csv"));
    // A longer old file checks that saving replaces it whole, rather than overwriting its start
    // and leaving the rest of the 5000 bytes behind.
    WriteFile(path, QByteArray(5000, 'x'));
    int cause = -1;
    EXPECT_EQ(SaveSerMotCsv(path, m_rows, &cause), SerMotSaveResult::Saved);
    EXPECT_EQ(ReadFile(path), SerMotCsvBytes(m_rows));
    // Only the target remains in the folder, so no temporary used while saving is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"info.csv"});  // no temporary left
}

TEST_F(SerMotSave, RefusesOtherExtensionsAndFilesHeldOpen)
{
    int cause = 0;
    // The extension match is exact and case-sensitive. Upper case, no extension and a trailing
    // ".bak" are all refused before anything is created.
    for (const char* name : {"info.CSV", "info.txt", "info", "info.csv.bak"}) {
        EXPECT_EQ(SaveSerMotCsv(Path(QLatin1String(name)), m_rows, &cause), SerMotSaveResult::WrongExtension) << name;
        EXPECT_FALSE(QFile::exists(Path(QLatin1String(name)))) << name;
    }
    const QString held = Path(QStringLiteral("held.csv"));
    // A lock file named ".~lock.<name>#" beside the target marks it as held open by an office
    // suite. The check below shows that only the file with such a lock counts as held.
    WriteFile(held, "old");
    WriteFile(Path(QStringLiteral(".~lock.held.csv#")), ",user,host,01.01.2026 10:00,user;");
    EXPECT_TRUE(IsFileOpenInOfficeSuite(held));
    EXPECT_FALSE(IsFileOpenInOfficeSuite(Path(QStringLiteral("other.csv"))));
    // A held file is refused, and its old content stays untouched.
    EXPECT_EQ(SaveSerMotCsv(held, m_rows, &cause), SerMotSaveResult::OpenElsewhere);
    EXPECT_EQ(ReadFile(held), QByteArray("old"));
}

TEST_F(SerMotSave, AFailedWriteGivesTheCauseAndLeavesNoTemporary)
{
    // A folder in the target's place: everything is written, the final
    // rename fails (EISDIR), the cause is the framework's "invalid file".
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.csv")));
    int cause = 0;
    EXPECT_EQ(SaveSerMotCsv(Path(QStringLiteral("folder.csv")), m_rows, &cause), SerMotSaveResult::WriteFailed);
    EXPECT_EQ(cause, 6);
    // Hidden files are listed too, so a dot-named temporary would be caught; the folder itself is
    // not a file and is not listed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(SerMotSave, AMissingFolderCreatesNothing)
{
    int cause = 0;
    // A path whose folders do not exist gives CannotCreate, and no folder along the way is made.
    EXPECT_EQ(SaveSerMotCsv(Path(QStringLiteral("no/such/info.csv")), m_rows, &cause), SerMotSaveResult::CannotCreate);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("no"))));
}

// ---- stored auto-read switch -------------------------------------------------------

TEST(StoredAutoRead, ReadsOnlyAValidStoredOne)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/MainInfo.ini");
    // With no file at all, the switch reads as 0.
    EXPECT_EQ(ReadStoredAutoRead(file), 0);  // no file
    // The stored text is one data byte in hex followed by a checksum byte, which equals the data
    // byte for a one-byte record. Only value 1 with a matching checksum turns the switch on.
    // "0202" is well formed but still off, and wrong lengths or non-hex text read as 0.
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"0101", 1},   {"0000", 0}, {"0202", 0},  // byte 2, checksum right: off
        {"01FF", 0},                              // checksum wrong
        {"010101", 0}, {"01", 0},   {"", 0},     {"zz", 0},
    };
    for (const auto& c : cases) {
        // Each case overwrites the whole file in the same layout the writer produces, with CR LF
        // line ends.
        WriteFile(file, QByteArray("[MainInfo]\r\nMainFrameInfo=") + c.value + "\r\n");
        EXPECT_EQ(ReadStoredAutoRead(file), c.expected) << c.value;
    }
}

TEST(StoredAutoRead, WritesOneByteStructAndNeverCreatesTheFolder)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/MainInfo.ini");
    ASSERT_TRUE(WriteStoredAutoRead(file, 1));
    // The exact bytes are checked: section line, key and CR LF endings, with on written as "0101".
    EXPECT_EQ(ReadFile(file), QByteArray("[MainInfo]\r\nMainFrameInfo=0101\r\n"));
    ASSERT_TRUE(WriteStoredAutoRead(file, 0));
    EXPECT_EQ(ReadFile(file), QByteArray("[MainInfo]\r\nMainFrameInfo=0000\r\n"));

    const QString missing = dir.path() + QStringLiteral("/AppInfo/MainInfo.ini");
    // The write fails when the folder is missing, and the folder is not created along the way.
    EXPECT_FALSE(WriteStoredAutoRead(missing, 1));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/AppInfo")));
}

// ---- document ------------------------------------------------------------------------

// Stands for the motion pages: records what the document asks of its data.
class FakeDocumentData : public IDocumentData {
public:
    // Records every requested path and succeeds only when the file exists, so opening a missing
    // file fails without any parsing.
    bool LoadDocument(const QString& path) override
    {
        loads << path;
        return QFileInfo::exists(path);
    }
    // Whether a save succeeds is set by saveResult.
    bool SaveDocument(const QString& path) override
    {
        saves << path;
        return saveResult;
    }
    QStringList loads, saves;
    bool saveResult = true;
};

TEST(Document, OpenAndSaveGoThroughTheDataAndSetTheTitleAndTheRecentList)
{
    // The recent list lives in the default QSettings store, so it is cleared first to keep the
    // counts below independent of earlier runs.
    QSettings().remove(QStringLiteral("Recent File List"));
    QTemporaryDir dir;
    CQuintaraDoc doc;
    const QString saved = dir.path() + QStringLiteral("/a.zqd");
    // Before SetData, the document has nothing to write, so a save fails and the title stays
    // empty.
    EXPECT_FALSE(doc.OnSaveDocument(saved));  // no data: nothing to save
    EXPECT_TRUE(doc.title().isEmpty());

    FakeDocumentData data;
    doc.SetData(&data);
    ASSERT_TRUE(doc.OnSaveDocument(saved));
    EXPECT_EQ(data.saves, QStringList{saved});
    // The title is the file name without its folder.
    EXPECT_EQ(doc.title(), QStringLiteral("a.zqd"));
    data.saveResult = false;
    EXPECT_FALSE(doc.OnSaveDocument(dir.path() + QStringLiteral("/b.zqd")));
    EXPECT_EQ(doc.title(), QStringLiteral("a.zqd"));  // a failed save keeps the name
    // A failed open also keeps the earlier name.
    EXPECT_FALSE(doc.OnOpenDocument(dir.path() + QStringLiteral("/missing.zqd")));
    EXPECT_EQ(doc.title(), QStringLiteral("a.zqd"));

    // New forgets the name and leaves the data alone.
    data.loads.clear();
    data.saves.clear();
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.title().isEmpty());
    EXPECT_TRUE(data.loads.isEmpty());
    EXPECT_TRUE(data.saves.isEmpty());

    // Twelve opens of distinct files overflow the recent list. It keeps the ten newest, newest
    // first, so f11 leads, f2 is last, and f0 and f1 are dropped.
    for (int i = 0; i < 12; ++i) {
        const QString path = dir.path() + QStringLiteral("/f%1.zqd").arg(i);
        WriteFile(path, "");
        ASSERT_TRUE(doc.OnOpenDocument(path));
    }
    EXPECT_EQ(data.loads.size(), 12);
    EXPECT_EQ(data.loads.last(), dir.path() + QStringLiteral("/f11.zqd"));
    const QStringList recent = CQuintaraDoc::RecentFiles();
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first(), dir.path() + QStringLiteral("/f11.zqd"));
    EXPECT_EQ(recent.last(), dir.path() + QStringLiteral("/f2.zqd"));
    // Reopening an entry already in the list moves it to the front instead of adding a second
    // copy.
    ASSERT_TRUE(doc.OnOpenDocument(dir.path() + QStringLiteral("/f5.zqd")));  // moves to the front
    EXPECT_EQ(CQuintaraDoc::RecentFiles().first(), dir.path() + QStringLiteral("/f5.zqd"));
    EXPECT_EQ(CQuintaraDoc::RecentFiles().count(dir.path() + QStringLiteral("/f5.zqd")), 1);
    // Detaches the fake before the scope ends. It is declared after the document, so it is
    // destroyed first and would otherwise leave the document pointing at a dead object.
    doc.SetData(nullptr);
}

// ---- --sim helpers ----------------------------------------------------------------------

TEST(SimMode, FindsTheSimulatorBesideOrAboveTheExecutable)
{
    QTemporaryDir dir;
    const QString exeDir = dir.path() + QStringLiteral("/build/quintara");
    ASSERT_TRUE(QDir().mkpath(exeDir));
    // Without a simlib folder beside or above the executable, the result is empty.
    EXPECT_TRUE(simmode::FindSimLibDir(exeDir).isEmpty());
    ASSERT_TRUE(QDir().mkpath(exeDir + QStringLiteral("/simlib")));
    WriteFile(exeDir + QStringLiteral("/simlib/libusb-0.1.so.4"), "");
    // A simlib folder holding the library file beside the executable is found.
    EXPECT_EQ(simmode::FindSimLibDir(exeDir), exeDir + QStringLiteral("/simlib"));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/build/simlib")));
    WriteFile(dir.path() + QStringLiteral("/build/simlib/libusb-0.1.so.4"), "");
    // Once the parent folder also has one, the parent's simlib is returned instead of the one
    // beside the executable.
    EXPECT_EQ(simmode::FindSimLibDir(exeDir), dir.path() + QStringLiteral("/build/simlib"));

    // An empty existing path yields the prefix alone, with no trailing colon; otherwise the prefix
    // is joined in front with ':'.
    EXPECT_EQ(simmode::PrefixLibraryPath("/s", ""), QStringLiteral("/s"));
    EXPECT_EQ(simmode::PrefixLibraryPath("/s", "/a:/b"), QStringLiteral("/s:/a:/b"));

    // "--simx" must not count as the flag; the exact "--sim" is found even after another argument.
    // The arrays end in a null pointer like a real argv.
    char prog[] = "quintara", sim[] = "--sim", other[] = "--simx";
    char* withSim[] = {prog, other, sim, nullptr};
    char* without[] = {prog, other, nullptr};
    EXPECT_TRUE(simmode::HasSimFlag(3, withSim));
    EXPECT_FALSE(simmode::HasSimFlag(2, without));
}

// ---- signals ------------------------------------------------------------------------------

TEST(SignalCloser, TermIntAndHangUpRunTheCloseActionOnTheEventLoop)
{
    // A fresh closer is made for each signal and destroyed at the end of its iteration, before the
    // next one is installed.
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        int calls = 0;
        CSignalCloser closer([&calls] { ++calls; });
        ASSERT_TRUE(closer.isInstalled());
        ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_EQ(calls, 0);  // nothing runs inside the handler
        EXPECT_TRUE(zorvtest::WaitUntil([&calls] { return calls > 0; }, zorvtest::Events::Process)) << signalNumber;
        // The close action runs exactly once per raised signal.
        EXPECT_EQ(calls, 1) << signalNumber;
    }
}

// Started with nohup: the hang-up stays ignored, and stays so afterwards.
TEST(SignalCloser, AnIgnoredHangUpStaysIgnored)
{
    // Ignoring SIGHUP first mimics a start under nohup. The previous disposition is saved so it
    // can be restored at the end.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    {
        int calls = 0;
        CSignalCloser closer([&calls] { ++calls; });
        ASSERT_TRUE(closer.isInstalled());
        struct sigaction now = {};
        ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
        // Installing the closer leaves an ignored hang-up ignored instead of replacing it with its
        // own handler.
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        ASSERT_EQ(std::raise(SIGHUP), 0);
        // Events are processed for up to 50 ms, giving a deferred close action the chance to run;
        // it must not run.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(calls, 0);
    }
    struct sigaction after = {};
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &after), 0);
    // Destroying the closer keeps SIG_IGN rather than resetting the disposition to the default.
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    // Restores whatever disposition the test process had before.
    sigaction(SIGHUP, &before, nullptr);
}

}  // namespace

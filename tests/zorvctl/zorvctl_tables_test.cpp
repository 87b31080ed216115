// zorvctl download, read-back, run and verify against the simulated
// controller: what reaches its tables, and what is said when it does not.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <sys/resource.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "../support/germanlocale.h"
#include "actiontestutil.h"
#include "drvparamfile.h"
#include "joglogic.h"
#include "serialactioncsv.h"
#include "trigsettings.h"
#include "zorvctltest.h"
#include "zorvlink.h"

using namespace zorvctltest;

namespace {

using Zorvctl = ZorvctlTest;

// ---- tables ---------------------------------------------------------------------

TEST_F(Zorvctl, DownloadThenReadBackGivesTheSameRecords)
{
    // FillEveryKind yields six items, one per name checked below, and the table count after
    // download confirms all six arrived.
    CSerialActionModel table;
    FillEveryKind(table);
    const std::string in = Path("in.csv");
    ASSERT_TRUE(SaveActionsCsv(table, QString::fromStdString(in)).ok());

    const Result d = Ctl({"download", in});
    ASSERT_EQ(d.code, kZorvctlOk) << d.err;
    // Table 0 is the action table; --reset downloads go to table 1.
    EXPECT_EQ(zorvsim_table_count(0), 6);

    const std::string back = Path("back.csv");
    const Result r = Ctl({"read-back", back});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    CSerialActionModel got;
    ASSERT_EQ(LoadActionsCsv(got, QString::fromStdString(back)).stopLine, 0);
    ASSERT_EQ(got.GetCount(), 6);
    // Each name is the kind's name followed by a counter within that kind, so each of these six
    // ends in 0.
    const QStringList names{QStringLiteral("单轴运动0"), QStringLiteral("多轴运动0"), QStringLiteral("端口输出0"),
                            QStringLiteral("延时0"),     QStringLiteral("复位序列0"), QStringLiteral("暂停0")};
    EXPECT_EQ(got.Names(), names);
    // The synchronized axes' numbers never travel to the controller.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(SameItem(got.GetAt(i), table.GetAt(i), false)) << "item " << i;
}

TEST_F(Zorvctl, ResetTableTakesKindsZeroToThreeOnly)
{
    CSerialActionModel table;
    // Only kinds 0 and 3, both accepted by the reset table.
    table.AddSelfMotion(3, Motion(3, 0, 0.0f, 10, 10, 100, 5, 0));
    table.AddDelay(40);
    table.AddDelay(41);
    const std::string in = Path("rst.csv");
    ASSERT_TRUE(SaveActionsCsv(table, QString::fromStdString(in)).ok());
    // The option may follow the file, as here, or precede it, as in the refused download below.
    ASSERT_EQ(Ctl({"download", in, "--reset"}).code, kZorvctlOk);
    // Table 1 receives the three items and the action table stays empty.
    EXPECT_EQ(zorvsim_table_count(1), 3);
    EXPECT_EQ(zorvsim_table_count(0), 0);
    const Result r = Ctl({"read-back", "--reset", Path("rback.csv")});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    CSerialActionModel got;
    LoadActionsCsv(got, QString::fromStdString(Path("rback.csv")));
    EXPECT_EQ(got.Names(),
              (QStringList{QStringLiteral("单轴运动0"), QStringLiteral("延时0"), QStringLiteral("延时1")}));

    // A pause is kind 5, outside 0 to 3, so the whole file is refused.
    table.AddPause();
    ASSERT_TRUE(SaveActionsCsv(table, QString::fromStdString(in)).ok());
    zorvsim_log_clear();
    const Result bad = Ctl({"download", "--reset", in});
    EXPECT_EQ(bad.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(bad.err, "kind 5")) << bad.err;
    // Log count zero: the refusal comes before any packet goes out, so the reset table keeps its
    // three items.
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

TEST_F(Zorvctl, AMalformedLineIsReportedWithItsNumberAndNothingIsSent)
{
    const std::string in = Path("bad.csv");
    Write(in, "header\r\na,3,10\r\nb,3,20\r\nc,0,1,x\r\nd,3,30\r\n");
    const Result r = Ctl({"download", in});
    EXPECT_EQ(r.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(r.err, in + ":4:")) << r.err;
    EXPECT_EQ(zorvsim_log_count(), 0u);
    EXPECT_EQ(zorvsim_table_count(0), 0);

    EXPECT_TRUE(Has(r.err, "the 2 item(s) read before it")) << r.err;

    // --partial sends the items read before the bad line and stops there, so the controller holds
    // 2 items rather than 3.
    const Result p = Ctl({"download", "--partial", in});
    EXPECT_EQ(p.code, kZorvctlOk) << p.err;
    EXPECT_EQ(zorvsim_table_count(0), 2);
}

TEST_F(Zorvctl, AFileFarBeyondAnyTableIsRefusedUnreadAndNothingIsSent)
{
    // /dev/zero never ends: reading stops at the bound instead of filling
    // the memory.
    const Result r = Ctl({"download", "/dev/zero"});
    EXPECT_EQ(r.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(r.err, "far larger than any table file")) << r.err;
    EXPECT_TRUE(Has(r.err, "nothing was downloaded")) << r.err;
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

// A download cannot empty a table (zero items write nothing), so a file
// without items is refused and the controller's table stays as it was.
TEST_F(Zorvctl, AFileWithoutItemsIsRefusedAndTheTableKeepsItsItems)
{
    // A known table of three delays goes in first so the refused downloads can be checked against
    // it: item 2 is delay 30 (0x1E), stored after kind byte 0x03 with high byte 0x00.
    const std::string old = Path("old.csv");
    SaveTable(old, Delays({10, 20, 30}));
    ASSERT_EQ(Ctl({"download", old}).code, kZorvctlOk);
    const std::vector<uint8_t> item2 = StoredItem(0, 2);
    ASSERT_EQ(item2, (std::vector<uint8_t>{0x03, 0x1E, 0x00}));

    struct Case {
        const char* name;
        QByteArray bytes;
        bool partial;
    };
    // Each case ends with zero items: an empty file, a header alone, and a file whose first item
    // is malformed, where --partial keeps the zero items before it.
    const Case cases[] = {
        {"zero bytes", QByteArray(), false},
        {"header only", ActionsCsvHeader(), false},
        {"first item malformed, --partial", ActionsCsvHeader() + "a,3,x\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Path("empty.csv");
        Write(in, c.bytes);
        zorvsim_log_clear();
        std::vector<std::string> args{"download", in};
        if (c.partial)
            args.push_back("--partial");
        const Result r = Ctl(args);
        EXPECT_EQ(r.code, kZorvctlBadFile);
        EXPECT_TRUE(Has(r.err, "holds no items")) << r.err;
        EXPECT_TRUE(Has(r.err, "left as it is")) << r.err;
        // No packet at all goes out, not even a count query.
        EXPECT_TRUE(OutPackets().empty());
        EXPECT_EQ(zorvsim_table_count(0), 3);
        EXPECT_EQ(StoredItem(0, 2), item2);
    }
}

TEST_F(Zorvctl, VerifyReadsTheTableBackAndFindsItEqual)
{
    CSerialActionModel table;
    FillEveryKind(table);
    const std::string in = Path("in.csv");
    ASSERT_TRUE(SaveActionsCsv(table, QString::fromStdString(in)).ok());
    const Result r = Ctl({"download", "--verify", in});
    EXPECT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_TRUE(Has(r.out, "verified 6 item(s)")) << r.out;
    // It really read the six items back (two parts each).
    EXPECT_EQ(OutPackets({0x66}).size(), 12u);
}

// A short write of item 0 reaches the controller cut off; it drops it and
// keeps its old item 0, while the library reports bytes written.
TEST_F(Zorvctl, VerifyCatchesAnItemTheControllerDidNotTake)
{
    // Old delays 10, 20, 30 are 0x0A, 0x14, 0x1E; new ones 40, 50, 60 are 0x28, 0x32, 0x3C.
    const std::string old = Path("old.csv");
    SaveTable(old, Delays({10, 20, 30}));
    ASSERT_EQ(Ctl({"download", old}).code, kZorvctlOk);

    const std::string in = Path("new.csv");
    SaveTable(in, Delays({40, 50, 60}));
    zorvsim_short_writes(1, 3);
    const Result r = Ctl({"download", in, "--verify"});
    EXPECT_EQ(r.code, kZorvctlVerifyFailed) << r.err;
    // Item 0 still holds delay 10 (0x0A) where the file has 40 (0x28); items 1 and 2 arrived, so
    // only item 0 is named.
    EXPECT_TRUE(Has(r.err, "item 0 (\"item0\") differs: byte 1 is 0x0A on the controller, 0x28 in the file")) << r.err;
    EXPECT_FALSE(Has(r.err, "item 1")) << r.err;
    EXPECT_TRUE(Has(r.err, "1 of 3 item(s) differ")) << r.err;
    EXPECT_EQ(StoredItem(0, 0), (std::vector<uint8_t>{0x03, 0x0A, 0x00}));
    EXPECT_EQ(StoredItem(0, 1), (std::vector<uint8_t>{0x03, 0x32, 0x00}));

    // Without --verify the same fault goes unnoticed.
    ASSERT_EQ(Ctl({"download", old}).code, kZorvctlOk);
    zorvsim_short_writes(1, 3);
    EXPECT_EQ(Ctl({"download", in}).code, kZorvctlOk);
}

// The controller takes its table's length from the items it stored: after
// the last item the tool asks for the count, with or without --verify.
TEST_F(Zorvctl, ADownloadTheControllerDidNotWhollyTakeNamesBothCounts)
{
    const std::string in = Path("in.csv");
    SaveTable(in, Delays({40, 50, 60}));
    // The last item never reaches the controller.
    ZorvctlHooks h;
    // The hook runs on each progress report; once two items are done it arms the short write, so
    // the third and last item is cut off.
    h.progress = [](const std::string& what, int done, int) {
        if (what == "downloading" && done == 2)
            zorvsim_short_writes(1, 2);
    };
    // Both options end the same way: the count query after the last item finds 2 stored items
    // against 3 sent.
    for (const char* verify : {"--verify", "--partial"}) {
        // The simulator is reset on each pass so the short write armed in the previous pass does
        // not carry over, then latency is set to 0 again.
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        const Result r = Ctl({"download", in, verify}, h);
        EXPECT_EQ(r.code, kZorvctlTableCount) << verify;
        EXPECT_TRUE(Has(r.err, "the controller's action table holds 2 item(s), but 3 were sent")) << r.err;
        EXPECT_FALSE(Has(r.out, "downloaded")) << r.out;
        EXPECT_EQ(zorvsim_table_count(0), 2);
    }
}

// A table holds 4000 items: the 4001st write goes out and is dropped.
TEST_F(Zorvctl, ADownloadBeyondTheControllersRoomIsAFailure)
{
    // 4001 identical delays of 7 ms, one more than the table holds.
    std::vector<SerialAction> items(4001, MakeWordAction(ZORV_ITEM_DELAY, 7));
    const std::string in = Path("big.csv");
    SaveTable(in, items);
    const Result r = Ctl({"download", in});
    EXPECT_EQ(r.code, kZorvctlTableCount);
    // The exit status for a count mismatch is fixed at 13.
    EXPECT_EQ(r.code, 13);
    EXPECT_TRUE(Has(r.err, "holds 4000 item(s), but 4001 were sent (it has no room for more)")) << r.err;
    EXPECT_EQ(zorvsim_table_count(0), 4000);
    // The count query follows the last item.
    const std::vector<Packet> out = OutPackets();
    ASSERT_GE(out.size(), 2u);
    // The last item write carries index 4000 as the little-endian pair 0xA0, 0x0F followed by the
    // item itself, kind 0x03 and delay 0x07, 0x00; the count query, a lone 0x65, comes right after
    // it.
    EXPECT_EQ(out[out.size() - 2], (Packet{0x54, 0xA0, 0x0F, 0x03, 0x07, 0x00}));
    EXPECT_EQ(out.back(), Packet{0x65});

    // 4000 items fit.
    items.pop_back();
    SaveTable(in, items);
    const Result fits = Ctl({"download", in});
    EXPECT_EQ(fits.code, kZorvctlOk) << fits.err;
    EXPECT_TRUE(Has(fits.out, "downloaded 4000 item(s) to the action table")) << fits.out;
}

// The controller is lost at item k: the tool says how many items it took.
TEST_F(Zorvctl, ADownloadLostPartWaySaysHowManyItemsArrived)
{
    const std::string in = Path("in.csv");
    SaveTable(in, Delays({1, 2, 3, 4, 5}));
    struct Case {
        int k;
        const char* says;
    };
    // For k 0 the failure is armed before the command runs; otherwise the hook arms it once k
    // items are done, so exactly k items reach table 0 and the message gives their range 0 to k-1.
    for (const Case& c : {Case{0, "writing item 0 of 5 failed; 0 item(s) reached"},
                          Case{2, "writing item 2 of 5 failed; 2 item(s) (0-1) reached"},
                          Case{4, "writing item 4 of 5 failed; 4 item(s) (0-3) reached"}}) {
        SCOPED_TRACE(c.k);
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        ZorvctlHooks h;
        if (c.k == 0)
            zorvsim_fail_writes(1000, -19);
        h.progress = [&](const std::string& what, int done, int) {
            if (what == "downloading" && done == c.k)
                zorvsim_fail_writes(1000, -19);
        };
        const Result r = Ctl({"download", in}, h);
        EXPECT_EQ(r.code, kZorvctlLost);
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_EQ(zorvsim_table_count(0), c.k);
    }
}

TEST_F(Zorvctl, AReadBackLostPartWayKeepsTheOldFile)
{
    const std::string in = Path("in.csv");
    SaveTable(in, Delays({1, 2, 3, 4, 5}));
    ASSERT_EQ(Ctl({"download", in}).code, kZorvctlOk);
    const std::string out = Path("out.csv");
    const QByteArray old = "old contents\r\n";
    struct Case {
        int k;  // reads fail from item k on; -1: the count query fails
        const char* says;
    };
    for (const Case& c : {Case{-1, "item count query failed"}, Case{1, "reading item 1 of 5 failed"},
                          Case{4, "reading item 4 of 5 failed"}}) {
        SCOPED_TRACE(c.k);
        Write(out, old);
        ZorvctlHooks h;
        if (c.k < 0)
            zorvsim_fail_reads(1000, -19);
        // For k -1 reads fail before the count query; otherwise the hook arms the failure once k
        // items have been read.
        h.progress = [&](const std::string& what, int done, int) {
            if (what == "reading" && done == c.k)
                zorvsim_fail_reads(1000, -19);
        };
        const Result r = Ctl({"read-back", out}, h);
        // Reads work again after each case, so the next one starts from a working simulator.
        zorvsim_fail_reads(0, 0);
        EXPECT_EQ(r.code, kZorvctlLost);
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        // A failed read-back leaves out.csv as it was, and the directory holds only in.csv and
        // out.csv, so no temporary file remains.
        EXPECT_EQ(Read(out), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
    }
}

// Keeps RLIMIT_FSIZE and SIGXFSZ as they were, whatever happens.
class FileSizeLimit {
public:
    // The old limits are saved for the destructor; SIGXFSZ is ignored so a write past the limit
    // fails with EFBIG instead of ending the test process. Only the soft limit changes, and ok()
    // tells whether setrlimit accepted it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = m_old;
        lim.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    struct rlimit m_old;
    void (*m_oldHandler)(int);
    bool m_ok = false;
};

TEST_F(Zorvctl, AReadBackWhoseSaveFailsKeepsTheOldFile)
{
    const std::string in = Path("in.csv");
    std::vector<SerialAction> many;
    // Forty items make the read-back file larger than the 256-byte limit set below, so saving it
    // must fail.
    for (uint16_t i = 0; i < 40; ++i)
        many.push_back(MakeWordAction(ZORV_ITEM_DELAY, i));
    SaveTable(in, many);
    ASSERT_EQ(Ctl({"download", in}).code, kZorvctlOk);
    const std::string out = Path("out.csv");
    const QByteArray old = "old contents\r\n";
    Write(out, old);
    Result r;
    {
        // The limit lives only in this block, so the checks below read and write files without it.
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.ok());
        r = Ctl({"read-back", out});
    }
    EXPECT_EQ(r.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(r.err, "the old file is unchanged")) << r.err;
    EXPECT_EQ(Read(out), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
}

TEST_F(Zorvctl, UnreadableFileIsAFileError)
{
    // A missing table file, a missing firmware image and an empty firmware image all end with
    // kZorvctlBadFile.
    const Result r = Ctl({"download", Path("absent.csv")});
    EXPECT_EQ(r.code, kZorvctlBadFile);
    EXPECT_EQ(Ctl({"firmware", Path("absent.bin")}).code, kZorvctlBadFile);
    Write(Path("empty.bin"), QByteArray());
    EXPECT_EQ(Ctl({"firmware", Path("empty.bin")}).code, kZorvctlBadFile);
}

// ---- what a download sends ---------------------------------------------------------

// Values that do not fit their field go out as the program reads them (the
// file format stays), with a warning naming the place and the value sent.
TEST_F(Zorvctl, ValuesThatDoNotFitTheirFieldAreSentWithAWarning)
{
    const std::string in = Path("wide.csv");
    Write(in, ActionsCsvHeader() + "a,0,1,0,10.000,100,100,99999,0,1,2\r\n"  // speed 99999 keeps 16 bits: 34463
                                   "b,3,99999999999\r\n"                     // 99999999999 mod 65536 = 59391
                                   "c,9,20\r\n"                              // kind 9 is read as a delay
                                   "d,2,110000000000000001\r\n");            // bits above 15 are dropped
    const Result r = Ctl({"download", in});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_EQ(r.err, in +
                         ":2:24: warning: speed 99999 does not fit its field (0-65535); 34463 is sent, as the program "
                         "reads it\n" +
                         in +
                         ":3:5: warning: delay 99999999999 does not fit its field (0-65535); 59391 is sent, as "
                         "the program reads it\n" +
                         in +
                         ":4:3: warning: kind 9 does not fit its field (0-5); 3 (a delay) is sent, as the "
                         "program reads it\n" +
                         in +
                         ":5:5: warning: output word 110000000000000001 does not fit its field (16 bits); 1 is "
                         "sent, as the program reads it\n");
    // 34463 = 0x869F; 59391 = 0xE7FF; the delay of item 2 is 20.
    EXPECT_EQ(StoredItem(0, 0), (std::vector<uint8_t>{0x00, 0x02, 0x41, 0x00, 0x00, 0x20, 0x41, 0x64, 0x00, 0x64, 0x00,
                                                      0x9F, 0x86, 0x00, 0x00}));
    EXPECT_EQ(StoredItem(0, 1), (std::vector<uint8_t>{0x03, 0xFF, 0xE7}));
    EXPECT_EQ(StoredItem(0, 2), (std::vector<uint8_t>{0x03, 0x14, 0x00}));
    EXPECT_EQ(StoredItem(0, 3), (std::vector<uint8_t>{0x02, 0x01, 0x00}));

    // --verify compares what travelled: the controller holds what was sent.
    const Result v = Ctl({"download", in, "--verify"});
    EXPECT_EQ(v.code, kZorvctlOk) << v.err;
}

// Blank lines after the last item are no malformed line.
TEST_F(Zorvctl, TrailingBlankLinesEndTheTable)
{
    const std::string in = Path("blank.csv");
    // Empty and space-only lines after the last item end the table without a warning, so err stays
    // empty.
    Write(in, ActionsCsvHeader() + "a,3,10\r\nb,3,20\r\n\r\n\r\n  \r\n");
    const Result r = Ctl({"download", in});
    EXPECT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(zorvsim_table_count(0), 2);
    // A blank line between items still ends the table there.
    Write(in, ActionsCsvHeader() + "a,3,10\r\n\r\nb,3,20\r\n");
    const Result mid = Ctl({"download", in});
    EXPECT_EQ(mid.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(mid.err, in + ":3: malformed line")) << mid.err;
}

// A signal during a transfer ends it between two items and says how many
// items reached the controller (or were read); the handler found is put back.
TEST_F(Zorvctl, ASignalDuringADownloadOrReadBackSaysWhatArrived)
{
    std::vector<SerialAction> items;
    for (uint16_t i = 0; i < 10; ++i)
        items.push_back(MakeWordAction(ZORV_ITEM_DELAY, i));
    const std::string in = Path("in.csv");
    SaveTable(in, items);
    // Each signal gets its own disposition swap and fresh simulator state; CountingHandler is
    // installed so raising the signal does not end the test process.
    const std::pair<int, const char*> kSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [sig, name] : kSignals) {
        SignalRestore restore(sig);
        restore.Set(CountingHandler);
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        ZorvctlHooks h;
        const int raised = sig;
        // Raising when four items are done interrupts between items, so items 0 to 3 stay in the
        // table.
        h.progress = [raised](const std::string& what, int done, int) {
            if (what == "downloading" && done == 4)
                std::raise(raised);
        };
        const Result r = Ctl({"download", in}, h);
        EXPECT_EQ(r.code, 128 + sig);
        EXPECT_EQ(r.err, std::string("zorvctl: download interrupted by ") + name +
                             " after 4 of 10 items; 4 item(s) (0-3) reached the controller's action table\n");
        EXPECT_EQ(zorvsim_table_count(0), 4);
        // The handler found before the download is in place again afterwards.
        EXPECT_EQ(SignalRestore::Now(sig), &CountingHandler);
    }
    // A complete download of all ten items gives the read-back ten items to read.
    SaveTable(in, items);
    ASSERT_EQ(Ctl({"download", in}).code, kZorvctlOk);
    const std::string back = Path("back.csv");
    SignalRestore restore(SIGINT);
    restore.Set(CountingHandler);
    ZorvctlHooks h;
    h.progress = [](const std::string& what, int done, int) {
        if (what == "reading" && done == 6)
            std::raise(SIGINT);
    };
    // Without --partial the interrupted read-back writes no file; with it, the six items read
    // before the signal are saved. The same hook raises SIGINT again after six items.
    const Result r = Ctl({"read-back", back}, h);
    EXPECT_EQ(r.code, 128 + SIGINT);
    EXPECT_EQ(r.err, "zorvctl: read-back interrupted by SIGINT after 6 of 10 items; " + back + " was not written\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(back)));
    const Result kept = Ctl({"read-back", back, "--partial"}, h);
    EXPECT_EQ(kept.code, 128 + SIGINT);
    CSerialActionModel got;
    LoadActionsCsv(got, QString::fromStdString(back));
    EXPECT_EQ(got.GetCount(), 6);
}

// A run from beyond the stored items would be ignored by the controller.
TEST_F(Zorvctl, RunFromBeyondTheTableIsRefusedWithTheCount)
{
    const std::string in = Path("in.csv");
    SaveTable(in, Delays({1, 2, 3}));
    ASSERT_EQ(Ctl({"download", in}).code, kZorvctlOk);
    zorvsim_log_clear();
    // Items are numbered from 0, so with three items index 3 is the first beyond the table; the
    // refusal sends no 0x55 packet.
    const Result r = Ctl({"run", "--from", "3"});
    EXPECT_EQ(r.code, kZorvctlTableCount);
    EXPECT_EQ(r.err, "zorvctl: the controller's action table holds 3 item(s) (0-2); item 3 is beyond it\n");
    EXPECT_TRUE(OutPackets({0x55}).empty());
    EXPECT_EQ(Ctl({"run", "--from", "2"}).code, kZorvctlOk);
    // Start index 2 goes out as the little-endian pair 0x02, 0x00.
    EXPECT_EQ(LastOut(), (Packet{0x55, 0x02, 0x00}));

    // This test never writes the reset table, so it holds 0 items and run-reset is refused.
    const Result empty = Ctl({"run-reset"});
    EXPECT_EQ(empty.code, kZorvctlTableCount);
    EXPECT_EQ(empty.err, "zorvctl: the controller's reset table holds 0 item(s); nothing to run\n");
}

}  // namespace

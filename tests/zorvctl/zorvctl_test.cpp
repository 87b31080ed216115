// zorvctl in-process against the simulated controller.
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

// ---- helpers --------------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> v;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        v.push_back(w);
    return v;
}

QJsonObject ParseObject(const std::string& line)
{
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString() << " in: " << line;
    EXPECT_TRUE(d.isObject()) << line;
    return d.object();
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A table file of the given items, written with the program's own writer.
void SaveTable(const std::string& path, const std::vector<SerialAction>& items)
{
    CSerialActionModel m;
    for (size_t i = 0; i < items.size(); ++i)
        m.AppendRaw(QStringLiteral("item%1").arg(i), items[i]);
    ASSERT_TRUE(SaveActionsCsv(m, QString::fromStdString(path)).ok());
}

std::vector<SerialAction> Delays(std::initializer_list<uint16_t> ms)
{
    std::vector<SerialAction> v;
    for (uint16_t d : ms)
        v.push_back(MakeWordAction(ZORV_ITEM_DELAY, d));
    return v;
}

std::vector<uint8_t> StoredItem(int resetTable, int i)
{
    uint8_t b[88] = {};
    const int n = zorvsim_table_item(resetTable, i, b, sizeof b);
    return std::vector<uint8_t>(b, b + n);
}

// The disposition of a signal, put back at the end of a test whatever happens.
class SignalRestore
{
public:
    explicit SignalRestore(int sig) : m_sig(sig) { sigaction(sig, nullptr, &m_old); }
    ~SignalRestore() { sigaction(m_sig, &m_old, nullptr); }
    void Set(void (*handler)(int))
    {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        sigaction(m_sig, &sa, nullptr);
    }
    static void (*Now(int sig))(int)
    {
        struct sigaction sa;
        sigaction(sig, nullptr, &sa);
        return sa.sa_handler;
    }

private:
    int m_sig;
    struct sigaction m_old;
};

void CountingHandler(int) {}

// ---- tables ---------------------------------------------------------------------

TEST_F(Zorvctl, DownloadThenReadBackGivesTheSameRecords)
{
    CSerialActionModel table;
    FillEveryKind(table);
    const std::string in = Path("in.csv");
    ASSERT_TRUE(SaveActionsCsv(table, QString::fromStdString(in)).ok());

    const Result d = Ctl({"download", in});
    ASSERT_EQ(d.code, kZorvctlOk) << d.err;
    EXPECT_EQ(zorvsim_table_count(0), 6);

    const std::string back = Path("back.csv");
    const Result r = Ctl({"read-back", back});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    CSerialActionModel got;
    ASSERT_EQ(LoadActionsCsv(got, QString::fromStdString(back)).stopLine, 0);
    ASSERT_EQ(got.GetCount(), 6);
    const QStringList names{QStringLiteral("单轴运动0"), QStringLiteral("多轴运动0"), QStringLiteral("端口输出0"),
                            QStringLiteral("延时0"), QStringLiteral("复位序列0"), QStringLiteral("暂停0")};
    EXPECT_EQ(got.Names(), names);
    // The synchronized axes' numbers never travel to the controller.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(SameItem(got.GetAt(i), table.GetAt(i), false)) << "item " << i;
}

TEST_F(Zorvctl, ResetTableTakesKindsZeroToThreeOnly)
{
    CSerialActionModel table;
    table.AddSelfMotion(3, Motion(3, 0, 0.0f, 10, 10, 100, 5, 0));
    table.AddDelay(40);
    table.AddDelay(41);
    const std::string in = Path("rst.csv");
    ASSERT_TRUE(SaveActionsCsv(table, QString::fromStdString(in)).ok());
    ASSERT_EQ(Ctl({"download", in, "--reset"}).code, kZorvctlOk);
    EXPECT_EQ(zorvsim_table_count(1), 3);
    EXPECT_EQ(zorvsim_table_count(0), 0);
    const Result r = Ctl({"read-back", "--reset", Path("rback.csv")});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    CSerialActionModel got;
    LoadActionsCsv(got, QString::fromStdString(Path("rback.csv")));
    EXPECT_EQ(got.Names(), (QStringList{QStringLiteral("单轴运动0"), QStringLiteral("延时0"), QStringLiteral("延时1")}));

    table.AddPause();
    ASSERT_TRUE(SaveActionsCsv(table, QString::fromStdString(in)).ok());
    zorvsim_log_clear();
    const Result bad = Ctl({"download", "--reset", in});
    EXPECT_EQ(bad.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(bad.err, "kind 5")) << bad.err;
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
    const std::string old = Path("old.csv");
    SaveTable(old, Delays({10, 20, 30}));
    ASSERT_EQ(Ctl({"download", old}).code, kZorvctlOk);

    const std::string in = Path("new.csv");
    SaveTable(in, Delays({40, 50, 60}));
    zorvsim_short_writes(1, 3);
    const Result r = Ctl({"download", in, "--verify"});
    EXPECT_EQ(r.code, kZorvctlVerifyFailed) << r.err;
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
    h.progress = [](const std::string& what, int done, int) {
        if (what == "downloading" && done == 2)
            zorvsim_short_writes(1, 2);
    };
    for (const char* verify : {"--verify", "--partial"}) {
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
    std::vector<SerialAction> items(4001, MakeWordAction(ZORV_ITEM_DELAY, 7));
    const std::string in = Path("big.csv");
    SaveTable(in, items);
    const Result r = Ctl({"download", in});
    EXPECT_EQ(r.code, kZorvctlTableCount);
    EXPECT_EQ(r.code, 13);
    EXPECT_TRUE(Has(r.err, "holds 4000 item(s), but 4001 were sent (it has no room for more)")) << r.err;
    EXPECT_EQ(zorvsim_table_count(0), 4000);
    // The count query follows the last item.
    const std::vector<Packet> out = OutPackets();
    ASSERT_GE(out.size(), 2u);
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
        h.progress = [&](const std::string& what, int done, int) {
            if (what == "reading" && done == c.k)
                zorvsim_fail_reads(1000, -19);
        };
        const Result r = Ctl({"read-back", out}, h);
        zorvsim_fail_reads(0, 0);
        EXPECT_EQ(r.code, kZorvctlLost);
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_EQ(Read(out), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
    }
}

// Keeps RLIMIT_FSIZE and SIGXFSZ as they were, whatever happens.
class FileSizeLimit
{
public:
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
    for (uint16_t i = 0; i < 40; ++i)
        many.push_back(MakeWordAction(ZORV_ITEM_DELAY, i));
    SaveTable(in, many);
    ASSERT_EQ(Ctl({"download", in}).code, kZorvctlOk);
    const std::string out = Path("out.csv");
    const QByteArray old = "old contents\r\n";
    Write(out, old);
    Result r;
    {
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
    const Result r = Ctl({"download", Path("absent.csv")});
    EXPECT_EQ(r.code, kZorvctlBadFile);
    EXPECT_EQ(Ctl({"firmware", Path("absent.bin")}).code, kZorvctlBadFile);
    Write(Path("empty.bin"), QByteArray());
    EXPECT_EQ(Ctl({"firmware", Path("empty.bin")}).code, kZorvctlBadFile);
}

// ---- opening the controller ------------------------------------------------------

TEST_F(Zorvctl, WithoutAControllerEveryDeviceCommandSaysSo)
{
    zorvsim_set_plugged(0);
    const std::string in = Path("ok.csv");
    Write(in, "header\r\na,3,10\r\n");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"status"}, {"version"}, {"progress"}, {"wait"}, {"download", in}, {"read-back", Path("o.csv")},
             {"run"}, {"run-reset"}, {"stop"}, {"stop", "1", "--soft"}, {"reset"}, {"outputs", "0x400"},
             {"move", "1", "--by", "1"}, {"home", "all"}, {"jog", "1", "+"}, {"params", "get"},
             {"triggers", "set-standard"}, {"triggers", "set-extended", "0", "--port", "none", "--jump", "0"}}) {
        const Result r = Ctl(args);
        EXPECT_EQ(r.code, kZorvctlNoController) << args[0];
        EXPECT_TRUE(Has(r.err, "no controller on the bus")) << args[0] << ": " << r.err;
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("o.csv"))));
}

struct OpenCase {
    const char* name;
    void (*arm)();
    int code;
    const char* says;
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenFailure : public Zorvctl, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFailure, IsToldApart)
{
    GetParam().arm();
    const Result r = Ctl({"version"});
    EXPECT_EQ(r.code, GetParam().code) << r.err;
    EXPECT_TRUE(Has(r.err, GetParam().says)) << r.err;
    // Whatever the diagnosis opened, it closed again.
    EXPECT_EQ(zorvsim_open_handles(), 0);
    if (r.code == kZorvctlOk) {
        EXPECT_TRUE(Has(r.out, "software:")) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Diagnostics, OpenFailure,
    ::testing::Values(
        OpenCase{"unplugged", [] { zorvsim_set_plugged(0); }, kZorvctlNoController,
                 "zorvctl: no controller on the bus (USB 4152:0120)"},
        OpenCase{"eacces", [] { zorvsim_fail_open_errno(100, EACCES); }, kZorvctlNoPermission,
                 "no permission on the device node /dev/bus/usb/001/002 (install the udev rule: see README)"},
        OpenCase{"eperm", [] { zorvsim_fail_open_errno(100, EPERM); }, kZorvctlNoPermission,
                 "no permission on the device node"},
        OpenCase{"claimed", [] { zorvsim_fail_claim(100); }, kZorvctlBusy, "is held by another program"},
        OpenCase{"configured", [] { zorvsim_fail_set_configuration(100); }, kZorvctlBusy,
                 "is held by another program"},
        OpenCase{"eio", [] { zorvsim_fail_open_errno(100, EIO); }, kZorvctlNoController,
                 "is on the bus but could not be opened: Input/output error"},
        // An open that fails without an errno is never "Success".
        OpenCase{"noErrnoGiven", [] { zorvsim_fail_open(100); }, kZorvctlNoController,
                 "is on the bus but could not be opened, and libusb gave no reason\n"},
        OpenCase{"passing", [] { zorvsim_fail_open(1); }, kZorvctlOk, ""}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

TEST_F(Zorvctl, AFailedTransferIsALostController)
{
    zorvsim_fail_writes(1, -5);
    const Result r = Ctl({"run"});
    EXPECT_EQ(r.code, kZorvctlLost);
    EXPECT_TRUE(Has(r.err, "controller lost"));
    zorvsim_fail_reads(1, -5);
    EXPECT_EQ(Ctl({"status"}).code, kZorvctlLost);
}

// ---- packets of the commands -------------------------------------------------------

struct PacketCase {
    std::vector<std::string> args;
    std::vector<uint8_t> packet;
};

class Commands : public Zorvctl, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(Commands, SendTheirPacket)
{
    // A run needs items to run: the controller ignores a start beyond its
    // table, and the tool refuses it.
    const std::string& cmd = GetParam().args[0];
    if (cmd == "run" || cmd == "run-reset") {
        const std::string table = Path("t.csv");
        SaveTable(table, std::vector<SerialAction>(259, MakeWordAction(ZORV_ITEM_DELAY, 1)));
        ASSERT_EQ(Ctl({"download", table, cmd == "run" ? "--partial" : "--reset"}).code, kZorvctlOk);
    }
    const Result r = Ctl(GetParam().args);
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_EQ(LastOut(), GetParam().packet);
}

INSTANTIATE_TEST_SUITE_P(
    Packets, Commands,
    ::testing::Values(
        PacketCase{{"run"}, {0x55, 0x00, 0x00}}, PacketCase{{"run", "--from", "258"}, {0x55, 0x02, 0x01}},
        PacketCase{{"pause"}, {0x5C, 0x00}}, PacketCase{{"terminate"}, {0x5C, 0x01}},
        PacketCase{{"continue"}, {0x5D}}, PacketCase{{"run-reset"}, {0x5B, 0x00, 0x00}},
        PacketCase{{"stop"}, {0x56, 0xFF}}, PacketCase{{"stop", "2"}, {0x56, 0x01}},
        PacketCase{{"stop", "--soft"}, {0x57, 0xFF}}, PacketCase{{"stop", "3", "--soft"}, {0x57, 0x02}},
        PacketCase{{"reset"}, {0x50}}, PacketCase{{"outputs", "0x405"}, {0x59, 0x05, 0x04}},
        PacketCase{{"outputs", "0b10000000101"}, {0x59, 0x05, 0x04}},
        PacketCase{{"outputs", "1029"}, {0x59, 0x05, 0x04}},
        // move by: mode 1, the sign in the direction bit (6), millimetres
        // (bit 7 clear); target, acc, dec, speed, min speed little-endian.
        PacketCase{{"move", "2", "--by", "-5", "--speed", "200", "--acc", "50", "--dec", "60"},
                   {0x52, 0x01, 0x01, 0x00, 0x00, 0xA0, 0x40, 0x32, 0x00, 0x3C, 0x00, 0xC8, 0x00, 0x00, 0x00}},
        PacketCase{{"move", "3", "--by", "2.25"},
                   {0x52, 0x02, 0x41, 0x00, 0x00, 0x10, 0x40, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00, 0x00, 0x00}},
        PacketCase{{"move", "1", "--to", "12.5"},
                   {0x52, 0x00, 0x42, 0x00, 0x00, 0x48, 0x41, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00, 0x00, 0x00}},
        PacketCase{{"move", "6", "--to", "-0.5"},
                   {0x52, 0x05, 0x42, 0x00, 0x00, 0x00, 0xBF, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00, 0x00, 0x00}},
        // home: the reset mode 3, speed 300 = 0x012C.
        PacketCase{{"home", "3", "--speed", "300"},
                   {0x52, 0x02, 0x43, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x2C, 0x01, 0x00, 0x00}}));

class Usage : public Zorvctl, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(Usage, IsRefusedBeforeTouchingTheController)
{
    const Result r = Ctl(GetParam());
    EXPECT_EQ(r.code, kZorvctlUsage);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(zorvsim_log_count(), 0u);
    EXPECT_EQ(zorvsim_open_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Usage,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"bogus"},
                      std::vector<std::string>{"stop", "7"}, std::vector<std::string>{"stop", "0"},
                      std::vector<std::string>{"stop", "1", "--hard"},
                      std::vector<std::string>{"outputs", "0x10000"}, std::vector<std::string>{"outputs", "12z"},
                      std::vector<std::string>{"download"}, std::vector<std::string>{"download", "a.csv", "--watch"},
                      std::vector<std::string>{"status", "--bad"}, std::vector<std::string>{"status", "--verify"},
                      std::vector<std::string>{"run", "--from"}, std::vector<std::string>{"run", "--from", "70000"},
                      std::vector<std::string>{"run", "--timeout", "5"},
                      std::vector<std::string>{"version", "extra"}, std::vector<std::string>{"reset", "1"},
                      std::vector<std::string>{"wait", "--timeout", "-1"},
                      std::vector<std::string>{"wait", "--timeout", "abc"},
                      std::vector<std::string>{"wait", "--timeout", "1,5"},
                      std::vector<std::string>{"move", "1"},
                      std::vector<std::string>{"move", "1", "--by", "1", "--to", "2"},
                      std::vector<std::string>{"move", "7", "--by", "1"},
                      std::vector<std::string>{"move", "1", "--by", "1,5"},
                      std::vector<std::string>{"move", "1", "--by", "x"},
                      std::vector<std::string>{"move", "1", "--by", "1", "--speed", "0"},
                      std::vector<std::string>{"move", "1", "--by", "1", "--speed", "70000"},
                      std::vector<std::string>{"move", "1", "--by", "1", "--acc", "-1"},
                      std::vector<std::string>{"move", "1", "--by", "1", "--timeout", "1"},
                      std::vector<std::string>{"home"}, std::vector<std::string>{"home", "7"},
                      std::vector<std::string>{"home", "al"}, std::vector<std::string>{"jog", "1"},
                      std::vector<std::string>{"jog", "1", "x"}, std::vector<std::string>{"jog", "0", "+"},
                      std::vector<std::string>{"jog", "1", "+", "--speed", "9000"},
                      std::vector<std::string>{"jog", "1", "+", "--speed", "0"},
                      std::vector<std::string>{"params"}, std::vector<std::string>{"params", "show"},
                      std::vector<std::string>{"params", "set"},
                      std::vector<std::string>{"params", "get", "x.zqddp"},
                      std::vector<std::string>{"params", "get", "-o"},
                      std::vector<std::string>{"download", "a.csv", "--params"}));

// Command names written out here, not taken from the tool: each has its help,
// and the man page, the completion script and the README know it.
const char* const kCommandNames[] = {"status", "version", "progress", "wait", "download", "read-back",
                                     "run", "pause", "continue", "terminate", "run-reset", "move",
                                     "home", "jog", "stop", "reset", "outputs", "params", "firmware",
                                     "triggers", "preview"};

TEST_F(Zorvctl, EveryCommandHasHelpAndIsDocumented)
{
    const QByteArray man = Read(ZORVCTL_SOURCE_DIR "/zorvctl.1");
    const QByteArray completion = Read(ZORVCTL_SOURCE_DIR "/zorvctl.bash");
    const QByteArray readme = Read(ZORVCTL_SOURCE_DIR "/README.md");
    ASSERT_FALSE(man.isEmpty());
    ASSERT_FALSE(completion.isEmpty());
    ASSERT_FALSE(readme.isEmpty());
    for (const char* cmd : kCommandNames) {
        const Result r = Ctl({cmd, "--help"});
        EXPECT_EQ(r.code, kZorvctlOk) << cmd;
        EXPECT_EQ(r.out.rfind(std::string("usage: zorvctl ") + cmd, 0), 0u) << r.out;
        const QString c = QString::fromLatin1(cmd);
        EXPECT_TRUE(QString::fromUtf8(man).contains(
            QRegularExpression(QStringLiteral("^\\.BR? %1( |$)").arg(QString(c).replace(QLatin1Char('-'), QStringLiteral("\\\\?-"))),
                               QRegularExpression::MultilineOption)))
            << cmd << " in zorvctl.1";
        EXPECT_TRUE(QString::fromUtf8(completion).contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(c))))
            << cmd << " in zorvctl.bash";
        EXPECT_TRUE(QString::fromUtf8(readme).contains(QRegularExpression(QStringLiteral("`%1[` ]").arg(c))))
            << cmd << " in README.md";
    }
    const Result all = Ctl({"--help"});
    EXPECT_EQ(all.code, kZorvctlOk);
    EXPECT_TRUE(Has(all.out, "Exit codes"));
    for (int code = 2; code <= 13; ++code) {
        EXPECT_TRUE(Has(all.out, std::to_string(code) + " ")) << code;
        EXPECT_TRUE(man.contains(QByteArray(".B ") + QByteArray::number(code) + "\n")) << code << " in zorvctl.1";
        EXPECT_TRUE(readme.contains(QByteArray("| ") + QByteArray::number(code) + " |")) << code << " in README.md";
    }
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

// The overview names --timeout for every command that takes it; the README
// says where the controller lives and the exact speed-ceiling rule.
TEST_F(Zorvctl, TheDocsSayWhatTheToolDoes)
{
    const std::string overview = Ctl({"--help"}).out;
    for (const char* cmd : kCommandNames) {
        if (!Has(Ctl({cmd, "--help"}).out, "--timeout"))
            continue;
        // The command's lines in the overview: from "  cmd " to the next command.
        const size_t at = overview.find(std::string("\n  ") + cmd + " ");
        ASSERT_NE(at, std::string::npos) << cmd;
        const size_t next = overview.find("\n  ", overview.find('\n', at + 1));
        EXPECT_TRUE(Has(overview.substr(at, next - at), "--timeout")) << cmd;
    }
    const QByteArray readme = Read(ZORVCTL_SOURCE_DIR "/README.md");
    EXPECT_FALSE(readme.contains("has its own simulated controller"));
    EXPECT_TRUE(readme.contains("Every process reaches the one controller of a running `zorvsim serve`"));
    EXPECT_TRUE(readme.contains("a\nspeed of 500 or less is always sent; a speed above 500 is refused (exit 12,\nbefore "
                                "anything moves) when it is also above the axis's speed ceiling."));
    EXPECT_TRUE(readme.contains("compares the records as they travel on the wire"));
}

TEST_F(Zorvctl, VersionOptionNamesTheRelease)
{
    const Result r = Ctl({"--version"});
    EXPECT_EQ(r.code, kZorvctlOk);
    EXPECT_TRUE(QString::fromStdString(r.out).contains(QRegularExpression(QStringLiteral("^zorvctl \\d+\\.\\d+\\.\\d+\\n$"))))
        << r.out;
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

// ---- status, version, progress -------------------------------------------------------

// Axis 1 stopped at 12.5 mm (3200 steps: 25600 steps per revolution, 100 mm
// per revolution), axis 2 speeding up in reverse, PI1, PI2 and PI10 high, a
// sequence paused at its pause item.
void MakeKnownStatus(const std::string& tableFile)
{
    zorvsim_use_manual_clock(1);
    ASSERT_EQ(Ctl({"move", "1", "--to", "12.5", "--wait"}, SimClock()).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"move", "2", "--by", "-1000", "--acc", "10"}).code, kZorvctlOk);
    zorvsim_advance_ms(1000);
    zorvsim_set_inputs(0x0203);
    SaveTable(tableFile, {MakeBareAction(ZORV_ITEM_PAUSE)});
    ASSERT_EQ(Ctl({"download", tableFile}).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"run"}).code, kZorvctlOk);
}

void ExpectKnownStatusText(const std::string& out)
{
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 9u) << out;
    EXPECT_EQ(Words(lines[0]),
              (std::vector<std::string>{"axis", "state", "direction", "speed", "position", "steps"}));
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"1", "stopped", "forward", "0", "12.500", "3200"}));
    DevStatus sim;
    zorvsim_get_dev_status(&sim);
    const std::vector<std::string> a2 = Words(lines[2]);
    ASSERT_EQ(a2.size(), 6u);
    EXPECT_EQ(a2[0], "2");
    EXPECT_EQ(a2[1], "accelerating");
    EXPECT_EQ(a2[2], "reverse");
    EXPECT_EQ(a2[3], std::to_string(sim.axis[1].speed));
    EXPECT_TRUE(QString::fromStdString(a2[4]).contains(QRegularExpression(QStringLiteral("^-\\d+\\.\\d{3}$")))) << a2[4];
    EXPECT_EQ(a2[5], std::to_string(sim.axis[1].stepPosition));
    EXPECT_LT(sim.axis[1].stepPosition, 0);
    for (int a = 3; a <= 6; ++a)
        EXPECT_EQ(Words(lines[static_cast<size_t>(a)]),
                  (std::vector<std::string>{std::to_string(a), "stopped", "forward", "0", "0.000", "0"}));
    // PI1 first: 0x0203 is PI1, PI2 and PI10.
    EXPECT_EQ(lines[7], "inputs PI1-PI10: 1100000001");
    EXPECT_EQ(lines[8], "status bits: 0x3 (sequence running, sequence paused)");
}

void ExpectKnownStatusJson(const std::string& out)
{
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    const QJsonObject o = ParseObject(lines[0]);
    const QJsonArray axes = o.value(QStringLiteral("axes")).toArray();
    ASSERT_EQ(axes.size(), 6);
    const QJsonObject a1 = axes[0].toObject();
    EXPECT_EQ(a1.value(QStringLiteral("axis")).toInt(), 1);
    EXPECT_EQ(a1.value(QStringLiteral("state")).toString(), QStringLiteral("stopped"));
    EXPECT_EQ(a1.value(QStringLiteral("direction")).toString(), QStringLiteral("forward"));
    EXPECT_EQ(a1.value(QStringLiteral("position")).toDouble(), 12.5);
    EXPECT_EQ(a1.value(QStringLiteral("steps")).toInt(), 3200);
    const QJsonObject a2 = axes[1].toObject();
    EXPECT_EQ(a2.value(QStringLiteral("state")).toString(), QStringLiteral("accelerating"));
    EXPECT_EQ(a2.value(QStringLiteral("direction")).toString(), QStringLiteral("reverse"));
    EXPECT_LT(a2.value(QStringLiteral("position")).toDouble(), 0.0);
    const QJsonObject in = o.value(QStringLiteral("inputs")).toObject();
    ASSERT_EQ(in.size(), 10);
    for (int p = 1; p <= 10; ++p)
        EXPECT_EQ(in.value(QStringLiteral("PI%1").arg(p)).toBool(), p == 1 || p == 2 || p == 10) << p;
    EXPECT_EQ(o.value(QStringLiteral("inputs_word")).toInt(), 0x0203);
    const QJsonObject bits = o.value(QStringLiteral("status_bits")).toObject();
    EXPECT_EQ(bits.value(QStringLiteral("value")).toInt(), 3);
    EXPECT_TRUE(bits.value(QStringLiteral("sequence_running")).toBool());
    EXPECT_TRUE(bits.value(QStringLiteral("sequence_paused")).toBool());
    EXPECT_FALSE(bits.value(QStringLiteral("firmware_update")).toBool());
    EXPECT_TRUE(bits.contains(QStringLiteral("firmware_update")));
}

TEST_F(Zorvctl, StatusNamesStatesDirectionsPortsAndBits)
{
    MakeKnownStatus(Path("pause.csv"));
    const Result text = Ctl({"status"});
    ASSERT_EQ(text.code, kZorvctlOk) << text.err;
    ExpectKnownStatusText(text.out);
    const Result json = Ctl({"status", "--json"});
    ASSERT_EQ(json.code, kZorvctlOk) << json.err;
    ExpectKnownStatusJson(json.out);
}

TEST_F(Zorvctl, StatusBitsOfAnIdleControllerReadNone)
{
    const Result text = Ctl({"status"});
    EXPECT_EQ(Lines(text.out).back(), "status bits: 0x0 (none)");
}

// German number punctuation for C++ streams: ',' as the decimal point and
// '.' between groups of three digits. (A facet of our own: a named
// std::locale built with LOCPATH set makes glibc leak its path list.)
class GermanPunct : public std::numpunct<char>
{
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// LC_NUMERIC and Qt in German (the shared test helper) and the same
// punctuation for streams.
class GermanNumbers
{
public:
    GermanNumbers() : m_locale(std::locale::classic(), new GermanPunct) {}
    bool ok() const { return m_c.ok(); }
    const std::locale& locale() const { return m_locale; }

private:
    zorvtest::GermanNumericLocale m_c;
    std::locale m_locale;
};

TEST_F(Zorvctl, NumbersKeepTheirPointUnderADecimalCommaLocale)
{
    MakeKnownStatus(Path("pause.csv"));
    GermanNumbers german;
    if (!german.ok())
        GTEST_SKIP() << zorvtest::kNoGermanLocale;
    // The locales really change numbers: the checks would see it.
    std::ostringstream probe;
    probe.imbue(german.locale());
    probe << 3200 << ' ' << 12.5;
    ASSERT_EQ(probe.str(), "3.200 12,5");
    char c[16];
    std::snprintf(c, sizeof c, "%.3f", 12.5);
    ASSERT_STREQ(c, "12,500");

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"status"}, {"status", "--json"}}) {
        std::ostringstream out, err;
        out.imbue(german.locale());
        err.imbue(german.locale());
        const Result r = Ctl(args, {}, &out, &err);
        ASSERT_EQ(r.code, kZorvctlOk) << r.err;
        if (args.size() == 1)
            ExpectKnownStatusText(r.out);
        else
            ExpectKnownStatusJson(r.out);
        EXPECT_FALSE(Has(r.out, "12,500")) << r.out;
        EXPECT_FALSE(Has(r.out, "3.200")) << r.out;
    }
    std::ostringstream out, err;
    out.imbue(german.locale());
    const Result p = Ctl({"progress", "--json"}, {}, &out, &err);
    ASSERT_EQ(p.code, kZorvctlOk);
    ParseObject(Lines(p.out).at(0));
}

TEST_F(Zorvctl, VersionShowsTheFourBoardsInOrder)
{
    const DevVersion v{2015, 1203, 999, 65535, 7};
    zorvsim_set_versions(&v);
    const Result text = Ctl({"version"});
    ASSERT_EQ(text.code, kZorvctlOk) << text.err;
    EXPECT_EQ(text.out,
              "software:            V2.1.5\n"
              "main board:          V1.20.3\n"
              "driver board:        V0.99.9\n"
              "communication board: V65.53.5\n");
    const Result json = Ctl({"version", "--json"});
    ASSERT_EQ(json.code, kZorvctlOk);
    ASSERT_EQ(Lines(json.out).size(), 1u);
    const QJsonObject o = ParseObject(json.out);
    const struct {
        const char* key;
        const char* text;
        int number;
    } rows[] = {{"software", "V2.1.5", 2015},
                {"main_board", "V1.20.3", 1203},
                {"driver_board", "V0.99.9", 999},
                {"comm_board", "V65.53.5", 65535}};
    for (const auto& row : rows) {
        const QJsonObject b = o.value(QLatin1String(row.key)).toObject();
        EXPECT_EQ(b.value(QStringLiteral("version")).toString(), QLatin1String(row.text)) << row.key;
        EXPECT_EQ(b.value(QStringLiteral("number")).toInt(), row.number) << row.key;
    }
}

// Item 0 moves axis 1 by 1 mm (256 steps), item 1 waits a minute.
void RunMoveThenDelay(const std::string& file)
{
    SaveTable(file, {MakeSelfAction(0, Motion(1, 0, 1.0f, 100, 100, 100, 0, 1)),
                     MakeWordAction(ZORV_ITEM_DELAY, 60000)});
    ASSERT_EQ(Ctl({"download", file}).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"run"}).code, kZorvctlOk);
    zorvsim_advance_ms(5000);
}

TEST_F(Zorvctl, ProgressShowsTheItemAndTheStepsOfEachAxis)
{
    zorvsim_use_manual_clock(1);
    RunMoveThenDelay(Path("t.csv"));
    const Result text = Ctl({"progress"});
    ASSERT_EQ(text.code, kZorvctlOk) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 8u) << text.out;
    EXPECT_EQ(lines[0], "sequence: running, current item 1");
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"axis", "start", "steps", "moved", "steps"}));
    EXPECT_EQ(Words(lines[2]), (std::vector<std::string>{"1", "256", "0"}));
    for (int a = 2; a <= 6; ++a)
        EXPECT_EQ(Words(lines[static_cast<size_t>(a + 1)]), (std::vector<std::string>{std::to_string(a), "0", "0"}));

    const Result json = Ctl({"progress", "--json"});
    ASSERT_EQ(json.code, kZorvctlOk);
    const QJsonObject o = ParseObject(Lines(json.out).at(0));
    EXPECT_TRUE(o.value(QStringLiteral("running")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("current_item")).toInt(), 1);
    const QJsonArray axes = o.value(QStringLiteral("axes")).toArray();
    ASSERT_EQ(axes.size(), 6);
    EXPECT_EQ(axes[0].toObject().value(QStringLiteral("start_steps")).toInt(), 256);
    EXPECT_EQ(axes[0].toObject().value(QStringLiteral("moved_steps")).toInt(), 0);
    EXPECT_EQ(axes[5].toObject().value(QStringLiteral("axis")).toInt(), 6);

    // During item 0 the steps moved grow from the start position 0.
    ASSERT_EQ(Ctl({"terminate"}).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"move", "1", "--to", "0", "--wait"}, SimClock()).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"run"}).code, kZorvctlOk);
    zorvsim_advance_ms(300);
    const QJsonObject mid = ParseObject(Lines(Ctl({"progress", "--json"}).out).at(0));
    EXPECT_EQ(mid.value(QStringLiteral("current_item")).toInt(), 0);
    const QJsonObject m1 = mid.value(QStringLiteral("axes")).toArray()[0].toObject();
    EXPECT_EQ(m1.value(QStringLiteral("start_steps")).toInt(), 0);
    const int moved = m1.value(QStringLiteral("moved_steps")).toInt();
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, 256);
}

TEST_F(Zorvctl, WatchWithJsonGivesOneStampedObjectPerSample)
{
    zorvsim_use_manual_clock(1);
    for (const char* cmd : {"status", "progress"}) {
        SCOPED_TRACE(cmd);
        int sleeps = 0;
        ZorvctlHooks h;
        h.sleep = [&](int ms) {
            zorvsim_advance_ms(static_cast<unsigned>(ms));
            if (++sleeps == 4)
                std::raise(SIGINT);
            if (sleeps > 100)
                throw std::runtime_error("the watch did not end on the signal");
        };
        const Result r = Ctl({cmd, "--watch", "--json"}, h);
        EXPECT_EQ(r.code, kZorvctlOk) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 4u) << r.out;
        QDateTime last;
        for (const std::string& l : lines) {
            const QJsonObject o = ParseObject(l);
            const QDateTime t =
                QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            ASSERT_TRUE(t.isValid()) << l;
            EXPECT_EQ(t.timeSpec(), Qt::UTC);
            if (last.isValid()) {
                EXPECT_GE(t, last);
            }
            last = t;
        }
    }
}

// The handler found before the command is the one found after it, whatever it
// was: SIG_DFL, SIG_IGN (a suite started with SIGINT ignored) or another.
TEST_F(Zorvctl, StatusWatchEndsOnASignalAndPutsBackTheHandlerItFound)
{
    struct Case {
        int sig;
        void (*before)(int);
    };
    for (const Case& c : {Case{SIGINT, SIG_DFL}, Case{SIGINT, SIG_IGN}, Case{SIGINT, CountingHandler},
                          Case{SIGTERM, SIG_IGN}, Case{SIGHUP, SIG_IGN}}) {
        SCOPED_TRACE(c.sig);
        SignalRestore restore(c.sig);
        restore.Set(c.before);
        int sleeps = 0;
        ZorvctlHooks h;
        h.sleep = [&](int ms) {
            EXPECT_EQ(ms, 100);
            if (++sleeps == 3)
                std::raise(c.sig);
            if (sleeps > 100)
                throw std::runtime_error("the watch did not end on the signal");
        };
        const Result r = Ctl({"status", "--watch"}, h);
        EXPECT_EQ(r.code, kZorvctlOk);
        size_t blocks = 0;
        for (size_t p = r.out.find("inputs PI1-PI10"); p != std::string::npos;
             p = r.out.find("inputs PI1-PI10", p + 1))
            ++blocks;
        EXPECT_EQ(blocks, 3u);
        EXPECT_EQ(SignalRestore::Now(c.sig), c.before);
    }
}

// ---- waiting ------------------------------------------------------------------------

TEST_F(Zorvctl, WaitTimesOutOnARunThatDoesNotEnd)
{
    zorvsim_use_manual_clock(1);
    SaveTable(Path("pause.csv"), {MakeWordAction(ZORV_ITEM_DELAY, 100), MakeBareAction(ZORV_ITEM_PAUSE)});
    ASSERT_EQ(Ctl({"download", Path("pause.csv")}).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"run"}).code, kZorvctlOk);

    const int64_t t0 = zorvsim_now_ms();
    const Result r = Ctl({"wait", "--run-done", "--timeout", "2"}, SimClock());
    EXPECT_EQ(r.code, kZorvctlTimeout) << r.err;
    EXPECT_TRUE(Has(r.err, "timed out after 2 s; the sequence still runs (item 1)")) << r.err;
    const int64_t waited = zorvsim_now_ms() - t0;
    EXPECT_GE(waited, 2000);
    EXPECT_LE(waited, 2000 + 100);
    // No axis moves, so --idle is met at once; the default waits for both.
    EXPECT_EQ(Ctl({"wait", "--idle", "--timeout", "2"}, SimClock()).code, kZorvctlOk);
    EXPECT_EQ(Ctl({"wait", "--timeout", "0.5"}, SimClock()).code, kZorvctlTimeout);
    EXPECT_EQ(Ctl({"run", "--wait", "--timeout", "1.5"}, SimClock()).code, kZorvctlTimeout);
    EXPECT_EQ(zorvsim_sequence_running(), 1);
}

TEST_F(Zorvctl, RunWaitReturnsWhenTheTableHasRun)
{
    zorvsim_use_manual_clock(1);
    SaveTable(Path("d.csv"), Delays({1500, 500}));
    ASSERT_EQ(Ctl({"download", Path("d.csv")}).code, kZorvctlOk);
    const int64_t t0 = zorvsim_now_ms();
    const Result r = Ctl({"run", "--wait"}, SimClock());
    EXPECT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_GE(zorvsim_now_ms() - t0, 2000);
    EXPECT_EQ(zorvsim_sequence_running(), 0);
    EXPECT_TRUE(Has(r.out, "no sequence running")) << r.out;
}

TEST_F(Zorvctl, MoveWaitReturnsWhenTheAxisHasArrived)
{
    zorvsim_use_manual_clock(1);
    const Result r = Ctl({"move", "1", "--by", "10", "--wait"}, SimClock());
    EXPECT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_TRUE(Has(r.out, "axis 1 stopped")) << r.out;
    DevStatus st;
    zorvsim_get_dev_status(&st);
    EXPECT_EQ(st.axis[0].stepPosition, 2560);
    EXPECT_EQ(st.axis[0].motionState, 0);

    const Result slow = Ctl({"move", "1", "--by", "1000", "--wait", "--timeout", "0.5"}, SimClock());
    EXPECT_EQ(slow.code, kZorvctlTimeout);
    EXPECT_TRUE(Has(slow.err, "still moving: axis 1")) << slow.err;
}

TEST_F(Zorvctl, AWaitEndedBySignalLeavesTheControllerRunning)
{
    zorvsim_use_manual_clock(1);
    SaveTable(Path("d.csv"), Delays({60000}));
    ASSERT_EQ(Ctl({"download", Path("d.csv")}).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"run"}).code, kZorvctlOk);
    SignalRestore restore(SIGTERM);
    int sleeps = 0;
    ZorvctlHooks h = SimClock();
    h.sleep = [&](int ms) {
        zorvsim_advance_ms(static_cast<unsigned>(ms));
        if (++sleeps == 2)
            std::raise(SIGTERM);
        if (sleeps > 100)
            throw std::runtime_error("the wait did not end on the signal");
    };
    zorvsim_log_clear();
    const Result r = Ctl({"wait", "--run-done"}, h);
    EXPECT_EQ(r.code, 128 + SIGTERM);
    EXPECT_TRUE(Has(r.err, "interrupted by SIGTERM")) << r.err;
    EXPECT_EQ(zorvsim_sequence_running(), 1);
    EXPECT_TRUE(OutPackets({0x56, 0x57, 0x5C}).empty());
}

// ---- motion -------------------------------------------------------------------------

TEST_F(Zorvctl, HomeUsesEachAxisResetSpeedAndReturnsToZero)
{
    zorvsim_use_manual_clock(1);
    DriverParam p;
    zorvsim_get_driver_param(0, &p);
    p.resetSpeed = 0; // none set: 100
    zorvsim_set_driver_param(0, &p);
    zorvsim_get_driver_param(3, &p);
    p.resetSpeed = 1234;
    zorvsim_set_driver_param(3, &p);
    ASSERT_EQ(Ctl({"move", "1", "--to", "5", "--wait"}, SimClock()).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"move", "4", "--to", "-3", "--wait"}, SimClock()).code, kZorvctlOk);

    zorvsim_log_clear();
    const Result r = Ctl({"home", "all", "--wait"}, SimClock());
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    const std::vector<Packet> moves = OutPackets({0x52});
    ASSERT_EQ(moves.size(), 6u);
    const uint16_t speeds[6] = {100, 100, 100, 1234, 100, 100};
    for (uint8_t a = 0; a < 6; ++a) {
        const Packet want{0x52, a, 0x43, 0, 0, 0, 0, 0x64, 0, 0x64, 0, static_cast<uint8_t>(speeds[a] & 0xFF),
                          static_cast<uint8_t>(speeds[a] >> 8), 0, 0};
        EXPECT_EQ(moves[a], want) << "axis " << int(a + 1);
    }
    DevStatus st;
    zorvsim_get_dev_status(&st);
    for (int a = 0; a < 6; ++a) {
        EXPECT_EQ(st.axis[a].stepPosition, 0) << a;
        EXPECT_EQ(st.axis[a].motionState, 0) << a;
    }
}

struct CeilingCase {
    uint8_t code;      // microstep code of axis 3
    unsigned speed;
    bool refused;
    const char* says;  // part of the refusal
};

void PrintTo(const CeilingCase& c, std::ostream* os)
{
    *os << "code " << int(c.code) << ", speed " << c.speed;
}

class SpeedCeiling : public Zorvctl, public ::testing::WithParamInterface<CeilingCase> {};

// The jog panel's rule: a speed above 500 must not exceed the ceiling that
// the axis's subdivision gives (6.28318 / steps * 10e6 / 5).
TEST_P(SpeedCeiling, IsCheckedBeforeAnyMotion)
{
    const CeilingCase& c = GetParam();
    DriverParam p;
    zorvsim_get_driver_param(2, &p);
    p.microstepMode = c.code;
    zorvsim_set_driver_param(2, &p);
    const std::string speed = std::to_string(c.speed);
    int rd[2];
    ASSERT_EQ(pipe(rd), 0);
    close(rd[1]); // jog sees the end of its input at once
    ZorvctlHooks h;
    h.stdinFd = rd[0];
    const std::vector<std::vector<std::string>> commands{{"move", "3", "--by", "1", "--speed", speed},
                                                         {"jog", "3", "+", "--speed", speed},
                                                         {"home", "3", "--speed", speed}};
    for (const std::vector<std::string>& args : commands) {
        if (args[0] == "jog" && c.speed > 8192)
            continue;
        SCOPED_TRACE(args[0]);
        zorvsim_log_clear();
        const Result r = Ctl(args, h);
        const bool moved = !OutPackets({0x52, 0x60}).empty();
        if (c.refused) {
            EXPECT_EQ(r.code, kZorvctlSpeedRefused) << r.err;
            EXPECT_TRUE(Has(r.err, c.says)) << r.err;
            EXPECT_FALSE(moved);
        } else {
            EXPECT_EQ(r.code, kZorvctlOk) << r.err;
            EXPECT_TRUE(moved);
        }
    }
    close(rd[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, SpeedCeiling,
    ::testing::Values(CeilingCase{9, 6000, true, "speed 6000 is above the ceiling of axis 3: 3141 for 4000 steps"},
                      CeilingCase{9, 3142, true, "use at most 3141"}, CeilingCase{9, 3141, false, ""},
                      CeilingCase{14, 500, false, ""}, CeilingCase{14, 501, true, "ceiling of axis 3: 314"},
                      CeilingCase{0, 8192, false, ""}, CeilingCase{0, 15708, true, "15707"},
                      CeilingCase{0, 15707, false, ""},
                      // An unknown code leaves the initial ceiling 500.
                      CeilingCase{20, 501, true, "ceiling of axis 3: 500"}, CeilingCase{20, 500, false, ""}));

// zorvctl with a standard input that has ended already: a jog stops at
// once, after its motion.
Result CtlWithClosedInput(const std::vector<std::string>& args)
{
    int rd[2];
    if (pipe(rd) != 0) {
        ADD_FAILURE() << "no pipe";
        return {-1, "", ""};
    }
    close(rd[1]);
    ZorvctlHooks h;
    h.stdinFd = rd[0];
    const Result r = Ctl(args, h);
    close(rd[0]);
    return r;
}

// The in-process jog, its input already closed: the motion, then the stop.
// The motion is the jog panel's record: acceleration, deceleration and
// speed all the jog speed.
TEST_F(Zorvctl, JogSendsTheImmediateMotionThenItsStop)
{
    struct Case {
        std::vector<std::string> args;
        Packet motion, stop;
    };
    const Case cases[] = {
        {{"jog", "1", "+"},
         {0x60, 0x00, 0x40, 0, 0, 0, 0, 0xF4, 0x01, 0xF4, 0x01, 0xF4, 0x01, 0, 0},
         {0x61, 0x00, 0x01}},
        {{"jog", "4", "-", "--speed", "300", "--hard"},
         {0x60, 0x03, 0x00, 0, 0, 0, 0, 0x2C, 0x01, 0x2C, 0x01, 0x2C, 0x01, 0, 0},
         {0x61, 0x03, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        zorvsim_log_clear();
        const Result r = CtlWithClosedInput(c.args);
        EXPECT_EQ(r.code, kZorvctlOk) << r.err;
        EXPECT_TRUE(Has(r.out, "after the end of standard input")) << r.out;
        EXPECT_EQ(OutPackets({0x60, 0x61}), (std::vector<Packet>{c.motion, c.stop}));
    }
}

// The same operator action sends the same bytes from the tool and from the
// jog panel: zorvctl jog AXIS DIR --speed N against the panel's record for
// that axis, direction and speed, sent as the panel sends it.
TEST_F(Zorvctl, AJogFromTheToolSendsWhatTheJogPanelSends)
{
    // Subdivision code 0 (400 steps per revolution): a ceiling of 15707, so
    // every jog speed is allowed.
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
        DriverParam p;
        zorvsim_get_driver_param(a, &p);
        p.microstepMode = 0;
        zorvsim_set_driver_param(a, &p);
    }
    struct Case {
        const char* axis;
        const char* dir;
        int speed;
        Packet wire;   // command 0x60, axis, mode | direction << 6, target, acc, dec, speed, minimum speed
    };
    const Case cases[] = {
        {"3", "+", 1200, {0x60, 0x02, 0x40, 0, 0, 0, 0, 0xB0, 0x04, 0xB0, 0x04, 0xB0, 0x04, 0, 0}},
        {"6", "-", 8192, {0x60, 0x05, 0x00, 0, 0, 0, 0, 0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0, 0}},
        {"1", "+", 1, {0x60, 0x00, 0x40, 0, 0, 0, 0, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + c.dir + std::to_string(c.speed));
        zorvsim_log_clear();
        const Result r = CtlWithClosedInput({"jog", c.axis, c.dir, "--speed", std::to_string(c.speed)});
        ASSERT_EQ(r.code, kZorvctlOk) << r.err;
        const std::vector<Packet> tool = OutPackets({0x60});

        zorvsim_log_clear();
        ASSERT_NE(ZORV_USB_OpenDevice(), 0);
        const SelfMotion m = jog::JogMotion(static_cast<uint16_t>(c.speed), std::string(c.dir) == "+" ? 1 : 0);
        EXPECT_GT(ZORV_USB_ExcImmedMotion(static_cast<uint8_t>(c.axis[0] - '1'), &m), 0);
        ZORV_USB_CloseDevice();
        const std::vector<Packet> panel = OutPackets({0x60});

        EXPECT_EQ(tool, std::vector<Packet>{c.wire});
        EXPECT_EQ(panel, std::vector<Packet>{c.wire});
    }
}

TEST_F(Zorvctl, AJogWhoseMotionFailsStillSendsTheStop)
{
    int rd[2];
    ASSERT_EQ(pipe(rd), 0);
    ZorvctlHooks h;
    h.stdinFd = rd[0];
    zorvsim_fail_writes(1, -5);
    const Result r = Ctl({"jog", "2", "+"}, h);
    close(rd[0]);
    close(rd[1]);
    EXPECT_EQ(r.code, kZorvctlLost);
    const std::vector<Packet> sent = OutPackets({0x60, 0x61});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Packet{0x61, 0x01, 0x01}));
}

// ---- driver parameters ------------------------------------------------------------------

// Axis 3's parameters with a value of its own in every field: on, code 9
// (4000 steps), 250 mm travel, 8 mm per revolution, reset speed 300, buffer
// 7, direction reversed, forward limit stop, forward polarity inverted, reset
// at power-on. Packed: 09 | 250.0f | 0.0f | 8.0f | 300 | 7 | flags 0x6B.
DriverParam Axis3Params()
{
    DriverParam p;
    std::memset(&p, 0, sizeof p);
    p.driveEnable = 1;
    p.microstepMode = 9;
    p.maxTravel = 250.0f;
    p.travelPerRev = 8.0f;
    p.resetSpeed = 300;
    p.resetBuffer = 7;
    p.dirReversed = 1;
    p.stopAtPosLimit = 1;
    p.posLimitInverted = 1;
    p.autoResetOnPower = 1;
    return p;
}

const Packet kAxis3ParamPacket{0x51, 0x02, 0x09, 0x00, 0x00, 0x7A, 0x43, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x41, 0x2C, 0x01, 0x07, 0x6B};

bool SameParams(const DriverParam& a, const DriverParam& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(Zorvctl, ParamsGetPrintsAndSavesTheSixDrivers)
{
    const DriverParam axis3 = Axis3Params();
    zorvsim_set_driver_param(2, &axis3);
    const std::string file = Path("drivers.zqddp");
    const Result r = Ctl({"params", "get", "-o", file});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_TRUE(Has(r.out, "saved to " + file)) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 7u);
    // Axis 3: on, 4000 steps, travels, speed, buffer, flags, ceiling 3141,
    // 4000 / 8 = 500 steps per millimetre.
    EXPECT_EQ(Words(lines[3]), (std::vector<std::string>{"3", "on", "4000", "250.000", "8.000", "300", "7", "on",
                                                         "off", "on", "off", "on", "3141", "500.000"}));
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"1", "on", "25600", "1800.000", "100.000", "100", "2", "off",
                                                         "on", "on", "off", "off", "490", "256.000"}));

    CDrvParamRecords saved;
    ASSERT_TRUE(ReadDrvParamFile(QString::fromStdString(file), &saved));
    EXPECT_TRUE(SameParams(saved[2], axis3));
    DriverParam sim1;
    zorvsim_get_driver_param(0, &sim1);
    EXPECT_TRUE(SameParams(saved[0], sim1));
    EXPECT_EQ(saved[0].microstepMode, 5);
    // The seventh record, which no controller holds, keeps its defaults.
    EXPECT_TRUE(SameParams(saved[6], CDrvParamRecords::DefaultRecord()));

    const Result json = Ctl({"params", "get", "--json"});
    ASSERT_EQ(json.code, kZorvctlOk);
    const QJsonArray axes = ParseObject(Lines(json.out).at(0)).value(QStringLiteral("axes")).toArray();
    ASSERT_EQ(axes.size(), 6);
    const QJsonObject a3 = axes[2].toObject();
    EXPECT_EQ(a3.value(QStringLiteral("axis")).toInt(), 3);
    EXPECT_EQ(a3.value(QStringLiteral("microstep_code")).toInt(), 9);
    EXPECT_EQ(a3.value(QStringLiteral("steps_per_rev")).toInt(), 4000);
    EXPECT_EQ(a3.value(QStringLiteral("max_travel")).toDouble(), 250.0);
    EXPECT_EQ(a3.value(QStringLiteral("travel_per_rev")).toDouble(), 8.0);
    EXPECT_EQ(a3.value(QStringLiteral("reset_speed")).toInt(), 300);
    EXPECT_TRUE(a3.value(QStringLiteral("dir_reversed")).toBool());
    EXPECT_FALSE(a3.value(QStringLiteral("stop_at_neg_limit")).toBool());
    EXPECT_TRUE(a3.value(QStringLiteral("auto_reset_on_power")).toBool());
    EXPECT_EQ(a3.value(QStringLiteral("speed_ceiling")).toInt(), 3141);
    EXPECT_EQ(a3.value(QStringLiteral("steps_per_mm")).toDouble(), 500.0);
}

TEST_F(Zorvctl, ParamsGetWritesNoFileWhenAReadFails)
{
    const std::string file = Path("drivers.zqddp");
    const QByteArray old = "[MotionInfo]\r\nDrviverParam=00\r\n";
    Write(file, old);
    zorvsim_fail_reads(1, -5);
    const Result r = Ctl({"params", "get", "-o", file});
    EXPECT_EQ(r.code, kZorvctlLost);
    EXPECT_TRUE(Has(r.err, "axis 1")) << r.err;
    EXPECT_EQ(Read(file), old);

    zorvsim_log_clear();
    const Result bad = Ctl({"params", "get", "-o", Path("drivers.ZQDDP")});
    EXPECT_EQ(bad.code, kZorvctlUsage);
    EXPECT_TRUE(Has(bad.err, ".zqddp")) << bad.err;
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

TEST_F(Zorvctl, ParamsSetWritesTheSixAxesOfTheFile)
{
    CDrvParamRecords records;
    records[2] = Axis3Params();
    records[4].microstepMode = 20; // no such code: taken as 5
    records[4].resetSpeed = 777;
    records[6].resetSpeed = 4321;  // never sent
    const std::string file = Path("set.zqddp");
    ASSERT_TRUE(WriteDrvParamFile(QString::fromStdString(file), records));

    const Result r = Ctl({"params", "set", file});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    const std::vector<Packet> sent = OutPackets({0x51});
    ASSERT_EQ(sent.size(), 6u);
    for (uint8_t a = 0; a < 6; ++a)
        EXPECT_EQ(sent[a].at(1), a);
    EXPECT_EQ(sent[2], kAxis3ParamPacket);
    DriverParam p;
    zorvsim_get_driver_param(2, &p);
    EXPECT_TRUE(SameParams(p, Axis3Params()));
    zorvsim_get_driver_param(4, &p);
    EXPECT_EQ(p.microstepMode, 5);
    EXPECT_EQ(p.resetSpeed, 777);
}

TEST_F(Zorvctl, ParamsSetRefusesAFileWithoutParametersAndReportsAPartialWrite)
{
    // A file without valid parameters is told apart from one that cannot
    // be read, and a folder or a never-ending file from both.
    const std::string bad = Path("bad.zqddp");
    Write(bad, "[MotionInfo]\r\nDrviverParam=0102\r\n");
    const std::string folder = Path("folder.zqddp");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    const std::string big = Path("big.zqddp");
    Write(big, QByteArray(70000, ';'));
    const std::pair<std::string, std::string> cases[] = {
        {bad, bad + " holds no driver parameters (no valid DrviverParam value in section MotionInfo)"},
        {Path("absent.zqddp"), "cannot open " + Path("absent.zqddp") + ": No such file or directory"},
        {folder, folder + " is a folder, not a driver parameter file"},
        {big, big + " is 70000 bytes; a driver parameter file holds at most 65536 bytes"},
        {"/dev/zero", "/dev/zero is more than 65536 bytes; a driver parameter file holds at most 65536 bytes"},
    };
    for (const auto& c : cases) {
        zorvsim_log_clear();
        const Result r = Ctl({"params", "set", c.first});
        EXPECT_EQ(r.code, kZorvctlBadFile) << c.first;
        EXPECT_EQ(r.err, "zorvctl: " + c.second + "\n");
        EXPECT_EQ(zorvsim_log_count(), 0u);
    }
    const std::string good = Path("good.zqddp");
    ASSERT_TRUE(WriteDrvParamFile(QString::fromStdString(good), CDrvParamRecords()));
    zorvsim_fail_writes(1, -19);
    const Result first = Ctl({"params", "set", good});
    EXPECT_EQ(first.code, kZorvctlLost);
    EXPECT_TRUE(Has(first.err, "axis 1 failed; nothing was written")) << first.err;
}

// An old-layout file holds step counts and no value types; the parameter file
// gives axis 1 3200 steps per revolution and 5 mm per revolution, so 3200
// steps are 5 mm.
TEST_F(Zorvctl, DownloadWithParamsConvertsAnOldLayoutFile)
{
    CDrvParamRecords records;
    records[0].microstepMode = 2;
    records[0].travelPerRev = 5.0f;
    const std::string params = Path("p.zqddp");
    ASSERT_TRUE(WriteDrvParamFile(QString::fromStdString(params), records));
    const std::string old = Path("old.csv");
    Write(old, "old header\r\na,0,1,3200,100,100,100,0,1,0\r\n");

    const Result r = Ctl({"download", old, "--params", params});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    // Kind 0, axis 0, move by (1) forward (0x40) in millimetres; 5.0f.
    EXPECT_EQ(StoredItem(0, 0), (std::vector<uint8_t>{0x00, 0x00, 0x41, 0x00, 0x00, 0xA0, 0x40, 0x64, 0x00, 0x64,
                                                      0x00, 0x64, 0x00, 0x00, 0x00}));

    // Read as the current layout, the same line is malformed.
    zorvsim_reset();
    zorvsim_set_latency_us(0);
    EXPECT_EQ(Ctl({"download", old}).code, kZorvctlBadFile);
    Write(Path("bad.zqddp"), "no parameters\r\n");
    const Result bad = Ctl({"download", old, "--params", Path("bad.zqddp")});
    EXPECT_EQ(bad.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(bad.err, "holds no driver parameters")) << bad.err;
    EXPECT_EQ(zorvsim_table_count(0), 0);

    // A current-layout file read as the old layout would shift every field:
    // refused, and said so.
    const std::string current = Path("current.csv");
    SaveTable(current, Delays({5}));
    const Result notOld = Ctl({"download", current, "--params", params});
    EXPECT_EQ(notOld.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(notOld.err, current + " has the current layout (its header names the value types), not the old "
                                          "one; --params is for old-layout files"))
        << notOld.err;
    EXPECT_EQ(zorvsim_log_count(), 0u);
}

// ---- firmware -------------------------------------------------------------------------

QByteArray FirmwareImage(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return b;
}

enum class Interrupt { None, PrepareWait, Data, FinishWait, LoseFinishReply };

struct FirmwareCase {
    const char* name;
    unsigned reenumerateMs;
    int rejectStage;
    Interrupt interrupt;
    int code;
    const char* says;  // part of the output (code 0) or of the error
    int completed;     // updates the controller completed
};

void PrintTo(const FirmwareCase& c, std::ostream* os)
{
    *os << c.name;
}

class Firmware : public Zorvctl, public ::testing::WithParamInterface<FirmwareCase> {};

// Stage and fault against outcome. The prepare stage waits 5.1 s for the
// controller, the finish stage 3.7 s; Ctrl+C stops the update between steps.
TEST_P(Firmware, EndsAsItShould)
{
    const FirmwareCase& c = GetParam();
    zorvsim_use_manual_clock(1);
    zorvsim_set_fw_reenumerate_ms(c.reenumerateMs);
    zorvsim_reject_fw_stage(c.rejectStage);
    const QByteArray image = FirmwareImage(1000);
    const std::string bin = Path("fw.bin");
    Write(bin, image);

    SignalRestore restore(SIGINT);
    restore.Set(SIG_IGN);
    bool verified = false;
    int sleeps = 0;
    ZorvctlHooks h = SimClock();
    h.sleep = [&](int ms) {
        ++sleeps;
        if ((c.interrupt == Interrupt::PrepareWait && sleeps == 1) || (c.interrupt == Interrupt::FinishWait && verified))
            std::raise(SIGINT);
        zorvsim_advance_ms(static_cast<unsigned>(ms));
    };
    int lastPercent = 0;
    int hundreds = 0;
    h.progress = [&](const std::string& what, int done, int total) {
        EXPECT_EQ(what, "firmware");
        EXPECT_EQ(total, 100);
        lastPercent = done;
        if (done == 100)
            verified = true;
        if (c.interrupt == Interrupt::Data && done >= 50 && done < 100)
            std::raise(SIGINT);
        // The controller restarts before its answer to the finish frame
        // arrives: the read of that answer fails. 100 comes after the last
        // data frame and again after the checksum.
        if (c.interrupt == Interrupt::LoseFinishReply && done == 100 && ++hundreds == 2)
            zorvsim_fail_reads(1, -110);
    };
    const Result r = Ctl({"firmware", bin}, h);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_TRUE(Has(c.code == kZorvctlOk ? r.out : r.err, c.says)) << r.out << r.err;
    EXPECT_EQ(zorvsim_fw_updates_completed(), c.completed);
    if (c.completed) {
        std::vector<uint8_t> got(2000);
        ASSERT_EQ(zorvsim_fw_image(got.data(), got.size()), 1000u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got.data()), 1000), image);
    }
    if (c.interrupt == Interrupt::Data) {
        EXPECT_LT(lastPercent, 100);
    }
    EXPECT_EQ(SignalRestore::Now(SIGINT), SIG_IGN);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Firmware,
    ::testing::Values(
        FirmwareCase{"Done", 1500, 0, Interrupt::None, kZorvctlOk, "firmware updated", 1},
        FirmwareCase{"PrepareNotBack", 6000, 0, Interrupt::None, kZorvctlFirmwareFailed,
                     "failed in stage 1 (prepare): the controller did not come back on USB after the prepare stage", 0},
        FirmwareCase{"PrepareRefused", 300, 1, Interrupt::None, kZorvctlFirmwareFailed,
                     "failed in stage 1 (prepare): the controller refused the stage\n", 0},
        FirmwareCase{"BeginRefused", 300, 2, Interrupt::None, kZorvctlFirmwareFailed,
                     "failed in stage 2 (begin): the controller refused the stage\n", 0},
        FirmwareCase{"DataRefused", 300, 3, Interrupt::None, kZorvctlFirmwareFailed,
                     "failed in stage 3 (data) after 0 of 1000 bytes", 0},
        FirmwareCase{"VerifyRefused", 300, 4, Interrupt::None, kZorvctlFirmwareFailed, "failed in stage 4 (verify)", 0},
        FirmwareCase{"FinishRefused", 300, 5, Interrupt::None, kZorvctlFirmwareFailed,
                     "failed in stage 5 (finish): the controller refused the stage; it stays in its loader\n", 0},
        FirmwareCase{"FinishUnanswered", 300, 0, Interrupt::LoseFinishReply, kZorvctlOk, "firmware updated", 1},
        FirmwareCase{"FinishNotBack", 4500, 0, Interrupt::None, kZorvctlFirmwareNoUsb,
                     "firmware written, but the controller did not come back on USB", 1},
        FirmwareCase{"CtrlCInPrepare", 1500, 0, Interrupt::PrepareWait, kZorvctlFirmwareFailed,
                     "interrupted by SIGINT in stage 1 (prepare)", 0},
        FirmwareCase{"CtrlCInData", 1500, 0, Interrupt::Data, kZorvctlFirmwareFailed,
                     "interrupted by SIGINT in stage 3 (data) after", 0},
        FirmwareCase{"CtrlCInFinish", 1500, 0, Interrupt::FinishWait, kZorvctlFirmwareNoUsb,
                     "interrupted by SIGINT while waiting for the controller", 1}),
    [](const ::testing::TestParamInfo<FirmwareCase>& i) { return std::string(i.param.name); });

// The image is read with the loader's bound: a device that never ends and a
// file larger than the loader takes are refused unread, with both sizes.
TEST_F(Zorvctl, AFirmwareImageTheLoaderCannotTakeIsRefusedUnread)
{
    QFile f(QString::fromStdString(Path("huge.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(4 * 1024 * 1024 + 1));   // sparse
    f.close();
    const std::pair<std::string, std::string> cases[] = {
        {Path("huge.bin"), Path("huge.bin") + " is 4194305 bytes; the controller's loader takes at most 4194304 bytes; "
                                              "nothing was sent"},
        {"/dev/zero", "/dev/zero is not a regular file (a device or a pipe), not a firmware image"},
        {dir.path().toStdString(), dir.path().toStdString() + " is a folder, not a firmware image"},
        {Path("none.bin"), "cannot open " + Path("none.bin") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        const Result r = Ctl({"firmware", c.first});
        EXPECT_EQ(r.code, kZorvctlBadFile) << c.first;
        EXPECT_EQ(r.err, "zorvctl: " + c.second + "\n");
        EXPECT_EQ(zorvsim_log_count(), 0u);
    }
}

// ---- triggers -------------------------------------------------------------------------

// The trigger window's records, worked out by hand: start on a rising PI2
// and a falling PI5, the other rules "none" (bit 10).
TEST_F(Zorvctl, TriggersSetStandardSendsTheWindowsRecordAndKeepsIt)
{
    const std::string ini = Path("PITrgInfo.ini");
    const Result r = Ctl({"triggers", "set-standard", "--start", "PI2:rise", "--and-start", "5:fall", "--file", ini});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_EQ(LastOut(), (Packet{0x5F, 0x12, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                                 0x04, 0x00, 0x00}));
    PortInTrigNor nor;
    zorvsim_get_trig_nor(&nor);
    EXPECT_EQ(nor.startMask, 0x0012);
    EXPECT_EQ(nor.startLevel, 0x0002);
    EXPECT_EQ(r.out, "standard triggers sent: start PI2 rise, and start PI5 fall, pause none, stop none, reset none "
                     "(record 12 00 02 00 00 04 00 00 00 04 00 00 00 04 00 00)\nkept in " +
                         ini + "\n");

    // The file is the window's: it reads the same record back.
    PortInTrigNor kept;
    ASSERT_TRUE(trig::ReadNor(QString::fromStdString(ini), &kept));
    EXPECT_EQ(std::memcmp(&kept, &nor, sizeof nor), 0);
    const Result get = Ctl({"triggers", "get", "--file", ini});
    ASSERT_EQ(get.code, kZorvctlOk) << get.err;
    EXPECT_TRUE(Has(get.out, "  start:     PI2 rise\n  and start: PI5 fall\n  pause:     none\n")) << get.out;
    EXPECT_TRUE(Has(get.out, "extended rules: 0 of 10\n")) << get.out;
    const QJsonObject json = ParseObject(Ctl({"triggers", "get", "--json", "--file", ini}).out);
    const QJsonObject start = json[QStringLiteral("standard")][QStringLiteral("start")].toObject();
    EXPECT_EQ(start[QStringLiteral("port")].toString(), QStringLiteral("PI2"));
    EXPECT_EQ(start[QStringLiteral("edge")].toString(), QStringLiteral("rise"));

    // Nothing given: every rule "none", the controller's rules cleared.
    ASSERT_EQ(Ctl({"triggers", "set-standard", "--no-save"}).code, kZorvctlOk);
    EXPECT_EQ(LastOut(), (Packet{0x5F, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                                 0x04, 0x00, 0x00}));
    ASSERT_TRUE(trig::ReadNor(QString::fromStdString(ini), &kept));
    EXPECT_EQ(kept.startMask, 0x0012) << "--no-save leaves the file alone";
}

struct ExtendedCase {
    std::vector<std::string> args;
    Packet packet;
    const char* says;
};

TEST_F(Zorvctl, TriggersSetExtendedSendsTheEntryAndKeepsTheList)
{
    const std::string ini = Path("PITrgInfo.ini");
    const ExtendedCase cases[] = {
        // PI4 rising, PO1 and PO3 with "或操作": 0x0008, 0x0008, 0x0805, type 0.
        {{"0", "--port", "PI4:rise", "--outputs", "1,3", "--op", "or"},
         {0x64, 0x00, 0x08, 0x00, 0x08, 0x00, 0x05, 0x08, 0x00, 0x00},
         "extended trigger 0 sent: PI4 rise: outputs or PO1 PO3"},
        // "无" as port: mask and value 0; a jump of 25, type 2 in bits 13-15.
        {{"1", "--port", "none", "--jump", "25"},
         {0x64, 0x01, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x40},
         "extended trigger 1 sent: none: jump 25"},
        // An offset of -5 on a falling PI10, type 1.
        {{"1", "--port", "10:fall", "--offset", "-5"},
         {0x64, 0x01, 0x00, 0x02, 0x00, 0x00, 0xFB, 0xFF, 0x00, 0x20},
         "extended trigger 1 sent: PI10 fall: offset -5"},
    };
    for (const ExtendedCase& c : cases) {
        std::vector<std::string> args{"triggers", "set-extended"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--file", ini});
        const Result r = Ctl(args);
        ASSERT_EQ(r.code, kZorvctlOk) << r.err;
        EXPECT_EQ(LastOut(), c.packet);
        EXPECT_TRUE(Has(r.out, c.says)) << r.out;
    }
    PortInTrigAdv stored;
    ASSERT_EQ(zorvsim_get_trig_adv(1, &stored), 1);
    EXPECT_EQ(stored.actionValue, 0xFFFB);

    // The file holds entries 0 and 1 (1 replaced), as the window's list.
    std::vector<PortInTrigAdv> list;
    ASSERT_TRUE(trig::ReadAdvList(QString::fromStdString(ini), &list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].actionValue, 0x0805);
    EXPECT_EQ(list[1].control, 0x2000);
    const Result get = Ctl({"triggers", "get", "--file", ini});
    EXPECT_TRUE(Has(get.out, "extended rules: 2 of 10\n  0  PI4 rise: outputs or PO1 PO3\n  1  PI10 fall: offset -5\n"))
        << get.out;

    // An index beyond the list's end is sent, but the list keeps no gap.
    const Result gap = Ctl({"triggers", "set-extended", "5", "--port", "PI1:rise", "--jump", "0", "--file", ini});
    EXPECT_EQ(gap.code, kZorvctlOk) << gap.err;
    EXPECT_EQ(zorvsim_get_trig_adv(5, &stored), 1);
    EXPECT_TRUE(Has(gap.out, "not kept in " + ini + ": its list holds 2 entries")) << gap.out;
    ASSERT_TRUE(trig::ReadAdvList(QString::fromStdString(ini), &list));
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(Zorvctl, TriggersRefuseWhatTheWindowCannotSetBeforeSendingAnything)
{
    const std::vector<std::vector<std::string>> bad = {
        {"triggers"},
        {"triggers", "set"},
        {"triggers", "set-standard", "--start", "PI11:rise"},
        {"triggers", "set-standard", "--start", "PI1"},
        {"triggers", "set-standard", "--pause", "3:up"},
        {"triggers", "set-standard", "--port", "1:rise"},
        {"triggers", "set-extended", "10", "--port", "1:rise", "--jump", "1"},
        {"triggers", "set-extended", "0", "--jump", "1"},
        {"triggers", "set-extended", "0", "--port", "1:rise"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--jump", "1", "--offset", "2"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--jump", "1001"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--offset", "-1001"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--outputs", "0,11"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--outputs", "1", "--op", "xor"},
        {"triggers", "set-extended", "0", "--port", "1:rise", "--jump", "1", "--op", "or"},
        {"triggers", "get", "--start", "1:rise"},
    };
    for (const auto& args : bad) {
        const Result r = Ctl(args);
        EXPECT_EQ(r.code, kZorvctlUsage) << args.back();
        EXPECT_EQ(zorvsim_log_count(), 0u) << args.back();
    }
    // The message names what the option expects.
    EXPECT_TRUE(Has(Ctl({"triggers", "set-extended", "0", "--port", "1:rise", "--jump", "1001"}).err,
                    "--jump N: 0 to 1000"));
}

// ---- what a download sends ---------------------------------------------------------

// Values that do not fit their field go out as the program reads them (the
// file format stays), with a warning naming the place and the value sent.
TEST_F(Zorvctl, ValuesThatDoNotFitTheirFieldAreSentWithAWarning)
{
    const std::string in = Path("wide.csv");
    Write(in, ActionsCsvHeader() +
                  "a,0,1,0,10.000,100,100,99999,0,1,2\r\n"   // speed 99999 keeps 16 bits: 34463
                  "b,3,99999999999\r\n"                        // 99999999999 mod 65536 = 59391
                  "c,9,20\r\n"                                 // kind 9 is read as a delay
                  "d,2,110000000000000001\r\n");              // bits above 15 are dropped
    const Result r = Ctl({"download", in});
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_EQ(r.err, in + ":2:24: warning: speed 99999 does not fit its field (0-65535); 34463 is sent, as the program "
                          "reads it\n" +
                         in + ":3:5: warning: delay 99999999999 does not fit its field (0-65535); 59391 is sent, as "
                              "the program reads it\n" +
                         in + ":4:3: warning: kind 9 does not fit its field (0-5); 3 (a delay) is sent, as the "
                              "program reads it\n" +
                         in + ":5:5: warning: output word 110000000000000001 does not fit its field (16 bits); 1 is "
                              "sent, as the program reads it\n");
    // 34463 = 0x869F; 59391 = 0xE7FF; the delay of item 2 is 20.
    EXPECT_EQ(StoredItem(0, 0), (std::vector<uint8_t>{0x00, 0x02, 0x41, 0x00, 0x00, 0x20, 0x41, 0x64, 0x00, 0x64,
                                                      0x00, 0x9F, 0x86, 0x00, 0x00}));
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
    const std::pair<int, const char*> kSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [sig, name] : kSignals) {
        SignalRestore restore(sig);
        restore.Set(CountingHandler);
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        ZorvctlHooks h;
        const int raised = sig;
        h.progress = [raised](const std::string& what, int done, int) {
            if (what == "downloading" && done == 4)
                std::raise(raised);
        };
        const Result r = Ctl({"download", in}, h);
        EXPECT_EQ(r.code, 128 + sig);
        EXPECT_EQ(r.err, std::string("zorvctl: download interrupted by ") + name +
                             " after 4 of 10 items; 4 item(s) (0-3) reached the controller's action table\n");
        EXPECT_EQ(zorvsim_table_count(0), 4);
        EXPECT_EQ(SignalRestore::Now(sig), &CountingHandler);
    }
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
    const Result r = Ctl({"run", "--from", "3"});
    EXPECT_EQ(r.code, kZorvctlTableCount);
    EXPECT_EQ(r.err, "zorvctl: the controller's action table holds 3 item(s) (0-2); item 3 is beyond it\n");
    EXPECT_TRUE(OutPackets({0x55}).empty());
    EXPECT_EQ(Ctl({"run", "--from", "2"}).code, kZorvctlOk);
    EXPECT_EQ(LastOut(), (Packet{0x55, 0x02, 0x00}));

    const Result empty = Ctl({"run-reset"});
    EXPECT_EQ(empty.code, kZorvctlTableCount);
    EXPECT_EQ(empty.err, "zorvctl: the controller's reset table holds 0 item(s); nothing to run\n");
}

// ---- messages ------------------------------------------------------------------------

TEST_F(Zorvctl, AFolderAsTheOutputIsSaidToBeOneBeforeAnythingIsRead)
{
    const std::string folder = dir.path().toStdString();
    const Result back = Ctl({"read-back", folder});
    EXPECT_EQ(back.code, kZorvctlBadFile);
    EXPECT_EQ(back.err, "zorvctl: " + folder + " is a folder; give the name of a table file; nothing was read\n");
    const Result slash = Ctl({"read-back", Path("new/")});
    EXPECT_EQ(slash.code, kZorvctlBadFile);
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(Path("d.zqddp"))));
    const Result params = Ctl({"params", "get", "-o", Path("d.zqddp")});
    EXPECT_EQ(params.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(params.err, Path("d.zqddp") + " is a folder; give the name of a driver parameter file")) << params.err;
    EXPECT_EQ(zorvsim_log_count(), 0u);

    // A save that fails names the system's reason.
    const Result missing = Ctl({"params", "get", "-o", Path("nowhere/p.zqddp")});
    EXPECT_EQ(missing.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(missing.err, "zorvctl: cannot write " + Path("nowhere/p.zqddp") + ": No such file or directory\n"))
        << missing.err;
}

} // namespace

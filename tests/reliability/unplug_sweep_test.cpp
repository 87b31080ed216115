// The controller unplugged at every transfer of every operation that talks
// to it (operation x k): the simulator leaves the bus just before bulk
// transfer k, for each k from the first transfer of the operation to the
// last. Each time: nothing crashes or hangs beyond the time-outs (waits run
// on the simulator's manual clock), the operation reports the failure, the
// link is closed, no file the operation would save is damaged, and once the
// controller is back a new connection works.
//
// The operations run as the command-line tool runs them (its code is the
// program's: the same model, files and library); the main frame's own
// operations (connect, polling, status and version reads) have their sweep
// in unplug_frame_test.cpp.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "drvparamfile.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"
#include "zorvctl.h"
#include "zorvlink.h"
#include "zorvsim.h"

namespace {

struct Result {
    int code;
    std::string out, err;
};

// Waits and time-outs run on the simulator's manual clock; the dead-man
// input of jog is a pipe whose end has come (the jog stops at once).
ZorvctlHooks Hooks()
{
    ZorvctlHooks h;
    h.sleep = [](int ms) { zorvsim_advance_ms(static_cast<unsigned>(ms)); };
    h.nowMs = [] { return static_cast<int64_t>(zorvsim_now_ms()); };
    return h;
}

Result Ctl(std::vector<std::string> args)
{
    args.insert(args.begin(), "zorvctl");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    ZorvctlHooks h = Hooks();
    int pipeFds[2];
    if (::pipe(pipeFds) == 0) {
        ::close(pipeFds[1]);
        h.stdinFd = pipeFds[0];
    }
    const int code = zorvctlMain(static_cast<int>(argv.size()), argv.data(), out, err, h);
    if (h.stdinFd > 0)
        ::close(h.stdinFd);
    return {code, out.str(), err.str()};
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A table of n items of every kind the table holds (kinds 0-3 for the reset
// table, 0-5 for the action table; every fourth a synchronized move, which
// travels in two packets).
QByteArray TableFile(int n, bool reset)
{
    CSerialActionModel m;
    for (int i = 0; i < n; ++i) {
        const int kind = i % (reset ? 4 : 6);
        SerialAction a;
        std::memset(&a, 0, sizeof a);
        a.kind = static_cast<uint8_t>(kind);
        if (kind == ZORV_ITEM_SELF) {
            a.self.axis = static_cast<uint8_t>(i % 6);
            a.self.motion.mode = 1;
            a.self.motion.targetPos = static_cast<float>(i) / 4.0f;
            a.self.motion.speed = 100;
            a.self.motion.direction = 1;
        } else if (kind == ZORV_ITEM_SYN) {
            for (SelfMotion& m6 : a.syn.motion.axis) {
                m6.mode = 1;
                m6.targetPos = static_cast<float>(i);
                m6.speed = 50;
            }
        } else if (kind == ZORV_ITEM_PORTOUT || kind == ZORV_ITEM_DELAY) {
            a.portOut.value = static_cast<uint16_t>(i + 1);
        }
        m.AppendRaw(QStringLiteral("item%1").arg(i), a);
    }
    return FormatActionsCsv(m);
}

class Sweep;

struct Operation {
    const char* name;
    // What the controller holds when the operation starts (set once; the
    // flash outlives an unplug).
    std::function<void(Sweep&)> controller;
    // The files the operation starts from (written before every run).
    std::function<void(Sweep&)> files;
    // The command line (paths relative to the test's folder are completed).
    std::vector<std::string> args;
    // Exit codes that report the lost controller.
    std::set<int> lostCodes;
    // A file the operation would write: it must be the old one after any
    // failure.
    const char* savedFile;
};

void PrintTo(const Operation& op, std::ostream* os)
{
    *os << op.name;
}

class Sweep : public ::testing::TestWithParam<Operation> {
public:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    std::string PathStd(const char* name) const { return Path(name).toStdString(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Reset();
    }
    void TearDown() override { zorvsim_reset(); }

    void Reset()
    {
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        zorvsim_use_manual_clock(1);
        zorvsim_set_fw_reenumerate_ms(300);
    }

    std::vector<std::string> Args(const Operation& op) const
    {
        std::vector<std::string> a = op.args;
        for (std::string& s : a)
            if (s.rfind("@", 0) == 0)
                s = PathStd(s.c_str() + 1);
        return a;
    }

    // Everything the folder holds, names and bytes.
    std::vector<std::pair<QString, QByteArray>> Folder() const
    {
        std::vector<std::pair<QString, QByteArray>> v;
        for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            v.emplace_back(n, ReadFile(m_dir.filePath(n)));
        return v;
    }

    QTemporaryDir m_dir;
};

TEST_P(Sweep, EveryTransferOfTheOperation)
{
    const Operation& op = GetParam();
    const auto started = std::chrono::steady_clock::now();

    // Once without a fault: it works, and its transfers are counted.
    op.controller(*this);
    op.files(*this);
    zorvsim_log_clear();
    const Result clean = Ctl(Args(op));
    ASSERT_EQ(clean.code, kZorvctlOk) << clean.err;
    const int transfers = static_cast<int>(zorvsim_log_count());
    ASSERT_GT(transfers, 0);

    for (int k = 0; k < transfers; ++k) {
        SCOPED_TRACE("unplugged before transfer " + std::to_string(k) + " of " + std::to_string(transfers));
        op.files(*this);
        const auto before = Folder();
        zorvsim_log_enable(0);   // the log would slow the long sweeps down
        zorvsim_unplug_before_transfer(k);
        const Result r = Ctl(Args(op));
        zorvsim_log_enable(1);

        // The failure is reported, by its code and in words.
        EXPECT_TRUE(op.lostCodes.count(r.code)) << "exit " << r.code << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(zorvsim_is_plugged());
        // The link is closed.
        EXPECT_EQ(zorvsim_open_handles(), 0);
        // No file was damaged: the folder holds what it held before.
        if (op.savedFile) {
            EXPECT_EQ(Folder(), before) << "the files changed";
        }
        // The controller back on the bus: a new connection works.
        zorvsim_set_plugged(1);
        zorvsim_advance_ms(1000);
        const Result again = Ctl({"status"});
        EXPECT_EQ(again.code, kZorvctlOk) << again.err;
        if (HasFailure())
            break;   // one k says enough; the rest would repeat it
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("[ sweep    ] %-28s %5d transfers, each unplugged: %.1f s\n", op.name, transfers, seconds);
}

void Nothing(Sweep&) {}

void TableFileOf(Sweep& s, int n, bool reset)
{
    WriteFile(s.Path("table.csv"), TableFile(n, reset));
}

void ControllerHolds(Sweep& s, int n, bool reset)
{
    TableFileOf(s, n, reset);
    std::vector<std::string> args{"download", s.PathStd("table.csv")};
    if (reset)
        args.push_back("--reset");
    ASSERT_EQ(Ctl(args).code, kZorvctlOk);
}

void OlderReadBack(Sweep& s)
{
    WriteFile(s.Path("back.csv"), "an older file that a failed read-back must leave alone\r\n");
}

void ParamFiles(Sweep& s)
{
    CDrvParamRecords records;
    records[2].microstepMode = 2;
    records[2].travelPerRev = 5.0f;
    ASSERT_TRUE(WriteDrvParamFile(s.Path("axes.zqddp"), records));
    WriteFile(s.Path("saved.zqddp"), "[MotionInfo]\r\nDrviverParam=older\r\n");
}

void FirmwareImage(Sweep& s)
{
    QByteArray image(200, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 13 + 1);
    WriteFile(s.Path("fw.bin"), image);
}

// A short action table without a pause, so that a run of it ends.
void ShortTable(Sweep& s)
{
    WriteFile(s.Path("table.csv"), TableFile(4, true));
    ASSERT_EQ(Ctl({"download", s.PathStd("table.csv")}).code, kZorvctlOk);
}

const std::set<int> kLost{kZorvctlLost};
const std::set<int> kFirmwareLost{kZorvctlFirmwareFailed, kZorvctlFirmwareNoUsb, kZorvctlLost};

const Operation kOperations[] = {
    {"status", Nothing, Nothing, {"status"}, kLost, nullptr},
    {"version", Nothing, Nothing, {"version"}, kLost, nullptr},
    {"progress", Nothing, Nothing, {"progress"}, kLost, nullptr},
    {"download action table 1200", Nothing, [](Sweep& s) { TableFileOf(s, 1200, false); },
     {"download", "@table.csv"}, kLost, nullptr},
    {"download reset table 1200", Nothing, [](Sweep& s) { TableFileOf(s, 1200, true); },
     {"download", "@table.csv", "--reset"}, kLost, nullptr},
    {"read back action table 1200", [](Sweep& s) { ControllerHolds(s, 1200, false); }, OlderReadBack,
     {"read-back", "@back.csv"}, kLost, "back.csv"},
    {"read back reset table 1200", [](Sweep& s) { ControllerHolds(s, 1200, true); }, OlderReadBack,
     {"read-back", "@back.csv", "--reset"}, kLost, "back.csv"},
    {"driver parameters read", Nothing, ParamFiles, {"params", "get", "-o", "@saved.zqddp"}, kLost,
     "saved.zqddp"},
    {"driver parameters write", Nothing, ParamFiles, {"params", "set", "@axes.zqddp"}, kLost, nullptr},
    {"firmware", Nothing, FirmwareImage, {"firmware", "@fw.bin"}, kFirmwareLost, nullptr},
    {"run", ShortTable, Nothing, {"run"}, kLost, nullptr},
    {"run and wait", ShortTable, Nothing, {"run", "--wait", "--timeout", "60"}, kLost, nullptr},
    {"pause", ShortTable, Nothing, {"pause"}, kLost, nullptr},
    {"continue", ShortTable, Nothing, {"continue"}, kLost, nullptr},
    {"terminate", ShortTable, Nothing, {"terminate"}, kLost, nullptr},
    {"run reset table", [](Sweep& s) { ControllerHolds(s, 4, true); }, Nothing, {"run-reset"}, kLost, nullptr},
    {"stop all axes", Nothing, Nothing, {"stop"}, kLost, nullptr},
    {"soft stop", Nothing, Nothing, {"stop", "2", "--soft"}, kLost, nullptr},
    {"reset", Nothing, Nothing, {"reset"}, kLost, nullptr},
    {"outputs", Nothing, Nothing, {"outputs", "0x405"}, kLost, nullptr},
    {"move and wait", Nothing, Nothing, {"move", "1", "--by", "2.5", "--wait", "--timeout", "60"}, kLost, nullptr},
    {"home all and wait", Nothing, Nothing, {"home", "all", "--wait", "--timeout", "60"}, kLost, nullptr},
    {"jog", Nothing, Nothing, {"jog", "3", "+"}, kLost, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Unplugged, Sweep, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                             std::string n;
                             bool up = true;
                             for (const char* p = info.param.name; *p; ++p) {
                                 if (*p == ' ') {
                                     up = true;
                                     continue;
                                 }
                                 n += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
                                 up = false;
                             }
                             return n;
                         });

}  // namespace

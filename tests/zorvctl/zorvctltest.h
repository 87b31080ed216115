// Helpers of the zorvctl tests: run the tool in-process, read the
// simulator's transfer log, write table files, look at its output.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "actiontestutil.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"
#include "zorvctl.h"
#include "zorvsim.h"

namespace zorvctltest {

// The exit code of zorvctlMain and everything it wrote to its two streams.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// hooks replaces the tool's clock and sleep, as SimClock does. When outStream or errStream is
// given, the output goes there and is also copied into the Result.
inline Result Ctl(std::vector<std::string> args, const ZorvctlHooks& hooks = {},
                  std::ostringstream* outStream = nullptr, std::ostringstream* errStream = nullptr)
{
    // zorvctlMain expects the program name in argv[0], so the tests pass only the arguments.
    args.insert(args.begin(), "zorvctl");
    std::vector<char*> argv;
    // The pointers lead into the strings of args. args is a copy owned by this call, so they stay
    // valid until zorvctlMain returns.
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream ownOut, ownErr;
    std::ostringstream& out = outStream ? *outStream : ownOut;
    std::ostringstream& err = errStream ? *errStream : ownErr;
    // The stream references pick the caller's streams or the local ones, so both cases go through
    // the same call.
    const int code = zorvctlMain(static_cast<int>(argv.size()), argv.data(), out, err, hooks);
    return {code, out.str(), err.str()};
}

// Sleeps and time-outs on the simulator's manual clock.
inline ZorvctlHooks SimClock()
{
    // With these hooks a wait or a timeout advances the simulator's clock instead of sleeping, so
    // tests with long timeouts finish at once.
    ZorvctlHooks h;
    h.sleep = [](int ms) { zorvsim_advance_ms(static_cast<unsigned>(ms)); };
    h.nowMs = [] { return static_cast<int64_t>(zorvsim_now_ms()); };
    return h;
}

using Packet = std::vector<uint8_t>;

// Every OUT packet the controller was offered, in order.
inline std::vector<Packet> OutPackets()
{
    // Only endpoint 0x02 entries are kept, and entries that zorvsim_log_get does not return are
    // skipped.
    std::vector<Packet> v;
    ZorvSimTransfer t;
    for (size_t i = 0; i < zorvsim_log_count(); ++i)
        if (zorvsim_log_get(i, &t) && t.endpoint == 0x02)
            v.emplace_back(t.bytes, t.bytes + t.length);
    return v;
}

// OUT packets whose first byte is one of `commands`.
inline std::vector<Packet> OutPackets(std::initializer_list<uint8_t> commands)
{
    // The log order is kept. A packet is added once for each entry of commands that matches its
    // first byte, and empty packets are skipped.
    std::vector<Packet> v;
    for (const Packet& p : OutPackets())
        for (uint8_t c : commands)
            if (!p.empty() && p[0] == c)
                v.push_back(p);
    return v;
}

// Returns an empty packet when nothing was sent, so a comparison fails cleanly and does not read
// past the end.
inline Packet LastOut()
{
    const std::vector<Packet> all = OutPackets();
    return all.empty() ? Packet{} : all.back();
}

class ZorvctlTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder, removed when the fixture is destroyed; Path builds names
    // inside it.
    QTemporaryDir dir;
    void SetUp() override
    {
        // The simulator is reset before each test, so the log, open counts and armed faults of an
        // earlier test never leak in. Latency 0 keeps transfers instantaneous.
        ASSERT_TRUE(dir.isValid());
        zorvsim_reset();
        zorvsim_set_latency_us(0);
    }
    // Resetting again after the test leaves no armed fault or unplugged state for the next test.
    void TearDown() override { zorvsim_reset(); }
    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    static void Write(const std::string& path, const QByteArray& bytes)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A short write would leave a truncated file that the tool would read as a different
        // input, so the size is asserted.
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray Read(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        // A file that cannot be opened reads as empty; callers that need the content assert that
        // it is not empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// ---- output, files and signals ---------------------------------------------------

inline std::vector<std::string> Lines(const std::string& text)
{
    // Splits at each '\n'. A final newline adds no empty last line, while a '\r' before it stays
    // in the line.
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

inline std::vector<std::string> Words(const std::string& line)
{
    // Splits at any run of whitespace; leading and trailing spaces give no empty words.
    std::vector<std::string> v;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        v.push_back(w);
    return v;
}

inline QJsonObject ParseObject(const std::string& line)
{
    // A parse error or a non-object is recorded as a non-fatal failure naming the line; the
    // function then still returns d.object(), which is empty in that case.
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString() << " in: " << line;
    EXPECT_TRUE(d.isObject()) << line;
    return d.object();
}

inline bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A table file of the given items, written with the program's own writer.
inline void SaveTable(const std::string& path, const std::vector<SerialAction>& items)
{
    // Items are named item0, item1 and so on. Writing through the program's own CSV writer keeps
    // the files in the format the tool reads.
    CSerialActionModel m;
    for (size_t i = 0; i < items.size(); ++i)
        m.AppendRaw(QStringLiteral("item%1").arg(i), items[i]);
    ASSERT_TRUE(SaveActionsCsv(m, QString::fromStdString(path)).ok());
}

// One delay item for each value, in the order given.
inline std::vector<SerialAction> Delays(std::initializer_list<uint16_t> ms)
{
    std::vector<SerialAction> v;
    for (uint16_t d : ms)
        v.push_back(MakeWordAction(ZORV_ITEM_DELAY, d));
    return v;
}

inline std::vector<uint8_t> StoredItem(int resetTable, int i)
{
    // The buffer holds 88 bytes, the size of the largest packed item, and only the n bytes the
    // simulator reports are returned.
    uint8_t b[88] = {};
    const int n = zorvsim_table_item(resetTable, i, b, sizeof b);
    return std::vector<uint8_t>(b, b + n);
}

// The disposition of a signal, put back at the end of a test whatever happens.
class SignalRestore {
public:
    // The disposition is saved at construction and put back in the destructor, so a handler set by
    // a test does not outlive it, even when an assertion ends the test early.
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

// The body is empty; installing it only replaces the signal's default action.
inline void CountingHandler(int) {}

}  // namespace zorvctltest

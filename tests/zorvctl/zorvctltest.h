// Helpers of the zorvctl tests: run the tool in-process, read the
// simulator's transfer log.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sstream>
#include <string>
#include <vector>

#include "zorvctl.h"
#include "zorvsim.h"

namespace zorvctltest {

struct Result {
    int code;
    std::string out;
    std::string err;
};

inline Result Ctl(std::vector<std::string> args, const ZorvctlHooks& hooks = {}, std::ostringstream* outStream = nullptr,
                  std::ostringstream* errStream = nullptr)
{
    args.insert(args.begin(), "zorvctl");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream ownOut, ownErr;
    std::ostringstream& out = outStream ? *outStream : ownOut;
    std::ostringstream& err = errStream ? *errStream : ownErr;
    const int code = zorvctlMain(static_cast<int>(argv.size()), argv.data(), out, err, hooks);
    return {code, out.str(), err.str()};
}

// Sleeps and time-outs on the simulator's manual clock.
inline ZorvctlHooks SimClock()
{
    ZorvctlHooks h;
    h.sleep = [](int ms) { zorvsim_advance_ms(static_cast<unsigned>(ms)); };
    h.nowMs = [] { return static_cast<int64_t>(zorvsim_now_ms()); };
    return h;
}

using Packet = std::vector<uint8_t>;

// Every OUT packet the controller was offered, in order.
inline std::vector<Packet> OutPackets()
{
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
    std::vector<Packet> v;
    for (const Packet& p : OutPackets())
        for (uint8_t c : commands)
            if (!p.empty() && p[0] == c)
                v.push_back(p);
    return v;
}

inline Packet LastOut()
{
    const std::vector<Packet> all = OutPackets();
    return all.empty() ? Packet{} : all.back();
}

class ZorvctlTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        zorvsim_reset();
        zorvsim_set_latency_us(0);
    }
    void TearDown() override { zorvsim_reset(); }
    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    static void Write(const std::string& path, const QByteArray& bytes)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray Read(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace zorvctltest

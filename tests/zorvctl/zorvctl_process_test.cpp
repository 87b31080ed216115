// The dead-man jog as a process of its own: a forked child runs zorvctl with
// pipes as standard input and output and its own simulated controller; the
// test ends the jog the ways an operator's session ends (Ctrl+C, SIGTERM,
// SIGHUP, SIGQUIT, the input closing) and the child reports what its
// controller saw.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "zorvctltest.h"
#include "../support/waituntil.h"

using namespace zorvctltest;

namespace {

struct ChildReport {
    int exitCode = -1;             // of zorvctlMain in the child
    std::vector<Packet> commands;  // OUT packets 0x60 and 0x61, in order
    int stateAfter = -1;           // motion state of the axis 10 s after the tool ended
    std::string stdoutText;
};

// Reads what is available on fd into text until `until` appears, the pipe
// closes or the deadline passes. Returns true when `until` was seen (or, for
// an empty `until`, the pipe closed).
bool ReadUntil(int fd, std::string& text, const std::string& until, std::chrono::seconds deadline)
{
    const auto seen = [&] { return !until.empty() && text.find(until) != std::string::npos; };
    bool closed = false;
    (void)zorvtest::WaitUntil(
        [&] {
            struct pollfd p = {fd, POLLIN, 0};
            if (!seen() && ::poll(&p, 1, 50) > 0) {
                char buf[512];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0)
                    text.append(buf, static_cast<size_t>(n));
                else
                    closed = true;
            }
            return seen() || closed;
        },
        zorvtest::Events::Leave, deadline);
    return until.empty() ? closed : seen();
}

void WriteAll(int fd, const std::string& s)
{
    size_t off = 0;
    while (off < s.size()) {
        const ssize_t n = ::write(fd, s.data() + off, s.size() - off);
        if (n <= 0)
            return;
        off += static_cast<size_t>(n);
    }
}

// The test's ends of the child's pipes; a callback that closes one sets it
// to -1.
struct ChildEnds {
    pid_t pid;
    int stdinWrite;
    int stdoutRead;
};

// Runs `zorvctl jog AXIS DIR ...` in a child. Once it says it is jogging (or
// at once, without waitForJogging), `end` ends it; the child then reports.
ChildReport RunJog(const std::vector<std::string>& jogArgs, int axis, const std::function<void(ChildEnds&)>& end,
                   bool waitForJogging = true)
{
    ChildReport report;
    int in[2], out[2], res[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(res) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return report;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return report;
    }
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1], res[0]})
            ::close(fd);
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        zorvsim_use_manual_clock(1);
        std::vector<std::string> args{"zorvctl"};
        args.insert(args.end(), jogArgs.begin(), jogArgs.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        ZorvctlHooks hooks;
        hooks.stdinFd = STDIN_FILENO;
        const int code = zorvctlMain(static_cast<int>(argv.size()), argv.data(), std::cout, std::cerr, hooks);
        // The test may have closed our output; the report goes elsewhere.
        std::signal(SIGPIPE, SIG_IGN);
        std::cout.flush();
        // Time passes: a soft stop has braked to a standstill, a jog that was
        // never stopped runs on at constant speed.
        zorvsim_advance_ms(10000);
        DevStatus st;
        zorvsim_get_dev_status(&st);
        std::ostringstream r;
        r << "code " << code << "\nstate " << int(st.axis[axis].motionState) << "\n";
        for (const Packet& p : OutPackets({0x60, 0x61})) {
            r << "packet";
            for (uint8_t b : p)
                r << ' ' << int(b);
            r << "\n";
        }
        WriteAll(res[1], r.str());
        ::_exit(0);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(res[1]);
    ChildEnds ends{pid, in[1], out[0]};
    if (!waitForJogging || ReadUntil(out[0], report.stdoutText, "jogging", std::chrono::seconds(60)))
        end(ends);
    else
        ADD_FAILURE() << "the child did not start jogging: " << report.stdoutText;
    // Standard input stays open until the child has reported, so that a
    // signal case is never ended by the input instead.
    std::string text;
    const bool reported = ReadUntil(res[0], text, "", std::chrono::seconds(60));
    if (ends.stdinWrite >= 0)
        ::close(ends.stdinWrite);
    if (ends.stdoutRead >= 0) {
        ReadUntil(ends.stdoutRead, report.stdoutText, "", std::chrono::seconds(5));
        ::close(ends.stdoutRead);
    }
    if (!reported)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(res[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "code") {
            w >> report.exitCode;
        } else if (key == "state") {
            w >> report.stateAfter;
        } else if (key == "packet") {
            Packet p;
            for (int b; w >> b;)
                p.push_back(static_cast<uint8_t>(b));
            report.commands.push_back(p);
        }
    }
    return report;
}

struct EndCase {
    const char* name;
    int signal;  // 0: close standard input
    const char* why;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeadManJog : public ::testing::TestWithParam<EndCase> {};

TEST_P(DeadManJog, EndsWithTheAxisStopped)
{
    const EndCase& c = GetParam();
    const ChildReport r = RunJog({"jog", "2", "+", "--speed", "400"}, 1, [&](ChildEnds& e) {
        if (c.signal) {
            ::kill(e.pid, c.signal);
        } else {
            ::close(e.stdinWrite);
            e.stdinWrite = -1;
        }
    });
    EXPECT_EQ(r.exitCode, kZorvctlOk) << r.stdoutText;
    EXPECT_NE(r.stdoutText.find(std::string("after ") + c.why), std::string::npos) << r.stdoutText;
    // The motion (the jog panel's record: acceleration, deceleration and
    // speed 400), then the soft stop of the same axis (0x61, axis 1, soft).
    ASSERT_EQ(r.commands.size(), 2u);
    EXPECT_EQ(r.commands[0], (Packet{0x60, 0x01, 0x40, 0, 0, 0, 0, 0x90, 0x01, 0x90, 0x01, 0x90, 0x01, 0, 0}));
    EXPECT_EQ(r.commands[1], (Packet{0x61, 0x01, 0x01}));
    EXPECT_EQ(r.stateAfter, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, DeadManJog,
                         ::testing::Values(EndCase{"SIGINT", SIGINT, "SIGINT"}, EndCase{"SIGTERM", SIGTERM, "SIGTERM"},
                                           EndCase{"SIGHUP", SIGHUP, "SIGHUP"}, EndCase{"SIGQUIT", SIGQUIT, "SIGQUIT"},
                                           EndCase{"InputClosed", 0, "the end of standard input"}),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// Lines typed on the input do not end the jog; only its end does.
TEST(DeadManJogInput, TypedLinesDoNotStopTheAxis)
{
    const ChildReport r = RunJog({"jog", "5", "-", "--hard"}, 4, [](ChildEnds& e) {
        WriteAll(e.stdinWrite, "\n\nkeep going\n");
        ::close(e.stdinWrite);
        e.stdinWrite = -1;
    });
    EXPECT_EQ(r.exitCode, kZorvctlOk);
    ASSERT_EQ(r.commands.size(), 2u);
    EXPECT_EQ(r.commands[1], (Packet{0x61, 0x04, 0x00}));
    EXPECT_EQ(r.stateAfter, 0);
}

// The reader of the tool's output going away must not kill it between the
// motion and the stop: its "jogging" line meets a closed pipe.
TEST(DeadManJogInput, AClosedOutputDoesNotKillItBeforeTheStop)
{
    const ChildReport r = RunJog(
        {"jog", "1", "+"}, 0,
        [](ChildEnds& e) {
            ::close(e.stdoutRead);
            e.stdoutRead = -1;
            ::close(e.stdinWrite);
            e.stdinWrite = -1;
        },
        false);
    EXPECT_EQ(r.exitCode, kZorvctlOk);
    ASSERT_EQ(r.commands.size(), 2u);
    EXPECT_EQ(r.commands[1], (Packet{0x61, 0x00, 0x01}));
    EXPECT_EQ(r.stateAfter, 0);
}

}  // namespace

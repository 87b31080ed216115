// zorvsim: the simulated controller as a device outside the program.
// `zorvsim serve` runs it; the other commands plug, unplug, set inputs,
// pulse a port, show its status and transfer log, arm faults, power-cycle
// it and erase its flash, all through its socket.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "numberparse.h"
#include "simclient.h"
#include "simpath.h"
#include "simproto.h"
#include "simserver.h"
#include "zorvsim.h"

namespace {

namespace proto = zorvsim::proto;

enum Exit {
    kDone = 0,
    kUsage = 2,
    kNoDaemon = 3,
    kSocket = zorvsim::kServeSocket,  // 4
    kState = zorvsim::kServeState,    // 5
    kLost = 6
};

const char* const kUsageText =
    "usage: zorvsim COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  serve [--state FILE | --no-state]\n"
    "                          run the simulated controller until Ctrl+C or SIGTERM\n"
    "  plug                    put the controller on the bus\n"
    "  unplug                  take the controller off the bus\n"
    "  inputs WORD             set the input ports (bit 0 = PI1 ... bit 9 = PI10)\n"
    "  pulse PORT [--width MS] one edge on input port PORT (1-10), and back after MS ms\n"
    "  status                  axes, ports, run state, firmware state, who holds the controller\n"
    "  log [--follow]          the transfer log in hex with times (--follow: keep printing)\n"
    "  fault WHAT [ARGS]       arm a fault: open, config, claim, close, write, short-write, read,\n"
    "                          short-read, reply, reject-stage, latency, reenumerate, clear\n"
    "  power-cycle             switch the controller off and on (motion, outputs and runs are lost)\n"
    "  erase                   flash back to the power-on defaults\n"
    "\n"
    "zorvsim COMMAND --help shows the help of one command.\n"
    "\n"
    "The socket is ZORVSIM_SOCKET, or $XDG_RUNTIME_DIR/zorvsim.sock.\n"
    "\n"
    "Exit codes: 0 done, 2 usage error, 3 no simulated controller listens on the socket,\n"
    "4 serve: another one listens there or the socket cannot be made, 5 serve: the state\n"
    "file cannot be used, or serve ended with the flash not saved to it, 6 the connection to\n"
    "the simulated controller was lost.\n";

struct CommandHelp {
    const char* name;
    const char* text;
};

const CommandHelp kHelp[] = {
    {"serve", "usage: zorvsim serve [--state FILE | --no-state]\n"
              "Runs one simulated controller on the socket until Ctrl+C, SIGTERM or SIGHUP. Every\n"
              "program started with the simulator's libusb-0.1.so.4 talks to it. Its flash (tables,\n"
              "driver parameters, triggers, versions) is kept in the state file, written whenever\n"
              "it changes; positions, motion, outputs and runs are not: a restart is a power cycle.\n"
              "--state FILE  the state file (default $XDG_STATE_HOME/zorvsim/controller.state,\n"
              "              or ~/.local/state/zorvsim/controller.state)\n"
              "--no-state    keep nothing: every start is a new controller\n"
              "A damaged state file is set aside (renamed FILE.damaged-DATE-TIME) with a message,\n"
              "and the controller starts from the power-on defaults. When the flash cannot be\n"
              "saved, serve says why on standard error, zorvsim status shows it (\"flash not saved:\n"
              "...\"), and serve ends with exit code 5 if it is still not saved at its end.\n"
              "Exit codes: 0 stopped with the flash saved, 2 usage, 4 another controller listens on\n"
              "the socket or the socket cannot be made, 5 the state file cannot be used, or the\n"
              "flash could not be saved to it.\n"},
    {"plug", "usage: zorvsim plug\nPuts the controller back on the bus; programs can open it again.\n"},
    {"unplug", "usage: zorvsim unplug\n"
               "Takes the controller off the bus: open handles fail (-19), motion and outputs end.\n"
               "The flash stays.\n"},
    {"inputs", "usage: zorvsim inputs WORD\n"
               "Sets the input ports: bit 0 is PI1 ... bit 9 is PI10. WORD is hexadecimal (0x...),\n"
               "binary (0b...) or decimal, 0-1023. Edges fire the stored triggers.\n"},
    {"pulse", "usage: zorvsim pulse PORT [--width MS]\n"
              "Input port PORT (1-10) changes once and changes back MS milliseconds later (default\n"
              "50): a rising and a falling edge when it stood low, for the triggers.\n"},
    {"status", "usage: zorvsim status\n"
               "Shows whether the controller is on the bus, which process holds it, the state file\n"
               "(and \"flash not saved: REASON\" while the flash cannot be written there), the run\n"
               "state, the firmware state, each axis (state, direction, speed, position, steps, drive)\n"
               "and the input and output ports.\n"},
    {"log", "usage: zorvsim log [--follow]\n"
            "Prints the transfer log: model time in seconds, process id, direction (OUT 0x02,\n"
            "IN 0x82), size asked for, result, and the bytes in hex. --follow keeps printing new\n"
            "transfers until Ctrl+C.\n"},
    {"fault", "usage: zorvsim fault WHAT [ARGS]\n"
              "  open N               the next N opens fail\n"
              "  config N             the next N set-configuration calls fail (-16)\n"
              "  claim N              the next N interface claims fail (-16)\n"
              "  close N              the next N closes fail (-5)\n"
              "  write N [RESULT]     the next N writes return RESULT (default -110) unseen\n"
              "  short-write N BYTES  the next N writes take only BYTES bytes\n"
              "  read N [RESULT]      the next N reads return RESULT (default -110); the reply is lost\n"
              "  short-read N DROP    the next N reads deliver DROP bytes fewer\n"
              "  reply HEX...         the next read delivers these bytes (at most 64), e.g. C0 03 00\n"
              "  reject-stage STAGE   firmware stage STAGE (1-5) is refused; 0 accepts all\n"
              "  latency US           microseconds added to every transfer\n"
              "  reenumerate MS       time off the bus after a restart (default 300)\n"
              "  clear                every fault off, latency and re-enumeration back to default\n"},
    {"power-cycle", "usage: zorvsim power-cycle\n"
                    "Switches the controller off and on: it leaves the bus for the re-enumeration\n"
                    "time and comes back with its flash only (no motion, outputs, runs or positions).\n"},
    {"erase", "usage: zorvsim erase\n"
              "Erases the flash: empty tables, power-on driver parameters, no triggers, default\n"
              "versions. A running sequence ends.\n"},
};

const char* helpOf(const std::string& cmd)
{
    for (const CommandHelp& h : kHelp)
        if (cmd == h.name)
            return h.text;
    return nullptr;
}

int usage(const std::string& msg)
{
    std::fprintf(stderr, "zorvsim: %s\nTry 'zorvsim --help'.\n", msg.c_str());
    return kUsage;
}

volatile sig_atomic_t g_interrupted = 0;
void onInterrupt(int)
{
    g_interrupted = 1;
}

class Tool {
public:
    int run(const std::vector<std::string>& args);

private:
    bool connect();
    // The defaults let a command pass only the op and one or two integers; rp and out are filled
    // only when given, and e travels in the request beside a and b.
    bool call(uint16_t op, int32_t a = 0, int32_t b = 0, const void* payload = nullptr, size_t n = 0,
              proto::Reply* rp = nullptr, std::vector<uint8_t>* out = nullptr, int64_t e = 0);
    int lost();
    int status();
    int log(bool follow);
    int fault(const std::vector<std::string>& args);
    void printEntry(const ZorvSimTransfer& t);

    // Shared by connect, call, status and log: connect must set its path and connect it before any
    // call, and status prints the path it holds.
    zorvsim::Client client_;
};

// Takes the socket path from zorvsim::socketPath each time and connects; on failure it prints that
// path, and every caller then returns kNoDaemon.
bool Tool::connect()
{
    client_.setPath(zorvsim::socketPath());
    if (client_.connect())
        return true;
    std::fprintf(stderr, "zorvsim: no simulated controller listens on %s (start one with 'zorvsim serve')\n",
                 client_.path().c_str());
    return false;
}

// Builds a zero-initialised request from op, a, b and e and succeeds only when the client reports
// Done. When rp is null a local reply takes the answer, so callers that need only success or
// failure need not declare one.
bool Tool::call(uint16_t op, int32_t a, int32_t b, const void* payload, size_t n, proto::Reply* rp,
                std::vector<uint8_t>* out, int64_t e)
{
    proto::Request rq{};
    rq.op = op;
    rq.a = a;
    rq.b = b;
    rq.e = e;
    proto::Reply local{};
    return client_.call(rq, payload, n, rp ? *rp : local, out, false) == zorvsim::Client::Done;
}

// The common ending for any failed request after a successful connect: one message, and exit code
// 6.
int Tool::lost()
{
    std::fprintf(stderr, "zorvsim: connection to the simulated controller lost\n");
    return kLost;
}

// Two requests, Info and GetDevStatus. The Info reply is a DeviceInfo followed by a text tail, so
// it may be longer than the struct; the DevStatus reply must match its size exactly. A failed call
// or a reply too short or of the wrong size is reported as a lost connection.
int Tool::status()
{
    std::vector<uint8_t> infoBytes, st;
    if (!call(proto::Info, 0, 0, nullptr, 0, nullptr, &infoBytes) || infoBytes.size() < sizeof(proto::DeviceInfo) ||
        !call(proto::GetDevStatus, 0, 0, nullptr, 0, nullptr, &st) || st.size() != sizeof(DevStatus))
        return lost();
    proto::DeviceInfo info;
    // Copied out of the byte vector rather than cast, so the struct's alignment never depends on
    // the vector's storage.
    std::memcpy(&info, infoBytes.data(), sizeof info);
    // The state file's path, then after a NUL why the flash is not saved.
    const std::string rest(infoBytes.begin() + sizeof info, infoBytes.end());
    // The tail "/s/controller.state", NUL, "disk full" gives that path and the error "disk full";
    // a tail without a NUL is all path with no error, because substr with npos takes the whole
    // rest; an empty tail means no state file.
    const size_t nul = rest.find('\0');
    const std::string statePath = rest.substr(0, nul);
    const std::string saveError = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
    DevStatus s;
    std::memcpy(&s, st.data(), sizeof s);

    // Unplugged is checked first, so a controller that is unplugged while restarting shows as
    // unplugged.
    std::string bus = !info.plugged ? "unplugged" : info.restarting ? "restarting (off the bus)" : "on the bus";
    std::printf("controller:  %s\n", bus.c_str());
    if (info.claimPid > 0)
        std::printf("held by:     process %d\n", info.claimPid);
    else
        std::printf("held by:     nobody\n");
    std::printf("connected:   %u process%s, %d open handle%s\n", info.clients, info.clients == 1 ? "" : "es",
                info.openHandles, info.openHandles == 1 ? "" : "s");
    std::printf("socket:      %s (zorvsim serve, process %d)\n", client_.path().c_str(), info.serverPid);
    // An empty path wins over any save error: with no state file nothing is said about saving.
    if (statePath.empty())
        std::printf("state file:  none (flash not kept)\n");
    else if (!saveError.empty())
        std::printf("state file:  %s; flash not saved: %s\n", statePath.c_str(), saveError.c_str());
    else
        std::printf("state file:  %s\n", statePath.c_str());
    // runTable 0 is idle, 1 the action table, and any other value is shown as the reset table.
    if (info.runTable == 0)
        std::printf("run:         idle\n");
    else
        std::printf("run:         %s, item %u%s\n", info.runTable == 1 ? "action table" : "reset table",
                    static_cast<unsigned>(info.runItem), info.runPaused ? ", paused" : "");
    std::printf("firmware:    %s; %d update%s completed\n",
                info.loader ? "loader runs (update in progress; only firmware frames answered)" : "running",
                info.fwCompleted, info.fwCompleted == 1 ? "" : "s");
    // Indexed with motionState & 3 below, so any state value picks one of these four names.
    static const char* const kState[] = {"stopped", "accelerating", "decelerating", "constant"};
    std::printf("axis  state         dir      speed    position (mm)        steps  drive\n");
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
        const AxisStatus& x = s.axis[a];
        const float pos = x.position;
        const int32_t steps = x.stepPosition;
        // The drive column reads bit a of driveOn: with driveOn 0x5, axes 1 and 3 show on and axis
        // 2 shows off.
        std::printf("%4d  %-12s  %-7s  %5u  %15.3f  %11d  %s\n", a + 1, kState[x.motionState & 3],
                    x.direction ? "forward" : "reverse", static_cast<unsigned>(x.speed), static_cast<double>(pos),
                    steps, (info.driveOn >> a) & 1 ? "on" : "off (holds)");
    }
    // Builds a port line with bit 0 leftmost: with ZORV_PORT_COUNT at 10, w = 0x005 gives "1 0 1 0
    // 0 0 0 0 0 0  (0x005)". The hex part is masked to 10 bits; the bit list shows as many bits as
    // ZORV_PORT_COUNT.
    auto ports = [](uint16_t w) {
        std::string t;
        for (int i = 0; i < ZORV_PORT_COUNT; ++i) {
            t += (w >> i) & 1 ? '1' : '0';
            t += i + 1 < ZORV_PORT_COUNT ? " " : "";
        }
        // The longest text, "  (0x3FF)", is 9 characters plus the terminator, well within 16.
        char hex[16];
        std::snprintf(hex, sizeof hex, "  (0x%03X)", w & 0x3FF);
        return t + hex;
    };
    std::printf("inputs:      PI1-PI10  %s\n", ports(info.inputs).c_str());
    std::printf("outputs:     PO1-PO10  %s\n", ports(info.outputs).c_str());
    // nowMs is model time in milliseconds, printed as seconds with three decimals.
    std::printf("model time:  %.3f s%s; %llu packet%s ignored\n", static_cast<double>(info.nowMs) / 1000.0,
                info.manualClock ? " (manual clock)" : "", static_cast<unsigned long long>(info.ignored),
                info.ignored == 1 ? "" : "s");
    return kDone;
}

// Prints one log row: time in seconds, process id, direction, the raw endpoint, the size asked
// for, the result and the bytes. Only endpoint 0x82 is labelled IN; any other value is labelled
// OUT while its own number is still printed.
void Tool::printEntry(const ZorvSimTransfer& t)
{
    std::string hex;
    char b[4];
    // Stops at ZORVSIM_MAX_PACKET whatever length claims; a length of zero or less gives an empty
    // byte column.
    for (int i = 0; i < t.length && i < ZORVSIM_MAX_PACKET; ++i) {
        // b holds " XX" and its terminator; only the first byte has no leading space.
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", t.bytes[i]);
        hex += b;
    }
    std::printf("%12.3f  %7d  %-3s 0x%02X  %3d  %5d  %s\n", static_cast<double>(t.timeMs) / 1000.0, t.pid,
                t.endpoint == 0x82 ? "IN" : "OUT", t.endpoint & 0xFF, t.requested, t.result, hex.c_str());
}

// Pages through the log with LogSince: a is the most records one reply may carry, e is the
// sequence number to start at, the reply's result is the record count and its value is compared
// with next to spot a restarted log. Without --follow it prints everything present and returns;
// with it, it polls until SIGINT or SIGTERM.
int Tool::log(bool follow)
{
    // sa_flags stays zero from the memset, so no SA_RESTART: a socket call blocked when Ctrl+C
    // arrives can fail, and the loop then sees the flag and ends with kDone rather than kLost.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::printf("%12s  %7s  %-8s  %3s  %5s  %s\n", "time (s)", "process", "endpoint", "ask", "result", "bytes");
    // Sequence number of the first record not yet printed; 0 asks for the log from its start.
    uint64_t next = 0;
    std::vector<uint8_t> bytes;
    for (;;) {
        proto::Reply rp{};
        // As many whole records as fit in the largest payload; a reply with exactly this many
        // means more may be waiting.
        const int32_t most = static_cast<int32_t>(proto::kMaxPayload / sizeof(ZorvSimTransfer));
        if (!call(proto::LogSince, most, 0, nullptr, 0, &rp, &bytes, static_cast<int64_t>(next))) {
            if (g_interrupted)
                return kDone;
            return lost();
        }
        // Resetting to 0 makes the next request print the new log from its beginning instead of
        // waiting for sequence numbers it may never reach.
        if (static_cast<uint64_t>(rp.value) < next)
            next = 0;  // the log was started afresh
        // The count is the smaller of the records actually received and the result, with a
        // negative result treated as 0, so a result larger than the payload never reads past the
        // bytes received.
        const size_t n = std::min(bytes.size() / sizeof(ZorvSimTransfer), static_cast<size_t>(std::max(0, rp.result)));
        for (size_t i = 0; i < n; ++i) {
            ZorvSimTransfer t;
            std::memcpy(&t, bytes.data() + i * sizeof t, sizeof t);
            printEntry(t);
            // Taken from each record's seq rather than counted, so a gap in the sequence is
            // skipped and never asked for again.
            next = t.seq + 1;
        }
        std::fflush(stdout);
        // A full page is fetched again at once, even without --follow, so a plain log with
        // 2×most+1 records makes three requests (most, most, then 1) and returns after the third.
        if (n > 0 && n == static_cast<size_t>(most))
            continue;  // more waiting
        if (!follow || g_interrupted)
            return kDone;
        // Follow mode polls ten times a second; the flag is checked again after the sleep so
        // Ctrl+C does not cost another request.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (g_interrupted)
            return kDone;
    }
}

// Each WHAT checks its own arguments before connecting, so a usage error never needs a running
// simulator, and then sends one request. Its a and b are the count and the value, or the value
// alone in a.
int Tool::fault(const std::vector<std::string>& args)
{
    if (args.empty())
        return usage("fault WHAT: which fault? (zorvsim fault --help lists them)");
    const std::string& what = args[0];
    // True only when argument i exists and is a whole number 0 to 1000000, written into *n.
    auto count = [&](size_t i, long* n) { return args.size() > i && zorv::ParseSigned(args[i], 0, 1000000, *n); };
    long n = 0, v = 0;
    struct Simple {
        const char* name;
        uint16_t op;
    };
    // Faults that take only a count, sent as a with b left 0.
    static const Simple kCounts[] = {{"open", proto::FailOpen},
                                     {"config", proto::FailConfig},
                                     {"claim", proto::FailClaim},
                                     {"close", proto::FailClose}};
    for (const Simple& s : kCounts) {
        if (what != s.name)
            continue;
        if (args.size() != 2 || !count(1, &n))
            return usage(std::string("fault ") + s.name + " N: a count 0-1000000");
        if (!connect())
            return kNoDaemon;
        return call(s.op, static_cast<int32_t>(n)) ? kDone : lost();
    }
    if (what == "write" || what == "read") {
        if (args.size() < 2 || args.size() > 3 || !count(1, &n))
            return usage("fault " + what + " N [RESULT]: N a count 0-1000000");
        // The default -110 applies when RESULT is left out, and it matches the default the fault
        // help text promises.
        v = -110;
        if (args.size() == 3 && !zorv::ParseSigned(args[2], -1000, 0, v))
            return usage("fault " + what + " N RESULT: RESULT 0 or a negative error code, -1000-0");
        if (!connect())
            return kNoDaemon;
        return call(what == "write" ? proto::FailWrites : proto::FailReads, static_cast<int32_t>(n),
                    static_cast<int32_t>(v))
                   ? kDone
                   : lost();
    }
    if (what == "short-write" || what == "short-read") {
        // The second number is the byte count (BYTES or DROP) in the range 0 to 64, sent as b.
        if (args.size() != 3 || !count(1, &n) || !zorv::ParseSigned(args[2], 0, 64, v))
            return usage("fault " + what + (what == "short-write" ? " N BYTES" : " N DROP") +
                         ": N a count 0-1000000, then a byte count 0-64");
        if (!connect())
            return kNoDaemon;
        return call(what == "short-write" ? proto::ShortWrites : proto::ShortReads, static_cast<int32_t>(n),
                    static_cast<int32_t>(v))
                   ? kDone
                   : lost();
    }
    // Each argument is read as one hexadecimal byte, with 0x added when missing, so "C0", "0xC0"
    // and "0XC0" all give 0xC0; "fault reply C0 03 00" sends the three bytes C0 03 00 as the
    // payload.
    if (what == "reply") {
        std::vector<uint8_t> bytes;
        for (size_t i = 1; i < args.size(); ++i) {
            unsigned long b;
            std::string t = args[i];
            if (t.rfind("0x", 0) != 0 && t.rfind("0X", 0) != 0)
                t = "0x" + t;
            if (!zorv::ParseUnsigned(t, 255, b))
                return usage("fault reply HEX...: bytes 00-FF in hexadecimal, not '" + args[i] + "'");
            bytes.push_back(static_cast<uint8_t>(b));
        }
        // The limit is ZORVSIM_MAX_PACKET; the message names 64.
        if (bytes.size() > ZORVSIM_MAX_PACKET)
            return usage("fault reply HEX...: at most 64 bytes");
        if (!connect())
            return kNoDaemon;
        // With no bytes given, a pointer to none is passed with length 0, so the payload pointer
        // is never null.
        static const uint8_t none = 0;
        return call(proto::OverrideReply, 0, 0, bytes.empty() ? &none : bytes.data(), bytes.size()) ? kDone : lost();
    }
    struct Value {
        const char* name;
        const char* arg;
        uint16_t op;
        long max;
    };
    // Faults with one value: the label for the message, the op, and an upper bound; the lower
    // bound is always 0.
    static const Value kValues[] = {{"reject-stage", "STAGE", proto::RejectFwStage, 5},
                                    {"latency", "US", proto::SetLatency, 10000000},
                                    {"reenumerate", "MS", proto::SetFwReenumerate, 3600000}};
    for (const Value& s : kValues) {
        if (what != s.name)
            continue;
        if (args.size() != 2 || !zorv::ParseSigned(args[1], 0, s.max, v))
            return usage(std::string("fault ") + s.name + " " + s.arg + ": 0-" + std::to_string(s.max));
        if (!connect())
            return kNoDaemon;
        return call(s.op, static_cast<int32_t>(v)) ? kDone : lost();
    }
    if (what == "clear") {
        if (args.size() != 1)
            return usage("fault clear: takes no further argument");
        if (!connect())
            return kNoDaemon;
        return call(proto::ClearFaults) ? kDone : lost();
    }
    // Reached for any WHAT not matched above, including a missing match for a WHAT that is valid
    // in another case.
    return usage("fault WHAT: open, config, claim, close, write, short-write, read, short-read, reply, "
                 "reject-stage, latency, reenumerate or clear, not '" +
                 what + "'");
}

// Order of steps: general help, then the known-command check via kHelp, then a per-command --help
// anywhere among the arguments, then argument parsing, and only after that a connection. A usage
// error therefore never needs the simulator, and serve never connects at all.
int Tool::run(const std::vector<std::string>& args)
{
    if (args.empty())
        return usage("no command given");
    const std::string& cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::fputs(kUsageText, stdout);
        return kDone;
    }
    const char* help = helpOf(cmd);
    if (!help)
        return usage("unknown command '" + cmd + "'");
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // "zorvsim fault open --help" prints the fault help without parsing any arguments, even when
    // they are malformed.
    for (const std::string& a : rest) {
        if (a == "--help" || a == "-h") {
            std::fputs(help, stdout);
            return kDone;
        }
    }

    // serve connects no client; it passes its options to zorvsim::serve and returns that
    // function's result as the exit code.
    if (cmd == "serve") {
        zorvsim::ServeOptions o;
        bool explicitSocket = false;
        // defaultSocket is the reverse of what socketPath reports through explicitSocket.
        o.socketPath = zorvsim::socketPath(&explicitSocket);
        o.defaultSocket = !explicitSocket;
        o.statePath = zorvsim::defaultStatePath();
        bool noState = false, state = false;
        // A repeated --state keeps the last file; --state needs a following non-empty name, so
        // "--state" at the end or "--state ''" is a usage error.
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == "--state") {
                if (i + 1 >= rest.size() || rest[i + 1].empty())
                    return usage("serve --state FILE: needs the state file's name");
                o.statePath = rest[++i];
                state = true;
            } else if (rest[i] == "--no-state") {
                noState = true;
            } else {
                return usage("serve [--state FILE | --no-state]: unexpected '" + rest[i] + "'");
            }
        }
        // Rejected in either order, since both flags are only recorded during the loop.
        if (noState && state)
            return usage("serve: --state and --no-state exclude each other");
        // An empty default path, with neither HOME nor XDG_STATE_HOME as the message says, is an
        // error only when state is wanted; --no-state clears any path.
        if (noState)
            o.statePath.clear();
        else if (o.statePath.empty())
            return usage("serve: no HOME or XDG_STATE_HOME for the state file; give --state FILE or --no-state");
        return zorvsim::serve(o);
    }

    if (cmd == "plug" || cmd == "unplug" || cmd == "status" || cmd == "power-cycle" || cmd == "erase") {
        if (!rest.empty())
            return usage(cmd + ": takes no arguments, not '" + rest[0] + "'");
        if (!connect())
            return kNoDaemon;
        if (cmd == "status")
            return status();
        // plug and unplug share SetPlugged, with a = 1 only for plug; power-cycle and erase also
        // send a = 0.
        const uint16_t op = cmd == "plug" || cmd == "unplug" ? proto::SetPlugged
                            : cmd == "power-cycle"           ? proto::PowerCycle
                                                             : proto::Erase;
        return call(op, cmd == "plug" ? 1 : 0) ? kDone : lost();
    }
    if (cmd == "inputs") {
        unsigned long w;
        // The upper bound 0x3FF keeps WORD within ten ports; the accepted forms are the ones the
        // message names.
        if (rest.size() != 1 || !zorv::ParseUnsigned(rest[0], 0x3FF, w))
            return usage("inputs WORD: 0-1023 (0x..., 0b... or decimal)" +
                         (rest.empty() ? std::string(", missing") : ", not '" + rest[0] + "'"));
        if (!connect())
            return kNoDaemon;
        return call(proto::SetInputs, static_cast<int32_t>(w)) ? kDone : lost();
    }
    if (cmd == "pulse") {
        // --width may come before or after PORT; the first other argument must be a port 1 to 10
        // (0 is turned away by port >= 1), and any later one is an error.
        unsigned long port = 0, width = 50;
        bool havePort = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == "--width") {
                // A zero width is refused here although ParseUnsigned would accept it.
                if (i + 1 >= rest.size() || !zorv::ParseUnsigned(rest[i + 1], 3600000, width) || width == 0)
                    return usage("pulse --width MS: 1-3600000 milliseconds" +
                                 (i + 1 < rest.size() ? ", not '" + rest[i + 1] + "'" : std::string(", missing")));
                ++i;
            } else if (!havePort && zorv::ParseUnsigned(rest[i], 10, port) && port >= 1) {
                havePort = true;
            } else if (!havePort) {
                return usage("pulse PORT: 1-10, not '" + rest[i] + "'");
            } else {
                return usage("pulse PORT [--width MS]: unexpected '" + rest[i] + "'");
            }
        }
        if (!havePort)
            return usage("pulse PORT: 1-10, missing");
        if (!connect())
            return kNoDaemon;
        // The port goes 0-based: "pulse 3 --width 20" sends a = 2, b = 20.
        return call(proto::PulseInput, static_cast<int32_t>(port - 1), static_cast<int32_t>(width)) ? kDone : lost();
    }
    if (cmd == "log") {
        bool follow = false;
        for (const std::string& a : rest) {
            // -f is accepted as a short form of --follow.
            if (a == "--follow" || a == "-f")
                follow = true;
            else
                return usage("log [--follow]: unexpected '" + a + "'");
        }
        if (!connect())
            return kNoDaemon;
        return log(follow);
    }
    // Only "fault" gets here: helpOf turned away unknown names, and every other known command
    // returned above.
    return fault(rest);
}

}  // namespace

int main(int argc, char** argv)
{
    // The program name is dropped, so args[0] is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    Tool tool;
    return tool.run(args);
}

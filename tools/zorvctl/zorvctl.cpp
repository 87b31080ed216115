#include "zorvctl.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "serialactioncsv.h"
#include "serialactionmodel.h"
#include "seqtransfer.h"
#include "softupdate.h"
#include "zorvfirmwarelink.h"
#include "zorvseqlink.h"
#include "zorvlink.h"

namespace {

// ---- help ------------------------------------------------------------------------

const char* const kUsage =
    "usage: zorvctl COMMAND [OPTIONS] [ARGS]\n"
    "\n"
    "Commands:\n"
    "  status [--watch]             show axes, input ports and status bits (--watch: 10 times a second until Ctrl+C)\n"
    "  version                      show the board versions\n"
    "  download FILE.csv [--reset] [--partial]\n"
    "                               write a table file into the action table (--reset: the reset table)\n"
    "  read-back FILE.csv [--reset] [--partial]\n"
    "                               read the action table (--reset: the reset table) into a table file\n"
    "  run [--from N]               run the action table from item N (default 0)\n"
    "  pause                        pause the running action table\n"
    "  continue                     continue the paused action table\n"
    "  terminate                    terminate the running action table\n"
    "  run-reset                    run the reset table\n"
    "  stop [AXIS]                  stop axis 1-6, or all axes\n"
    "  outputs WORD                 send an output-port word (0x..., 0b... or decimal, 0-65535)\n"
    "  firmware IMAGE.bin           replace the controller's firmware\n"
    "\n"
    "zorvctl COMMAND --help shows the help of one command.\n"
    "\n"
    "Exit codes: 0 done, 2 usage error, 3 no controller, 4 controller lost,\n"
    "5 unreadable, malformed or unwritable file, 6 firmware update failed,\n"
    "7 firmware written but the controller did not come back on USB.\n";

struct CommandHelp {
    const char* name;
    const char* text;
};

const CommandHelp kHelp[] = {
    {"status", "usage: zorvctl status [--watch]\n"
               "Reads the controller's status once and prints each axis's state, direction, speed,\n"
               "position and step position, the input ports PI1-PI10 and the three status bits.\n"
               "--watch  read and print 10 times a second until interrupted (Ctrl+C or SIGTERM).\n"},
    {"version", "usage: zorvctl version\n"
                "Prints the software, main board, driver board and communication board versions.\n"},
    {"download", "usage: zorvctl download FILE.csv [--reset] [--partial]\n"
                 "Reads the table file (the program's CSV layout) and writes its items to the\n"
                 "controller's action table, item i at index i.\n"
                 "--reset    write the reset table instead (items of kinds 0-3 only).\n"
                 "--partial  when the file has a malformed line, download the items before it;\n"
                 "           without it nothing is downloaded and the line is reported.\n"},
    {"read-back", "usage: zorvctl read-back FILE.csv [--reset] [--partial]\n"
                  "Reads the controller's action table (--reset: the reset table) and saves it as a\n"
                  "table file. Items are named as the program's editors name them: 单轴运动0, 多轴运动0,\n"
                  "端口输出0, 延时0, 复位序列0, 暂停0, one counter per kind.\n"
                  "--partial  when an item query fails, save the items read before it (exit code 4\n"
                  "           all the same); without it no file is written.\n"},
    {"run", "usage: zorvctl run [--from N]\n"
            "Runs the action table from item N (0-65535, default 0).\n"},
    {"pause", "usage: zorvctl pause\nPauses the running action table.\n"},
    {"continue", "usage: zorvctl continue\nContinues the paused action table.\n"},
    {"terminate", "usage: zorvctl terminate\nTerminates the running action table.\n"},
    {"run-reset", "usage: zorvctl run-reset\nRuns the reset table from its first item.\n"},
    {"stop", "usage: zorvctl stop [AXIS]\nStops axis AXIS (1-6), or all axes without an argument.\n"},
    {"outputs", "usage: zorvctl outputs WORD\n"
                "Sends the output-port word: bits 0-9 ports PO1-PO10, bits 10-12 the operation\n"
                "(1 set, 2 or, 3 and, 4 xor, 5 invert, 6 clear). WORD is hexadecimal (0x...),\n"
                "binary (0b...) or decimal, 0-65535. 0x400 switches all outputs off.\n"},
    {"firmware", "usage: zorvctl firmware IMAGE.bin\n"
                 "Replaces the controller's firmware with the image, in five stages: prepare and\n"
                 "reconnect, announce the size, the data in 56-byte frames, the checksum, finish and\n"
                 "reconnect. Exit code 6 when the controller refuses a stage, 7 when the image was\n"
                 "accepted but the controller did not come back on USB.\n"},
};

const char* HelpOf(const std::string& cmd)
{
    for (const CommandHelp& h : kHelp)
        if (cmd == h.name)
            return h.text;
    return nullptr;
}

// ---- small helpers -------------------------------------------------------------

// Parses 0x... (hex), 0b... (binary) or decimal into 0..max.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value)
{
    if (text.empty())
        return false;
    int base = 10;
    std::string digits = text;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text.substr(2);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        digits = text.substr(2);
    }
    if (digits.empty() || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    value = v;
    return true;
}

std::string Version(uint16_t v)
{
    return "V" + std::to_string(v / 1000) + "." + std::to_string((v % 1000) / 10) + "." + std::to_string(v % 10);
}

std::string Str(const QString& s)
{
    return s.toStdString();
}

std::atomic<bool> g_interrupted{false};

void OnSignal(int)
{
    g_interrupted.store(true);
}

// Installs SIGINT/SIGTERM handlers for as long as it lives.
class SignalGuard
{
public:
    SignalGuard()
    {
        g_interrupted.store(false);
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &m_oldInt);
        sigaction(SIGTERM, &sa, &m_oldTerm);
    }
    ~SignalGuard()
    {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
    }

private:
    struct sigaction m_oldInt;
    struct sigaction m_oldTerm;
};

class Ctl
{
public:
    Ctl(std::ostream& out, std::ostream& err, const ZorvctlHooks& hooks)
        : m_out(out), m_err(err), m_hooks(hooks)
    {
        if (!m_hooks.sleep)
            m_hooks.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        // Progress lines only where an operator watches them.
        m_progress = (&err == &std::cerr) && ::isatty(STDERR_FILENO);
    }

    ~Ctl()
    {
        if (m_open)
            ZORV_USB_CloseDevice();
    }

    int Run(std::vector<std::string> args);

private:
    int Usage(const std::string& msg)
    {
        m_err << "zorvctl: " << msg << "\n" << "Try 'zorvctl --help'.\n";
        return kZorvctlUsage;
    }
    int Lost(const std::string& what)
    {
        m_err << "zorvctl: controller lost: " << what << " failed\n";
        return kZorvctlLost;
    }
    bool Open()
    {
        if (ZORV_USB_OpenDevice() == 0) {
            m_err << "zorvctl: no controller found (USB 4152:0120); is it connected and accessible?\n";
            return false;
        }
        m_open = true;
        return true;
    }
    void Progress(const std::string& what, int done, int total)
    {
        if (!m_progress)
            return;
        const int pct = total > 0 ? done * 100 / total : 100;
        m_err << "\r" << what << " " << std::setw(3) << pct << "% (" << done << "/" << total << ")" << std::flush;
        if (done == total)
            m_err << "\n";
    }
    void Bar(int pct)
    {
        if (!m_progress)
            return;
        const int width = 40;
        const int fill = pct * width / 100;
        m_err << "\r[" << std::string(static_cast<size_t>(fill), '#') << std::string(static_cast<size_t>(width - fill), ' ')
              << "] " << std::setw(3) << pct << "%" << std::flush;
    }

    int Status(bool watch);
    int VersionCmd();
    int Download(const std::string& file, bool reset, bool partial);
    int ReadBack(const std::string& file, bool reset, bool partial);
    int Simple(const std::string& what, int result);
    int Firmware(const std::string& file);

    std::ostream& m_out;
    std::ostream& m_err;
    ZorvctlHooks m_hooks;
    bool m_progress = false;
    bool m_open = false;
};

int Ctl::Status(bool watch)
{
    static const char* const kState[] = {"stopped", "accelerating", "decelerating", "constant"};
    SignalGuard guard;
    for (bool first = true; first || (watch && !g_interrupted.load()); first = false) {
        DevStatus st;
        if (ZORV_USB_GetAllStatus(&st) < 1)
            return Lost("status query");
        if (!first)
            m_out << "\n";
        m_out << "axis  state         direction  speed  position      steps\n";
        for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
            const AxisStatus& x = st.axis[a];
            char line[128];
            std::snprintf(line, sizeof line, "%-5d %-13s %-10s %-6u ", a + 1, kState[x.motionState & 3],
                          x.direction ? "forward" : "reverse", static_cast<unsigned>(x.speed));
            // Positions carry '.' whatever the locale.
            m_out << line << Str(QString::number(static_cast<double>(x.position), 'f', 3)).append(14, ' ').substr(0, 14)
                  << x.stepPosition << "\n";
        }
        std::string ports;
        for (int p = 0; p < 10; ++p)
            ports += (st.inputPorts >> p) & 1 ? '1' : '0';
        m_out << "inputs PI1-PI10: " << ports << "\n";
        m_out << "status bits: " << static_cast<unsigned>(st.extraStatus & 7) << "\n" << std::flush;
        if (watch) {
            // 10 Hz; a signal ends the wait at the next 100 ms step.
            m_hooks.sleep(100);
        }
    }
    return kZorvctlOk;
}

int Ctl::VersionCmd()
{
    DevVersion v;
    if (ZORV_USB_GetDevVersion(&v) < 1)
        return Lost("version query");
    m_out << "software:            " << Version(v.software) << "\n"
          << "main board:          " << Version(v.mainBoard) << "\n"
          << "driver board:        " << Version(v.driverBoard) << "\n"
          << "communication board: " << Version(v.commBoard) << "\n";
    return kZorvctlOk;
}

int Ctl::Download(const std::string& file, bool reset, bool partial)
{
    CSerialActionModel model;
    const CsvLoadResult r = LoadActionsCsv(model, QString::fromLocal8Bit(file.c_str()));
    if (!r.opened) {
        m_err << "zorvctl: cannot open " << file << ": " << std::strerror(r.sysError) << "\n";
        return kZorvctlBadFile;
    }
    if (r.cause) {
        m_err << "zorvctl: cannot read " << file << ": " << std::strerror(r.sysError) << "\n";
        return kZorvctlBadFile;
    }
    if (r.stopLine) {
        m_err << file << ":" << r.stopLine << ": malformed line: " << Str(r.stopReason) << "\n";
        if (!partial) {
            m_err << "zorvctl: nothing was downloaded (--partial downloads the " << r.items << " item(s) read before it)\n";
            return kZorvctlBadFile;
        }
        m_err << "zorvctl: downloading the " << r.items << " item(s) read before it\n";
    }
    const int n = model.GetCount();
    if (n > 65536) {
        m_err << "zorvctl: " << file << " holds " << n << " items; a table has at most 65536\n";
        return kZorvctlBadFile;
    }
    if (reset) {
        for (int i = 0; i < n; ++i)
            if (model.GetAt(i).kind > ZORV_ITEM_DELAY) {
                m_err << "zorvctl: item " << i << " (\"" << Str(model.GetName(i)) << "\") is of kind "
                      << static_cast<unsigned>(model.GetAt(i).kind)
                      << "; the reset table holds kinds 0-3 only; nothing was downloaded\n";
                return kZorvctlBadFile;
            }
    }
    if (!Open())
        return kZorvctlNoController;
    const char* table = reset ? "reset table" : "action table";
    for (int i = 0; i < n; ++i) {
        const uint16_t index = static_cast<uint16_t>(i);
        const int res = reset ? ZORV_USB_SetResetSerial(index, &model.GetAt(i))
                              : ZORV_USB_SetSerialAction(index, &model.GetAt(i));
        if (res <= 0) {
            if (m_progress)
                m_err << "\n";
            return Lost("writing item " + std::to_string(i));
        }
        Progress("downloading", i + 1, n);
    }
    m_out << "downloaded " << n << " item(s) to the " << table << "\n";
    return kZorvctlOk;
}

int Ctl::ReadBack(const std::string& file, bool reset, bool partial)
{
    CZorvSequenceLink link;
    const SeqReadBack r = ReadBackSequence(link, reset ? SeqTable::Reset : SeqTable::Action,
                                           [this](int done, int total) { Progress("reading", done, total); });
    if (!r.countRead)
        return Lost("item count query");
    if (!r.complete()) {
        if (m_progress)
            m_err << "\n";
        if (!partial)
            return Lost("reading item " + std::to_string(r.failedIndex));
    }
    // The items as the editors keep them: up to the first failed query.
    CSerialActionModel model;
    for (size_t i = 0; i < r.actions.size(); ++i)
        model.AppendRaw(r.names[static_cast<qsizetype>(i)], r.actions[i]);
    const CsvSaveResult s = SaveActionsCsv(model, QString::fromLocal8Bit(file.c_str()));
    if (!s.opened) {
        m_err << "zorvctl: cannot create " << file << ": " << std::strerror(s.sysError) << "\n";
        return kZorvctlBadFile;
    }
    if (s.cause) {
        m_err << "zorvctl: writing " << file << " failed: " << std::strerror(s.sysError)
              << "; the old file is unchanged\n";
        return kZorvctlBadFile;
    }
    if (!r.complete()) {
        m_err << "zorvctl: wrote the " << model.GetCount() << " item(s) read before the failure into " << file << "\n";
        return Lost("reading item " + std::to_string(r.failedIndex));
    }
    m_out << "read " << model.GetCount() << " item(s) from the " << (reset ? "reset table" : "action table")
          << " into " << file << "\n";
    return kZorvctlOk;
}

int Ctl::Simple(const std::string& what, int result)
{
    if (result <= 0)
        return Lost(what);
    m_out << what << ": sent\n";
    return kZorvctlOk;
}

int Ctl::Firmware(const std::string& file)
{
    QFile f(QString::fromLocal8Bit(file.c_str()));
    if (!f.open(QIODevice::ReadOnly)) {
        m_err << "zorvctl: cannot open " << file << ": " << Str(f.errorString()) << "\n";
        return kZorvctlBadFile;
    }
    const QByteArray image = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_err << "zorvctl: cannot read " << file << ": " << Str(f.errorString()) << "\n";
        return kZorvctlBadFile;
    }
    if (image.isEmpty()) {
        m_err << "zorvctl: " << file << " is empty\n";
        return kZorvctlBadFile;
    }
    if (static_cast<unsigned long long>(image.size()) > 0xFFFFFFFFull) {
        m_err << "zorvctl: " << file << " is larger than 4 GiB\n";
        return kZorvctlBadFile;
    }
    if (!Open())
        return kZorvctlNoController;

    CZorvFirmwareLink link;
    CSoftUpdateEngine engine(link);
    engine.SetImage(image);
    engine.SetProgress([this](int p) { Bar(p); });
    SignalGuard guard;
    // A signal only sets a flag; pass it on to the engine between its steps.
    engine.SetSleep([&](int ms) {
        if (g_interrupted.load())
            engine.RequestStop();
        m_hooks.sleep(ms);
    });
    m_out << "updating firmware with " << file << " (" << image.size() << " bytes, checksum 0x" << std::hex
          << std::uppercase << CSoftUpdateEngine::ImageChecksum(image) << std::dec << std::nouppercase << ")\n"
          << std::flush;
    const SoftUpdOutcome outcome = engine.Run();
    if (m_progress)
        m_err << "\n";
    // The engine closed and reopened the link itself; whatever is open now
    // is closed at the end as usual.
    switch (outcome) {
    case SoftUpdOutcome::Done:
        m_out << "firmware updated\n";
        return kZorvctlOk;
    case SoftUpdOutcome::DoneNoUsb:
        m_err << "zorvctl: firmware written, but the controller did not come back on USB\n";
        return kZorvctlFirmwareNoUsb;
    case SoftUpdOutcome::Aborted:
    default: {
        static const char* const kStage[] = {"", "prepare (the controller did not come back)", "begin", "data",
                                             "verify", "finish"};
        const int s = engine.EndStage();
        m_err << "zorvctl: firmware update failed in stage " << s << " (" << kStage[s >= 1 && s <= 5 ? s : 0] << ")";
        if (s == 3)
            m_err << " after " << engine.BytesSent() << " of " << image.size() << " bytes";
        m_err << "\n";
        return kZorvctlFirmwareFailed;
    }
    }
}

int Ctl::Run(std::vector<std::string> args)
{
    if (args.empty())
        return Usage("no command given");
    const std::string cmd = args[0];
    args.erase(args.begin());
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        if (!args.empty() && HelpOf(args[0])) {
            m_out << HelpOf(args[0]);
            return kZorvctlOk;
        }
        m_out << kUsage;
        return kZorvctlOk;
    }
    if (!HelpOf(cmd))
        return Usage("unknown command '" + cmd + "'");
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            m_out << HelpOf(cmd);
            return kZorvctlOk;
        }

    // Options and positional arguments of the command.
    std::vector<std::string> pos;
    bool watch = false, reset = false, partial = false;
    std::string from;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--watch" && cmd == "status")
            watch = true;
        else if (a == "--reset" && (cmd == "download" || cmd == "read-back"))
            reset = true;
        else if (a == "--partial" && (cmd == "download" || cmd == "read-back"))
            partial = true;
        else if (a == "--from" && cmd == "run") {
            if (i + 1 >= args.size())
                return Usage("--from needs an item number");
            from = args[++i];
        } else if (a.size() > 1 && a[0] == '-' && !(cmd == "outputs" && a.size() > 1 && std::isdigit(static_cast<unsigned char>(a[1]))))
            return Usage("unknown option '" + a + "' for " + cmd);
        else
            pos.push_back(a);
    }
    auto wantArgs = [&](size_t min, size_t max) { return pos.size() >= min && pos.size() <= max; };

    if (cmd == "status" || cmd == "version" || cmd == "pause" || cmd == "continue" || cmd == "terminate" ||
        cmd == "run-reset" || cmd == "run") {
        if (!wantArgs(0, 0))
            return Usage(cmd + " takes no arguments");
    } else if (cmd == "stop") {
        if (!wantArgs(0, 1))
            return Usage("stop takes at most one axis");
    } else if (!wantArgs(1, 1)) {
        return Usage(cmd + " needs exactly one argument");
    }

    if (cmd == "download")
        return Download(pos[0], reset, partial);
    if (cmd == "firmware")
        return Firmware(pos[0]);

    // Validate arguments before touching the controller.
    unsigned long number = 0;
    if (cmd == "run" && !from.empty() && !ParseNumber(from, 65535, number))
        return Usage("--from needs an item number 0-65535");
    if (cmd == "stop" && !pos.empty() && (!ParseNumber(pos[0], 6, number) || number < 1))
        return Usage("AXIS must be 1-6");
    if (cmd == "outputs" && !ParseNumber(pos[0], 0xFFFF, number))
        return Usage("WORD must be 0-65535 (0x..., 0b... or decimal)");

    if (!Open())
        return kZorvctlNoController;
    if (cmd == "status")
        return Status(watch);
    if (cmd == "version")
        return VersionCmd();
    if (cmd == "read-back")
        return ReadBack(pos[0], reset, partial);
    if (cmd == "run")
        return Simple("run action table from item " + std::to_string(number),
                      ZORV_USB_ExcSerailAction(static_cast<uint16_t>(number)));
    if (cmd == "pause")
        return Simple("pause", ZORV_USB_SerailActionStop(0));
    if (cmd == "continue")
        return Simple("continue", ZORV_USB_SerailActionContinue());
    if (cmd == "terminate")
        return Simple("terminate", ZORV_USB_SerailActionStop(1));
    if (cmd == "run-reset")
        return Simple("run reset table", ZORV_USB_ExcResetSerail(0));
    if (cmd == "stop")
        return pos.empty() ? Simple("stop all axes", ZORV_USB_StopMotion(6))
                           : Simple("stop axis " + std::to_string(number),
                                    ZORV_USB_StopMotion(static_cast<uint8_t>(number - 1)));
    if (cmd == "outputs") {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04lX", number);
        return Simple(std::string("outputs ") + hex, ZORV_USB_SetPortOut(static_cast<uint16_t>(number)));
    }
    return Usage("unknown command '" + cmd + "'");
}

} // namespace

int zorvctlMain(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    return zorvctlMain(argc, argv, out, err, ZorvctlHooks{});
}

int zorvctlMain(int argc, char** argv, std::ostream& out, std::ostream& err, const ZorvctlHooks& hooks)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    Ctl ctl(out, err, hooks);
    return ctl.Run(args);
}

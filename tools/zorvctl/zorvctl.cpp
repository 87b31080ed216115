// The tool around the commands: the command line taken apart by the command
// table, the controller opened (and closed at the end) for a command that
// asks for it, progress lines, and the messages every command shares.
#include "zorvctl.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ctlcommand.h"
#include "ctlhelp.h"
#include "ctlutil.h"
#include "usbdiag.h"
#include "zorvlink.h"

using namespace ctl;

namespace {

// The context handed to each command. It holds the parsed options, the streams, the hooks with
// their defaults filled in, whether a progress line is unfinished, and whether it opened the
// controller.
class Ctl : public CtlCommandContext {
public:
    Ctl(std::ostream& out, std::ostream& err, const ZorvctlHooks& hooks) : m_out(out), m_err(err), m_hooks(hooks)
    {
        // Empty hooks get real defaults here, so commands call sleep and nowMs without checking
        // them; progress stays empty and is handled in Progress.
        if (!m_hooks.sleep)
            m_hooks.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        if (!m_hooks.nowMs)
            m_hooks.nowMs = [] {
                using namespace std::chrono;
                return static_cast<int64_t>(
                    duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
            };
        // Progress lines only where an operator watches them.
        m_tty = (&err == &std::cerr) && ::isatty(STDERR_FILENO);
    }

    // The controller is closed only if Open succeeded, so whichever way a command returns, what it
    // opened is closed.
    ~Ctl()
    {
        if (m_open)
            ZORV_USB_CloseDevice();
    }

    int Run(std::vector<std::string> args);

    std::ostream& Out() override { return m_out; }
    std::ostream& Err() override { return m_err; }
    bool Flag(const char* name) const override { return m_opts.count(name) != 0; }
    const std::string& Opt(const char* name) const override { return m_opts.at(name); }
    const std::map<std::string, std::string>& Options() const override { return m_opts; }
    int Usage(const std::string& msg) override
    {
        m_err << "zorvctl: " << msg << "\n"
              << "Try 'zorvctl --help'.\n";
        return kZorvctlUsage;
    }
    int Lost(const std::string& what) override
    {
        // Ending the progress line first keeps this message from landing after a half-drawn bar.
        EndProgressLine();
        m_err << "zorvctl: controller lost: " << what << " failed\n";
        return kZorvctlLost;
    }
    int Sent(const std::string& what, int result) override
    {
        // As in zorvlink's command results, zero or a negative value is a failed write; only a
        // positive byte count prints "sent".
        if (result <= 0)
            return Lost(what);
        m_out << what << ": sent\n" << std::flush;
        return kZorvctlOk;
    }
    int Open() override;
    void Progress(const std::string& what, int done, int total) override;
    void EndProgressLine() override
    {
        if (m_midLine)
            m_err << "\n";
        m_midLine = false;
    }
    const ZorvctlHooks& Hooks() const override { return m_hooks; }

private:
    std::ostream& m_out;
    std::ostream& m_err;
    ZorvctlHooks m_hooks;
    std::map<std::string, std::string> m_opts;
    bool m_tty = false;
    bool m_midLine = false;
    bool m_open = false;
};

int Ctl::Open()
{
    // ZORV_USB_OpenDevice returns 1 when open. On 0, the bus is scanned to choose the message and
    // the exit code.
    if (ZORV_USB_OpenDevice() != 0) {
        m_open = true;
        return kZorvctlOk;
    }
    // zorvlink only says "no"; look at the bus to say why.
    const UsbDiagResult d = DiagnoseUsbOpen();
    switch (d.what) {
    case UsbDiagnosis::NotOnBus:
        m_err << "zorvctl: no controller on the bus (USB 4152:0120); is it plugged in and switched on?\n";
        return kZorvctlNoController;
    case UsbDiagnosis::NoPermission:
        m_err << "zorvctl: no permission on the device node " << d.node << " (install the udev rule: see README)\n";
        return kZorvctlNoPermission;
    case UsbDiagnosis::Busy:
        m_err << "zorvctl: the controller (" << d.node
              << ") is held by another program; disconnect it there (Quintara: 断开设备) and try again\n";
        return kZorvctlBusy;
    case UsbDiagnosis::Opens:
        // The first failure has passed; one more try.
        if (ZORV_USB_OpenDevice() != 0) {
            m_open = true;
            return kZorvctlOk;
        }
        m_err << "zorvctl: the controller (" << d.node << ") is on the bus but could not be opened\n";
        return kZorvctlNoController;
    case UsbDiagnosis::OtherError:
    default:
        // libusb may fail an open without an errno: never "Success".
        m_err << "zorvctl: the controller (" << d.node << ") is on the bus but could not be opened"
              << (d.error ? ": " + ErrorText(d.error) : std::string(", and libusb gave no reason")) << "\n";
        return kZorvctlNoController;
    }
}

void Ctl::Progress(const std::string& what, int done, int total)
{
    // A progress hook takes over entirely, even on a terminal. Without one, progress is drawn only
    // when err is std::cerr and standard error is a terminal.
    if (m_hooks.progress) {
        m_hooks.progress(what, done, total);
        return;
    }
    if (!m_tty)
        return;
    if (what == "firmware") {
        const int width = 40;
        // For firmware, done is a percent: 50 fills 20 of the 40 cells and prints " 50%". The bar
        // is redrawn in place with \r and stays open until EndProgressLine.
        const int fill = done * width / 100;
        char pct[8];
        std::snprintf(pct, sizeof pct, "%3d%%", done);
        m_err << "\r[" << std::string(static_cast<size_t>(fill), '#')
              << std::string(static_cast<size_t>(width - fill), ' ') << "] " << pct << std::flush;
        m_midLine = true;
        return;
    }
    // Widening to long long keeps done*100 from overflowing int, and a total of 0 shows 100%.
    // Three of twelve prints "reading  25% (3/12)".
    const int pct = total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 100;
    char line[64];
    std::snprintf(line, sizeof line, "%3d%% (%d/%d)", pct, done, total);
    m_err << "\r" << what << " " << line << std::flush;
    // Once done reaches total, the line ends with a newline; until then it stays open for the next
    // \r redraw.
    m_midLine = done != total;
    if (done == total)
        m_err << "\n";
}

int Ctl::Run(std::vector<std::string> args)
{
    if (args.empty())
        return Usage("no command given");
    const std::string cmd = args[0];
    // The command name is removed, so args holds only what follows it.
    args.erase(args.begin());
    if (cmd == "--version") {
        m_out << "zorvctl " << ZORVCTL_VERSION << "\n";
        return kZorvctlOk;
    }
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        // "help download" shows that command's help; an unknown or missing name shows the general
        // usage.
        const CommandSpec* c = args.empty() ? nullptr : FindCommand(args[0]);
        m_out << (c ? c->help : UsageText());
        return kZorvctlOk;
    }
    const CommandSpec* def = FindCommand(cmd);
    if (!def)
        return Usage("unknown command '" + cmd + "'");
    // --help or -h anywhere after the command shows its help before options are parsed, even where
    // it would be an option's value.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            m_out << def->help;
            return kZorvctlOk;
        }

    // Options and positional arguments of the command. An option's value is
    // the next argument whatever it looks like (--by -2.5).
    std::vector<std::string> pos;
    // A valued option takes the next argument, whatever it is, and a repeated option keeps its
    // last value. A dash followed by a digit is positional, so "-3" passes through, as does "-"
    // alone.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (InList(def->valued, a)) {
            if (i + 1 >= args.size())
                return Usage(a + " needs a value");
            m_opts[a] = args[++i];
        } else if (InList(def->flags, a)) {
            m_opts[a] = "1";
        } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]))) {
            return Usage("unknown option '" + a + "' for " + cmd);
        } else {
            pos.push_back(a);
        }
    }
    // The count is checked before the command runs. Commands without arguments, stop, and the rest
    // each get their own wording.
    if (pos.size() < def->minArgs || pos.size() > def->maxArgs) {
        if (def->maxArgs == 0)
            return Usage(cmd + " takes no arguments");
        if (cmd == "stop")
            return Usage("stop takes at most one axis");
        return Usage(cmd + " needs " + (def->minArgs == 1 ? "exactly one argument" : "two arguments") +
                     "; see zorvctl " + cmd + " --help");
    }
    // Each command checks its arguments before it opens the controller.
    return def->run(*this, pos);
}

}  // namespace

// Empty hooks mean real sleep, the steady clock and terminal progress.
int zorvctlMain(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    return zorvctlMain(argc, argv, out, err, ZorvctlHooks{});
}

int zorvctlMain(int argc, char** argv, std::ostream& out, std::ostream& err, const ZorvctlHooks& hooks)
{
    std::vector<std::string> args;
    // argv[0], the program's name, is skipped.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    Ctl ctl(out, err, hooks);
    return ctl.Run(args);
}

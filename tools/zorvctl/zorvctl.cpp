#include "zorvctl.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ctlcommand.h"
#include "ctlformat.h"
#include "ctlutil.h"
#include "drvderive.h"
#include "drvparamfile.h"
#include "firmwareimage.h"
#include "packets.h"
#include "platform/profile.h"
#include "preview.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"
#include "seqtransfer.h"
#include "softupdate.h"
#include "usbdiag.h"
#include "zorvfirmwarelink.h"
#include "zorvlink.h"
#include "zorvseqlink.h"

using namespace ctl;

namespace {

// ---- commands and their help -------------------------------------------------------

struct CommandSpec {
    const char* name;
    size_t minArgs, maxArgs;  // positional arguments
    const char* flags;        // options without a value, blank-separated
    const char* valued;       // options that take the next argument as their value
    const char* help;
};

const CommandSpec kCommands[] = {
    {"status", 0, 0, "--watch --json", "",
     "usage: zorvctl status [--watch] [--json]\n"
     "Reads the controller's status once and prints each axis's state, direction, speed,\n"
     "position and step position, the input ports PI1-PI10 and the three status bits.\n"
     "--watch  read and print 10 times a second until Ctrl+C, SIGTERM or SIGHUP.\n"
     "--json   one JSON object per line (per sample with --watch), with a \"time\" stamp.\n"},
    {"version", 0, 0, "--json", "",
     "usage: zorvctl version [--json]\n"
     "Prints the software, main board, driver board and communication board versions.\n"},
    {"progress", 0, 0, "--watch --json", "",
     "usage: zorvctl progress [--watch] [--json]\n"
     "Prints the progress of the running sequence: whether one runs, the current item, and\n"
     "per axis the step position at the item's start and the steps moved since.\n"
     "--watch and --json as for status.\n"},
    {"wait", 0, 0, "--idle --run-done", "--timeout",
     "usage: zorvctl wait [--idle] [--run-done] [--timeout SECONDS]\n"
     "Returns when every axis stopped (--idle) and/or no sequence runs any more (--run-done);\n"
     "without either option, when both hold. It polls 10 times a second.\n"
     "--timeout  give up after SECONDS (decimals allowed) with exit code 8.\n"
     "Ctrl+C, SIGTERM or SIGHUP end the wait (exit 128 + the signal); the controller goes on.\n"},
    {"download", 1, 1, "--reset --partial --verify", "--params",
     "usage: zorvctl download FILE.csv [--reset] [--partial] [--verify] [--params FILE.zqddp]\n"
     "Reads the table file (the program's CSV layout) and writes its items to the\n"
     "controller's action table, item i at index i. A file without items is refused:\n"
     "the controller's table is left as it is.\n"
     "--params   FILE.csv has the old layout (step counts, no value types): its targets\n"
     "           become millimetres with the steps per millimetre that the driver\n"
     "           parameter file gives each axis.\n"
     "--reset    write the reset table instead (items of kinds 0-3 only).\n"
     "--partial  when the file has a malformed line, download the items before it;\n"
     "           without it nothing is downloaded and the line is reported.\n"
     "--verify   read the table back afterwards and compare the records as they travel on the\n"
     "           wire: each item of the file packed as the download sends it against the item\n"
     "           the controller returns (exit code 9 when they differ).\n"
     "After the last item the controller's item count is read: when it holds another number\n"
     "of items than were sent (a full table keeps no more), exit code 13. A value that does\n"
     "not fit its field (a speed above 65535, a kind above 5, ...) is sent as the program\n"
     "reads it, with a warning FILE:LINE:COLUMN on standard error. Ctrl+C, SIGTERM or SIGHUP\n"
     "end the download between two items and say how many reached the controller.\n"},
    {"read-back", 1, 1, "--reset --partial", "",
     "usage: zorvctl read-back FILE.csv [--reset] [--partial]\n"
     "Reads the controller's action table (--reset: the reset table) and saves it as a\n"
     "table file. Items are named as the program's editors name them: 单轴运动0, 多轴运动0,\n"
     "端口输出0, 延时0, 复位序列0, 暂停0, one counter per kind. The file is replaced only\n"
     "when the whole table was read and written.\n"
     "--partial  when an item query fails, save the items read before it, as the editors\n"
     "           keep them (exit code 4 all the same).\n"
     "Ctrl+C, SIGTERM or SIGHUP end it between two items (exit code 128 + the signal).\n"},
    {"run", 0, 0, "--wait", "--from --timeout",
     "usage: zorvctl run [--from N] [--wait [--timeout SECONDS]]\n"
     "Runs the action table from item N (0-65535, default 0). The controller ignores a start\n"
     "beyond its table: an N it does not hold is refused with its item count (exit code 13).\n"
     "--wait     return only when the sequence has finished (see wait --run-done).\n"
     "--timeout  with --wait: give up after SECONDS with exit code 8.\n"},
    {"pause", 0, 0, "", "", "usage: zorvctl pause\nPauses the running action table.\n"},
    {"continue", 0, 0, "", "", "usage: zorvctl continue\nContinues the paused action table.\n"},
    {"terminate", 0, 0, "", "", "usage: zorvctl terminate\nTerminates the running action table.\n"},
    {"run-reset", 0, 0, "--wait", "--timeout",
     "usage: zorvctl run-reset [--wait [--timeout SECONDS]]\n"
     "Runs the reset table from its first item (an empty one is refused, exit code 13).\n"
     "--wait     return only when it has finished.\n"
     "--timeout  with --wait: give up after SECONDS with exit code 8.\n"},
    {"move", 1, 1, "--wait", "--by --to --speed --acc --dec --timeout",
     "usage: zorvctl move AXIS (--by MM | --to MM) [--speed N] [--acc N] [--dec N]\n"
     "                    [--wait [--timeout SECONDS]]\n"
     "Moves axis AXIS (1-6) by a distance or to a position in millimetres.\n"
     "--speed N  speed, 1-65535 (default 100); above 500 it must not exceed the axis's\n"
     "           ceiling from its driver parameters (exit code 12).\n"
     "--acc N, --dec N  acceleration and deceleration, 0-65535 (default 100).\n"
     "--wait     return only when the axis has stopped.\n"
     "--timeout  with --wait: give up after SECONDS with exit code 8.\n"},
    {"home", 1, 1, "--wait", "--speed --timeout",
     "usage: zorvctl home AXIS|all [--speed N] [--wait [--timeout SECONDS]]\n"
     "Returns axis AXIS (1-6), or every axis, to its reference position (the reset mode),\n"
     "at the power-on reset speed of its driver parameters unless --speed is given\n"
     "(checked against the ceiling as for move).\n"
     "--wait     return only when the axes have stopped.\n"
     "--timeout  with --wait: give up after SECONDS with exit code 8.\n"},
    {"jog", 2, 2, "--hard", "--speed",
     "usage: zorvctl jog AXIS + | - [--speed N] [--hard]\n"
     "Moves axis AXIS (1-6) forward (+) or in reverse (-) until Ctrl+C, SIGTERM, SIGHUP,\n"
     "SIGQUIT or the end of standard input (Ctrl+D, a closed pipe), then stops it: a\n"
     "killed terminal never leaves the axis running. Standard input from /dev/null stops\n"
     "it at once; hold a pipe open instead (sleep 2 | zorvctl jog 1 +). SIGKILL cannot be\n"
     "caught.\n"
     "--speed N  jog speed, 1-8192 (default 500); above 500 it must not exceed the axis's\n"
     "           ceiling from its driver parameters (exit code 12).\n"
     "--hard     stop at once instead of braking (the soft stop).\n"},
    {"stop", 0, 1, "--soft", "",
     "usage: zorvctl stop [AXIS] [--soft]\n"
     "Stops axis AXIS (1-6), or all axes without an argument (which also ends a running\n"
     "sequence). --soft brakes with the axis's deceleration instead of stopping at once.\n"},
    {"reset", 0, 0, "", "",
     "usage: zorvctl reset\n"
     "Resets the controller: every motion and sequence ends, the outputs and positions are\n"
     "cleared. Tables, driver parameters and triggers stay.\n"},
    {"outputs", 1, 1, "", "",
     "usage: zorvctl outputs WORD\n"
     "Sends the output-port word: bits 0-9 ports PO1-PO10, bits 10-12 the operation\n"
     "(1 set, 2 or, 3 and, 4 xor, 5 invert, 6 clear). WORD is hexadecimal (0x...),\n"
     "binary (0b...) or decimal, 0-65535. 0x400 switches all outputs off.\n"},
    {"params", 1, 2, "--json", "-o",
     "usage: zorvctl params get [-o FILE.zqddp] [--json]\n"
     "       zorvctl params set FILE.zqddp\n"
     "get  reads the six drivers' parameters from the controller and prints them with the\n"
     "     speed ceiling and steps per millimetre each gives; -o also saves them as a driver\n"
     "     parameter file (the program's .zqddp format; the seventh record, which no\n"
     "     controller holds, is saved with its defaults). The file is written only when\n"
     "     all six were read.\n"
     "set  writes the six axes' parameters of a driver parameter file to the controller\n"
     "     (a subdivision code above 14 in the file is taken as 5, as the program does).\n"},
    {"preview", 1, 1, "--json --partial", "-o --plane --params --reset-table",
     "usage: zorvctl preview TABLE.csv [-o OUT.svg|OUT.png] [--plane A,B] [--params FILE.zqddp]\n"
     "                       [--reset-table RESET.csv] [--partial] [--json]\n"
     "Plans where the action table file takes the machine, from step 0 on every axis, as the\n"
     "controller moves (targets on whole steps, lines, arcs, continuous moves as rays), without\n"
     "a controller and without a display.\n"
     "-o FILE        draw the path in the plane of two axes as an SVG or PNG picture\n"
     "               (1280 x 800; the program's view draws the same).\n"
     "--plane A,B    the plane's axes, 1-6 (default 1,2).\n"
     "--params FILE  the driver parameters (steps per millimetre, drives on or off) of a\n"
     "               driver parameter file; without it every axis has 25600 steps and\n"
     "               100 mm per revolution and its drive on.\n"
     "--reset-table RESET.csv  the reset table that reset-table items run; without it\n"
     "               every axis is unknown after such an item.\n"
     "--partial      when a file has a malformed line, preview the items before it.\n"
     "--json         one JSON object per item: index, name, kind, end_mm and end_steps per\n"
     "               axis (null where unknown), flags (e.g. \"unplaceable\") and the\n"
     "               unplaceable_axes.\n"
     "Items the controller ignores or cannot place are named on standard error.\n"},
    {"firmware", 1, 1, "", "",
     "usage: zorvctl firmware IMAGE.bin\n"
     "Replaces the controller's firmware with the image, in five stages: prepare and\n"
     "reconnect, announce the size, the data in 56-byte frames, the checksum, finish and\n"
     "reconnect. Ctrl+C stops it between two steps. Exit code 6 when the controller refuses\n"
     "a stage (also the prepare or the finish stage), does not come back after the prepare\n"
     "stage or the update was interrupted; 7 when the image was accepted but the controller\n"
     "did not come back on USB. An image larger than the controller's loader takes (4194304\n"
     "bytes) is refused unread (exit code 5).\n"},
    {"triggers", 1, 2, "--json --no-save", "--file --start --and-start --pause --stop --reset --port --outputs --op --offset --jump",
     kTriggersHelp},
};

const char* const kUsage =
    "usage: zorvctl COMMAND [OPTIONS] [ARGS]\n"
    "       zorvctl --version\n"
    "\n"
    "Commands:\n"
    "  status [--watch] [--json]    show axes, input ports and status bits\n"
    "  version [--json]             show the board versions\n"
    "  progress [--watch] [--json]  show the progress of the running sequence\n"
    "  wait [--idle] [--run-done] [--timeout S]\n"
    "                               wait until every axis stopped and/or the sequence finished\n"
    "  download FILE.csv [--reset] [--partial] [--verify]\n"
    "                               write a table file into the action table (--reset: the reset table)\n"
    "  download OLD.csv --params FILE.zqddp\n"
    "                               convert an old-layout table file with those driver parameters\n"
    "  read-back FILE.csv [--reset] [--partial]\n"
    "                               read the action table (--reset: the reset table) into a table file\n"
    "  run [--from N] [--wait [--timeout S]]\n"
    "                               run the action table from item N (default 0)\n"
    "  pause | continue | terminate pause, continue or terminate the running action table\n"
    "  run-reset [--wait [--timeout S]]\n"
    "                               run the reset table\n"
    "  move AXIS (--by MM | --to MM) [--speed N] [--acc N] [--dec N] [--wait [--timeout S]]\n"
    "                               move one axis by or to millimetres\n"
    "  home AXIS|all [--speed N] [--wait [--timeout S]]\n"
    "                               return axes to their reference position\n"
    "  jog AXIS +|- [--speed N] [--hard]\n"
    "                               move an axis until Ctrl+C or the end of standard input\n"
    "  stop [AXIS] [--soft]         stop axis 1-6, or all axes\n"
    "  reset                        reset the controller\n"
    "  outputs WORD                 send an output-port word (0x..., 0b... or decimal, 0-65535)\n"
    "  params get [-o FILE.zqddp] [--json] | params set FILE.zqddp\n"
    "                               read (and save) or write the six drivers' parameters\n"
    "  firmware IMAGE.bin           replace the controller's firmware\n"
    "  triggers get [--json] | triggers set-standard [--start PORT:EDGE] ... |\n"
    "  triggers set-extended INDEX --port PORT:EDGE (--outputs LIST | --offset N | --jump N)\n"
    "                               show or send the input triggers\n"
    "  preview TABLE.csv [-o OUT.svg|OUT.png] [--plane A,B] [--params FILE.zqddp] [--json]\n"
    "                               draw (and list) where a table file takes the machine\n"
    "\n"
    "zorvctl COMMAND --help shows the help of one command.\n"
    "\n"
    "Exit codes: 0 done, 2 usage error, 3 no controller on the bus (or it cannot be opened),\n"
    "4 controller lost, 5 unreadable, malformed, empty, oversized or unwritable file, 6 firmware\n"
    "update failed, 7 firmware written but the controller did not come back on USB, 8 time-out,\n"
    "9 verify found a difference, 10 no permission on the device node, 11 held by another\n"
    "program, 12 speed above the axis's ceiling, 13 the controller's table holds another number\n"
    "of items (fewer than downloaded, none at run --from N), 128+N ended by signal N.\n";

const CommandSpec* FindCommand(const std::string& name)
{
    for (const CommandSpec& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

bool InList(const char* list, const std::string& word)
{
    const std::string l = std::string(" ") + list + " ";
    return !word.empty() && l.find(" " + word + " ") != std::string::npos;
}

// Polling period of wait and --watch: the program's status polling rate.
constexpr int kPollMs = 100;

// The speed ceiling the jog panel applies, from an axis's driver parameters:
// the derived value for a known subdivision code, the initial 500 otherwise.
uint16_t CeilingOf(const DriverParam& p)
{
    return p.microstepMode < ZORV_MICROSTEP_MODES ? CDrvDerive::SpeedCeilingForCode(p.microstepMode)
                                                   : CDrvDerive::kInitialSpeedCeiling;
}

// What the controller's table holds, read item by item.
struct TableRead {
    int count = 0;                    // items the controller reported
    std::vector<SerialAction> items;  // those read, in order
    int failedAt = -2;                // -2 all read, -1 the count query failed, else the index
    bool stopped = false;             // a signal ended the read before item failedAt
};

// ---- the tool ------------------------------------------------------------------

class Ctl : public CtlCommandContext
{
public:
    Ctl(std::ostream& out, std::ostream& err, const ZorvctlHooks& hooks)
        : m_out(out), m_err(err), m_hooks(hooks)
    {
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
    int Usage(const std::string& msg) override
    {
        m_err << "zorvctl: " << msg << "\n" << "Try 'zorvctl --help'.\n";
        return kZorvctlUsage;
    }
    int Lost(const std::string& what)
    {
        EndProgressLine();
        m_err << "zorvctl: controller lost: " << what << " failed\n";
        return kZorvctlLost;
    }
    int Open() override;

private:
    void Progress(const std::string& what, int done, int total)
    {
        if (m_hooks.progress) {
            m_hooks.progress(what, done, total);
            return;
        }
        if (!m_tty)
            return;
        if (what == "firmware") {
            const int width = 40;
            const int fill = done * width / 100;
            char pct[8];
            std::snprintf(pct, sizeof pct, "%3d%%", done);
            m_err << "\r[" << std::string(static_cast<size_t>(fill), '#')
                  << std::string(static_cast<size_t>(width - fill), ' ') << "] " << pct << std::flush;
            m_midLine = true;
            return;
        }
        const int pct = total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 100;
        char line[64];
        std::snprintf(line, sizeof line, "%3d%% (%d/%d)", pct, done, total);
        m_err << "\r" << what << " " << line << std::flush;
        m_midLine = done != total;
        if (done == total)
            m_err << "\n";
    }
    void EndProgressLine()
    {
        if (m_midLine)
            m_err << "\n";
        m_midLine = false;
    }
    bool ParseTimeout(long long& ms);
    bool ParseAxis(const std::string& text, int& axis);
    // Reads the driver parameters of axis (0-5) and refuses a speed above 500
    // that exceeds its ceiling. Returns kZorvctlOk or the exit code.
    int CheckSpeed(int axis, unsigned speed, DriverParam* param = nullptr);
    // Polls until the axes of `mask` stopped and, with runDone, no sequence
    // runs; timeoutMs < 0 waits without end. After a command that started
    // something, `settle` gives the controller one poll period to take it
    // up before the first look: a status read at once may still say
    // "stopped".
    int WaitUntil(unsigned mask, bool runDone, long long timeoutMs, bool settle = false);

    int Watch(bool watch, const std::function<int()>& sample);
    int Status(bool watch, bool json);
    int VersionCmd(bool json);
    int ProgressCmd(bool watch, bool json);
    int WaitCmd();
    int Download(const std::string& file);
    // FILE:LINE:COLUMN warnings on standard error for the values of a
    // loaded table file that do not fit their field, with what is sent.
    void WarnValues(const std::string& file, const CsvLoadResult& r);
    bool ReadTable(bool reset, TableRead& out, const char* what);
    int ReadBack(const std::string& file, bool reset);
    int Verify(const CSerialActionModel& model, bool reset);
    int Simple(const std::string& what, int result);
    int RunTable(bool reset, uint16_t from);
    int Move(const std::string& axisText);
    int Home(const std::string& axisText);
    int Jog(const std::string& axisText, const std::string& dirText);
    int Params(const std::vector<std::string>& pos);
    // Loads a driver parameter file as the editor does; kZorvctlOk, or
    // kZorvctlBadFile after a message that tells a file that cannot be read
    // from one without parameters.
    int LoadParamFile(const std::string& file, CDrvParamRecords& records, CDrvDerive* derive);
    int Firmware(const std::string& file);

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
        m_err << "zorvctl: no permission on the device node " << d.node
              << " (install the udev rule: see README)\n";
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

bool Ctl::ParseTimeout(long long& ms)
{
    ms = -1;
    if (!Flag("--timeout"))
        return true;
    double s = 0;
    // Up to about eleven days.
    if (!ParseDecimal(Opt("--timeout"), s) || s < 0 || s > 1e6)
        return false;
    ms = std::llround(s * 1000.0);
    return true;
}

bool Ctl::ParseAxis(const std::string& text, int& axis)
{
    unsigned long n = 0;
    if (text.size() != 1 || !ParseNumber(text, 6, n) || n < 1)
        return false;
    axis = static_cast<int>(n) - 1;
    return true;
}

int Ctl::CheckSpeed(int axis, unsigned speed, DriverParam* param)
{
    DriverParam p;
    std::memset(&p, 0, sizeof p);
    if (ZORV_USB_GetDriverParam(static_cast<uint8_t>(axis), &p) < 1)
        return Lost("reading the driver parameters of axis " + Num(axis + 1));
    if (param)
        *param = p;
    const unsigned ceiling = CeilingOf(p);
    if (speed > 500 && speed > ceiling) {
        m_err << "zorvctl: speed " << Num(speed) << " is above the ceiling of axis " << Num(axis + 1) << ": "
              << Num(ceiling);
        if (p.microstepMode < ZORV_MICROSTEP_MODES)
            m_err << " for " << Num(CDrvDerive::PulsesPerRev(p.microstepMode)) << " steps per revolution";
        m_err << "; use at most " << Num(ceiling > 500 ? ceiling : 500) << "\n";
        return kZorvctlSpeedRefused;
    }
    return kZorvctlOk;
}

int Ctl::WaitUntil(unsigned mask, bool runDone, long long timeoutMs, bool settle)
{
    SignalGuard guard;
    const int64_t start = m_hooks.nowMs();
    if (settle)
        m_hooks.sleep(static_cast<int>(timeoutMs >= 0 && timeoutMs < kPollMs ? timeoutMs : kPollMs));
    for (;;) {
        std::string moving;
        if (mask) {
            DevStatus st;
            if (ZORV_USB_GetAllStatus(&st) < 1)
                return Lost("status query");
            for (int a = 0; a < ZORV_AXIS_COUNT; ++a)
                if ((mask >> a) & 1 && st.axis[a].motionState != 0)
                    moving += (moving.empty() ? "" : ", ") + Num(a + 1);
        }
        SerMotStatus seq;
        std::memset(&seq, 0, sizeof seq);
        if (runDone && ZORV_USB_GetCurSerMotStatus(&seq) < 1)
            return Lost("sequence progress query");
        const bool running = runDone && seq.running != 0;
        if (moving.empty() && !running) {
            if (mask == 0x3F) {
                m_out << "every axis stopped";
            } else if (mask) {
                std::string axes;
                for (int a = 0; a < ZORV_AXIS_COUNT; ++a)
                    if ((mask >> a) & 1)
                        axes += (axes.empty() ? "" : ", ") + Num(a + 1);
                m_out << "axis " << axes << " stopped";
            }
            if (runDone)
                m_out << (mask ? "; " : "") << "no sequence running";
            m_out << "\n" << std::flush;
            return kZorvctlOk;
        }
        auto still = [&] {
            std::string s;
            if (!moving.empty())
                s = "still moving: axis " + moving;
            if (running)
                s += (s.empty() ? "" : "; ") + std::string("the sequence still runs (item ") + Num(seq.currentItem) +
                     ")";
            return s;
        };
        if (const int sig = CaughtSignal()) {
            m_err << "zorvctl: wait interrupted by " << SignalName(sig) << "; " << still()
                  << " (the controller goes on)\n";
            return 128 + sig;
        }
        const int64_t elapsed = m_hooks.nowMs() - start;
        if (timeoutMs >= 0 && elapsed >= timeoutMs) {
            m_err << "zorvctl: timed out after " << Seconds(timeoutMs) << " s; " << still() << "\n";
            return kZorvctlTimeout;
        }
        int64_t step = kPollMs;
        if (timeoutMs >= 0 && timeoutMs - elapsed < step)
            step = timeoutMs - elapsed;
        m_hooks.sleep(static_cast<int>(step));
    }
}

int Ctl::Watch(bool watch, const std::function<int()>& sample)
{
    SignalGuard guard;
    for (bool first = true; first || (watch && !CaughtSignal() && m_out.good()); first = false) {
        if (const int rc = sample())
            return rc;
        m_out << std::flush;
        if (watch)
            m_hooks.sleep(kPollMs); // a signal ends the loop at the next step
    }
    return kZorvctlOk;
}

int Ctl::Status(bool watch, bool json)
{
    bool first = true;
    return Watch(watch, [&] {
        DevStatus st;
        if (ZORV_USB_GetAllStatus(&st) < 1)
            return Lost("status query");
        if (json) {
            m_out << StatusJson(st, NowIso()) << "\n";
        } else {
            if (!first)
                m_out << "\n";
            m_out << StatusText(st);
        }
        first = false;
        return int(kZorvctlOk);
    });
}

int Ctl::ProgressCmd(bool watch, bool json)
{
    bool first = true;
    return Watch(watch, [&] {
        SerMotStatus s;
        if (ZORV_USB_GetCurSerMotStatus(&s) < 1)
            return Lost("sequence progress query");
        if (json) {
            m_out << ProgressJson(s, NowIso()) << "\n";
        } else {
            if (!first)
                m_out << "\n";
            m_out << ProgressText(s);
        }
        first = false;
        return int(kZorvctlOk);
    });
}

int Ctl::VersionCmd(bool json)
{
    DevVersion v;
    if (ZORV_USB_GetDevVersion(&v) < 1)
        return Lost("version query");
    m_out << (json ? VersionJson(v) + "\n" : VersionTextTable(v));
    return kZorvctlOk;
}

int Ctl::WaitCmd()
{
    long long timeoutMs = -1;
    if (!ParseTimeout(timeoutMs))
        return Usage("--timeout needs a number of seconds, 0-1000000");
    bool idle = Flag("--idle"), runDone = Flag("--run-done");
    if (!idle && !runDone)
        idle = runDone = true;
    if (const int rc = Open())
        return rc;
    return WaitUntil(idle ? 0x3Fu : 0u, runDone, timeoutMs);
}

int Ctl::Download(const std::string& file)
{
    const bool reset = Flag("--reset"), partial = Flag("--partial");
    CSerialActionModel model;
    CsvLoadResult r;
    if (Flag("--params")) {
        // The old layout holds step counts; the parameter file says how many
        // steps make a millimetre on each axis.
        const std::string& paramFile = Opt("--params");
        CDrvParamRecords records;
        CDrvDerive derive;
        if (const int rc = LoadParamFile(paramFile, records, &derive))
            return rc;
        r = LoadOldActionsCsv(model, QString::fromLocal8Bit(file.c_str()), derive);
    } else {
        r = LoadActionsCsv(model, QString::fromLocal8Bit(file.c_str()));
    }
    if (!r.opened || (r.cause && !r.tooLarge)) {
        plat::BoundedRead read;
        read.status = r.opened ? plat::BoundedRead::ReadFailed : plat::BoundedRead::OpenFailed;
        read.error = r.sysError;
        m_err << "zorvctl: " << FileReadProblem(file, read, "a table file", kCsvMaxFileBytes) << "\n";
        return kZorvctlBadFile;
    }
    if (r.tooLarge) {
        m_err << "zorvctl: " << file << " is far larger than any table file (" << Num(r.fileBytes)
              << " bytes; a table holds at most " << Num(kCsvMaxItems) << " items, a table file at most "
              << Num(kCsvMaxFileBytes) << " bytes); nothing was downloaded\n";
        return kZorvctlBadFile;
    }
    if (Flag("--params") && r.currentHeader) {
        // Read as the old layout, a current file's value types would be
        // taken as targets and every later field shifted by one.
        m_err << "zorvctl: " << file << " has the current layout (its header names the value types), not the "
              << "old one; --params is for old-layout files: download it without --params; nothing was downloaded\n";
        return kZorvctlBadFile;
    }
    if (r.stopLine) {
        m_err << file << ":" << Num(r.stopLine) << ": malformed line: " << Str(r.stopReason) << "\n";
        if (!partial) {
            m_err << "zorvctl: nothing was downloaded (--partial downloads the " << Num(r.items)
                  << " item(s) read before it)\n";
            return kZorvctlBadFile;
        }
        if (model.GetCount() > 0)
            m_err << "zorvctl: downloading the " << Num(model.GetCount()) << " item(s) read before it\n";
    }
    const int n = model.GetCount();
    const char* table = reset ? "reset table" : "action table";
    if (n == 0) {
        // A download cannot empty a table: the controller takes the length
        // from the items written, and zero items write nothing.
        m_err << "zorvctl: " << file << " holds no items; nothing was downloaded and the controller's " << table
              << " was left as it is\n";
        return kZorvctlBadFile;
    }
    if (n > 65536) {
        m_err << "zorvctl: " << file << " holds " << Num(n) << " items; a table has at most 65536\n";
        return kZorvctlBadFile;
    }
    if (reset) {
        for (int i = 0; i < n; ++i)
            if (model.GetAt(i).kind > ZORV_ITEM_DELAY) {
                m_err << "zorvctl: item " << Num(i) << " (\"" << Str(model.GetName(i)) << "\") is of kind "
                      << Num(model.GetAt(i).kind)
                      << "; the reset table holds kinds 0-3 only; nothing was downloaded\n";
                return kZorvctlBadFile;
            }
    }
    WarnValues(file, r);
    if (const int rc = Open())
        return rc;
    // A signal ends the download between two items; what reached the
    // controller is said, as for a lost controller.
    SignalGuard guard;
    CZorvSequenceLink link;
    SeqDownloadOptions options;
    options.stopAtFailure = true;
    options.stop = [] { return CaughtSignal() != 0; };
    options.progress = [this](int done, int total) { Progress("downloading", done, total); };
    const SeqDownload d = DownloadTable(link, reset ? SeqTable::Reset : SeqTable::Action, model.Records(), options);
    const auto arrived = [&](int items) {
        return Num(items) + " item(s)" + (items ? " (0-" + Num(items - 1) + ")" : std::string()) +
               " reached the controller's " + table;
    };
    if (d.failedWrites) {
        EndProgressLine();
        m_err << "zorvctl: controller lost: writing item " << Num(d.firstFailed) << " of " << Num(n) << " failed; "
              << arrived(d.written) << "\n";
        return kZorvctlLost;
    }
    if (d.stopped) {
        EndProgressLine();
        const int sig = CaughtSignal();
        m_err << "zorvctl: download interrupted by " << SignalName(sig) << " after " << Num(d.written) << " of "
              << Num(n) << " items; " << arrived(d.written) << "\n";
        return 128 + sig;
    }
    if (!d.countRead)
        return Lost("reading the " + std::string(table) + "'s item count after the download (" + Num(n) +
                    " items were written)");
    if (d.stored != n) {
        m_err << "zorvctl: the controller's " << table << " holds " << Num(d.stored) << " item(s), but " << Num(n)
              << " were sent" << (d.stored < n ? " (it has no room for more)" : "") << "\n";
        return kZorvctlTableCount;
    }
    m_out << "downloaded " << Num(n) << " item(s) to the " << table << "\n" << std::flush;
    if (Flag("--verify"))
        return Verify(model, reset);
    return kZorvctlOk;
}

void Ctl::WarnValues(const std::string& file, const CsvLoadResult& r)
{
    for (const CsvValueNote& v : r.valueNotes)
        m_err << file << ":" << Num(v.line) << ":" << Num(v.column) << ": warning: " << Str(v.field) << " "
              << Str(v.text) << " does not fit its field (" << Str(v.range) << "); " << Str(v.sent)
              << " is sent, as the program reads it\n";
    const long long more = r.valueNoteCount - static_cast<long long>(r.valueNotes.size());
    if (more > 0)
        m_err << file << ": warning: " << Num(more)
              << " more value(s) do not fit their field\n";
}

// Reads a table for comparing it: the count, then items 0 .. count-1
// exactly as the controller holds them (ReadBackSequence, which serves the
// table files, leaves out items of unknown kinds), stopping at the first
// failed query or a signal.
bool Ctl::ReadTable(bool reset, TableRead& out, const char* what)
{
    out = TableRead{};
    uint16_t count = 0;
    if ((reset ? ZORV_USB_GetRstSerCnt(&count) : ZORV_USB_GetSerActCnt(&count)) < 1) {
        out.failedAt = -1;
        return false;
    }
    out.count = count;
    out.items.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (CaughtSignal()) {
            out.failedAt = i;
            out.stopped = true;
            return false;
        }
        SerialAction a;
        std::memset(&a, 0, sizeof a);
        const uint16_t index = static_cast<uint16_t>(i);
        if ((reset ? ZORV_USB_GetRstSerItem(index, &a) : ZORV_USB_GetSerActItem(index, &a)) < 1) {
            out.failedAt = i;
            return false;
        }
        out.items.push_back(a);
        Progress(what, i + 1, count);
    }
    return true;
}

int Ctl::Verify(const CSerialActionModel& model, bool reset)
{
    const char* table = reset ? "reset table" : "action table";
    TableRead got;
    if (!ReadTable(reset, got, "verifying") && got.stopped) {
        EndProgressLine();
        const int sig = CaughtSignal();
        m_err << "zorvctl: verify interrupted by " << SignalName(sig) << " after " << Num(got.failedAt) << " of "
              << Num(got.count) << " items; the download itself is complete\n";
        return 128 + sig;
    }
    if (got.failedAt != -2)
        return Lost(got.failedAt < 0 ? std::string("verifying: the item count query")
                                     : "verifying: reading item " + Num(got.failedAt));
    const int n = model.GetCount();
    if (got.count != n) {
        m_err << "zorvctl: verify failed: the controller's " << table << " holds " << Num(got.count)
              << " item(s), the file " << Num(n) << "\n";
        return kZorvctlVerifyFailed;
    }
    // Compared as they travel on the wire: what the file's item packs to
    // against what the controller sent back.
    int differing = 0;
    for (int i = 0; i < n; ++i) {
        uint8_t want[zorv::kPackedItemMax] = {}, have[zorv::kPackedItemMax] = {};
        const size_t wn = zorv::PackSerialItem(model.GetAt(i), want);
        const size_t hn = zorv::PackSerialItem(got.items[static_cast<size_t>(i)], have);
        if (wn == hn && std::memcmp(want, have, wn) == 0)
            continue;
        if (++differing <= 10) {
            m_err << "zorvctl: verify failed: item " << Num(i) << " (\"" << Str(model.GetName(i)) << "\") differs";
            size_t b = 0;
            while (b < wn && b < hn && want[b] == have[b])
                ++b;
            char bytes[96];
            if (b < wn && b < hn)
                std::snprintf(bytes, sizeof bytes, ": byte %zu is 0x%02X on the controller, 0x%02X in the file", b,
                              have[b], want[b]);
            else
                std::snprintf(bytes, sizeof bytes, ": %zu packed bytes on the controller, %zu in the file", hn, wn);
            m_err << bytes << "\n";
        }
    }
    if (differing) {
        m_err << "zorvctl: " << Num(differing) << " of " << Num(n) << " item(s) differ\n";
        return kZorvctlVerifyFailed;
    }
    m_out << "verified " << Num(n) << " item(s): the controller's " << table << " matches the file\n";
    return kZorvctlOk;
}

int Ctl::ReadBack(const std::string& file, bool reset)
{
    // The editors' read-back: the same names and the same stopping rule;
    // a signal ends it between two items like a lost controller.
    SignalGuard guard;
    CZorvSequenceLink link;
    const SeqReadBack got = ReadBackSequence(
        link, reset ? SeqTable::Reset : SeqTable::Action,
        [this](int done, int total) { Progress("reading", done, total); }, [] { return CaughtSignal() != 0; });
    if (!got.countRead)
        return Lost("item count query");
    const bool partial = Flag("--partial");
    const int sig = got.stopped ? CaughtSignal() : 0;
    if (!got.complete()) {
        EndProgressLine();
        if (sig)
            m_err << "zorvctl: read-back interrupted by " << SignalName(sig) << " after " << Num(got.failedIndex)
                  << " of " << Num(got.count) << " items; ";
        else
            m_err << "zorvctl: controller lost: reading item " << Num(got.failedIndex) << " of " << Num(got.count)
                  << " failed; ";
        if (!partial) {
            m_err << file << " was not written\n";
            return sig ? 128 + sig : kZorvctlLost;
        }
        m_err << "saving the " << Num(int(got.actions.size())) << " item(s) read before it\n";
    }
    CSerialActionModel model;
    for (size_t i = 0; i < got.actions.size(); ++i)
        model.AppendRaw(got.names[qsizetype(i)], got.actions[i]);
    const CsvSaveResult s = SaveActionsCsv(model, QString::fromLocal8Bit(file.c_str()));
    if (!s.opened) {
        m_err << "zorvctl: cannot create " << file << ": " << ErrorText(s.sysError) << "\n";
        return kZorvctlBadFile;
    }
    if (s.cause) {
        m_err << "zorvctl: writing " << file << " failed: " << ErrorText(s.sysError)
              << "; the old file is unchanged\n";
        return kZorvctlBadFile;
    }
    if (!got.complete())
        return sig ? 128 + sig : kZorvctlLost;
    m_out << "read " << Num(model.GetCount()) << " item(s) from the " << (reset ? "reset table" : "action table")
          << " into " << file << "\n";
    return kZorvctlOk;
}

int Ctl::Simple(const std::string& what, int result)
{
    if (result <= 0)
        return Lost(what);
    m_out << what << ": sent\n" << std::flush;
    return kZorvctlOk;
}

int Ctl::RunTable(bool reset, uint16_t from)
{
    long long timeoutMs = -1;
    if (!ParseTimeout(timeoutMs))
        return Usage("--timeout needs a number of seconds, 0-1000000");
    if (Flag("--timeout") && !Flag("--wait"))
        return Usage("--timeout goes with --wait");
    if (const int rc = Open())
        return rc;
    // The controller ignores a start beyond its table: say so instead of
    // "sent" for a run that never starts.
    uint16_t count = 0;
    const char* table = reset ? "reset table" : "action table";
    if ((reset ? ZORV_USB_GetRstSerCnt(&count) : ZORV_USB_GetSerActCnt(&count)) < 1)
        return Lost(std::string("the ") + table + "'s item count query");
    if (from >= count) {
        m_err << "zorvctl: the controller's " << table << " holds " << Num(count) << " item(s)"
              << (count ? " (0-" + Num(count - 1) + ")" : std::string()) << "; "
              << (reset || !Flag("--from") ? std::string("nothing to run") : "item " + Num(from) + " is beyond it")
              << "\n";
        return kZorvctlTableCount;
    }
    const int rc = reset ? Simple("run reset table", ZORV_USB_ExcResetSerail(0))
                         : Simple("run action table from item " + Num(from), ZORV_USB_ExcSerailAction(from));
    if (rc || !Flag("--wait"))
        return rc;
    return WaitUntil(0, true, timeoutMs, true);
}

int Ctl::Move(const std::string& axisText)
{
    int axis = 0;
    if (!ParseAxis(axisText, axis))
        return Usage("AXIS must be 1-6");
    if (Flag("--by") == Flag("--to"))
        return Usage("move needs exactly one of --by MM and --to MM");
    double mm = 0;
    const bool by = Flag("--by");
    if (!ParseDecimal(Opt(by ? "--by" : "--to"), mm) || std::fabs(mm) > 1e9)
        return Usage(std::string(by ? "--by" : "--to") + " needs millimetres (a decimal number with '.')");
    unsigned long speed = 100, acc = 100, dec = 100;
    if (Flag("--speed") && (!ParseNumber(Opt("--speed"), 65535, speed) || speed < 1))
        return Usage("--speed must be 1-65535");
    if (Flag("--acc") && !ParseNumber(Opt("--acc"), 65535, acc))
        return Usage("--acc must be 0-65535");
    if (Flag("--dec") && !ParseNumber(Opt("--dec"), 65535, dec))
        return Usage("--dec must be 0-65535");
    long long timeoutMs = -1;
    if (!ParseTimeout(timeoutMs))
        return Usage("--timeout needs a number of seconds, 0-1000000");
    if (Flag("--timeout") && !Flag("--wait"))
        return Usage("--timeout goes with --wait");

    if (const int rc = Open())
        return rc;
    if (speed > 500)
        if (const int rc = CheckSpeed(axis, static_cast<unsigned>(speed)))
            return rc;
    SelfMotion m;
    std::memset(&m, 0, sizeof m);
    m.mode = by ? ZORV_SELF_MOVE_BY : ZORV_SELF_MOVE_TO;
    m.valueType = 0; // millimetres
    // "Move by" carries the distance; its sign is the direction.
    m.targetPos = static_cast<float>(by ? std::fabs(mm) : mm);
    m.direction = by && mm < 0 ? 0 : 1;
    m.acc = static_cast<uint16_t>(acc);
    m.dec = static_cast<uint16_t>(dec);
    m.speed = static_cast<uint16_t>(speed);
    const std::string what = "move axis " + Num(axis + 1) + (by ? " by " : " to ") + FixedText(mm, 3) + " mm";
    if (const int rc = Simple(what, ZORV_USB_ExcSelfMotion(static_cast<uint8_t>(axis), &m)))
        return rc;
    return Flag("--wait") ? WaitUntil(1u << axis, false, timeoutMs, true) : kZorvctlOk;
}

int Ctl::Home(const std::string& axisText)
{
    int axis = 0;
    const bool all = axisText == "all";
    if (!all && !ParseAxis(axisText, axis))
        return Usage("AXIS must be 1-6 or all");
    unsigned long speed = 0;
    if (Flag("--speed") && (!ParseNumber(Opt("--speed"), 65535, speed) || speed < 1))
        return Usage("--speed must be 1-65535");
    long long timeoutMs = -1;
    if (!ParseTimeout(timeoutMs))
        return Usage("--timeout needs a number of seconds, 0-1000000");
    if (Flag("--timeout") && !Flag("--wait"))
        return Usage("--timeout goes with --wait");

    if (const int rc = Open())
        return rc;
    const int first = all ? 0 : axis, last = all ? ZORV_AXIS_COUNT - 1 : axis;
    // Check every axis before the first one moves.
    DriverParam params[ZORV_AXIS_COUNT];
    for (int a = first; a <= last; ++a)
        if (const int rc = CheckSpeed(a, static_cast<unsigned>(speed), &params[a]))
            return rc;
    unsigned mask = 0;
    for (int a = first; a <= last; ++a) {
        SelfMotion m;
        std::memset(&m, 0, sizeof m);
        m.mode = ZORV_SELF_RESET;
        m.acc = 100;
        m.dec = 100;
        m.direction = 1;
        // The power-on reset speed of the axis, unless given.
        unsigned s = static_cast<unsigned>(speed);
        if (s == 0)
            s = params[a].resetSpeed ? params[a].resetSpeed : 100;
        m.speed = static_cast<uint16_t>(s);
        if (const int rc = Simple("home axis " + Num(a + 1) + " at speed " + Num(s),
                                  ZORV_USB_ExcSelfMotion(static_cast<uint8_t>(a), &m)))
            return rc;
        mask |= 1u << a;
    }
    return Flag("--wait") ? WaitUntil(mask, false, timeoutMs, true) : kZorvctlOk;
}

int Ctl::Jog(const std::string& axisText, const std::string& dirText)
{
    int axis = 0;
    if (!ParseAxis(axisText, axis))
        return Usage("AXIS must be 1-6");
    if (dirText != "+" && dirText != "-")
        return Usage("the direction must be + or -");
    unsigned long speed = 500;
    if (Flag("--speed") && (!ParseNumber(Opt("--speed"), 8192, speed) || speed < 1))
        return Usage("--speed must be 1-8192");
    const bool hard = Flag("--hard");

    if (const int rc = Open())
        return rc;
    if (speed > 500)
        if (const int rc = CheckSpeed(axis, static_cast<unsigned>(speed)))
            return rc;

    // From here on every way out stops the axis: the handlers are in place
    // before the motion starts, so a signal in between is not lost.
    SignalGuard guard(true);
    SelfMotion m;
    std::memset(&m, 0, sizeof m);
    m.mode = ZORV_SELF_MOVE;
    m.acc = static_cast<uint16_t>(speed);
    m.speed = static_cast<uint16_t>(speed);
    m.direction = dirText == "+" ? 1 : 0;
    const uint8_t a = static_cast<uint8_t>(axis);
    std::string why;
    int rc = kZorvctlOk;
    if (ZORV_USB_ExcImmedMotion(a, &m) <= 0) {
        why = "the motion command failed";
        rc = kZorvctlLost;
    } else {
        m_out << "jogging axis " << Num(axis + 1) << (m.direction ? " forward" : " in reverse") << " at speed "
              << Num(speed) << "; Ctrl+C or the end of standard input stops it\n"
              << std::flush;
        const int in = m_hooks.stdinFd;
        while (why.empty()) {
            if (const int sig = CaughtSignal()) {
                why = SignalName(sig);
                break;
            }
            struct pollfd fds[2] = {{in, POLLIN, 0}, {guard.WakeFd(), POLLIN, 0}};
            const int r = ::poll(fds, 2, -1);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                why = "an error while waiting";
                break;
            }
            if (fds[1].revents)
                continue; // the signal is picked up at the top
            if (fds[0].revents & (POLLNVAL | POLLERR)) {
                why = "the end of standard input";
            } else if (fds[0].revents & (POLLIN | POLLHUP)) {
                char buf[256];
                const ssize_t n = ::read(in, buf, sizeof buf);
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                    why = "the end of standard input";
            }
        }
    }
    int res = hard ? ZORV_USB_ImmedStop(a) : ZORV_USB_ImmedSoftStop(a);
    if (res <= 0 && !hard)
        res = ZORV_USB_ImmedStop(a); // the soft stop did not go out: try the hard one
    if (res <= 0) {
        m_err << "zorvctl: controller lost: the stop of axis " << Num(axis + 1)
              << " failed; the axis may still be moving\n";
        return kZorvctlLost;
    }
    if (rc) {
        m_err << "zorvctl: controller lost: " << why << "; stop sent to axis " << Num(axis + 1) << "\n";
        return rc;
    }
    m_out << "axis " << Num(axis + 1) << (hard ? " stopped" : " braking to a stop") << " after " << why << "\n";
    return kZorvctlOk;
}

int Ctl::LoadParamFile(const std::string& file, CDrvParamRecords& records, CDrvDerive* derive)
{
    const DrvParamFileRead r = LoadDrvParamFileReporting(QString::fromLocal8Bit(file.c_str()), &records, derive);
    if (r.ok())
        return kZorvctlOk;
    if (!r.file.ok())
        m_err << "zorvctl: "
              << FileReadProblem(file, r.file, "a driver parameter file",
                                 static_cast<unsigned long long>(plat::kProfileMaxBytes))
              << "\n";
    else
        m_err << "zorvctl: " << file << " holds no driver parameters (no valid " << Str(DrvParamKey())
              << " value in section " << Str(DrvParamSection()) << ")\n";
    return kZorvctlBadFile;
}

int Ctl::Params(const std::vector<std::string>& pos)
{
    const std::string& sub = pos[0];
    if (sub == "get") {
        if (pos.size() != 1)
            return Usage("params get takes no file argument; -o FILE.zqddp saves");
        const bool save = Flag("-o");
        if (save && NamesFolder(Opt("-o"))) {
            m_err << "zorvctl: " << FileWriteProblem(Opt("-o"), EISDIR, "a driver parameter file (.zqddp)")
                  << "; nothing was read\n";
            return kZorvctlBadFile;
        }
        if (save && !IsDrvParamFileName(QString::fromLocal8Bit(Opt("-o").c_str())))
            return Usage("a driver parameter file must end in .zqddp");
        if (const int rc = Open())
            return rc;
        CDrvParamRecords records;
        for (int a = 0; a < ZORV_AXIS_COUNT; ++a)
            if (ZORV_USB_GetDriverParam(static_cast<uint8_t>(a), &records[a]) < 1)
                return Lost("reading the driver parameters of axis " + Num(a + 1));
        m_out << (Flag("--json") ? ParamsJson(records.data()) + "\n" : ParamsText(records.data()));
        if (save) {
            const std::string& file = Opt("-o");
            int error = 0;
            if (!WriteDrvParamFile(QString::fromLocal8Bit(file.c_str()), records, &error)) {
                m_err << "zorvctl: " << FileWriteProblem(file, error, "a driver parameter file") << "\n";
                return kZorvctlBadFile;
            }
            if (!Flag("--json"))
                m_out << "saved to " << file << "\n";
        }
        return kZorvctlOk;
    }
    if (sub == "set") {
        if (pos.size() != 2 || Flag("-o") || Flag("--json"))
            return Usage("params set takes one driver parameter file and no options");
        const std::string& file = pos[1];
        CDrvParamRecords records;
        if (const int rc = LoadParamFile(file, records, nullptr))
            return rc;
        if (const int rc = Open())
            return rc;
        for (int a = 0; a < ZORV_AXIS_COUNT; ++a)
            if (ZORV_USB_SetDriverParam(static_cast<uint8_t>(a), &records[a]) <= 0) {
                m_err << "zorvctl: controller lost: writing the driver parameters of axis " << Num(a + 1)
                      << " failed; " << (a ? "axes 1-" + Num(a) + " have the file's parameters" : "nothing was written")
                      << "\n";
                return kZorvctlLost;
            }
        m_out << "driver parameters of axes 1-6 written from " << file << "\n";
        return kZorvctlOk;
    }
    return Usage("params needs get or set");
}

int Ctl::Firmware(const std::string& file)
{
    // The dialog's reader: bounded by the largest image the loader takes.
    const FirmwareImageFile f = LoadFirmwareImage(QString::fromLocal8Bit(file.c_str()));
    if (f.status == FirmwareImageFile::TooLarge) {
        m_err << "zorvctl: " << file << " is " << Num(static_cast<long long>(f.size)) << " bytes; the controller's loader takes at most "
              << Num(static_cast<long long>(kMaxFirmwareImageBytes)) << " bytes; nothing was sent\n";
        return kZorvctlBadFile;
    }
    if (f.status != FirmwareImageFile::Loaded) {
        plat::BoundedRead r;
        r.status = f.status == FirmwareImageFile::OpenFailed ? plat::BoundedRead::OpenFailed : plat::BoundedRead::ReadFailed;
        r.error = f.error;
        m_err << "zorvctl: " << FileReadProblem(file, r, "a firmware image", kMaxFirmwareImageBytes) << "\n";
        return kZorvctlBadFile;
    }
    const QByteArray& image = f.image;
    if (image.isEmpty()) {
        m_err << "zorvctl: " << file << " is empty\n";
        return kZorvctlBadFile;
    }
    if (const int rc = Open())
        return rc;

    CZorvFirmwareLink link;
    CSoftUpdateEngine engine(link);
    engine.SetImage(image);
    SignalGuard guard;
    // A signal only sets a flag; pass it on to the engine between its steps:
    // at its waits and after every data frame.
    engine.SetProgress([&](int p) {
        if (CaughtSignal())
            engine.RequestStop();
        Progress("firmware", p, 100);
    });
    engine.SetSleep([&](int ms) {
        if (CaughtSignal())
            engine.RequestStop();
        m_hooks.sleep(ms);
    });
    char sum[16];
    std::snprintf(sum, sizeof sum, "0x%X", CSoftUpdateEngine::ImageChecksum(image));
    m_out << "updating firmware with " << file << " (" << Num(image.size()) << " bytes, checksum " << sum << ")\n"
          << std::flush;
    const SoftUpdOutcome outcome = engine.Run();
    EndProgressLine();
    const int sig = CaughtSignal();
    // The engine closed and reopened the link itself; whatever is open now
    // is closed at the end as usual.
    switch (outcome) {
    case SoftUpdOutcome::Done:
        m_out << "firmware updated\n";
        return kZorvctlOk;
    case SoftUpdOutcome::DoneNoUsb:
        if (sig)
            m_err << "zorvctl: firmware written; interrupted by " << SignalName(sig)
                  << " while waiting for the controller to come back on USB\n";
        else
            m_err << "zorvctl: firmware written, but the controller did not come back on USB\n";
        return kZorvctlFirmwareNoUsb;
    case SoftUpdOutcome::Aborted:
    default: {
        static const char* const kStage[] = {"", "prepare", "begin", "data", "verify", "finish"};
        const int s = engine.EndStage();
        m_err << "zorvctl: firmware update " << (sig ? std::string("interrupted by ") + SignalName(sig) : "failed")
              << " in stage " << Num(s) << " (" << kStage[s >= 1 && s <= 5 ? s : 0] << ")";
        if (s == 3)
            m_err << " after " << Num(engine.BytesSent()) << " of " << Num(image.size()) << " bytes";
        if (!sig) {
            if (engine.EndReply() == CSoftUpdateEngine::Reply::Refused)
                m_err << ": the controller refused the stage"
                      << (s == 5 ? "; it stays in its loader" : "");
            else if (s == 1)
                m_err << ": the controller did not come back on USB after the prepare stage";
            else
                m_err << ": no reply from the controller";
        }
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
    if (cmd == "--version") {
        m_out << "zorvctl " << ZORVCTL_VERSION << "\n";
        return kZorvctlOk;
    }
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        const CommandSpec* c = args.empty() ? nullptr : FindCommand(args[0]);
        m_out << (c ? c->help : kUsage);
        return kZorvctlOk;
    }
    const CommandSpec* def = FindCommand(cmd);
    if (!def)
        return Usage("unknown command '" + cmd + "'");
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            m_out << def->help;
            return kZorvctlOk;
        }

    // Options and positional arguments of the command. An option's value is
    // the next argument whatever it looks like (--by -2.5).
    std::vector<std::string> pos;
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
    if (pos.size() < def->minArgs || pos.size() > def->maxArgs) {
        if (def->maxArgs == 0)
            return Usage(cmd + " takes no arguments");
        if (cmd == "stop")
            return Usage("stop takes at most one axis");
        return Usage(cmd + " needs " + (def->minArgs == 1 ? "exactly one argument" : "two arguments") +
                     "; see zorvctl " + cmd + " --help");
    }

    if (cmd == "download")
        return Download(pos[0]);
    if (cmd == "firmware")
        return Firmware(pos[0]);
    if (cmd == "wait")
        return WaitCmd();
    if (cmd == "move")
        return Move(pos[0]);
    if (cmd == "home")
        return Home(pos[0]);
    if (cmd == "jog")
        return Jog(pos[0], pos[1]);
    if (cmd == "params")
        return Params(pos);
    if (cmd == "triggers")
        return TriggersCommand(*this, pos);
    if (cmd == "preview")
        return ZorvctlPreview(pos[0], m_opts, m_out, m_err, [this](const std::string& msg) { return Usage(msg); });

    // Validate arguments before touching the controller.
    unsigned long number = 0;
    if (cmd == "run" && Flag("--from") && !ParseNumber(Opt("--from"), 65535, number))
        return Usage("--from needs an item number 0-65535");
    int axis = -1;
    if (cmd == "stop" && !pos.empty() && !ParseAxis(pos[0], axis))
        return Usage("AXIS must be 1-6");
    if (cmd == "outputs" && !ParseNumber(pos[0], 0xFFFF, number))
        return Usage("WORD must be 0-65535 (0x..., 0b... or decimal)");
    if (cmd == "run" || cmd == "run-reset")
        return RunTable(cmd == "run-reset", static_cast<uint16_t>(number));
    if (cmd == "read-back" && NamesFolder(pos[0])) {
        m_err << "zorvctl: " << FileWriteProblem(pos[0], EISDIR, "a table file") << "; nothing was read\n";
        return kZorvctlBadFile;
    }

    if (const int rc = Open())
        return rc;
    if (cmd == "status")
        return Status(Flag("--watch"), Flag("--json"));
    if (cmd == "version")
        return VersionCmd(Flag("--json"));
    if (cmd == "progress")
        return ProgressCmd(Flag("--watch"), Flag("--json"));
    if (cmd == "read-back")
        return ReadBack(pos[0], Flag("--reset"));
    if (cmd == "pause")
        return Simple("pause", ZORV_USB_SerailActionStop(0));
    if (cmd == "continue")
        return Simple("continue", ZORV_USB_SerailActionContinue());
    if (cmd == "terminate")
        return Simple("terminate", ZORV_USB_SerailActionStop(1));
    if (cmd == "reset")
        return Simple("controller reset", ZORV_USB_ResetDevice());
    if (cmd == "stop") {
        const bool soft = Flag("--soft");
        const std::string what = std::string(soft ? "soft stop " : "stop ") +
                                 (axis < 0 ? std::string("all axes") : "axis " + Num(axis + 1));
        const uint8_t target = static_cast<uint8_t>(axis < 0 ? ZORV_AXIS_COUNT : axis);
        return Simple(what, soft ? ZORV_USB_SoftStopMotion(target) : ZORV_USB_StopMotion(target));
    }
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

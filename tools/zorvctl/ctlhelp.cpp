/*
 * Holds zorvctl's command table, the general usage text and the lookups over them. Each
 * CommandSpec row ties a command name to its CtlCommandFn, two counts, two space-separated option
 * lists and its help text. FindCommand picks a row by exact name, and InList tests a word against
 * one of the option lists. The exit codes appear in the help texts and in kUsage as plain numbers,
 * separate from their constants.
 */
#include "ctlhelp.h"

namespace {

// Rows are searched in order, so a repeated name would always resolve to the first row. The two
// counts match the positional arguments each usage line shows: 0 to 1 for stop [AXIS], 2 for jog
// AXIS + | -, and 1 to 2 for params. The first option list holds the options that the usage lines
// show without a value (--watch, --wait). The second holds those shown with one (--timeout
// SECONDS, --speed N), and an empty list leaves InList nothing to match. The triggers row takes
// its help text from kTriggersHelp.
const CommandSpec kCommands[] = {
    {"status", StatusCommand, 0, 0, "--watch --json", "",
     "usage: zorvctl status [--watch] [--json]\n"
     "Reads the controller's status once and prints each axis's state, direction, speed,\n"
     "position and step position, the input ports PI1-PI10 and the three status bits.\n"
     "--watch  read and print 10 times a second until Ctrl+C, SIGTERM or SIGHUP.\n"
     "--json   one JSON object per line (per sample with --watch), with a \"time\" stamp.\n"},
    {"version", VersionCommand, 0, 0, "--json", "",
     "usage: zorvctl version [--json]\n"
     "Prints the software, main board, driver board and communication board versions.\n"},
    {"progress", ProgressCommand, 0, 0, "--watch --json", "",
     "usage: zorvctl progress [--watch] [--json]\n"
     "Prints the progress of the running sequence: whether one runs, the current item, and\n"
     "per axis the step position at the item's start and the steps moved since.\n"
     "--watch and --json as for status.\n"},
    {"wait", WaitCommand, 0, 0, "--idle --run-done", "--timeout",
     "usage: zorvctl wait [--idle] [--run-done] [--timeout SECONDS]\n"
     "Returns when every axis stopped (--idle) and/or no sequence runs any more (--run-done);\n"
     "without either option, when both hold. It polls 10 times a second.\n"
     "--timeout  give up after SECONDS (decimals allowed) with exit code 8.\n"
     "Ctrl+C, SIGTERM or SIGHUP end the wait (exit 128 + the signal); the controller goes on.\n"},
    {"download", DownloadCommand, 1, 1, "--reset --partial --verify", "--params",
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
    {"read-back", ReadBackCommand, 1, 1, "--reset --partial", "",
     "usage: zorvctl read-back FILE.csv [--reset] [--partial]\n"
     "Reads the controller's action table (--reset: the reset table) and saves it as a\n"
     "table file. Items are named as the program's editors name them: 单轴运动0, 多轴运动0,\n"
     "端口输出0, 延时0, 复位序列0, 暂停0, one counter per kind. The file is replaced only\n"
     "when the whole table was read and written.\n"
     "--partial  when an item query fails, save the items read before it, as the editors\n"
     "           keep them (exit code 4 all the same).\n"
     "Ctrl+C, SIGTERM or SIGHUP end it between two items (exit code 128 + the signal).\n"},
    {"run", RunCommand, 0, 0, "--wait", "--from --timeout",
     "usage: zorvctl run [--from N] [--wait [--timeout SECONDS]]\n"
     "Runs the action table from item N (0-65535, default 0). The controller ignores a start\n"
     "beyond its table: an N it does not hold is refused with its item count (exit code 13).\n"
     "--wait     return only when the sequence has finished (see wait --run-done).\n"
     "--timeout  with --wait: give up after SECONDS with exit code 8.\n"},
    {"pause", PauseCommand, 0, 0, "", "", "usage: zorvctl pause\nPauses the running action table.\n"},
    {"continue", ContinueCommand, 0, 0, "", "", "usage: zorvctl continue\nContinues the paused action table.\n"},
    {"terminate", TerminateCommand, 0, 0, "", "", "usage: zorvctl terminate\nTerminates the running action table.\n"},
    {"run-reset", RunResetCommand, 0, 0, "--wait", "--timeout",
     "usage: zorvctl run-reset [--wait [--timeout SECONDS]]\n"
     "Runs the reset table from its first item (an empty one is refused, exit code 13).\n"
     "--wait     return only when it has finished.\n"
     "--timeout  with --wait: give up after SECONDS with exit code 8.\n"},
    {"move", MoveCommand, 1, 1, "--wait", "--by --to --speed --acc --dec --timeout",
     "usage: zorvctl move AXIS (--by MM | --to MM) [--speed N] [--acc N] [--dec N]\n"
     "                    [--wait [--timeout SECONDS]]\n"
     "Moves axis AXIS (1-6) by a distance or to a position in millimetres.\n"
     "--speed N  speed, 1-65535 (default 100); above 500 it must not exceed the axis's\n"
     "           ceiling from its driver parameters (exit code 12).\n"
     "--acc N, --dec N  acceleration and deceleration, 0-65535 (default 100).\n"
     "--wait     return only when the axis has stopped.\n"
     "--timeout  with --wait: give up after SECONDS with exit code 8.\n"},
    {"home", HomeCommand, 1, 1, "--wait", "--speed --timeout",
     "usage: zorvctl home AXIS|all [--speed N] [--wait [--timeout SECONDS]]\n"
     "Returns axis AXIS (1-6), or every axis, to its reference position (the reset mode),\n"
     "at the power-on reset speed of its driver parameters unless --speed is given\n"
     "(checked against the ceiling as for move).\n"
     "--wait     return only when the axes have stopped.\n"
     "--timeout  with --wait: give up after SECONDS with exit code 8.\n"},
    {"jog", JogCommand, 2, 2, "--hard", "--speed",
     "usage: zorvctl jog AXIS + | - [--speed N] [--hard]\n"
     "Moves axis AXIS (1-6) forward (+) or in reverse (-) until Ctrl+C, SIGTERM, SIGHUP,\n"
     "SIGQUIT or the end of standard input (Ctrl+D, a closed pipe), then stops it: a\n"
     "killed terminal never leaves the axis running. Standard input from /dev/null stops\n"
     "it at once; hold a pipe open instead (sleep 2 | zorvctl jog 1 +). SIGKILL cannot be\n"
     "caught.\n"
     "--speed N  jog speed, 1-8192 (default 500); above 500 it must not exceed the axis's\n"
     "           ceiling from its driver parameters (exit code 12).\n"
     "--hard     stop at once instead of braking (the soft stop).\n"},
    {"stop", StopCommand, 0, 1, "--soft", "",
     "usage: zorvctl stop [AXIS] [--soft]\n"
     "Stops axis AXIS (1-6), or all axes without an argument (which also ends a running\n"
     "sequence). --soft brakes with the axis's deceleration instead of stopping at once.\n"},
    {"reset", ResetCommand, 0, 0, "", "",
     "usage: zorvctl reset\n"
     "Resets the controller: every motion and sequence ends, the outputs and positions are\n"
     "cleared. Tables, driver parameters and triggers stay.\n"},
    {"outputs", OutputsCommand, 1, 1, "", "",
     "usage: zorvctl outputs WORD\n"
     "Sends the output-port word: bits 0-9 ports PO1-PO10, bits 10-12 the operation\n"
     "(1 set, 2 or, 3 and, 4 xor, 5 invert, 6 clear). WORD is hexadecimal (0x...),\n"
     "binary (0b...) or decimal, 0-65535. 0x400 switches all outputs off.\n"},
    {"params", ParamsCommand, 1, 2, "--json", "-o",
     "usage: zorvctl params get [-o FILE.zqddp] [--json]\n"
     "       zorvctl params set FILE.zqddp\n"
     "get  reads the six drivers' parameters from the controller and prints them with the\n"
     "     speed ceiling and steps per millimetre each gives; -o also saves them as a driver\n"
     "     parameter file (the program's .zqddp format; the seventh record, which no\n"
     "     controller holds, is saved with its defaults). The file is written only when\n"
     "     all six were read.\n"
     "set  writes the six axes' parameters of a driver parameter file to the controller\n"
     "     (a subdivision code above 14 in the file is taken as 5, as the program does).\n"},
    {"preview", PreviewCommand, 1, 1, "--json --partial", "-o --plane --params --reset-table",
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
    {"firmware", FirmwareCommand, 1, 1, "", "",
     "usage: zorvctl firmware IMAGE.bin\n"
     "Replaces the controller's firmware with the image, in five stages: prepare and\n"
     "reconnect, announce the size, the data in 56-byte frames, the checksum, finish and\n"
     "reconnect. Ctrl+C stops it between two steps. Exit code 6 when the controller refuses\n"
     "a stage (also the prepare or the finish stage), does not come back after the prepare\n"
     "stage or the update was interrupted; 7 when the image was accepted but the controller\n"
     "did not come back on USB. An image larger than the controller's loader takes (4194304\n"
     "bytes) is refused unread (exit code 5).\n"},
    {"triggers", TriggersCommand, 1, 2, "--json --no-save",
     "--file --start --and-start --pause --stop --reset --port --outputs --op --offset --jump", kTriggersHelp},
};

// The one-screen summary has one line per command, or two where the arguments are long, with each
// description aligned at the same column. The list of exit codes in words follows. Its command
// lines repeat each row's usage in short, so changing a command's options in kCommands needs the
// same change here.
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

}  // namespace

// Returns the static text itself, so the pointer stays valid for the whole run of the program.
const char* UsageText()
{
    return kUsage;
}

// Compares exactly and case-sensitively against each row in table order. It returns a pointer into
// the static table, or nullptr for an unknown name such as "Status" or an empty string, since no
// row has an empty name.
const CommandSpec* FindCommand(const std::string& name)
{
    for (const CommandSpec& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// Tests whether word is one whole entry of a space-separated list. The list is padded with a blank
// on each side and searched for the word with blanks around it, so a prefix never matches. For
// example, "--watch --json" becomes " --watch --json ": "--json" is found as " --json ", but
// "--js" is not.
bool InList(const char* list, const std::string& word)
{
    const std::string l = std::string(" ") + list + " ";
    // An empty word is refused outright. With an empty list, the padded text is two blanks, which
    // equals " " + "" + " ", so without this test the empty word would match commands that take no
    // options.
    return !word.empty() && l.find(" " + word + " ") != std::string::npos;
}

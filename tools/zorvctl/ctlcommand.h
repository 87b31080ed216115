// What a command of zorvctl gets from the tool (its output streams, the
// options of its command line, the usage message, the controller, progress
// lines, the clock), and the commands themselves: one function each, kept in
// source files by what they do. The command table (ctlhelp.cpp) names them.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "zorvctl.h"

class CtlCommandContext {
public:
    virtual ~CtlCommandContext() = default;
    virtual std::ostream& Out() = 0;
    virtual std::ostream& Err() = 0;
    // An option of the command line: given, and its value ("1" for an
    // option without one).
    virtual bool Flag(const char* name) const = 0;
    virtual const std::string& Opt(const char* name) const = 0;
    virtual const std::map<std::string, std::string>& Options() const = 0;
    // Writes "zorvctl: msg" and the hint; returns kZorvctlUsage.
    virtual int Usage(const std::string& msg) = 0;
    // Opens the controller (closed when the command ends). Returns
    // kZorvctlOk, or the exit code after the message that says why not.
    virtual int Open() = 0;
    // Ends a progress line and writes "zorvctl: controller lost: WHAT
    // failed"; returns kZorvctlLost.
    virtual int Lost(const std::string& what) = 0;
    // The result of one command sent to the controller: "WHAT: sent" and
    // kZorvctlOk when it is positive, else Lost(what).
    virtual int Sent(const std::string& what, int result) = 0;
    // Progress of a transfer ("downloading", "reading", "verifying": items
    // done of total; "firmware": percent of 100), and the end of its line
    // before a message.
    virtual void Progress(const std::string& what, int done, int total) = 0;
    virtual void EndProgressLine() = 0;
    // Sleep, clock and standard input; sleep and nowMs are always set.
    virtual const ZorvctlHooks& Hooks() const = 0;
};

// A command: its positional arguments, counted by the table already.
// Returns an exit code (ZorvctlExit, or 128 + a signal).
using CtlCommandFn = int (*)(CtlCommandContext& ctl, const std::vector<std::string>& pos);

// ctlstatus.cpp: status, version, progress, wait.
int StatusCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int VersionCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int ProgressCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int WaitCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
// --timeout SECONDS as milliseconds in *ms (-1 when not given); with
// needsWait, --timeout without --wait is refused. Returns kZorvctlOk or the
// usage error.
int ParseWaitTimeout(CtlCommandContext& ctl, bool needsWait, long long* ms);
// Polls until the axes of `mask` stopped and, with runDone, no sequence
// runs; timeoutMs < 0 waits without end. After a command that started
// something, `settle` gives the controller one poll period to take it up
// before the first look: a status read at once may still say "stopped".
// Returns kZorvctlOk, kZorvctlTimeout, kZorvctlLost or 128 + a signal.
int WaitUntil(CtlCommandContext& ctl, unsigned mask, bool runDone, long long timeoutMs, bool settle = false);

// ctltables.cpp: download (and --verify), read-back, run, run-reset, pause,
// continue, terminate.
int DownloadCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int ReadBackCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int RunCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int RunResetCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int PauseCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int ContinueCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int TerminateCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);

// ctlmotion.cpp: move, home, jog, stop, reset, outputs.
int MoveCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int HomeCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int JogCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int StopCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int ResetCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);
int OutputsCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);

// ctlparams.cpp: params get | set.
int ParamsCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);

// ctlfirmware.cpp: firmware.
int FirmwareCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);

// ctltriggers.cpp: triggers get | set-standard | set-extended.
extern const char kTriggersHelp[];
int TriggersCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);

// preview.cpp: preview.
int PreviewCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);

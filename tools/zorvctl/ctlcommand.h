// What a command of zorvctl kept in a source file of its own gets from the
// tool: its output streams, the options of its command line, the usage
// message and the controller.
#ifndef ZORVCTL_CTLCOMMAND_H
#define ZORVCTL_CTLCOMMAND_H

#include <ostream>
#include <string>
#include <vector>

class CtlCommandContext
{
public:
    virtual ~CtlCommandContext() = default;
    virtual std::ostream& Out() = 0;
    virtual std::ostream& Err() = 0;
    // An option of the command line: given, and its value.
    virtual bool Flag(const char* name) const = 0;
    virtual const std::string& Opt(const char* name) const = 0;
    // Writes "zorvctl: msg" and the hint; returns kZorvctlUsage.
    virtual int Usage(const std::string& msg) = 0;
    // Opens the controller (closed when the command ends). Returns
    // kZorvctlOk, or the exit code after the message that says why not.
    virtual int Open() = 0;
};

// zorvctl triggers get | set-standard | set-extended (ctltriggers.cpp).
extern const char kTriggersHelp[];
int TriggersCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos);

#endif // ZORVCTL_CTLCOMMAND_H

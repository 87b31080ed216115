// The command table of zorvctl: every command with the arguments and options
// it takes, its help text and the function that runs it; and the usage text
// of the tool as a whole.
#pragma once

#include <cstddef>
#include <string>

#include "ctlcommand.h"

struct CommandSpec {
    const char* name;
    CtlCommandFn run;
    size_t minArgs, maxArgs;  // positional arguments
    const char* flags;        // options without a value, blank-separated
    const char* valued;       // options that take the next argument as their value
    const char* help;         // zorvctl COMMAND --help
};

// The command of that name, or null.
const CommandSpec* FindCommand(const std::string& name);
// True when word is one of the blank-separated words of list.
bool InList(const char* list, const std::string& word);
// zorvctl --help: every command in short, the exit codes.
const char* UsageText();

/*
 * `zorvsim serve`: one simulated controller as a process of its own, on a
 * Unix socket, for every process that loads the drop-in libusb.
 */
#pragma once

#include <string>

namespace zorvsim {

struct ServeOptions {
    std::string socketPath;
    /* The default socket's folder under /tmp is made (private) when needed;
     * a socket named by the user must have its folder already. */
    bool defaultSocket = true;
    std::string statePath;  // empty: the flash is not kept
};

/* Exit codes of `zorvsim serve` (and of the other commands, see the tool). */
enum ServeExit {
    kServeDone = 0,
    kServeSocket = 4,  // another daemon listens there, or no socket could be made
    kServeState = 5    // the state file's folder or a damaged state file cannot be handled, or the
                       // daemon ends with its flash not saved to the state file
};

/* Runs until SIGTERM, SIGINT or SIGHUP; the flash is saved before it ends.
 * Returns kServeState when the last flash could not be saved. */
int serve(const ServeOptions& options);

}  // namespace zorvsim

// The one way every file of the program, the command-line tool and the
// simulated controller is written: a temporary file beside the target gets
// the whole contents and is flushed to the disk, then renamed over the
// target. Whatever stops the writer, at whatever moment, the file is either
// the old one or the complete new one, never a torn mixture.
//
// Only where no temporary file can be made beside the target (a folder
// without write permission that holds a writable file, a name too long for
// the temporary's) is the file written in place, as opening it for writing
// would: the operator's save still happens, without that guarantee.
//
// Plain C++ over POSIX, without Qt, so that the simulated controller (built
// without Qt) compiles the same source; the Qt-side callers use
// plat::WriteFileAtomically (atomicfile.h).
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace plat {

// The steps of a write, in order. A test hook sees each one before it runs.
enum class SafeWriteStep {
    ResolveTarget,   // follow symbolic links to the file that is written
    CreateTemp,      // create the temporary file beside it
    WriteFirstHalf,  // write the first half of the contents
    WriteRest,       // write the rest
    Sync,            // flush it to the disk
    Close,
    Rename,      // put it in place of the target
    SyncFolder,  // flush the folder, so that the rename lasts
    Done,
    // Only when no temporary file can be made: the target is opened for
    // writing in place; the write, sync and close steps follow, then Done.
    OpenInPlace
};
const char* SafeWriteStepName(SafeWriteStep step);

struct SafeWriteResult {
    int error = 0;                                   // errno of the failed step; 0 on success
    SafeWriteStep failedStep = SafeWriteStep::Done;  // the step that failed
    bool ok() const { return error == 0; }
};

// Replaces the contents of the file at path with size bytes of data.
//
// - A symbolic link is followed (also a chain of them, and one that points
//   to a file not yet there): the file it points to is replaced and the link
//   stays, as writing into the link would have done.
// - The temporary file ".<name>.XXXXXX" is made in the target's folder, so
//   the rename never crosses a file system. When the folder refuses it
//   (EACCES, EPERM, or ENAMETOOLONG for the longer name), the target itself
//   is opened for writing, created if need be, and its contents replaced in
//   place; if that fails too, the failure is reported at CreateTemp with the
//   open's errno (a read-only folder without the file: EACCES). Any other
//   failure to make the temporary (a missing folder: ENOENT, a full disk) is
//   reported at once. A missing folder is never created.
// - An existing target keeps its permission bits; a new file gets
//   newFileMode less the process's umask.
// - On failure the temporary file is removed and the target is untouched;
//   the result names the errno and the step.
SafeWriteResult SafeWriteFile(const std::string& path, const void* data, size_t size, mode_t newFileMode = 0666);

// The file a write to path would replace: path with every symbolic link
// followed (at most 40), whether or not that file exists. Sets *error and
// returns an empty string when the links cannot be followed (ELOOP for a
// loop).
std::string SafeWriteTarget(const std::string& path, int* error);

// Renames the file at path (a symbolic link itself, not the file it points
// to) to path + ".damaged-YYYYMMDD-HHMMSS" in local time, "-2", "-3", ...
// appended when that name is taken, so that a file that could not be read
// whole is kept as it is while a new file takes its name. Returns the new
// path, or an empty string with *error set to the rename's errno.
std::string SetFileAside(const std::string& path, int* error);

// For tests: called before each step with the step and context; a nonzero
// return fails that step with the returned errno (except for SyncFolder and
// Done, which come after the new file is in place and cannot fail). A test
// may also end the process there, to see what a writer killed at that step
// leaves. Null switches it off. Not thread-safe: set it while no write runs.
using SafeWriteHook = int (*)(SafeWriteStep step, void* context);
void SetSafeWriteHookForTesting(SafeWriteHook hook, void* context);

}  // namespace plat

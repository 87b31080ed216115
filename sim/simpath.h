/*
 * Where the simulated controller lives: its socket and its state file.
 * Shared by the drop-in libusb, the zorvsim tool and "quintara --sim", so
 * all of them find the same controller. Header only.
 */
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorvsim {

/* Set to 1, the drop-in libusb keeps a model of its own in the process and
 * never looks for a daemon. */
constexpr const char* kInProcessVariable = "ZORVSIM_INPROCESS";
/* The socket of the daemon, when not the default one. */
constexpr const char* kSocketVariable = "ZORVSIM_SOCKET";

inline bool inProcessRequested()
{
    const char* e = std::getenv(kInProcessVariable);
    return e && std::strcmp(e, "1") == 0;
}

/* The folder for the default socket when XDG_RUNTIME_DIR is not set: one
 * per user under /tmp, which must be the user's own and closed to others. */
inline std::string fallbackRuntimeDir()
{
    return "/tmp/zorvsim-" + std::to_string(::getuid());
}

/* True when path is a folder of this user that nobody else may write. */
inline bool privateDir(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 022) == 0;
}

/* ZORVSIM_SOCKET when set; else $XDG_RUNTIME_DIR/zorvsim.sock; else
 * /tmp/zorvsim-UID/zorvsim.sock. *explicitPath tells whether the variable
 * named it. */
inline std::string socketPath(bool* explicitPath = nullptr)
{
    const char* e = std::getenv(kSocketVariable);
    if (explicitPath)
        *explicitPath = e && *e;
    if (e && *e)
        return e;
    const char* rt = std::getenv("XDG_RUNTIME_DIR");
    if (rt && *rt == '/')
        return std::string(rt) + "/zorvsim.sock";
    return fallbackRuntimeDir() + "/zorvsim.sock";
}

/* $XDG_STATE_HOME/zorvsim/controller.state, else
 * $HOME/.local/state/zorvsim/controller.state; empty without either. */
inline std::string defaultStatePath()
{
    const char* st = std::getenv("XDG_STATE_HOME");
    if (st && *st == '/')
        return std::string(st) + "/zorvsim/controller.state";
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return std::string(home) + "/.local/state/zorvsim/controller.state";
    return std::string();
}

/* Fills addr for path; false when the path does not fit. */
inline bool socketAddress(const std::string& path, sockaddr_un* addr)
{
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size());
    return true;
}

/* A connected socket to the daemon at path (close-on-exec), or -1 with
 * errno set. */
inline int connectSocket(const std::string& path)
{
    sockaddr_un addr;
    if (!socketAddress(path, &addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

/* True when a daemon accepts connections at path. */
inline bool socketListening(const std::string& path)
{
    const int fd = connectSocket(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}  // namespace zorvsim

// For a child process of a test that must meet file permissions as an
// ordinary user does: root passes every permission check by its
// capabilities (CAP_DAC_OVERRIDE and friends). Dropping all of them keeps
// the user (so the test's own folders, whatever their path, stay reachable)
// and makes the permission bits count. Call it only in a forked child: it
// cannot be undone.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorvtest {

// True when the process now has no capabilities (always for an ordinary
// user, who has none to begin with).
inline bool DropAllCapabilities()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[2] = {};
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace zorvtest

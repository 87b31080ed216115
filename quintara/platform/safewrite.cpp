#include "safewrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

SafeWriteHook g_hook = nullptr;
void* g_hookContext = nullptr;

// Runs the test hook for a step: its errno, or 0.
int Hook(SafeWriteStep step)
{
    return g_hook ? g_hook(step, g_hookContext) : 0;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const char* p, size_t left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// umask() can only be read by setting it, which would race with other
// threads creating files; the kernel reports it in /proc instead.
mode_t CurrentUmask()
{
    mode_t mask = 022;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return mask;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return mask;
    buf[n] = '\0';
    if (const char* line = std::strstr(buf, "\nUmask:")) {
        unsigned m = 0;
        if (std::sscanf(line + 7, "%o", &m) == 1)
            mask = static_cast<mode_t>(m);
    }
    return mask;
}

SafeWriteResult Fail(SafeWriteStep step, int error)
{
    SafeWriteResult r;
    r.error = error != 0 ? error : EIO;
    r.failedStep = step;
    return r;
}

// The folder refuses a new name, the file itself may still be writable.
bool WritableInPlace(int createError)
{
    return createError == EACCES || createError == EPERM || createError == ENAMETOOLONG;
}

// Replaces the contents of target where it is: same file, same inode, same
// permission bits. The new bytes go over the old ones before the file is cut
// to their length, so a write that fails at its first byte leaves the old
// file whole.
SafeWriteResult WriteInPlace(const std::string& target, int createError, const char* bytes, size_t size,
                             mode_t newFileMode)
{
    if (int e = Hook(SafeWriteStep::OpenInPlace))
        return Fail(SafeWriteStep::CreateTemp, e);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, newFileMode);
    if (fd < 0)
        return Fail(SafeWriteStep::CreateTemp, errno != 0 ? errno : createError);
    auto fail = [&](SafeWriteStep step, int e) {
        ::close(fd);
        return Fail(step, e);
    };
    const size_t half = size / 2;
    if (int e = Hook(SafeWriteStep::WriteFirstHalf))
        return fail(SafeWriteStep::WriteFirstHalf, e);
    if (!WriteAll(fd, bytes, half))
        return fail(SafeWriteStep::WriteFirstHalf, errno);
    if (int e = Hook(SafeWriteStep::WriteRest))
        return fail(SafeWriteStep::WriteRest, e);
    if (!WriteAll(fd, bytes + half, size - half) || ::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return fail(SafeWriteStep::WriteRest, errno);
    if (int e = Hook(SafeWriteStep::Sync))
        return fail(SafeWriteStep::Sync, e);
    if (::fsync(fd) != 0)
        return fail(SafeWriteStep::Sync, errno);
    if (int e = Hook(SafeWriteStep::Close))
        return fail(SafeWriteStep::Close, e);
    if (::close(fd) != 0 && errno != EINTR)
        return Fail(SafeWriteStep::Close, errno);
    Hook(SafeWriteStep::Done);
    return SafeWriteResult();
}

}  // namespace

const char* SafeWriteStepName(SafeWriteStep step)
{
    switch (step) {
    case SafeWriteStep::ResolveTarget: return "resolve";
    case SafeWriteStep::CreateTemp: return "create";
    case SafeWriteStep::WriteFirstHalf: return "write-first-half";
    case SafeWriteStep::WriteRest: return "write-rest";
    case SafeWriteStep::Sync: return "sync";
    case SafeWriteStep::Close: return "close";
    case SafeWriteStep::Rename: return "rename";
    case SafeWriteStep::SyncFolder: return "sync-folder";
    case SafeWriteStep::Done: return "done";
    case SafeWriteStep::OpenInPlace: return "open-in-place";
    }
    return "?";
}

void SetSafeWriteHookForTesting(SafeWriteHook hook, void* context)
{
    g_hook = hook;
    g_hookContext = context;
}

std::string SafeWriteTarget(const std::string& path, int* error)
{
    std::string target = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;  // a file, a folder, or nothing yet: written as named
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
        if (n < 0) {
            *error = errno;
            return std::string();
        }
        link[n] = '\0';
        target = link[0] == '/' ? std::string(link) : FolderOf(target) + "/" + link;
    }
    *error = ELOOP;
    return std::string();
}

SafeWriteResult SafeWriteFile(const std::string& path, const void* data, size_t size, mode_t newFileMode)
{
    if (int e = Hook(SafeWriteStep::ResolveTarget))
        return Fail(SafeWriteStep::ResolveTarget, e);
    int error = 0;
    const std::string target = SafeWriteTarget(path, &error);
    if (target.empty())
        return Fail(SafeWriteStep::ResolveTarget, error);
    const std::string folder = FolderOf(target);

    // (A test hook's error here stands for the folder's refusal.)
    std::string temp = folder + "/." + NameOf(target) + ".XXXXXX";
    int createError = Hook(SafeWriteStep::CreateTemp);
    const int fd = createError != 0 ? -1 : ::mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        if (createError == 0)
            createError = errno;
        if (WritableInPlace(createError))
            return WriteInPlace(target, createError, static_cast<const char*>(data), size, newFileMode);
        return Fail(SafeWriteStep::CreateTemp, createError);
    }

    // From here on a failure removes the temporary file again.
    auto abandon = [&](SafeWriteStep step, int e, bool open) {
        if (open)
            ::close(fd);
        ::unlink(temp.c_str());
        return Fail(step, e);
    };

    struct stat st;
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (newFileMode & ~CurrentUmask());
    if (::fchmod(fd, mode) != 0)
        return abandon(SafeWriteStep::CreateTemp, errno, true);

    const char* bytes = static_cast<const char*>(data);
    const size_t half = size / 2;
    if (int e = Hook(SafeWriteStep::WriteFirstHalf))
        return abandon(SafeWriteStep::WriteFirstHalf, e, true);
    if (!WriteAll(fd, bytes, half))
        return abandon(SafeWriteStep::WriteFirstHalf, errno, true);
    if (int e = Hook(SafeWriteStep::WriteRest))
        return abandon(SafeWriteStep::WriteRest, e, true);
    if (!WriteAll(fd, bytes + half, size - half))
        return abandon(SafeWriteStep::WriteRest, errno, true);

    if (int e = Hook(SafeWriteStep::Sync))
        return abandon(SafeWriteStep::Sync, e, true);
    if (::fsync(fd) != 0)
        return abandon(SafeWriteStep::Sync, errno, true);

    if (int e = Hook(SafeWriteStep::Close))
        return abandon(SafeWriteStep::Close, e, true);
    // A close that reports an error may still have closed the descriptor.
    if (::close(fd) != 0 && errno != EINTR)
        return abandon(SafeWriteStep::Close, errno, false);

    if (int e = Hook(SafeWriteStep::Rename))
        return abandon(SafeWriteStep::Rename, e, false);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(SafeWriteStep::Rename, errno, false);

    // The new file is in place. Flushing the folder makes the rename itself
    // survive a power failure; where a file system cannot flush a folder
    // the file is still whole, so that failure is not reported.
    Hook(SafeWriteStep::SyncFolder);
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    Hook(SafeWriteStep::Done);
    return SafeWriteResult();
}

std::string SetFileAside(const std::string& path, int* error)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string base = path + ".damaged-" + stamp;
    int err = EEXIST;
    for (int i = 1; i < 1000 && err == EEXIST; ++i) {
        const std::string aside = i == 1 ? base : base + "-" + std::to_string(i);
        // Never over another file set aside in the same second.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // A file system without the no-replace rename: look first.
            struct stat st;
            if (::lstat(aside.c_str(), &st) == 0) {
                err = EEXIST;
                continue;
            }
            if (::rename(path.c_str(), aside.c_str()) == 0)
                return aside;
            err = errno;
        }
    }
    if (error)
        *error = err;
    return std::string();
}

}  // namespace plat

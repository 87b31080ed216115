#include "boundedread.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace detail {

int OpenBounded(const std::string& path, uint64_t maxBytes, bool regularOnly, BoundedRead* r, uint64_t* sizeHint)
{
    *sizeHint = 0;
    // Where only regular files count, the open must not wait for the writer
    // of a FIFO picked by mistake: non-blocking, and the FIFO is refused
    // below. Elsewhere a FIFO is read as a pipe, once its writer is there.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
    if (fd < 0) {
        r->status = BoundedRead::OpenFailed;
        r->error = errno;
        return -1;
    }
    struct stat st;
    int refused = 0;
    if (::fstat(fd, &st) != 0)
        refused = errno;
    else if (S_ISDIR(st.st_mode))
        refused = EISDIR;
    else if (regularOnly && !S_ISREG(st.st_mode))
        refused = EINVAL;
    if (refused != 0) {
        ::close(fd);
        r->status = BoundedRead::ReadFailed;
        r->error = refused;
        return -1;
    }
    if (S_ISREG(st.st_mode)) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        if (size > maxBytes) {
            ::close(fd);
            r->status = BoundedRead::TooLarge;
            r->size = size;
            r->sizeExact = true;
            return -1;
        }
        *sizeHint = size;
    }
    r->status = BoundedRead::Ok;
    return fd;
}

long ReadRetrying(int fd, char* buffer, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR)
            return -static_cast<long>(errno);
    }
}

int CloseBounded(int fd)
{
    // EINTR: the descriptor is gone all the same on Linux.
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

}  // namespace detail
}  // namespace plat

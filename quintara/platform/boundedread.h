// The one way every file of the program, the command-line tool and the
// simulated controller is read: whole, into memory, but never more than a
// bound that suits the kind of file. A file beyond it (a wrong file picked,
// /dev/zero, a pipe that never ends) is refused instead of filling the
// memory, and the caller can say how large it was.
//
// Plain C++ over POSIX, without Qt, so that the simulated controller
// (built without Qt) compiles the same source; the Qt-side callers use
// ReadFileBounded with a QByteArray, which the template fills in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

struct BoundedRead {
    enum Status {
        Ok,          // the whole file is in the buffer
        OpenFailed,  // error: the errno of the open
        ReadFailed,  // error: the errno of the failed read; EISDIR for a folder,
                     // EINVAL for a device or pipe where only regular files count
        TooLarge     // more than the bound; size says how much
    };
    Status status = OpenFailed;
    int error = 0;
    // Ok: the bytes read. TooLarge: a regular file's size, or for a device
    // or a pipe the bytes read until the bound was passed (sizeExact false:
    // it holds at least that many).
    uint64_t size = 0;
    bool sizeExact = true;
    bool ok() const { return status == Ok; }
};

namespace detail {

// Opens path for reading (with regularOnly never waiting for the writer of
// a FIFO) and checks it against the bound. Returns the descriptor with *r left at Ok and
// *sizeHint at a regular file's size (0 for others), or -1 with *r filled.
int OpenBounded(const std::string& path, uint64_t maxBytes, bool regularOnly, BoundedRead* r, uint64_t* sizeHint);
// read(2), retried when a signal interrupts it: the byte count, 0 at the
// end, or the negative errno.
long ReadRetrying(int fd, char* buffer, size_t size);
// Closes fd; the errno of a failed close, else 0.
int CloseBounded(int fd);

}  // namespace detail

// Reads the file at path into out (anything with resize(n) and data(): a
// std::string, a std::vector<char> or <uint8_t>, a QByteArray). At most
// maxBytes are kept: a larger file gives TooLarge and leaves out empty, and
// no more than maxBytes + 1 bytes are ever held for it. Folders are refused
// (ReadFailed, EISDIR); with regularOnly so are devices and pipes (EINVAL),
// otherwise they are read until their end or the bound. On every failure
// out is empty.
template <typename Buffer>
BoundedRead ReadFileBounded(const std::string& path, uint64_t maxBytes, Buffer& out, bool regularOnly = false)
{
    BoundedRead r;
    out.resize(0);
    uint64_t hint = 0;
    const int fd = detail::OpenBounded(path, maxBytes, regularOnly, &r, &hint);
    if (fd < 0)
        return r;
    // Room for what the file says it holds (it may still grow or shrink
    // while it is read), or a first chunk for a device or a pipe.
    const size_t kChunk = 64 * 1024;
    size_t got = 0;
    for (;;) {
        size_t room = static_cast<size_t>(out.size()) - got;
        if (room == 0) {
            const uint64_t want = got == 0 && hint > 0 ? hint + 1 : got + kChunk;
            // Never more than one byte beyond the bound: enough to tell.
            const uint64_t cap = maxBytes + 1;
            out.resize(static_cast<decltype(out.size())>(want < cap ? want : cap));
            room = static_cast<size_t>(out.size()) - got;
        }
        const long n = detail::ReadRetrying(fd, reinterpret_cast<char*>(out.data()) + got, room);
        if (n < 0) {
            r.status = BoundedRead::ReadFailed;
            r.error = static_cast<int>(-n);
            break;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
        if (got > maxBytes) {
            r.status = BoundedRead::TooLarge;
            r.size = got;  // a device, a pipe, or a file that grew meanwhile
            r.sizeExact = false;
            break;
        }
    }
    const int closeError = detail::CloseBounded(fd);
    if (r.status == BoundedRead::Ok && closeError != 0) {
        r.status = BoundedRead::ReadFailed;
        r.error = closeError;
    }
    if (r.status != BoundedRead::Ok) {
        out.resize(0);
        return r;
    }
    out.resize(static_cast<decltype(out.size())>(got));
    r.size = got;
    return r;
}

}  // namespace plat

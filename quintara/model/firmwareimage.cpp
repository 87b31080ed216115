#include "firmwareimage.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every way out.
class FdGuard
{
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// read(2) that retries when a signal interrupts it. Returns the byte count,
// 0 at the end of the file, -1 with errno set on an error.
ssize_t ReadSome(int fd, char* buffer, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

FirmwareImageFile Failed(FirmwareImageFile::Status status, int error)
{
    FirmwareImageFile file;
    file.status = status;
    file.error = error;
    return file;
}

FirmwareImageFile TooLarge(uint64_t size)
{
    FirmwareImageFile file;
    file.status = FirmwareImageFile::TooLarge;
    file.size = size;
    return file;
}

}  // namespace

FirmwareImageFile LoadFirmwareImage(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a pipe picked by mistake cannot hang the open;
    // it is refused below like every file that is not a regular one.
    FdGuard fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return Failed(FirmwareImageFile::OpenFailed, errno);

    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return Failed(FirmwareImageFile::ReadFailed, errno);
    if (S_ISDIR(st.st_mode))
        return Failed(FirmwareImageFile::ReadFailed, EISDIR);
    // A device or a pipe has no size and may never end (/dev/zero).
    if (!S_ISREG(st.st_mode))
        return Failed(FirmwareImageFile::ReadFailed, EINVAL);
    if (static_cast<uint64_t>(st.st_size) > kMaxFirmwareImageBytes)
        return TooLarge(static_cast<uint64_t>(st.st_size));
    const qsizetype expected = static_cast<qsizetype>(st.st_size);

    QByteArray image(expected, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < expected) {
        const ssize_t n = ReadSome(fd.get(), image.data() + got, static_cast<size_t>(expected - got));
        if (n < 0)
            return Failed(FirmwareImageFile::ReadFailed, errno);
        if (n == 0)
            break;   // the file became shorter meanwhile
        got += n;
    }
    image.truncate(got);

    // A file that grew after its size was taken is read to its end.
    if (got == expected) {
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = ReadSome(fd.get(), chunk, sizeof chunk);
            if (n < 0)
                return Failed(FirmwareImageFile::ReadFailed, errno);
            if (n == 0)
                break;
            if (static_cast<uint64_t>(image.size()) + static_cast<uint64_t>(n) > kMaxFirmwareImageBytes)
                return TooLarge(static_cast<uint64_t>(image.size()) + static_cast<uint64_t>(n));
            image.append(chunk, n);
        }
    }

    FirmwareImageFile file;
    file.status = FirmwareImageFile::Loaded;
    file.size = static_cast<uint64_t>(image.size());
    file.image = std::move(image);
    return file;
}

QString FirmwareImageMessage(const FirmwareImageFile& file)
{
    switch (file.status) {
    case FirmwareImageFile::Loaded:
        return QString();
    case FirmwareImageFile::TooLarge:
        return QStringLiteral("文件太大，无法更新：%1 字节，固件最多 %2 字节。")
            .arg(file.size)
            .arg(kMaxFirmwareImageBytes);
    case FirmwareImageFile::OpenFailed:
    case FirmwareImageFile::ReadFailed:
    default:
        return QStringLiteral("文件操作失败的原因是:%1（%2）").arg(file.error).arg(qt_error_string(file.error));
    }
}

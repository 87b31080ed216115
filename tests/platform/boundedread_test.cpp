// The bounded reader every file of the program, the tool and the simulator
// goes through: whole files up to the bound, and a clear refusal beyond it,
// for regular files, devices that never end, pipes and folders.
#include "platform/boundedread.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using plat::BoundedRead;
using plat::ReadFileBounded;

namespace {

// Each test gets its own temporary folder, removed with the fixture, so every test can reuse short
// names such as "f" without seeing another test's files.
class BoundedReadTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    // ASSERT_* inside a void helper returns only from the helper, so a failed write does not stop
    // the calling test.
    void Write(const std::string& path, const std::string& bytes) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
};

TEST_F(BoundedReadTest, AFileUpToTheBoundIsReadWholeIntoAnyBuffer)
{
    // The explicit length 9 is needed because the literal starts with a NUL, which would otherwise
    // end the string at once; the NUL, CR LF and 0xff bytes show that the content comes back byte
    // for byte.
    const std::string bytes("\x00\x01zorv\r\n\xff", 9);
    Write(Path("f"), bytes);
    std::string text;
    // A bound equal to the size is accepted: 9 bytes under a bound of 9 is ok, so the bound is
    // inclusive.
    BoundedRead r = ReadFileBounded(Path("f"), 9, text);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.size, 9u);
    EXPECT_EQ(text, bytes);
    std::vector<uint8_t> v;
    EXPECT_TRUE(ReadFileBounded(Path("f"), 100, v).ok());
    EXPECT_EQ(v, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    QByteArray q;
    EXPECT_TRUE(ReadFileBounded(Path("f"), 9, q).ok());
    EXPECT_EQ(q, QByteArray(bytes.data(), 9));
    // The same QByteArray held 9 bytes before; it is empty afterwards, so a read replaces the
    // buffer rather than appending to it.
    Write(Path("empty"), "");
    EXPECT_TRUE(ReadFileBounded(Path("empty"), 0, q).ok());
    EXPECT_TRUE(q.isEmpty());
}

TEST_F(BoundedReadTest, OneByteBeyondTheBoundIsRefusedWithTheSize)
{
    Write(Path("f"), std::string(10, 'x'));
    // The buffer starts non-empty to show that a refusal empties it instead of leaving old
    // contents.
    std::string text = "left over";
    const BoundedRead r = ReadFileBounded(Path("f"), 9, text);
    EXPECT_EQ(r.status, BoundedRead::TooLarge);
    EXPECT_EQ(r.size, 10u);
    EXPECT_TRUE(r.sizeExact);
    EXPECT_TRUE(text.empty());

    // A sparse file of 8 GiB is refused by its size, nothing allocated.
    const int fd = ::open(Path("sparse").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 8ll << 30 is 8 GiB; ftruncate extends the file without writing its bytes.
    ASSERT_EQ(::ftruncate(fd, 8ll << 30), 0);
    ::close(fd);
    // The bound 1 << 20 is 1 MiB, yet the reported size is the whole 8 GiB, taken from the file's
    // own size.
    const BoundedRead big = ReadFileBounded(Path("sparse"), 1 << 20, text);
    EXPECT_EQ(big.status, BoundedRead::TooLarge);
    EXPECT_EQ(big.size, 8ull << 30);
}

TEST_F(BoundedReadTest, ADeviceThatNeverEndsStopsJustPastTheBound)
{
    std::string text;
    // /dev/zero reports no size, so reading goes on until it reaches bound + 1 = 100001 bytes, one
    // more than allowed, and the size is then only a lower bound.
    const BoundedRead r = ReadFileBounded("/dev/zero", 100000, text);
    EXPECT_EQ(r.status, BoundedRead::TooLarge);
    EXPECT_FALSE(r.sizeExact);
    EXPECT_EQ(r.size, 100001u);
    EXPECT_TRUE(text.empty());
    // Only regular files, where asked: refused before reading.
    const BoundedRead regular = ReadFileBounded("/dev/zero", 100000, text, true);
    EXPECT_EQ(regular.status, BoundedRead::ReadFailed);
    EXPECT_EQ(regular.error, EINVAL);
}

TEST_F(BoundedReadTest, APipeIsReadToItsEnd)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Only regular files: a FIFO without a writer is refused, not waited for.
    std::string text;
    // Nothing writes to the FIFO yet, so if this call waited for a writer the test would never
    // reach the thread below.
    const BoundedRead refused = ReadFileBounded(fifo, 100, text, true);
    EXPECT_EQ(refused.status, BoundedRead::ReadFailed);
    EXPECT_EQ(refused.error, EINVAL);

    // Opening a FIFO for writing blocks until a reader opens it, so the writer must run on its own
    // thread while the main thread reads.
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, "through a pipe", 14);
            ::close(fd);
        }
    });
    // Without the regular-files flag the read ends when the writer closes its end; 14 bytes are
    // well under the bound of 100.
    const BoundedRead r = ReadFileBounded(fifo, 100, text);
    // The join comes before the checks, so the thread has finished either way; a joinable
    // std::thread that is destroyed calls std::terminate.
    writer.join();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(text, "through a pipe");
}

TEST_F(BoundedReadTest, FailuresCarryTheSystemsReason)
{
    // The buffer starts with "x" to show that even an open failure leaves it empty.
    std::string text = "x";
    BoundedRead r = ReadFileBounded(Path("absent"), 10, text);
    EXPECT_EQ(r.status, BoundedRead::OpenFailed);
    EXPECT_EQ(r.error, ENOENT);
    EXPECT_TRUE(text.empty());
    // A folder can be opened but not read, so the failure is ReadFailed with EISDIR, not
    // OpenFailed.
    r = ReadFileBounded(dir.path().toStdString(), 10, text);
    EXPECT_EQ(r.status, BoundedRead::ReadFailed);
    EXPECT_EQ(r.error, EISDIR);
    Write(Path("f"), "abc");
    // A path that goes through a regular file as if it were a folder fails at open with ENOTDIR.
    r = ReadFileBounded(Path("f") + "/below", 10, text);
    EXPECT_EQ(r.status, BoundedRead::OpenFailed);
    EXPECT_EQ(r.error, ENOTDIR);
}

}  // namespace

// The one safe file writer: a writer stopped at any step (killed there, or
// failing there) leaves the old file or the complete new one, never a torn
// one; symbolic links are followed; where no temporary file can be made a
// writable file is written in place, and a file that cannot be created is
// reported. Plain C++ and fork(): the process has no other threads.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/safewrite.h"
#include "../support/noprivileges.h"

namespace {

using plat::SafeWriteFile;
using plat::SafeWriteResult;
using plat::SafeWriteStep;

const SafeWriteStep kSteps[] = {SafeWriteStep::ResolveTarget, SafeWriteStep::CreateTemp, SafeWriteStep::WriteFirstHalf,
                                SafeWriteStep::WriteRest,     SafeWriteStep::Sync,       SafeWriteStep::Close,
                                SafeWriteStep::Rename,        SafeWriteStep::SyncFolder, SafeWriteStep::Done};

std::string Contents(unsigned seed, size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
    return s;
}

bool ReadFile(const std::string& path, std::string* out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out->clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out->append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

void WriteFilePlain(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        ::closedir(d);
    }
    return names;
}

class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp ? tmp : "/tmp") + "/safewrite.XXXXXX";
        ASSERT_NE(::mkdtemp(&tmpl[0]), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override
    {
        plat::SetSafeWriteHookForTesting(nullptr, nullptr);
        ::chmod(m_dir.c_str(), 0700);
        std::string cmd = "rm -rf '" + m_dir + "'";
        (void)std::system(cmd.c_str());
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

// ---- stopped at each step ---------------------------------------------------------

struct KillAt {
    SafeWriteStep step;
};

int KillHook(SafeWriteStep step, void* context)
{
    if (step == static_cast<KillAt*>(context)->step)
        ::raise(SIGKILL);
    return 0;
}

// The writer runs in a child process that kills itself when it reaches the
// step, as a crash or a power cut would stop it there.
TEST_F(SafeWrite, AWriterKilledAtAnyStepLeavesTheOldOrTheNewFile)
{
    // Large enough that half of it is a real, visible tear.
    const std::string oldBytes = Contents(1, 300000);
    const std::string newBytes = Contents(2, 500000);
    for (const bool existed : {true, false}) {
        for (const SafeWriteStep step : kSteps) {
            SCOPED_TRACE(std::string(plat::SafeWriteStepName(step)) + (existed ? ", file existed" : ", new file"));
            const std::string target =
                Path(std::string("t-") + plat::SafeWriteStepName(step) + (existed ? "-old" : "-new"));
            if (existed)
                WriteFilePlain(target, oldBytes);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                KillAt at{step};
                plat::SetSafeWriteHookForTesting(KillHook, &at);
                const SafeWriteResult r = SafeWriteFile(target, newBytes.data(), newBytes.size());
                ::_exit(r.ok() ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

            // Before the rename the old file (or none) is there; after it the
            // whole new one. Never anything else.
            const bool renamed = step == SafeWriteStep::SyncFolder || step == SafeWriteStep::Done;
            std::string now;
            const bool exists = ReadFile(target, &now);
            if (renamed) {
                ASSERT_TRUE(exists);
                EXPECT_TRUE(now == newBytes) << now.size() << " bytes";
            } else if (existed) {
                ASSERT_TRUE(exists);
                EXPECT_TRUE(now == oldBytes) << now.size() << " bytes";
            } else {
                EXPECT_FALSE(exists);
            }
        }
    }
    // A killed writer may leave its hidden temporary file; nothing else.
    for (const std::string& name : Names(m_dir))
        EXPECT_TRUE(name.rfind("t-", 0) == 0 || name.rfind(".t-", 0) == 0) << name;
}

// ---- failing at each step -----------------------------------------------------------

struct FailAt {
    SafeWriteStep step;
    int error;
};

int FailHook(SafeWriteStep step, void* context)
{
    const FailAt* at = static_cast<FailAt*>(context);
    return step == at->step ? at->error : 0;
}

TEST_F(SafeWrite, AWriterFailingAtAnyStepReportsItAndLeavesTheOldFileAlone)
{
    const std::string oldBytes = Contents(3, 100000);
    const std::string newBytes = Contents(4, 120000);
    const std::string target = Path("t.ini");
    for (const SafeWriteStep step :
         {SafeWriteStep::ResolveTarget, SafeWriteStep::CreateTemp, SafeWriteStep::WriteFirstHalf,
          SafeWriteStep::WriteRest, SafeWriteStep::Sync, SafeWriteStep::Close, SafeWriteStep::Rename}) {
        SCOPED_TRACE(plat::SafeWriteStepName(step));
        WriteFilePlain(target, oldBytes);
        FailAt at{step, ENOSPC};
        plat::SetSafeWriteHookForTesting(FailHook, &at);
        const SafeWriteResult r = SafeWriteFile(target, newBytes.data(), newBytes.size());
        plat::SetSafeWriteHookForTesting(nullptr, nullptr);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, ENOSPC);
        EXPECT_EQ(r.failedStep, step);
        std::string now;
        ASSERT_TRUE(ReadFile(target, &now));
        EXPECT_TRUE(now == oldBytes);
        // The temporary file went again.
        EXPECT_EQ(Names(m_dir), std::vector<std::string>{"t.ini"});
    }
    // After the rename nothing can fail any more: the new file is in place.
    FailAt late{SafeWriteStep::SyncFolder, EIO};
    plat::SetSafeWriteHookForTesting(FailHook, &late);
    EXPECT_TRUE(SafeWriteFile(target, newBytes.data(), newBytes.size()).ok());
    std::string now;
    ASSERT_TRUE(ReadFile(target, &now));
    EXPECT_TRUE(now == newBytes);
}

// ---- symbolic links --------------------------------------------------------------------

TEST_F(SafeWrite, ThroughSymbolicLinksTheFileTheyPointToIsReplaced)
{
    ASSERT_EQ(::mkdir(Path("real").c_str(), 0700), 0);
    WriteFilePlain(Path("real/file.csv"), "old");
    ASSERT_EQ(::symlink("real/file.csv", Path("relative.csv").c_str()), 0);
    ASSERT_EQ(::symlink(Path("relative.csv").c_str(), Path("chain.csv").c_str()), 0);
    ASSERT_EQ(::symlink("real/later.csv", Path("dangling.csv").c_str()), 0);

    struct Case {
        const char* link;
        const char* file;
        const char* bytes;
    } cases[] = {
        {"relative.csv", "real/file.csv", "through a relative link"},
        {"chain.csv", "real/file.csv", "through a chain of links"},
        {"dangling.csv", "real/later.csv", "through a link to a file not yet there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string bytes = c.bytes;
        EXPECT_TRUE(SafeWriteFile(Path(c.link), bytes.data(), bytes.size()).ok());
        struct stat st;
        ASSERT_EQ(::lstat(Path(c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        std::string now;
        ASSERT_TRUE(ReadFile(Path(c.file), &now));
        EXPECT_EQ(now, bytes);
    }
    // The temporary files were made beside the file, not beside the links.
    EXPECT_EQ(Names(Path("real")).size(), 2u);
}

TEST_F(SafeWrite, ALoopOfLinksIsReportedAndWritesNothing)
{
    ASSERT_EQ(::symlink(Path("b").c_str(), Path("a").c_str()), 0);
    ASSERT_EQ(::symlink(Path("a").c_str(), Path("b").c_str()), 0);
    const SafeWriteResult r = SafeWriteFile(Path("a"), "x", 1);
    EXPECT_EQ(r.error, ELOOP);
    EXPECT_EQ(r.failedStep, SafeWriteStep::ResolveTarget);
}

// ---- folders -----------------------------------------------------------------------------

TEST_F(SafeWrite, AMissingFolderIsReportedAndNeverCreated)
{
    const SafeWriteResult r = SafeWriteFile(Path("no/such/file.csv"), "x", 1);
    EXPECT_EQ(r.error, ENOENT);
    EXPECT_EQ(r.failedStep, SafeWriteStep::CreateTemp);
    struct stat st;
    EXPECT_NE(::stat(Path("no").c_str(), &st), 0);
}

// What a folder without write permission does to a writer, run in a child
// process without the capabilities by which root passes every permission
// check. The child reports the result's errno and step.
struct ChildWrite {
    int error = -1;
    int step = -1;
    bool dropped = false;
};

ChildWrite WriteUnprivileged(const std::string& path, const std::string& bytes)
{
    ChildWrite w;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return w;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (!zorvtest::DropAllCapabilities())
            ::_exit(2);
        const SafeWriteResult r = SafeWriteFile(path, bytes.data(), bytes.size());
        const int report[2] = {r.error, static_cast<int>(r.failedStep)};
        (void)!::write(pipeFds[1], report, sizeof report);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int report[2] = {-1, -1};
    const ssize_t got = ::read(pipeFds[0], report, sizeof report);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    w.dropped = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == static_cast<ssize_t>(sizeof report);
    w.error = report[0];
    w.step = report[1];
    return w;
}

TEST_F(SafeWrite, AReadOnlyFolderTakesAWritableFileInPlaceAndRefusesANewOne)
{
    // No temporary can be made there. A file the process may write is
    // written where it is, as opening it for writing would (same file, same
    // mode); a file that does not exist cannot be created, and that is
    // reported, never written around.
    ASSERT_EQ(::mkdir(Path("ro").c_str(), 0777), 0);
    WriteFilePlain(Path("ro/keep.csv"), "the old contents, longer than the new", 0666);
    ASSERT_EQ(::chmod(Path("ro/keep.csv").c_str(), 0646), 0);
    struct stat before;
    ASSERT_EQ(::stat(Path("ro/keep.csv").c_str(), &before), 0);
    ASSERT_EQ(::chmod(Path("ro").c_str(), 0555), 0);

    const ChildWrite inPlace = WriteUnprivileged(Path("ro/keep.csv"), "new");
    ASSERT_TRUE(inPlace.dropped) << "the child could not drop its capabilities";
    EXPECT_EQ(inPlace.error, 0);
    std::string now;
    ASSERT_TRUE(ReadFile(Path("ro/keep.csv"), &now));
    EXPECT_EQ(now, "new");
    struct stat after;
    ASSERT_EQ(::stat(Path("ro/keep.csv").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0646u);

    const ChildWrite fresh = WriteUnprivileged(Path("ro/new.csv"), "new");
    ASSERT_TRUE(fresh.dropped);
    EXPECT_EQ(fresh.error, EACCES);
    EXPECT_EQ(fresh.step, static_cast<int>(SafeWriteStep::CreateTemp));
    EXPECT_EQ(Names(Path("ro")), std::vector<std::string>{"keep.csv"});
}

TEST_F(SafeWrite, ANameTooLongForTheTemporaryIsWrittenInPlace)
{
    // "." + name + ".XXXXXX" passes the 255-byte limit of a file name; the
    // name itself does not.
    const std::string name = std::string(250, 'n') + ".ini";
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "file existed" : "new file");
        if (existed)
            WriteFilePlain(Path(name), Contents(5, 5000));
        else
            ::unlink(Path(name).c_str());
        const std::string bytes = Contents(6, 3000);
        const mode_t mask = ::umask(022);
        const SafeWriteResult r = SafeWriteFile(Path(name), bytes.data(), bytes.size());
        ::umask(mask);
        EXPECT_TRUE(r.ok()) << r.error;
        std::string now;
        ASSERT_TRUE(ReadFile(Path(name), &now));
        EXPECT_TRUE(now == bytes) << now.size() << " bytes";
        struct stat st;
        ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(Names(m_dir).size(), 1u);
    }
}

TEST_F(SafeWrite, InPlaceAFailureIsReported)
{
    // Where even the file cannot be opened, or its writing fails, the
    // caller hears of it.
    struct Case {
        SafeWriteStep step;
        int error;
    } cases[] = {{SafeWriteStep::OpenInPlace, EACCES},
                 {SafeWriteStep::WriteFirstHalf, ENOSPC},
                 {SafeWriteStep::Sync, EIO},
                 {SafeWriteStep::Close, EIO}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::SafeWriteStepName(c.step));
        WriteFilePlain(Path("t.ini"), "old");
        struct Both {
            SafeWriteStep step;
            int error;
        } both{c.step, c.error};
        plat::SetSafeWriteHookForTesting(
            [](SafeWriteStep step, void* context) {
                const Both* b = static_cast<const Both*>(context);
                if (step == SafeWriteStep::CreateTemp)
                    return EACCES;  // the folder refuses a temporary
                return step == b->step ? b->error : 0;
            },
            &both);
        const SafeWriteResult r = SafeWriteFile(Path("t.ini"), "new", 3);
        plat::SetSafeWriteHookForTesting(nullptr, nullptr);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.failedStep, c.step == SafeWriteStep::OpenInPlace ? SafeWriteStep::CreateTemp : c.step);
        if (c.step == SafeWriteStep::OpenInPlace || c.step == SafeWriteStep::WriteFirstHalf) {
            std::string now;
            ASSERT_TRUE(ReadFile(Path("t.ini"), &now));
            EXPECT_EQ(now, "old");
        }
    }
}

// ---- permission bits ----------------------------------------------------------------------

TEST_F(SafeWrite, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask)
{
    WriteFilePlain(Path("private.ini"), "old", 0600);
    ASSERT_EQ(::chmod(Path("private.ini").c_str(), 0640), 0);
    ASSERT_TRUE(SafeWriteFile(Path("private.ini"), "new", 3).ok());
    struct stat st;
    ASSERT_EQ(::stat(Path("private.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const mode_t mask = ::umask(027);
    const bool ok = SafeWriteFile(Path("fresh.ini"), "x", 1).ok();
    const bool okState = SafeWriteFile(Path("state"), "x", 1, 0600).ok();
    ::umask(mask);
    ASSERT_TRUE(ok && okState);
    ASSERT_EQ(::stat(Path("fresh.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(Path("state").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace

// ---- setting a file aside ---------------------------------------------------------

TEST_F(SafeWrite, AFileSetAsideKeepsItsBytesAndNeverTakesAnotherOnesName)
{
    // Three files of the same name set aside within a second or two: each
    // keeps its bytes under a name of its own, none replaces another.
    std::vector<std::string> asides;
    for (unsigned i = 0; i < 3; ++i) {
        WriteFilePlain(Path("t.csv"), Contents(i, 100 + i));
        int error = 0;
        const std::string aside = plat::SetFileAside(Path("t.csv"), &error);
        ASSERT_FALSE(aside.empty()) << std::strerror(error);
        EXPECT_EQ(aside.rfind(Path("t.csv.damaged-"), 0), 0u) << aside;
        // "YYYYMMDD-HHMMSS", then "-2", "-3" within the same second
        const std::string stamp = aside.substr(Path("t.csv.damaged-").size(), 15);
        EXPECT_EQ(stamp.find_first_not_of("0123456789-"), std::string::npos) << aside;
        EXPECT_EQ(stamp[8], '-') << aside;
        asides.push_back(aside);
    }
    for (unsigned i = 0; i < 3; ++i) {
        std::string bytes;
        ASSERT_TRUE(ReadFile(asides[i], &bytes)) << asides[i];
        EXPECT_EQ(bytes, Contents(i, 100 + i)) << asides[i];
    }
    EXPECT_EQ(Names(m_dir).size(), 3u);

    // A symbolic link is set aside itself; the file it points to stays.
    WriteFilePlain(Path("target.csv"), "kept");
    ASSERT_EQ(::symlink(Path("target.csv").c_str(), Path("link.csv").c_str()), 0);
    int error = 0;
    const std::string link = plat::SetFileAside(Path("link.csv"), &error);
    ASSERT_FALSE(link.empty());
    char buf[256] = {};
    ASSERT_GT(::readlink(link.c_str(), buf, sizeof buf - 1), 0);
    EXPECT_EQ(std::string(buf), Path("target.csv"));

    // Nothing to set aside: the rename's errno.
    EXPECT_TRUE(plat::SetFileAside(Path("missing.csv"), &error).empty());
    EXPECT_EQ(error, ENOENT);
}

// Every file the program and the command-line tool write goes through the
// one safe writer (platform/safewrite.h): the action and reset tables and
// their auto-save files, the sequence information log, the action parameter
// file (*.zqd), the settings files (SetInfo.ini for the motion pages and the
// jog panel, DriverInfo.ini, PITrgInfo.ini, MainInfo.ini) and driver
// parameter files (*.zqddp). For each writer (a table), and there for each
// step of the safe writer:
//   - stopped there (killed in a child process, as a crash or a power cut
//     would stop it) or failing there, it leaves a whole file: the old one,
//     or one the writer really completed (a profile writer stores one key
//     at a time, so its file goes through one complete state per key);
//     never a torn one, and a failure before the new file is in place is
//     reported;
//   - through a symbolic link the file it points to is replaced and the
//     link stays;
//   - in a folder without write permission (no temporary file can be made
//     there) a writable file is written in place, as opening it for writing
//     would; a file that is not there cannot be created, and that is
//     reported.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/hermetic.h"
#include "../support/noprivileges.h"
#include "autosave.h"
#include "drvparamfile.h"
#include "frame/mainprofile.h"
#include "frame/sermotcsv.h"
#include "joglogic.h"
#include "motionpages.h"
#include "motionparamfile.h"
#include "platform/appfolder.h"
#include "platform/profile.h"
#include "platform/safewrite.h"
#include "seqtransfer.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"
#include "trigsettings.h"

namespace {

using plat::SafeWriteStep;

const SafeWriteStep kSteps[] = {SafeWriteStep::ResolveTarget, SafeWriteStep::CreateTemp, SafeWriteStep::WriteFirstHalf,
                                SafeWriteStep::WriteRest,     SafeWriteStep::Sync,       SafeWriteStep::Close,
                                SafeWriteStep::Rename,        SafeWriteStep::SyncFolder, SafeWriteStep::Done};

// True for the steps after which the new file is in place.
bool AfterRename(SafeWriteStep step)
{
    return step == SafeWriteStep::SyncFolder || step == SafeWriteStep::Done;
}

// A file in the test's application folder (each test has its own).
QString Here(const char* name)
{
    return plat::AppFolder() + QLatin1String(name);
}

// A small table: a delay and a pause.
void SomeItems(CSerialActionModel& m)
{
    m.AddDelay(10);
    m.AddPause();
}

struct Writer {
    const char* name;
    const char* file;  // relative to the application folder
    // Writes the file as the program does; true when it reports success.
    std::function<bool()> write;
};

void PrintTo(const Writer& w, std::ostream* os)
{
    *os << w.name;
}

const Writer kWriters[] = {
    {"action table", "table.csv",
     [] {
         CSerialActionModel m;
         SomeItems(m);
         return SaveActionsCsv(m, Here("table.csv")).ok();
     }},
    {"action table auto-save", "AppInfo/SerMotInfo.csv",
     [] {
         CSerialActionModel m;
         SomeItems(m);
         return SaveAutoSave(m, SeqTable::Action).ok();
     }},
    {"reset table auto-save", "AppInfo/RstSerInfo.csv",
     [] {
         CSerialActionModel m;
         m.AddDelay(20);
         return SaveAutoSave(m, SeqTable::Reset).ok();
     }},
    {"sequence information log", "log.csv",
     [] {
         SerMotStatus s{};
         s.currentItem = 3;
         int cause = 0;
         return SaveSerMotCsv(Here("log.csv"), {SerMotRowTexts(0, s)}, &cause) == SerMotSaveResult::Saved;
     }},
    {"action parameter file", "doc.zqd",
     [] {
         // The four keys, as the action operation window saves them.
         const QString path = Here("doc.zqd");
         SynMotion syn{};
         syn.axis[0].speed = 7;
         bool ok = motionfile::WriteSelfMotionInfo(path, motionpage::InitialSelfMotions());
         ok &= motionfile::WriteSynMotionInfo(path, syn);
         ok &= motionfile::WritePortOutInfo(path, 0x405);
         ok &= motionfile::WriteDelayInfo(path, motionfile::FileKind::Parameter, 300);
         return ok;
     }},
    {"motion page settings", "AppInfo/SetInfo.ini",
     [] {
         const QString path = motionfile::SettingsFile();
         bool ok = motionfile::WriteSelfMotionInfo(path, motionpage::InitialSelfMotions());
         ok &= motionfile::WriteDelayInfo(path, motionfile::FileKind::Settings, 40);
         return ok;
     }},
    {"jog panel settings", "AppInfo/SetInfo.ini",
     [] {
         jog::Settings s;
         s.speeds[2] = 900;
         return jog::SaveSettings(jog::SettingsFile(), s);
     }},
    {"driver parameter file", "axes.zqddp",
     [] {
         CDrvParamRecords records;
         records[1].microstepMode = 3;
         return WriteDrvParamFile(Here("axes.zqddp"), records);
     }},
    {"driver settings", "AppInfo/DriverInfo.ini",
     [] { return WriteDrvParamFile(plat::AppInfoPath(QStringLiteral("DriverInfo.ini")), CDrvParamRecords()); }},
    {"trigger settings", "AppInfo/PITrgInfo.ini",
     [] {
         const QString path = trig::SettingsFile();
         PortInTrigNor nor{};
         nor.pauseMask = 2;
         trig::AdvControls adv;
         adv.jump = 5;
         bool ok = trig::WriteNor(path, nor);
         ok &= trig::WriteAdvInfo(path, adv);
         ok &= trig::WriteAdvList(path, {trig::BuildAdv(adv)});
         return ok;
     }},
    {"auto-read switch", "AppInfo/MainInfo.ini", [] { return WriteStoredAutoRead(MainInfoFile(), 1); }},
    {"profile string", "AppInfo/SetInfo.ini",
     [] {
         return plat::WritePrivateProfileString(QStringLiteral("MotionInfo"), QStringLiteral("Note"),
                                                QStringLiteral("x"), plat::AppInfoPath(QStringLiteral("SetInfo.ini")));
     }},
};

const QByteArray kOld = "[old]\r\nkept=1\r\n";

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// ---- hooks of the safe writer ------------------------------------------------------------

struct FailAt {
    SafeWriteStep step;
    int error;
};

int FailHook(SafeWriteStep step, void* context)
{
    const auto* at = static_cast<const FailAt*>(context);
    return step == at->step ? at->error : 0;
}

int KillHook(SafeWriteStep step, void* context)
{
    if (step == *static_cast<const SafeWriteStep*>(context))
        ::raise(SIGKILL);
    return 0;
}

// Keeps the file's bytes each time one write of it is complete.
struct Recorder {
    QString path;
    std::vector<QByteArray> states;
};

int RecordHook(SafeWriteStep step, void* context)
{
    auto* r = static_cast<Recorder*>(context);
    if (step == SafeWriteStep::Done)
        r->states.push_back(Read(r->path));
    return 0;
}

// Runs fn in a child process; returns its wait status.
int InChild(const std::function<int()>& fn)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(fn());
    int status = -1;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return status;
}

class Writers : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("AppInfo")));
        plat::SetAppFolderForTesting(m_dir.path());
        m_path = m_dir.filePath(QLatin1String(GetParam().file));
    }
    void TearDown() override
    {
        plat::SetSafeWriteHookForTesting(nullptr, nullptr);
        QFile::setPermissions(QFileInfo(m_path).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        plat::SetAppFolderForTesting(zorvtest::ProcessAppFolder::Path());
    }

    // The names in the file's folder.
    QStringList Names() const
    {
        return QDir(QFileInfo(m_path).path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_P(Writers, StoppedOrFailingAtAnyStepLeavesAWholeFile)
{
    const Writer& w = GetParam();
    // The complete states the file goes through: the old one, then one per
    // write the writer makes; the last is the new file.
    Put(m_path, kOld);
    Recorder recorder{m_path, {kOld}};
    plat::SetSafeWriteHookForTesting(RecordHook, &recorder);
    ASSERT_TRUE(w.write());
    plat::SetSafeWriteHookForTesting(nullptr, nullptr);
    ASSERT_GE(recorder.states.size(), 2u);
    const QByteArray oldBytes = recorder.states.front();
    const QByteArray firstWrite = recorder.states[1];
    const QByteArray newBytes = recorder.states.back();
    ASSERT_NE(newBytes, oldBytes);

    for (const SafeWriteStep step : kSteps) {
        SCOPED_TRACE(plat::SafeWriteStepName(step));
        const QString name = QFileInfo(m_path).fileName();

        // Failing there (a full disk, an I/O error) at every write.
        Put(m_path, kOld);
        FailAt at{step, ENOSPC};
        plat::SetSafeWriteHookForTesting(FailHook, &at);
        const bool reported = !w.write();
        plat::SetSafeWriteHookForTesting(nullptr, nullptr);
        if (AfterRename(step)) {
            // Nothing can fail once the new file is in place.
            EXPECT_FALSE(reported);
            EXPECT_EQ(Read(m_path), newBytes);
        } else {
            EXPECT_TRUE(reported) << "a failed write reported as success";
            EXPECT_EQ(Read(m_path), oldBytes);
        }
        EXPECT_EQ(Names(), QStringList{name}) << "a temporary file was left";

        // Killed there, in its first write.
        Put(m_path, kOld);
        SafeWriteStep killAt = step;
        const int status = InChild([&] {
            plat::SetSafeWriteHookForTesting(KillHook, &killAt);
            return w.write() ? 0 : 1;
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        EXPECT_EQ(Read(m_path), AfterRename(step) ? firstWrite : oldBytes);
        // A killed writer may leave its hidden temporary file behind; it is
        // never mistaken for the file.
        for (const QString& n : Names())
            if (n != name)
                QFile::remove(QFileInfo(m_path).path() + QLatin1Char('/') + n);
    }
}

TEST_P(Writers, ThroughASymbolicLinkTheFileItPointsToIsReplaced)
{
    const Writer& w = GetParam();
    // What the writer makes of an empty file, to compare with.
    Put(m_path, "");
    ASSERT_TRUE(w.write());
    const QByteArray expected = Read(m_path);
    ASSERT_TRUE(QFile::remove(m_path));

    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("real")));
    const QString real = m_dir.filePath(QStringLiteral("real/") + QFileInfo(m_path).fileName());
    Put(real, "");
    ASSERT_TRUE(QFile::link(real, m_path));
    ASSERT_TRUE(w.write());

    EXPECT_TRUE(QFileInfo(m_path).isSymLink());
    EXPECT_EQ(QFileInfo(m_path).symLinkTarget(), real);
    EXPECT_EQ(Read(real), expected);
    // Nothing else was left beside the file.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(real).fileName()});
}

TEST_P(Writers, AReadOnlyFolderTakesAWritableFileInPlaceAndReportsANewOne)
{
    const Writer& w = GetParam();
    // What the writer makes of the old file where it may write.
    Put(m_path, kOld);
    ASSERT_TRUE(w.write());
    const QByteArray expected = Read(m_path);
    Put(m_path, kOld);

    const QString folder = QFileInfo(m_path).path();
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // In a child without the capabilities by which root passes every
    // permission check.
    auto unprivileged = [&] {
        return InChild([&] {
            if (!zorvtest::DropAllCapabilities())
                return 2;
            return w.write() ? 0 : 1;
        });
    };
    int status = unprivileged();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    ASSERT_NE(WEXITSTATUS(status), 2) << "the child could not drop its capabilities";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the writable file was not written";
    EXPECT_EQ(Read(m_path), expected);
    EXPECT_EQ(Names(), QStringList{QFileInfo(m_path).fileName()});

    // Without the file: nothing can be written, and the writer says so.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_TRUE(QFile::remove(m_path));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    status = unprivileged();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "a file that could not be created was reported as written";
    EXPECT_TRUE(Names().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryFile, Writers, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             QString n = QString::fromLatin1(info.param.name);
                             n.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
                             return n.toStdString();
                         });

TEST(WriterCauses, AFolderWithoutWritePermissionGivesTheAccessDeniedCause)
{
    // What the editors and the log pane show then: "文件操作失败的原因是:5".
    QTemporaryDir dir;
    // Neither a temporary file nor the file itself can be made.
    plat::SetSafeWriteHookForTesting(
        [](SafeWriteStep step, void*) {
            return step == SafeWriteStep::CreateTemp || step == SafeWriteStep::OpenInPlace ? EACCES : 0;
        },
        nullptr);
    CSerialActionModel m;
    const CsvSaveResult r = SaveActionsCsv(m, dir.filePath(QStringLiteral("t.csv")));
    int cause = 0;
    const SerMotSaveResult s = SaveSerMotCsv(dir.filePath(QStringLiteral("l.csv")), {}, &cause);
    plat::SetSafeWriteHookForTesting(nullptr, nullptr);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.cause, kCsvCauseAccessDenied);
    EXPECT_EQ(r.sysError, EACCES);
    EXPECT_EQ(s, SerMotSaveResult::CannotCreate);
    EXPECT_EQ(cause, kCsvCauseAccessDenied);
}

}  // namespace

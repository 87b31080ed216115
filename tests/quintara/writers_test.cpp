// Every file the program and the command-line tool write goes through the
// one safe writer (platform/safewrite.h): the action and sequence tables,
// the sequence information log, the profile files (settings, parameter
// files) and the document. For each of them: through a symbolic link the
// file it points to is replaced and the link stays; a file that cannot be
// created (the writer's own tests show a real read-only folder failing
// there) is reported and leaves the old file as it was; and a writer
// stopped in the middle of writing leaves the old file.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include "drvparamfile.h"
#include "mainprofile.h"
#include "platform/profile.h"
#include "platform/safewrite.h"
#include "quintaradoc.h"
#include "sermotcsv.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"

namespace {

struct Writer {
    const char* name;
    const char* file;
    // Writes path; true when the writer reports success.
    std::function<bool(const QString& path)> write;
};

bool SaveTable(const QString& path)
{
    CSerialActionModel m;
    m.AddDelay(10);
    m.AddPause();
    return SaveActionsCsv(m, path).ok();
}

bool SaveLog(const QString& path)
{
    SerMotStatus s{};
    s.currentItem = 3;
    int cause = 0;
    return SaveSerMotCsv(path, {SerMotRowTexts(0, s)}, &cause) == SerMotSaveResult::Saved;
}

void PrintTo(const Writer& w, std::ostream* os)
{
    *os << w.name;
}

const Writer kWriters[] = {
    {"action table", "table.csv", SaveTable},
    {"sequence information log", "log.csv", SaveLog},
    {"profile struct", "SetInfo.ini",
     [](const QString& path) {
         const uint16_t delay = 500;
         return plat::WritePrivateProfileStruct(QStringLiteral("MotionInfo"), QStringLiteral("DelayInfo"), &delay,
                                                2, path);
     }},
    {"driver parameter file", "axes.zqddp",
     [](const QString& path) { return WriteDrvParamFile(path, CDrvParamRecords()); }},
    {"auto-read switch", "MainInfo.ini", [](const QString& path) { return WriteStoredAutoRead(path, 1); }},
    {"document", "doc.zqd",
     [](const QString& path) {
         CQuintaraDoc doc;
         return doc.OnSaveDocument(path);
     }},
};

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct FailAt {
    plat::SafeWriteStep step;
    int error;
};

int FailHook(plat::SafeWriteStep step, void* context)
{
    const auto* at = static_cast<const FailAt*>(context);
    return step == at->step ? at->error : 0;
}

class Writers : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override { plat::SetSafeWriteHookForTesting(nullptr, nullptr); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_P(Writers, ThroughASymbolicLinkTheFileItPointsToIsReplaced)
{
    const Writer& w = GetParam();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("real")));
    const QString real = Path(QStringLiteral("real/") + QLatin1String(w.file));
    const QString link = Path(QLatin1String(w.file));
    Put(real, "[old]\r\n");
    ASSERT_TRUE(QFile::link(real, link));

    // What the writer makes of a fresh file, to compare with.
    const QString plain = Path(QStringLiteral("plain-") + QLatin1String(w.file));
    ASSERT_TRUE(w.write(plain));
    const QByteArray expected = Read(plain);
    Put(real, "");   // a profile writer keeps other lines: start both empty
    ASSERT_TRUE(w.write(link));

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(Read(real), expected);
    // Nothing else was left beside the file.
    EXPECT_EQ(QDir(Path(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden), QStringList{w.file});
}

TEST_P(Writers, AFileThatCannotBeCreatedIsReportedAndTheOldOneKept)
{
    const Writer& w = GetParam();
    const QString path = Path(QLatin1String(w.file));
    Put(path, "[old]\r\nkept=1\r\n");
    // What a folder without write permission does to the writer.
    FailAt at{plat::SafeWriteStep::CreateTemp, EACCES};
    plat::SetSafeWriteHookForTesting(FailHook, &at);
    EXPECT_FALSE(w.write(path));
    plat::SetSafeWriteHookForTesting(nullptr, nullptr);
    EXPECT_EQ(Read(path), QByteArray("[old]\r\nkept=1\r\n"));
}

TEST_P(Writers, AWriterStoppedHalfwayLeavesTheOldFile)
{
    const Writer& w = GetParam();
    const QString path = Path(QLatin1String(w.file));
    Put(path, "[old]\r\nkept=1\r\n");
    FailAt at{plat::SafeWriteStep::WriteRest, ENOSPC};
    plat::SetSafeWriteHookForTesting(FailHook, &at);
    EXPECT_FALSE(w.write(path));
    plat::SetSafeWriteHookForTesting(nullptr, nullptr);
    EXPECT_EQ(Read(path), QByteArray("[old]\r\nkept=1\r\n"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{w.file});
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
    FailAt at{plat::SafeWriteStep::CreateTemp, EACCES};
    plat::SetSafeWriteHookForTesting(FailHook, &at);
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

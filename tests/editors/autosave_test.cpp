// The auto-save files' load at start without the editors: which files count
// as loaded whole, a file the process may not read, and a file that cannot
// be renamed aside (both met as an ordinary user meets them: in a child
// process without privileges; this process runs no other threads).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "../customclass/actiontestutil.h"
#include "../support/hermetic.h"
#include "../support/noprivileges.h"
#include "autosave.h"
#include "platform/appfolder.h"

namespace {

// One multi-axis line whose third-point type is no number and has no comma
// after it: the reader keeps the item and stops after it.
QByteArray LastKeptLine()
{
    QByteArray line = "s,1,";
    for (int k = 0; k < 6; ++k)
        line += "0,0,0.000,1,1,1,0,1,";
    return line + "0.000,0.000,0,1,x\r\n";
}

// Runs fn in a child process without privileges; its exit status, or -1 when
// the child could not drop them.
int Unprivileged(const std::function<int()>& fn)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(zorvtest::DropAllCapabilities() ? fn() : 100);
    int status = -1;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100)
        return -1;
    return WEXITSTATUS(status);
}

class AutoSaveFile : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_appInfo;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("AppInfo")));
        plat::SetAppFolderForTesting(m_dir.path());
        m_path = AutoSavePath(SeqTable::Action);
        m_appInfo = m_dir.filePath(QStringLiteral("AppInfo"));
    }
    void TearDown() override
    {
        ::chmod(QFile::encodeName(m_appInfo).constData(), 0700);
        plat::SetAppFolderForTesting(zorvtest::ProcessAppFolder::Path());
    }
    QStringList Asides() const
    {
        return QDir(m_appInfo).entryList({QStringLiteral("SerMotInfo.csv.damaged-*")}, QDir::Files);
    }
};

TEST_F(AutoSaveFile, OnlyAFileReadToItsEndCountsAsLoadedWhole)
{
    const QByteArray header = ActionsCsvHeader();
    const struct {
        const char* what;
        QByteArray text;
        bool incomplete;
        int items;
    } cases[] = {
        {"every line", header + "a,3,1\r\nb,3,2\r\n", false, 2},
        {"header only", header, false, 0},
        {"the kept stop line last", header + "a,3,1\r\n" + LastKeptLine(), false, 2},
        {"the kept stop line, then more", header + "a,3,1\r\n" + LastKeptLine() + "b,3,2\r\n", true, 2},
        {"a refused last line", header + "a,3,1\r\nb,x\r\n", true, 1},
        {"more lines than any table", header + QByteArray(kCsvMaxItems + 1, '\n'), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(m_path, c.text);
        CSerialActionModel m;
        const AutoSaveLoad load = LoadAutoSave(m, SeqTable::Action);
        EXPECT_EQ(load.incomplete, c.incomplete);
        EXPECT_EQ(m.GetCount(), c.items);
        EXPECT_EQ(QFile::exists(m_path), !c.incomplete);
        EXPECT_EQ(AutoSaveLoadText(load, SeqTable::Action).isEmpty(), !c.incomplete);
        for (const QString& aside : Asides()) {
            EXPECT_EQ(ReadAll(m_appInfo + QLatin1Char('/') + aside), c.text);
            QFile::remove(m_appInfo + QLatin1Char('/') + aside);
        }
    }
    // No file: nothing to load, nothing to tell.
    QFile::remove(m_path);
    CSerialActionModel m;
    const AutoSaveLoad load = LoadAutoSave(m, SeqTable::Action);
    EXPECT_FALSE(load.incomplete);
    EXPECT_TRUE(load.mayWrite());
}

TEST_F(AutoSaveFile, AFileThatMayNotBeReadIsSetAsideAndTheNextSaveLeavesIt)
{
    const QByteArray original = ActionsCsvHeader() + "a,3,1\r\n";
    WriteAll(m_path, original);
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0), 0);
    const int status = Unprivileged([&] {
        CAutoSaveFile file(SeqTable::Action);
        CSerialActionModel m;
        const AutoSaveLoad& load = file.Load(m);
        if (!load.incomplete || load.asidePath.isEmpty() || m.GetCount() != 0)
            return 1;
        const QString expected =
            QStringLiteral("动作表的自动保存文件 %1 无法读取，文件操作失败的原因是:13（%2），未读取任何项。"
                           "原文件已原样保留为 %3，不会被覆盖。")
                .arg(m_path, QString::fromLocal8Bit(std::strerror(EACCES)), load.asidePath);
        if (AutoSaveLoadText(load, SeqTable::Action) != expected)
            return 2;
        m.AppendRaw(QStringLiteral("new"), MakeWordAction(ZORV_ITEM_DELAY, 7));
        return file.Save(m) ? 0 : 3;
    });
    ASSERT_NE(status, -1) << "the child could not drop its capabilities";
    EXPECT_EQ(status, 0);
    const QStringList asides = Asides();
    ASSERT_EQ(asides.size(), 1);
    EXPECT_EQ(ReadAll(m_appInfo + QLatin1Char('/') + asides[0]), original);
    EXPECT_EQ(ReadAll(m_path), ActionsCsvHeader() + "new,3,7\r\n");
}

TEST_F(AutoSaveFile, AFileThatCannotBeSetAsideIsNeverWritten)
{
    const QByteArray original = ActionsCsvHeader() + "a,3,1\r\nb,3,x\r\nc,3,3\r\n";
    WriteAll(m_path, original);
    ASSERT_EQ(::chmod(QFile::encodeName(m_appInfo).constData(), 0555), 0);
    const int status = Unprivileged([&] {
        CAutoSaveFile file(SeqTable::Action);
        CSerialActionModel m;
        const AutoSaveLoad& load = file.Load(m);
        if (!load.incomplete || !load.asidePath.isEmpty() || load.mayWrite() || m.GetCount() != 1)
            return 1;
        const QString expected =
            QStringLiteral("动作表的自动保存文件 %1 第3行格式不正确，读取了该行之前的1项，该行及其后的内容未读取。"
                           "原文件无法改名保留（13（%2）），为免覆盖，本次运行结束时不自动保存动作表。")
                .arg(m_path, QString::fromLocal8Bit(std::strerror(EACCES)));
        if (AutoSaveLoadText(load, SeqTable::Action) != expected)
            return 2;
        // The file itself may be written (it is the folder that refuses the
        // rename): only the guard keeps the shorter list from it.
        return file.Save(m) ? 3 : 0;
    });
    ASSERT_NE(status, -1) << "the child could not drop its capabilities";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(m_path), original);
    EXPECT_TRUE(Asides().isEmpty());
}

}  // namespace

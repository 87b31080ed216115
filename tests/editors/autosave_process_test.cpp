// The auto-save files through the program as a process: both tables are
// loaded when the program starts and written when SIGTERM closes it. The
// files are given in a form the writer never produces (leading zeros), so
// that a file in the writer's form afterwards shows it was read and written.
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "serialactioncsv.h"
#include "serialactionmodel.h"
#include "../support/waituntil.h"

namespace {

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AutoSaveProcess, TablesAreLoadedAtStartAndWrittenOnSigterm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin/AppInfo")));
    const QString exe = dir.path() + QStringLiteral("/bin/quintara");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUINTARA_EXE), exe));
    const QString actions = dir.path() + QStringLiteral("/bin/AppInfo/SerMotInfo.csv");
    const QString resets = dir.path() + QStringLiteral("/bin/AppInfo/RstSerInfo.csv");
    const QByteArray header = ActionsCsvHeader();
    {
        QFile a(actions);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write(header + "wait,3,0007\r\nout,2,0101\r\n");
        QFile r(resets);
        ASSERT_TRUE(r.open(QIODevice::WriteOnly));
        r.write(header + "r,3,00042\r\n");
    }

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QUINTARA_STARTUP_TRACE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(exe, {});
    ASSERT_TRUE(p.waitForStarted(60000));
    QByteArray err;
    ASSERT_TRUE(zorvtest::WaitForOutput(p, "main window shown", &err)) << err.constData();
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    EXPECT_EQ(Read(actions), header + "wait,3,7\r\nout,2,101\r\n");
    EXPECT_EQ(Read(resets), header + "r,3,42\r\n");
    // No temporary file is left beside them.
    const QStringList left =
        QDir(dir.path() + QStringLiteral("/bin/AppInfo"))
            .entryList({QStringLiteral(".SerMotInfo*"), QStringLiteral(".RstSerInfo*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

}  // namespace

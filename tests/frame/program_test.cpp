// The built program as a process: "--sim" re-executes it with the simulator
// first on the library path, the window comes up, and SIGTERM closes it the
// way the operator would (settings written, exit code 0). The executable is
// copied into a temporary folder with its own AppInfo/, so the build tree's
// settings stay untouched.
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../support/qtprinters.h"
#include "../support/waituntil.h"

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("bin/AppInfo")));
        m_exe = m_dir.path() + QStringLiteral("/bin/quintara");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUINTARA_EXE), m_exe));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QUINTARA_STARTUP_TRACE"), QStringLiteral("1"));
        env.remove(QStringLiteral("QUINTARA_SIMULATED_CONTROLLER"));
        // Only the re-execution may put the simulator on the library path.
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        m_process.setProcessEnvironment(env);
    }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    QTemporaryDir m_dir;
    QString m_exe;
    QProcess m_process;
};

TEST_F(ProgramTest, WithoutTheSimulatorSimEndsWithAReason)
{
    m_process.start(m_exe, {QStringLiteral("--sim")});
    ASSERT_TRUE(m_process.waitForFinished(60000));
    EXPECT_EQ(m_process.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(m_process.readAllStandardError()).contains(QStringLiteral("模拟控制器")));
}

TEST_F(ProgramTest, SimRunsOnTheSimulatorAndTermClosesTheWindow)
{
    ASSERT_TRUE(QFile::link(QStringLiteral(ZORV_SIM_LIBDIR), m_dir.path() + QStringLiteral("/simlib")));
    m_process.setReadChannel(QProcess::StandardError);
    m_process.start(m_exe, {QStringLiteral("--sim")});
    ASSERT_TRUE(m_process.waitForStarted(60000));
    QByteArray err;
    ASSERT_TRUE(zorvtest::WaitForOutput(m_process, "main window shown", &err)) << err.constData();

    // exec() keeps the process id: the re-executed program maps the simulator.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(maps.readAll().contains(QDir(QStringLiteral(ZORV_SIM_LIBDIR)).canonicalPath().toLocal8Bit()));

    ::kill(pid_t(m_process.processId()), SIGTERM);
    ASSERT_TRUE(m_process.waitForFinished(60000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    QFile ini(m_dir.path() + QStringLiteral("/bin/AppInfo/MainInfo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), QByteArray("[MainInfo]\r\nMainFrameInfo=0000\r\n"));
    EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/config/Velmora/Quintara.conf")));
}

}  // namespace

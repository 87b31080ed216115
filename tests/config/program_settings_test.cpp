// The built program as a process: ended with SIGTERM, it stores the
// settings of the driver parameter editor, the jog panel and the trigger
// editor as a closing operator would. The executable runs from a temporary
// folder with its own empty AppInfo/.
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../support/filebytes.h"
#include "../support/qtprinters.h"
#include "../support/waituntil.h"

namespace {

TEST(ProgramSettings, SigtermStoresEveryWindowsSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin/AppInfo")));
    const QString exe = dir.path() + QStringLiteral("/bin/quintara");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUINTARA_EXE), exe));
    ASSERT_TRUE(QFile::link(QStringLiteral(ZORV_SIM_LIBDIR), dir.path() + QStringLiteral("/simlib")));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QUINTARA_STARTUP_TRACE"), QStringLiteral("1"));
    env.remove(QStringLiteral("QUINTARA_SIMULATED_CONTROLLER"));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    process.start(exe, {QStringLiteral("--sim")});
    ASSERT_TRUE(process.waitForStarted(60000));
    QByteArray err;
    ASSERT_TRUE(zorvtest::WaitForOutput(process, "main window shown", &err)) << err.constData();

    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    const QString appInfo = dir.path() + QStringLiteral("/bin/AppInfo/");
    // Seven default driver records (each: off, code 5, 1800.0, 0, 100.0,
    // 100, 2, stop at both limits), their bytes adding up to 7 * 668.
    QByteArray driver = "[MotionInfo]\r\nDrviverParam=";
    for (int r = 0; r < 7; ++r)
        driver += "0005"
                  "0000E144"
                  "00000000"
                  "0000C842"
                  "6400"
                  "02"
                  "00010100000000";
    driver += "44\r\n";
    EXPECT_EQ(ReadAll(appInfo + QStringLiteral("DriverInfo.ini")), driver);
    // Six speeds of 500 and soft stop on: 6 * 0xF5 + 1 = 0x5BF. (The motion
    // pages keep keys of their own in the same section.)
    const QByteArray setInfo = ReadAll(appInfo + QStringLiteral("SetInfo.ini"));
    EXPECT_TRUE(setInfo.startsWith("[MotionInfo]\r\n")) << setInfo.constData();
    EXPECT_TRUE(setInfo.contains("\r\nRTOPInfo=F401F401F401F401F401F40101000000BF\r\n")) << setInfo.constData();
    // Every rule on "无"; the extended controls on "无"; an empty list.
    EXPECT_EQ(ReadAll(appInfo + QStringLiteral("PITrgInfo.ini")),
              QByteArray("[PITrgInfo]\r\n"
                         "PITrgNorInfo=0004000000040000000400000004000010\r\n"
                         "PITrgAdvInfo=0000000400000000000000000000"
                         "04\r\n"
                         "PITrgAdvList=") +
                  QByteArray(162, '0') + QByteArray("00\r\n"));
}

}  // namespace

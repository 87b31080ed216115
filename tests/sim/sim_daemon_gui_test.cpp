// The program against the shared simulated controller: the main frame in
// this process holds it while other processes try to claim it, sees it
// unplugged and plugged by the zorvsim tool; and "quintara --sim" as a
// process uses a running daemon or runs one for its own lifetime.
#include "daemontestutil.h"

#include <QApplication>

#include "../support/hermetic.h"
#include "../support/testhooks.h"
#include "frame/mainfrm.h"
#include "platform/appfolder.h"
#include "platform/statusbar.h"
#include "resource.h"
#include "session/devicesession.h"

#include "../support/qtprinters.h"

namespace {

using daemontest::DaemonTest;
using daemontest::Outcome;

class SimDaemonProgram : public DaemonTest {
protected:
    void SetUp() override
    {
        DaemonTest::SetUp();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("app/AppInfo")));
        plat::SetAppFolderForTesting(m_dir.filePath(QStringLiteral("app")));
    }

    void TearDown() override
    {
        m_frame.reset();
        m_session.reset();
        plat::SetAppFolderForTesting(zorvtest::ProcessAppFolder::Path());
        DaemonTest::TearDown();
    }

    Outcome Probe() const
    {
        return Exec(QCoreApplication::applicationFilePath(), {QStringLiteral("--claim-probe"), QStringLiteral("try")});
    }

    QString StatusPane() const { return m_frame->CaptionStatusBar()->paneText(res::ID_INDICATOR_STATUS); }

    // A session on the library's exports and the frame over it, as the
    // program makes them.
    CMainFrame* NewFrame()
    {
        m_session = std::make_unique<CDeviceSession>();
        m_frame = std::make_unique<CMainFrame>(*m_session);
        return m_frame.get();
    }

    plat::MessageBoxSpy m_boxes;
    std::unique_ptr<CDeviceSession> m_session;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(SimDaemonProgram, SecondClaimWhileTheProgramHoldsTheControllerIsBusy)
{
    StartDaemon();
    NewFrame();
    m_frame->Session().ConnectDevice();
    ASSERT_TRUE(m_frame->Session().IsConnected());
    EXPECT_EQ(zorvsim_claim_holder(), ::getpid());
    EXPECT_EQ(Probe().out, QByteArray("claim=-16\n"));
    EXPECT_EQ(Exec(QStringLiteral(ZORVCTL_EXE), {QStringLiteral("version")}).code, 11);  // held by another program

    m_frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    ASSERT_FALSE(m_frame->Session().IsConnected());
    EXPECT_EQ(zorvsim_claim_holder(), 0);
    EXPECT_EQ(Probe().out, QByteArray("claim=0\n"));
    EXPECT_EQ(Exec(QStringLiteral(ZORVCTL_EXE), {QStringLiteral("version")}).code, 0);
}

TEST_F(SimDaemonProgram, UnplugIsSeenAsALostControllerAndPlugLetsItConnectAgain)
{
    StartDaemon();
    NewFrame();
    m_frame->show();
    m_frame->Session().ConnectDevice();
    ASSERT_TRUE(m_frame->Session().IsConnected());

    ASSERT_EQ(Zorvsim({QStringLiteral("unplug")}).code, 0);
    ASSERT_TRUE(zorvtest::WaitUntil([this] { return !m_frame->Session().IsConnected(); }, zorvtest::Events::Process));
    EXPECT_EQ(StatusPane(), QStringLiteral("设备断开，重新连接"));

    m_frame->Session().ConnectDevice();
    EXPECT_FALSE(m_frame->Session().IsConnected()) << "nothing on the bus";
    ASSERT_EQ(Zorvsim({QStringLiteral("plug")}).code, 0);
    m_frame->Session().ConnectDevice();
    EXPECT_TRUE(m_frame->Session().IsConnected());
    EXPECT_EQ(zorvsim_claim_holder(), ::getpid());
}

class SimDaemonQuintara : public DaemonTest {
protected:
    void SetUp() override
    {
        DaemonTest::SetUp();
        // The program in a folder of its own with AppInfo/ and the
        // simulator's folder beside it, as in the build tree.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("bin/AppInfo")));
        m_exe = m_dir.filePath(QStringLiteral("bin/quintara"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUINTARA_EXE), m_exe));
        ASSERT_TRUE(QFile::link(QStringLiteral(ZORV_SIM_LIBDIR), m_dir.filePath(QStringLiteral("simlib"))));
    }

    // quintara --sim --connect until its window is shown.
    void StartProgram(QProcess* p)
    {
        QProcessEnvironment env = Env();
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        env.remove(QStringLiteral("QUINTARA_SIMULATED_CONTROLLER"));
        env.insert(QStringLiteral("QUINTARA_STARTUP_TRACE"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        p->setProcessEnvironment(env);
        p->setReadChannel(QProcess::StandardError);
        p->start(m_exe, {QStringLiteral("--sim"), QStringLiteral("--connect")});
        ASSERT_TRUE(p->waitForStarted(60000));
        QByteArray err;
        ASSERT_TRUE(zorvtest::WaitForOutput(*p, "main window shown", &err)) << err.constData();
    }

    void Close(QProcess* p)
    {
        ::kill(pid_t(p->processId()), SIGTERM);
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
    }

    QString m_exe;
};

TEST_F(SimDaemonQuintara, StartsADaemonForItsOwnLifetimeWhenNoneListens)
{
    QProcess program;
    StartProgram(&program);
    // --connect: the program holds the daemon's controller it started.
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return zorvsim_claim_holder() == program.processId(); }));
    const Outcome status = Zorvsim({QStringLiteral("status")});
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(status.out.contains(
        "state file:  " + QFile::encodeName(m_dir.filePath(QStringLiteral("xdgstate/zorvsim/controller.state")))))
        << status.out.constData();
    Close(&program);
    EXPECT_EQ(Zorvsim({QStringLiteral("status")}).code, 3) << "the daemon ended with the program";
}

TEST_F(SimDaemonQuintara, UsesADaemonThatListensAndLeavesItRunning)
{
    StartDaemon();
    QProcess program;
    StartProgram(&program);
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return zorvsim_claim_holder() == program.processId(); }));
    Close(&program);
    EXPECT_EQ(m_daemon->state(), QProcess::Running);
    EXPECT_EQ(zorvsim_claim_holder(), 0);
}

}  // namespace

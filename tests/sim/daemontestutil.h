// Helpers of the tests across processes: a `zorvsim serve` of the test's
// own on a private socket in a temporary folder, the other processes
// (zorvsim, zorvctl, quintara, a claim probe) started with an environment
// that points them at it, and this process talking to the same daemon.
#pragma once

#include <gtest/gtest.h>
#include <usb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "zorvsim.h"
#include "../support/testmain.h"
#include "../support/waituntil.h"

namespace daemontest {

struct Outcome {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The claim probe: a process of its own that opens the controller, claims
// it and says what the claim returned ("claim=N"). With "hold" it keeps the
// claim until its standard input closes, then ends without releasing it.
inline int ClaimProbeMain(const char* mode)
{
    usb_init();
    usb_find_busses();
    usb_find_devices();
    struct usb_device* dev = nullptr;
    for (usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
        for (struct usb_device* d = bus->devices; d; d = d->next)
            if (d->descriptor.idVendor == 0x4152 && d->descriptor.idProduct == 0x0120)
                dev = d;
    usb_dev_handle* h = dev ? usb_open(dev) : nullptr;
    if (!h) {
        std::printf("claim=none\n");
        return 3;
    }
    const int rc = usb_claim_interface(h, 0);
    std::printf("claim=%d\n", rc);
    std::fflush(stdout);
    if (std::strcmp(mode, "hold") == 0 && rc == 0) {
        char c;
        while (::read(0, &c, 1) > 0) {
        }
    }
    return 0;
}

// main() (tests/support/testmain.h) runs the probe when the test program is
// started as one: with the arguments "--claim-probe MODE".
inline int ClaimProbeChild(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--claim-probe") == 0)
        return ClaimProbeMain(argv[2]);
    return -1;
}
inline const zorvtest::ChildMainRegistration kClaimProbe(&ClaimProbeChild);

class DaemonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_socket = m_dir.filePath(QStringLiteral("zorvsim.sock"));
        m_state = m_dir.filePath(QStringLiteral("state/controller.state"));
        // This process speaks to the test's daemon, whatever the suite's
        // environment says.
        zorvsim_use_daemon(QFile::encodeName(m_socket).constData());
    }

    void TearDown() override
    {
        StopDaemon();
        zorvsim_use_daemon(nullptr);
    }

    QProcessEnvironment Env() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ZORVSIM_INPROCESS"));
        env.insert(QStringLiteral("ZORVSIM_SOCKET"), m_socket);
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(ZORV_SIM_LIBDIR));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_dir.filePath(QStringLiteral("xdgstate")));
        env.insert(QStringLiteral("ZORVSIM_LATENCY_US"), QStringLiteral("0"));
        return env;
    }

    // Starts `zorvsim serve` with the test's state file and waits until it
    // listens.
    void StartDaemon(QStringList args = {})
    {
        if (args.isEmpty())
            args = {QStringLiteral("--state"), m_state};
        args.prepend(QStringLiteral("serve"));
        m_daemon = std::make_unique<QProcess>();
        m_daemon->setProcessEnvironment(Env());
        m_daemon->start(QStringLiteral(ZORVSIM_TOOL), args);
        ASSERT_TRUE(m_daemon->waitForStarted(60000));
        ASSERT_TRUE(zorvtest::WaitForOutput(*m_daemon, "listening", &m_daemonOut))
            << m_daemon->readAllStandardError().constData();
        m_daemonErr = m_daemon->readAllStandardError();
    }

    // SIGTERM, as a user's Ctrl+C or a session end: the daemon saves and ends.
    void StopDaemon()
    {
        if (!m_daemon)
            return;
        if (m_daemon->state() != QProcess::NotRunning) {
            ::kill(pid_t(m_daemon->processId()), SIGTERM);
            EXPECT_TRUE(m_daemon->waitForFinished(60000));
            EXPECT_EQ(m_daemon->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(m_daemon->exitCode(), 0) << m_daemon->readAllStandardError().constData();
        }
        m_daemonErr += m_daemon->readAllStandardError();
        m_daemon.reset();
        m_daemonOut.clear();
    }

    Outcome Start(const QString& program, const QStringList& args, QProcess* p) const
    {
        p->setProcessEnvironment(Env());
        p->start(program, args);
        Outcome r;
        if (!p->waitForStarted(60000))
            r.err = "did not start";
        return r;
    }

    Outcome Exec(const QString& program, const QStringList& args) const
    {
        QProcess p;
        Outcome r = Start(program, args, &p);
        if (!r.err.isEmpty())
            return r;
        p.closeWriteChannel();
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(30000);
            r.err = "did not finish";
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    Outcome Zorvsim(const QStringList& args) const { return Exec(QStringLiteral(ZORVSIM_TOOL), args); }

    QTemporaryDir m_dir;
    QString m_socket;
    QString m_state;
    std::unique_ptr<QProcess> m_daemon;
    QByteArray m_daemonOut;
    QByteArray m_daemonErr;
};

}  // namespace daemontest

/*
 * Handles the "--sim" start. HasSimFlag detects the option. ReexecWithSimulator finds the folder
 * holding the simulator library, puts it first on LD_LIBRARY_PATH, sets the marker variable and
 * replaces the process image. IsSimulatedProcess recognizes the new image by that marker. In the
 * re-executed program, StartSimulatorForThisProgram picks the folder of the zorvsim tool.
 * CSimulatorDaemon then uses a daemon already listening on the socket, or forks one and waits for
 * it, or falls back to the in-process model by setting zorvsim's in-process variable; it keeps the
 * pid of a daemon it started and stops it on destruction.
 */
#include "frame/simmode.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "simpath.h"

namespace simmode {

const char* const kMarkerVariable = "QUINTARA_SIMULATED_CONTROLLER";
const char* const kSimLibraryName = "libusb-0.1.so.4";
const char* const kInstalledSimDir = QUINTARA_SIMDIR_FROM_BINDIR;
const char* const kSimToolName = "zorvsim";

bool HasSimFlag(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sim") == 0)
            return true;
    }
    return false;
}

bool IsSimulatedProcess()
{
    const char* marker = std::getenv(kMarkerVariable);
    // Only the exact value "1" counts; an unset variable or any other value gives false.
    return marker && std::strcmp(marker, "1") == 0;
}

QString FindSimLibDir(const QString& exeDir)
{
    const QDir dir(exeDir);
    // The candidates are tried in this order and the first folder holding the library wins, so a
    // build tree's simlib is preferred over the installed folder.
    for (const QString& candidate :
         {QStringLiteral("../simlib"), QStringLiteral("simlib"), QString::fromLatin1(kInstalledSimDir)}) {
        const QString folder = QDir::cleanPath(dir.absoluteFilePath(candidate));
        if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kSimLibraryName)))
            return folder;
    }
    return QString();
}

QString PrefixLibraryPath(const QString& simDir, const QString& current)
{
    // Example: simDir "/a" and current "/b" give "/a:/b"; an empty current gives "/a" alone, with
    // no trailing colon.
    return current.isEmpty() ? simDir : simDir + QLatin1Char(':') + current;
}

void ReexecWithSimulator(char** argv, QString* error)
{
    char exe[4096];
    // One byte is kept free for the terminator, since readlink does not write one.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        *error = QCoreApplication::translate("simmode", "无法确定程序路径");
        return;
    }
    exe[n] = '\0';
    const QString exePath = QString::fromLocal8Bit(exe);
    const QString simDir = FindSimLibDir(QFileInfo(exePath).absolutePath());
    if (simDir.isEmpty()) {
        *error = QCoreApplication::translate("simmode", "找不到模拟控制器（%1）").arg(QLatin1String(kSimLibraryName));
        return;
    }
    const QByteArray libraryPath =
        PrefixLibraryPath(simDir, QString::fromLocal8Bit(qgetenv("LD_LIBRARY_PATH"))).toLocal8Bit();
    // Both variables are set in this process's environment so that execv hands them to the new
    // image.
    setenv("LD_LIBRARY_PATH", libraryPath.constData(), 1);
    setenv(kMarkerVariable, "1", 1);
    // execv returns only on failure, so the next line runs only when the exec failed, with errno
    // holding the cause.
    execv(exe, argv);
    *error = QCoreApplication::translate("simmode", "无法启动模拟模式: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

namespace {

QString ExeDir()
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return QString();
    exe[n] = '\0';
    return QFileInfo(QString::fromLocal8Bit(exe)).absolutePath();
}

bool Exited(pid_t pid)
{
    int status = 0;
    // WNOHANG makes this a poll: it returns false while the child runs and reaps it once it has
    // ended.
    return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

CSimulatorDaemon::~CSimulatorDaemon()
{
    Stop();
}

bool CSimulatorDaemon::UseOrStart(const QString& simDir, QString* note)
{
    if (zorvsim::inProcessRequested())
        return true;
    const std::string socket = zorvsim::socketPath();
    if (!zorvsim::socketListening(socket)) {
        const QByteArray tool = QFile::encodeName(simDir + QLatin1Char('/') + QLatin1String(kSimToolName));
        if (simDir.isEmpty() || access(tool.constData(), X_OK) != 0) {
            *note = QCoreApplication::translate("simmode", "找不到模拟控制器程序（%1），使用进程内的模拟控制器")
                        .arg(QLatin1String(kSimToolName));
            setenv(zorvsim::kInProcessVariable, "1", 1);
            return false;
        }
        // The parent's pid is taken before fork so that the child can compare it with getppid.
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            *note = QCoreApplication::translate("simmode", "无法启动模拟控制器: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
            setenv(zorvsim::kInProcessVariable, "1", 1);
            return false;
        }
        if (pid == 0) {
            // The daemon ends with the program, even when the program dies.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the parent died before prctl took effect, the death signal would never arrive, so
            // the child leaves at once.
            if (getppid() != parent)
                _exit(1);
            char* const args[] = {const_cast<char*>(kSimToolName), const_cast<char*>("serve"), nullptr};
            execv(tool.constData(), args);
            // Exit code 127 marks a failed exec; _exit skips the atexit handlers and stdio buffers
            // inherited from the parent.
            _exit(127);
        }
        m_pid = pid;
        // Wait until it listens (or gives up, e.g. another one won the race).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!zorvsim::socketListening(socket)) {
            if (Exited(m_pid)) {
                m_pid = 0;
                // A daemon that ended while the socket now listens counts as success, and the
                // listening one is used.
                if (zorvsim::socketListening(socket))
                    break;
                *note = QCoreApplication::translate("simmode", "模拟控制器没有启动，使用进程内的模拟控制器");
                setenv(zorvsim::kInProcessVariable, "1", 1);
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                // Stop grants up to 20 more seconds before SIGKILL, so a daemon that never answers
                // can hold the start up for about 40 seconds in all.
                Stop();
                *note = QCoreApplication::translate("simmode", "模拟控制器没有响应，使用进程内的模拟控制器");
                setenv(zorvsim::kInProcessVariable, "1", 1);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Named on purpose: the library talks to this daemon and no other.
    setenv(zorvsim::kSocketVariable, socket.c_str(), 1);
    return true;
}

void CSimulatorDaemon::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Stop blocks the caller; once the 20-second grace has passed, the daemon gets SIGKILL and is
    // reaped with a blocking waitpid.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Exited(m_pid)) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = 0;
}

bool StartSimulatorForThisProgram(CSimulatorDaemon* daemon, QString* note)
{
    const QString exeDir = ExeDir();
    if (exeDir.isEmpty())
        return daemon->UseOrStart(QString(), note);
    // A build keeps the zorvsim program in the simulator's folder; an
    // installed copy has it beside the other programs.
    const QString simDir = FindSimLibDir(exeDir);
    const QString tool = QLatin1Char('/') + QLatin1String(kSimToolName);
    // The executable's own folder is chosen only when the simulator folder lacks an executable
    // zorvsim and the executable's folder has one. Otherwise simDir is passed even when empty, and
    // UseOrStart then reports the missing tool.
    const bool besideProgram = !QFileInfo(simDir + tool).isExecutable() && QFileInfo(exeDir + tool).isExecutable();
    return daemon->UseOrStart(besideProgram ? exeDir : simDir, note);
}

}  // namespace simmode

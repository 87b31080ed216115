/*
 * Implements the "--sim" switch: it detects the flag and the marker that the re-executed process
 * carries, and it locates the simulator's library folder. It then restarts the same executable
 * with that folder first on LD_LIBRARY_PATH. ReexecWithSimulator builds on FindSimLibDir and
 * PrefixLibraryPath, and it sets the marker before calling execv.
 */
#include "simmode.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

namespace simmode {

const char* const kMarkerVariable = "QUINTARA_SIMULATED_CONTROLLER";
const char* const kSimLibraryName = "libusb-0.1.so.4";
const char* const kInstalledSimDir = QUINTARA_SIMDIR_FROM_BINDIR;

bool HasSimFlag(int argc, char** argv)
{
    // argv[0] is skipped, and only an exact "--sim" counts, so "--sim=1" does not.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sim") == 0)
            return true;
    }
    return false;
}

bool IsSimulatedProcess()
{
    const char* marker = std::getenv(kMarkerVariable);
    // Only the exact value "1" marks the process; an unset variable or any other value does not.
    return marker && std::strcmp(marker, "1") == 0;
}

QString FindSimLibDir(const QString& exeDir)
{
    const QDir dir(exeDir);
    for (const QString& candidate : {QStringLiteral("../simlib"), QStringLiteral("simlib"),
                                     QString::fromLatin1(kInstalledSimDir)}) {
        const QString folder = QDir::cleanPath(dir.absoluteFilePath(candidate));
        if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kSimLibraryName)))
            return folder;
    }
    return QString();
}

QString PrefixLibraryPath(const QString& simDir, const QString& current)
{
    // Example: "/opt/sim" and "/usr/lib" give "/opt/sim:/usr/lib". With an empty current value no
    // trailing colon is added, because an empty entry on the path would name the working folder.
    return current.isEmpty() ? simDir : simDir + QLatin1Char(':') + current;
}

void ReexecWithSimulator(char** argv, QString* error)
{
    char exe[4096];
    // readlink does not terminate the string, so one byte is held back for the terminator written
    // below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        *error = QStringLiteral("无法确定程序路径");
        return;
    }
    exe[n] = '\0';
    const QString exePath = QString::fromLocal8Bit(exe);
    const QString simDir = FindSimLibDir(QFileInfo(exePath).absolutePath());
    if (simDir.isEmpty()) {
        *error = QStringLiteral("找不到模拟控制器（%1）").arg(QLatin1String(kSimLibraryName));
        return;
    }
    const QByteArray libraryPath =
        PrefixLibraryPath(simDir, QString::fromLocal8Bit(qgetenv("LD_LIBRARY_PATH"))).toLocal8Bit();
    setenv("LD_LIBRARY_PATH", libraryPath.constData(), 1);
    setenv(kMarkerVariable, "1", 1);
    // On success execv never returns. argv is passed unchanged, so the new process still sees
    // "--sim" and depends on the marker. The error text below uses errno from the failed execv.
    execv(exe, argv);
    *error = QStringLiteral("无法启动模拟模式: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace simmode

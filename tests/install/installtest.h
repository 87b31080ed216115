// Helpers of the install tests: running a command with an environment of
// the test's choosing, the layout the build was configured with and the
// table of files an install holds, and running the windowed program until
// its window is up.
#pragma once

#include <csignal>

#include <algorithm>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "../support/qtprinters.h"
#include "../support/waituntil.h"

namespace installtest {

struct RunResult {
    bool started = false;
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool Ok() const { return started && finished && exitCode == 0; }
    // For failure messages: the exit code and both streams.
    std::string Describe() const
    {
        return "exit " + std::to_string(exitCode) + (finished ? "" : " (not finished)") + "\n--- stdout\n" +
               out.toStdString() + "--- stderr\n" + err.toStdString();
    }
};

// The environment of the test process without the simulator on the library
// path: what a user's shell would give an installed program.
inline QProcessEnvironment CleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    for (const char* name :
         {"QUINTARA_SIMULATED_CONTROLLER", "ZORVSIM_INPROCESS", "ZORVSIM_SOCKET", "ZORVSIM_LATENCY_US"})
        env.remove(QLatin1String(name));
    return env;
}

inline RunResult RunCommand(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& env = CleanEnvironment(), const QString& workingDir = QString(),
                            int timeoutMs = 300000)
{
    RunResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(program, arguments);
    r.started = p.waitForStarted(60000);
    if (!r.started) {
        r.err = p.errorString().toLocal8Bit();
        return r;
    }
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(30000);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

inline bool HaveProgram(const char* name)
{
    return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The dynamic section entries of an ELF file named tag ("RUNPATH", "RPATH",
// "NEEDED", "SONAME"), as readelf shows them between the brackets.
inline QStringList DynamicEntries(const QString& file, const QString& tag)
{
    const RunResult r = RunCommand(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), file});
    QStringList values;
    for (const QByteArray& line : r.out.split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        if (!text.contains(QLatin1Char('(') + tag + QLatin1Char(')')))
            continue;
        const int open = text.indexOf(QLatin1Char('['));
        const int close = text.lastIndexOf(QLatin1Char(']'));
        if (open >= 0 && close > open)
            values << text.mid(open + 1, close - open - 1);
    }
    return values;
}

// ---- the install tree -------------------------------------------------------------------------------------

// A path of the table with the folders the build was configured with put in
// ({bin}, {lib}, {include}, {share}, {man}, {doc}; {config} is the build
// type in lower case, as CMake names its per-configuration files).
inline QString Layout(QString path)
{
    path.replace(QStringLiteral("{bin}"), QStringLiteral(ZORV_INSTALL_BINDIR));
    path.replace(QStringLiteral("{lib}"), QStringLiteral(ZORV_INSTALL_LIBDIR));
    path.replace(QStringLiteral("{include}"), QStringLiteral(ZORV_INSTALL_INCLUDEDIR));
    path.replace(QStringLiteral("{share}"), QStringLiteral(ZORV_INSTALL_DATADIR));
    path.replace(QStringLiteral("{man}"), QStringLiteral(ZORV_INSTALL_MANDIR));
    path.replace(QStringLiteral("{doc}"), QStringLiteral(ZORV_INSTALL_DOCDIR));
    path.replace(QStringLiteral("{config}"), QStringLiteral(ZORV_BUILD_CONFIG));
    return path;
}

enum Kind { kProgram, kFile, kLink };

struct Expected {
    const char* path;
    Kind kind;
};

// Every file an install holds, relative to its prefix, and nothing else.
inline const Expected kTree[] = {
    {"{bin}/quintara", kProgram},
    {"{bin}/zorvctl", kProgram},
    {"{bin}/zorvsim", kProgram},
    {"{lib}/libzorvlink.so.2.0.1", kFile},
    {"{lib}/libzorvlink.so.2", kLink},
    {"{lib}/libzorvlink.so", kLink},
    {"{lib}/quintara/sim/libusb-0.1.so.4.4.4", kFile},
    {"{lib}/quintara/sim/libusb-0.1.so.4", kLink},
    {"{include}/zorvlink/zorvlink.h", kFile},
    {"{include}/zorvlink/zorvrecords.h", kFile},
    {"{lib}/cmake/zorvlink/zorvlinkConfig.cmake", kFile},
    {"{lib}/cmake/zorvlink/zorvlinkConfigVersion.cmake", kFile},
    {"{lib}/cmake/zorvlink/zorvlinkTargets.cmake", kFile},
    {"{lib}/cmake/zorvlink/zorvlinkTargets-{config}.cmake", kFile},
    {"{lib}/pkgconfig/zorvlink.pc", kFile},
    {"lib/udev/rules.d/60-zorv-controller.rules", kFile},
    {"{share}/applications/quintara.desktop", kFile},
    {"{share}/icons/hicolor/scalable/apps/quintara.svg", kFile},
    {"{share}/icons/hicolor/16x16/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/22x22/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/24x24/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/32x32/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/48x48/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/64x64/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/128x128/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/256x256/apps/quintara.png", kFile},
    {"{share}/mime/packages/quintara.xml", kFile},
    {"{share}/metainfo/com.velmora.quintara.metainfo.xml", kFile},
    {"{man}/man1/quintara.1.gz", kFile},
    {"{man}/man1/zorvctl.1.gz", kFile},
    {"{man}/man1/zorvsim.1.gz", kFile},
    {"{share}/bash-completion/completions/zorvctl", kFile},
    {"{doc}/copyright", kFile},
    {"{doc}/changelog.gz", kFile},
    {"{share}/lintian/overrides/quintara", kFile},
};

// The table's paths, laid out and sorted.
inline QStringList ExpectedTree()
{
    QStringList paths;
    for (const Expected& e : kTree)
        paths << Layout(QString::fromLatin1(e.path));
    paths.sort();
    return paths;
}

// Every file and symbolic link below root (folders themselves are not
// listed), relative to root and sorted.
inline QStringList TreeEntries(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink())
            continue;
        paths << QDir(root).relativeFilePath(info.filePath());
    }
    paths.sort();
    return paths;
}

// ---- the windowed program ---------------------------------------------------------------------------------

// Starts the windowed program (env should name QT_QPA_PLATFORM) and waits
// until its main window is shown; Close() then ends it with SIGTERM, the
// way the desktop closes it, which makes it write its settings.
class WindowedRun {
public:
    WindowedRun(const QString& program, const QStringList& arguments, QProcessEnvironment env)
    {
        env.insert(QStringLiteral("QUINTARA_STARTUP_TRACE"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(60000))
            return;
        m_shown = zorvtest::WaitForOutput(m_process, "main window shown", &m_err, std::chrono::seconds(120));
    }

    ~WindowedRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    bool Shown() const { return m_shown; }
    qint64 ProcessId() const { return m_process.processId(); }
    const QByteArray& Err() const { return m_err; }

    // SIGTERM, then the exit code (-1 when it did not end normally).
    int Close()
    {
        if (m_process.state() == QProcess::NotRunning)
            return -1;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        const bool finished = m_process.waitForFinished(60000);
        m_err += m_process.readAllStandardError();
        return finished && m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    QByteArray m_err;
    bool m_shown = false;
};

}  // namespace installtest

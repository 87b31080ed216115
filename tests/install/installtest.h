// Helpers of the install tests: running a command with an environment of
// the test's choosing, and the layout the build was configured with.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "../support/qtprinters.h"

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
        return "exit " + std::to_string(exitCode) + (finished ? "" : " (not finished)")
               + "\n--- stdout\n" + out.toStdString() + "--- stderr\n" + err.toStdString();
    }
};

// The environment of the test process without the simulator on the library
// path: what a user's shell would give an installed program.
inline QProcessEnvironment CleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    for (const char* name : {"QUINTARA_SIMULATED_CONTROLLER", "ZORVSIM_INPROCESS", "ZORVSIM_SOCKET",
                             "ZORVSIM_LATENCY_US"})
        env.remove(QLatin1String(name));
    return env;
}

inline RunResult RunCommand(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& env = CleanEnvironment(),
                     const QString& workingDir = QString(), int timeoutMs = 300000)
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

}  // namespace installtest

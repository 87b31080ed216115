// "--sim": run the program against the simulated controller.
//
// libusb is bound when the process is loaded, so the simulator (a drop-in
// libusb-0.1.so.4 in a folder of its own) can only be chosen before that:
// the program re-executes itself with the simulator's folder first on
// LD_LIBRARY_PATH and a marker variable that stops a second re-execution.
//
// The re-executed program then drives the simulated controller that runs as
// a process of its own (`zorvsim serve`), so that zorvctl and the zorvsim
// tool reach the same controller: one that listens already is used, else
// one is started for the program's lifetime and stopped at its end.
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

namespace simmode {

// Environment variable set in the re-executed process.
extern const char* const kMarkerVariable;
// File name of the simulator library.
extern const char* const kSimLibraryName;

// True when argv holds "--sim".
bool HasSimFlag(int argc, char** argv);

// True when this process was re-executed with the simulator.
bool IsSimulatedProcess();

// The simulator's folder for an executable in exeDir: the first of
// exeDir/../simlib, exeDir/simlib (a build tree) and the installed
// simulator's folder relative to the programs' folder (kInstalledSimDir)
// that holds libusb-0.1.so.4, as an absolute clean path; empty when there
// is none.
QString FindSimLibDir(const QString& exeDir);
extern const char* const kInstalledSimDir;

// LD_LIBRARY_PATH with simDir in front of the current value (which may be
// empty).
QString PrefixLibraryPath(const QString& simDir, const QString& current);

// Re-executes the running program with the simulator. Returns only on
// failure, with the reason in *error.
void ReexecWithSimulator(char** argv, QString* error);

// File name of the simulator's program, in the simulator's folder.
extern const char* const kSimToolName;

// The simulated controller's daemon, as the re-executed program uses it.
class CSimulatorDaemon {
public:
    CSimulatorDaemon() = default;
    CSimulatorDaemon(const CSimulatorDaemon&) = delete;
    CSimulatorDaemon& operator=(const CSimulatorDaemon&) = delete;
    // Stops a daemon that this object started.
    ~CSimulatorDaemon();

    // With ZORVSIM_INPROCESS=1 nothing (the library keeps its own model).
    // Else a daemon that listens on the socket is used, or `zorvsim serve`
    // from simDir is started and waited for; the socket is then put into
    // ZORVSIM_SOCKET, so the library talks to that daemon only. When none
    // can be started, returns false with the reason and sets
    // ZORVSIM_INPROCESS=1: the program still runs, on a model of its own.
    bool UseOrStart(const QString& simDir, QString* note);
    // Process id of the daemon started here, 0 when none was.
    pid_t StartedPid() const { return m_pid; }
    // Stops the daemon started here (SIGTERM: it saves its flash) and
    // waits for its end.
    void Stop();

private:
    pid_t m_pid = 0;
};

// In the re-executed program: UseOrStart with the folder of the zorvsim
// program: the simulator's folder of the running executable (see
// FindSimLibDir) in a build, the executable's own folder when installed.
bool StartSimulatorForThisProgram(CSimulatorDaemon* daemon, QString* note);

}  // namespace simmode

// "--sim": run the program against the simulated controller.
//
// libusb is bound when the process is loaded, so the simulator (a drop-in
// libusb-0.1.so.4 in a folder of its own) can only be chosen before that:
// the program re-executes itself with the simulator's folder first on
// LD_LIBRARY_PATH and a marker variable that stops a second re-execution.
#pragma once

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

}  // namespace simmode

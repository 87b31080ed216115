#include <cstdio>

#include "frame/quintara.h"
#include "frame/simmode.h"

int main(int argc, char** argv)
{
    // "--sim" re-executes the program with the simulator; the re-executed
    // program uses the simulated controller's daemon, or runs one for as
    // long as it runs itself.
    simmode::CSimulatorDaemon simulator;
    if (simmode::IsSimulatedProcess()) {
        QString note;
        if (!simmode::StartSimulatorForThisProgram(&simulator, &note))
            std::fprintf(stderr, "quintara: %s\n", note.toLocal8Bit().constData());
    }
    return RunQuintara(argc, argv);
}

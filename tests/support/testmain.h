// main() of every test program that runs inside a Qt application object
// (tests/support/testmain.cpp, linked as zorvtest::main for a
// QCoreApplication or zorvtest::main_widgets for a QApplication):
//   - GoogleTest takes its arguments first;
//   - the application object lives for the whole run, named "QuintaraTest"
//     of "VelmoraTest", with QStandardPaths in test mode, so settings stay
//     apart from the operator's (under the fresh HOME the launcher gives);
//   - the process has its own application folder (hermetic.h).
//
// A test program that starts itself again as a helper process (the claim
// probes of the simulator's daemon tests) registers what the helper does:
//
//   int ProbeMain(int argc, char** argv);   // -1 when argv is not a probe's
//   const zorvtest::ChildMainRegistration probe(&ProbeMain);
//
// main() runs it before anything else and ends with its exit code unless it
// returns -1.
#pragma once

namespace zorvtest {

using ChildMain = int (*)(int argc, char** argv);

class ChildMainRegistration {
public:
    explicit ChildMainRegistration(ChildMain childMain);
};

}  // namespace zorvtest

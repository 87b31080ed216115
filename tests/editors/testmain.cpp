// main() of the editor tests: a Q(Core)Application for the whole run and the
// process's own application folder (the auto-save files live there).
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "../support/hermetic.h"

#ifdef EDITORS_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TestApplication app(argc, argv);
    zorvtest::ProcessAppFolder appFolder;
    return RUN_ALL_TESTS();
}

// main() of the configuration tests: an application object for the whole
// run (a QApplication for the window tests), the process's own application
// folder, and settings kept apart from the operator's (QStandardPaths test
// mode, under the fresh HOME ctest gives).
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "../support/hermetic.h"

#ifdef CONFIG_TEST_WIDGETS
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
    TestApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
    TestApplication::setApplicationName(QStringLiteral("QuintaraConfigTest"));
    zorvtest::ProcessAppFolder appFolder;
    return RUN_ALL_TESTS();
}

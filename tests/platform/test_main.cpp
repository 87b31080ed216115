// Runs the tests inside an application object: a QCoreApplication for the
// widget-free tests, a QApplication for the widget tests; the application
// folder is the process's own.
#include <gtest/gtest.h>

#include "../support/hermetic.h"

#ifdef PLATFORM_TEST_CORE_APP
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    zorvtest::ProcessAppFolder appFolder;
    return RUN_ALL_TESTS();
}

// See testmain.h. Built twice: with ZORV_TEST_WIDGETS for test programs
// that show widgets (a QApplication), without for the others.
#include "testmain.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include "hermetic.h"

#ifdef ZORV_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace zorvtest {
namespace {

// A function-local static, so a registration made by another file's static initializer finds it
// zeroed whatever order the files are initialized in.
ChildMain& RegisteredChildMain()
{
    static ChildMain childMain = nullptr;
    return childMain;
}

}  // namespace

ChildMainRegistration::ChildMainRegistration(ChildMain childMain)
{
    RegisteredChildMain() = childMain;
}

}  // namespace zorvtest

int main(int argc, char** argv)
{
    // The helper runs before GoogleTest or the application object exist, so it sees argv
    // untouched; any negative code means argv was not a helper's and the ordinary test run
    // follows.
    if (zorvtest::ChildMain child = zorvtest::RegisteredChildMain()) {
        const int code = child(argc, argv);
        if (code >= 0)
            return code;
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Set before the application object and any QStandardPaths lookup, so every location the run
    // asks for is a test location.
    QStandardPaths::setTestModeEnabled(true);
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
    TestApplication::setApplicationName(QStringLiteral("QuintaraTest"));
    zorvtest::ProcessAppFolder appFolder;
    return RUN_ALL_TESTS();
}

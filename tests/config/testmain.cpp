// main() of the configuration tests: an application object for the whole
// run (a QApplication for the window tests) and settings kept apart from the
// operator's (QStandardPaths test mode).
#include <gtest/gtest.h>

#include <QStandardPaths>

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
    return RUN_ALL_TESTS();
}

// main() of the quintara tests: a Q(Core)Application for the whole run and
// settings kept apart from the operator's (QStandardPaths test mode).
#include <gtest/gtest.h>

#include <QStandardPaths>

#ifdef QUINTARA_TEST_WIDGETS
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
    TestApplication::setApplicationName(QStringLiteral("QuintaraTest"));
    return RUN_ALL_TESTS();
}

// main() of the configuration tests: an application object for the whole
// run (a QApplication for the window tests). The process gets a home and XDG
// folders of its own, so no run reads what another one wrote (the saved
// pane layout, for one).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStandardPaths>
#include <QTemporaryDir>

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
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root);   // made with mode 0700
    QStandardPaths::setTestModeEnabled(true);
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
    TestApplication::setApplicationName(QStringLiteral("QuintaraConfigTest"));
    return RUN_ALL_TESTS();
}

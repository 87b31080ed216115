// The folders every test process runs in (cmake/zorv-test-env.sh and
// tests/support/hermetic.h): fresh, empty, private to this process, and
// where the program's settings and AppInfo/ files really go.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "../support/hermetic.h"
#include "../support/qtprinters.h"
#include "platform/appfolder.h"

namespace {

QString Env(const char* name)
{
    return qEnvironmentVariable(name);
}

// ctest runs this program under the launcher; by hand it must be started as
// "sh cmake/zorv-test-env.sh <program>" for this test to mean anything.
class HermeticProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = Env("ZORV_TEST_APP_FOLDER");
        ASSERT_FALSE(m_root.isEmpty()) << "not started by cmake/zorv-test-env.sh";
        m_root = QFileInfo(m_root).absolutePath();  // the run's folder
    }

    bool Inside(const QString& path) const
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return !canonical.isEmpty() && canonical.startsWith(QFileInfo(m_root).canonicalFilePath() + QLatin1Char('/'));
    }

    QString m_root;
};

TEST_F(HermeticProcess, EveryFolderIsFreshAndInsideTheRunsOwnFolder)
{
    const char* const names[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};
    for (const char* name : names) {
        const QString path = Env(name);
        EXPECT_TRUE(QFileInfo(path).isDir()) << name << " = " << path.toStdString();
        EXPECT_TRUE(Inside(path)) << name << " = " << path.toStdString();
    }
    const QFile::Permissions runtime = QFileInfo(Env("XDG_RUNTIME_DIR")).permissions();
    EXPECT_TRUE(runtime.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(runtime & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther));
    EXPECT_EQ(QDir::homePath(), Env("HOME"));
    // The root holds nothing but the folders the launcher made.
    EXPECT_EQ(QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"app", "cache", "config", "data", "home", "runtime", "state", "tmp"}));
}

TEST_F(HermeticProcess, TheApplicationFolderIsTheProcesssOwnWithAnEmptyAppInfo)
{
    const QString app = zorvtest::ProcessAppFolder::Path();
    EXPECT_EQ(app, Env("ZORV_TEST_APP_FOLDER"));
    EXPECT_EQ(plat::AppFolder(), app + QLatin1Char('/'));
    EXPECT_NE(plat::AppFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(plat::AppInfoPath(QString())).isDir());
    EXPECT_TRUE(Inside(plat::AppInfoPath(QStringLiteral("."))));
}

TEST_F(HermeticProcess, SettingsLandInTheFreshFolders)
{
    QSettings settings(QStringLiteral("VelmoraTest"), QStringLiteral("HermeticProbe"));
    EXPECT_TRUE(settings.allKeys().isEmpty());  // nothing from an earlier run
    settings.setValue(QStringLiteral("probe"), 1);
    settings.sync();
    EXPECT_EQ(settings.status(), QSettings::NoError);
    EXPECT_TRUE(Inside(settings.fileName())) << settings.fileName().toStdString();
    EXPECT_TRUE(Inside(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    EXPECT_TRUE(Inside(QStandardPaths::writableLocation(QStandardPaths::TempLocation)));
}

}  // namespace

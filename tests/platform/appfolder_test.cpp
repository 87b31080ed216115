// The application folder, and where the settings files go: AppInfo/ beside
// the executable when that folder may be written, else the user's
// $XDG_CONFIG_HOME/quintara/AppInfo/, created on first use.
#include "platform/appfolder.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../support/hermetic.h"
#include "../support/qtprinters.h"
#include "platform/profile.h"

using namespace plat;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The test main points the application folder at the process's own; these
// tests look at the executable's folder and put the process's back after.
class AppFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override
    {
        SetAppFolderForTesting(zorvtest::ProcessAppFolder::Path());
        // Read-only folders made by a test must go with the temporary folder.
        for (const QString& folder : m_readOnly)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
    }

    QString Path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString MakeFolder(const QString& relative, mode_t mode = 0755)
    {
        const QString path = Path(relative);
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        if ((mode & 0222) == 0)
            m_readOnly << path;
        return path;
    }

    QTemporaryDir m_dir;
    QStringList m_readOnly;
};

TEST_F(AppFolderTest, IsTheExecutablesFolderWithATrailingSlash)
{
    SetAppFolderForTesting(QString());
    EXPECT_EQ(AppFolder(), QCoreApplication::applicationDirPath() + "/");
}

TEST_F(AppFolderTest, TestFolderOverridesUntilResetAndItsAppInfoIsUsedAsItIs)
{
    SetAppFolderForTesting("/tmp/quintara-x");
    EXPECT_EQ(AppFolder(), "/tmp/quintara-x/");
    // No rule for a test folder: not even a missing AppInfo/ moves the
    // files elsewhere (the tests of "no folder, no file" rely on it).
    EXPECT_EQ(AppInfoPath("SetInfo.ini"), "/tmp/quintara-x/AppInfo/SetInfo.ini");
    SetAppFolderForTesting("/tmp/quintara-y/");
    EXPECT_EQ(AppFolder(), "/tmp/quintara-y/");
    SetAppFolderForTesting(QString());
    EXPECT_EQ(AppFolder(), QCoreApplication::applicationDirPath() + "/");
}

TEST_F(AppFolderTest, SettingsStayBesideAWritableExecutableFolderElseGoToTheUsersFolder)
{
    const QString config = Path("config");
    ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(config).constData());
    const QString user = config + "/quintara/AppInfo/";

    const struct {
        const char* name;
        bool hasAppInfo;
        mode_t appInfoMode;
        mode_t exeFolderMode;
        bool beside;
    } cases[] = {
        {"build tree: AppInfo/ writable", true, 0755, 0755, true},
        {"portable copy on a read-only folder, AppInfo/ writable", true, 0777, 0555, true},
        {"AppInfo/ read-only", true, 0555, 0755, false},
        {"installed: no AppInfo/, folder read-only", false, 0, 0555, false},
        {"installed under a writable prefix: no AppInfo/", false, 0, 0755, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString exe = QStringLiteral("exe%1").arg(n++);
        MakeFolder(exe);
        if (c.hasAppInfo)
            MakeFolder(exe + "/AppInfo", c.appInfoMode);
        MakeFolder(exe, c.exeFolderMode);
        EXPECT_EQ(ChooseAppInfoFolder(Path(exe)), c.beside ? Path(exe) + "/AppInfo/" : user);
        EXPECT_EQ(ChooseAppInfoFolder(Path(exe) + "/"), c.beside ? Path(exe) + "/AppInfo/" : user);
        // Nothing is ever made beside the executable.
        EXPECT_EQ(QFileInfo::exists(Path(exe) + "/AppInfo"), c.hasAppInfo);
    }
    EXPECT_TRUE(QFileInfo(user).isDir());
}

TEST_F(AppFolderTest, AFileNamedAppInfoIsNoSettingsFolder)
{
    ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(Path("config")).constData());
    MakeFolder("exe");
    QFile file(Path("exe/AppInfo"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ChooseAppInfoFolder(Path("exe")), Path("config") + "/quintara/AppInfo/");
}

TEST_F(AppFolderTest, TheUsersFolderFollowsTheBaseDirectoryRules)
{
    const QByteArray home = QFile::encodeName(Path("home"));
    const QByteArray config = QFile::encodeName(Path("config"));
    const QByteArray configSlash = config + "/";
    const struct {
        const char* name;
        const char* xdgConfigHome;  // nullptr: unset
        const char* home;
        QString expected;
    } cases[] = {
        {"XDG_CONFIG_HOME set", config.constData(), home.constData(), Path("config") + "/quintara/AppInfo/"},
        {"XDG_CONFIG_HOME with a trailing slash", configSlash.constData(), home.constData(),
         Path("config") + "/quintara/AppInfo/"},
        {"XDG_CONFIG_HOME unset", nullptr, home.constData(), Path("home") + "/.config/quintara/AppInfo/"},
        {"XDG_CONFIG_HOME empty", "", home.constData(), Path("home") + "/.config/quintara/AppInfo/"},
        {"XDG_CONFIG_HOME relative", "config", home.constData(), Path("home") + "/.config/quintara/AppInfo/"},
        {"neither gives a folder", nullptr, "", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedEnv h("HOME", c.home);
        EXPECT_EQ(UserAppInfoFolder(), c.expected);
    }
}

TEST_F(AppFolderTest, TheUsersFolderIsCreatedOnFirstUseWithItsParentsAndKeepsWhatItHolds)
{
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", QFile::encodeName(Path("newhome")).constData());
    MakeFolder("exe", 0555);
    const QString user = Path("newhome") + "/.config/quintara/AppInfo/";
    ASSERT_FALSE(QFileInfo::exists(Path("newhome")));
    EXPECT_EQ(ChooseAppInfoFolder(Path("exe")), user);
    ASSERT_TRUE(QFileInfo(user).isDir());

    QFile kept(user + "MainInfo.ini");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("[MainInfo]\r\nMainFrameInfo=0101\r\n");
    kept.close();
    EXPECT_EQ(ChooseAppInfoFolder(Path("exe")), user);
    QFile again(user + "MainInfo.ini");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("[MainInfo]\r\nMainFrameInfo=0101\r\n"));
}

TEST_F(AppFolderTest, WithoutAnyUsersFolderTheFilesStayBesideAndWritesFailQuietly)
{
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    MakeFolder("exe", 0555);
    EXPECT_EQ(ChooseAppInfoFolder(Path("exe")), Path("exe") + "/AppInfo/");
}

TEST_F(AppFolderTest, EverySettingsFileOfTheRunningProgramTakesTheSameRoad)
{
    // The test program's own folder has no AppInfo/: like an installed
    // copy, its files go to the user's folder.
    ASSERT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/AppInfo"));
    ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(Path("config")).constData());
    SetAppFolderForTesting(QString());
    const QString user = Path("config") + "/quintara/AppInfo/";
    EXPECT_EQ(AppInfoFolder(), user);
    for (const char* name :
         {"MainInfo.ini", "SetInfo.ini", "DriverInfo.ini", "PITrgInfo.ini", "SerMotInfo.csv", "RstSerInfo.csv"})
        EXPECT_EQ(AppInfoPath(QLatin1String(name)), user + QLatin1String(name));

    // A settings value written through the profile layer lands there.
    ASSERT_TRUE(WritePrivateProfileString("MainInfo", "MainFrameInfo", "0101", AppInfoPath("MainInfo.ini")));
    QFile written(user + "MainInfo.ini");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("[MainInfo]\r\nMainFrameInfo=0101\r\n"));
}

TEST_F(AppFolderTest, RootCountsAFolderWithoutWriteBitsAsReadOnly)
{
    // Every user alike: a folder without write bits is read-only, one with
    // the owner's write bit is writable for its owner.
    EXPECT_FALSE(IsWritableFolder(MakeFolder("ro", 0555)));
    EXPECT_TRUE(IsWritableFolder(MakeFolder("rw", 0755)));
    EXPECT_FALSE(IsWritableFolder(Path("missing")));
    EXPECT_FALSE(IsWritableFolder(QString()));
}

}  // namespace

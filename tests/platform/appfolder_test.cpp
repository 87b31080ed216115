// The application folder and the AppInfo paths built from it.
#include "platform/appfolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace plat;

TEST(AppFolder, IsTheExecutablesFolderWithATrailingSlash)
{
    EXPECT_EQ(AppFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(AppInfoPath("MainInfo.ini"),
              QCoreApplication::applicationDirPath() + "/AppInfo/MainInfo.ini");
}

TEST(AppFolder, TestFolderOverridesUntilReset)
{
    SetAppFolderForTesting("/tmp/quintara-x");
    EXPECT_EQ(AppFolder(), "/tmp/quintara-x/");
    EXPECT_EQ(AppInfoPath("SetInfo.ini"), "/tmp/quintara-x/AppInfo/SetInfo.ini");
    SetAppFolderForTesting("/tmp/quintara-y/");
    EXPECT_EQ(AppFolder(), "/tmp/quintara-y/");
    SetAppFolderForTesting(QString());
    EXPECT_EQ(AppFolder(), QCoreApplication::applicationDirPath() + "/");
}

// The application folder and the AppInfo paths built from it.
#include "platform/appfolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "../support/hermetic.h"
#include "../support/qtprinters.h"

using namespace plat;

namespace {

// The test main points the application folder at the process's own; these
// tests look at the executable's folder and put the process's back after.
class AppFolderTest : public ::testing::Test {
protected:
    void TearDown() override { SetAppFolderForTesting(zorvtest::ProcessAppFolder::Path()); }
};

TEST_F(AppFolderTest, IsTheExecutablesFolderWithATrailingSlash)
{
    SetAppFolderForTesting(QString());
    EXPECT_EQ(AppFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(AppInfoPath("MainInfo.ini"),
              QCoreApplication::applicationDirPath() + "/AppInfo/MainInfo.ini");
}

TEST_F(AppFolderTest, TestFolderOverridesUntilReset)
{
    SetAppFolderForTesting("/tmp/quintara-x");
    EXPECT_EQ(AppFolder(), "/tmp/quintara-x/");
    EXPECT_EQ(AppInfoPath("SetInfo.ini"), "/tmp/quintara-x/AppInfo/SetInfo.ini");
    SetAppFolderForTesting("/tmp/quintara-y/");
    EXPECT_EQ(AppFolder(), "/tmp/quintara-y/");
    SetAppFolderForTesting(QString());
    EXPECT_EQ(AppFolder(), QCoreApplication::applicationDirPath() + "/");
}

}  // namespace

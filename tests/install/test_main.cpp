// The install tests run inside a QCoreApplication, in the process's own
// application folder like every test program.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "../support/hermetic.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    zorvtest::ProcessAppFolder appFolder;
    return RUN_ALL_TESTS();
}

// The application folder of a test process. ctest starts every test program
// under cmake/zorv-test-env.sh, which gives it a fresh HOME, XDG folders,
// TMPDIR and application folder (ZORV_TEST_APP_FOLDER, with an empty
// AppInfo/). The test programs' main() creates one ProcessAppFolder, which
// points plat::AppFolder() there for the whole run, so whatever the program
// reads from or writes to AppInfo/ stays within this process. A program
// started by hand, without the launcher, gets a temporary folder instead.
//
// Fixtures that give a test a folder of its own return to
// ProcessAppFolder::Path() afterwards, never to the executable's folder.
#pragma once

#include <memory>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "platform/appfolder.h"

namespace zorvtest {

class ProcessAppFolder {
public:
    ProcessAppFolder()
    {
        QString folder = qEnvironmentVariable("ZORV_TEST_APP_FOLDER");
        if (folder.isEmpty()) {
            m_own = std::make_unique<QTemporaryDir>();
            if (m_own->isValid() && QDir(m_own->path()).mkdir(QStringLiteral("AppInfo")))
                folder = m_own->path();
        }
        PathRef() = folder;
        plat::SetAppFolderForTesting(folder);
    }

    ~ProcessAppFolder()
    {
        plat::SetAppFolderForTesting(QString());
        PathRef().clear();
    }

    ProcessAppFolder(const ProcessAppFolder&) = delete;
    ProcessAppFolder& operator=(const ProcessAppFolder&) = delete;

    // The folder of this process (no trailing '/'); empty before main()
    // created the object.
    static QString Path() { return PathRef(); }

private:
    static QString& PathRef()
    {
        static QString path;
        return path;
    }

    std::unique_ptr<QTemporaryDir> m_own;
};

}  // namespace zorvtest

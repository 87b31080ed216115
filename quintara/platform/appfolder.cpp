#include "platform/appfolder.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace plat {

namespace {

QMutex g_folderLock;
QString g_testFolder;

QString executableFolder()
{
    // /proc/self/exe works before (and without) a QCoreApplication.
    static const QString folder = [] {
        QFileInfo exe(QStringLiteral("/proc/self/exe"));
        QString path = exe.canonicalFilePath();
        QString dir = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        return dir;
    }();
    return folder;
}

}  // namespace

QString AppFolder()
{
    QMutexLocker lock(&g_folderLock);
    if (!g_testFolder.isEmpty())
        return g_testFolder;
    return executableFolder();
}

QString AppInfoPath(const QString& fileName)
{
    return AppFolder() + QStringLiteral("AppInfo/") + fileName;
}

void SetAppFolderForTesting(const QString& folder)
{
    QMutexLocker lock(&g_folderLock);
    g_testFolder = folder;
    if (!g_testFolder.isEmpty() && !g_testFolder.endsWith(QLatin1Char('/')))
        g_testFolder += QLatin1Char('/');
}

}  // namespace plat

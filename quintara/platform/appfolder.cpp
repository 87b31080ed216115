/*
 * Resolves the program folder and the settings folder. A test folder in g_testFolder, guarded by
 * g_folderLock, takes precedence in both. Otherwise the executable's folder comes from
 * /proc/self/exe and is computed once, while the settings folder is chosen again on every call by
 * ChooseAppInfoFolder.
 */
#include "platform/appfolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace plat {

namespace {

QMutex g_folderLock;
QString g_testFolder;

// Appends only when missing: "a/b" becomes "a/b/" and "a/b/" is unchanged. An empty string becomes
// "/", which is what executableFolder yields when /proc/self/exe cannot be resolved.
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString executableFolder()
{
    // /proc/self/exe works before (and without) a QCoreApplication.
    static const QString folder = [] {
        QFileInfo exe(QStringLiteral("/proc/self/exe"));
        QString path = exe.canonicalFilePath();
        return withSlash(path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
    }();
    return folder;
}

QString testFolder()
{
    QMutexLocker lock(&g_folderLock);
    return g_testFolder;
}

}  // namespace

QString AppFolder()
{
    const QString test = testFolder();
    return test.isEmpty() ? executableFolder() : test;
}

bool IsWritableFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // access() also sees read-only mounts and access control lists; for
    // root it says yes to every folder, so the permission bits decide there.
    if (::access(native.constData(), W_OK | X_OK) != 0)
        return false;
    return ::geteuid() != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

QString UserAppInfoFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable reads as an empty string, which fails this test just as a relative path
    // does.
    if (!config.startsWith(QLatin1Char('/'))) {
        // The base folder must be absolute; a relative one is ignored.
        const QString home = qEnvironmentVariable("HOME");
        if (!home.startsWith(QLatin1Char('/')))
            return QString();
        config = withSlash(home) + QStringLiteral(".config");
    }
    return withSlash(config) + QStringLiteral("quintara/AppInfo/");
}

QString ChooseAppInfoFolder(const QString& exeFolder)
{
    const QString beside = withSlash(exeFolder) + QStringLiteral("AppInfo/");
    if (IsWritableFolder(beside))
        return beside;
    const QString user = UserAppInfoFolder();
    if (user.isEmpty())
        return beside;
    QDir().mkpath(user);
    return user;
}

QString AppInfoFolder()
{
    const QString test = testFolder();
    if (!test.isEmpty())
        return test + QStringLiteral("AppInfo/");
    // Not cached: each call checks the folder again and may create the user folder.
    return ChooseAppInfoFolder(executableFolder());
}

QString AppInfoPath(const QString& fileName)
{
    return AppInfoFolder() + fileName;
}

void SetAppFolderForTesting(const QString& folder)
{
    QMutexLocker lock(&g_folderLock);
    g_testFolder = folder.isEmpty() ? QString() : withSlash(folder);
}

}  // namespace plat

// Shared by the look programs (not tests): they show windows of the program
// under Xvfb and save pictures of the screen to look at them as an operator
// would.
#pragma once

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

#include "platform/appfolder.h"

namespace look {

// Saves the whole screen to path and says so on standard output.
inline bool SaveScreen(const QString& path)
{
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = shot.save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "saved" : "FAILED", qPrintable(path), shot.width(), shot.height());
    return ok;
}

// An application folder of the program's own (with an empty AppInfo/) for
// as long as it lives, so a look never reads or writes the operator's
// settings.
class AppFolder {
public:
    AppFolder()
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("AppInfo"));
        plat::SetAppFolderForTesting(m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

// The output folder from the command line, made if needed; empty (after a
// usage line on standard error) when none was given.
inline QString OutputFolder(int argc, char** argv, const char* program)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", program);
        return QString();
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    return out;
}

}  // namespace look

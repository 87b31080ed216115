// Open and save file dialogs. A test installs a hook (see testhooks.h) so that
// no dialog is ever shown and every request is recorded.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace plat {

// Filters are given in Qt form ("CSV 文件 (*.csv);;所有文件 (*)") or in the
// Windows form ("CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||"); the Windows
// form is converted.

// Shows a modal open dialog. defaultSuffix (without the dot) is the default
// extension: a name typed without any ('.' nowhere in the file name) that
// names no file, where the name with ".defaultSuffix" does, opens that file
// ("table" opens table.csv). Returns the chosen path, or an empty string when
// the operator cancelled. On the offscreen platform no dialog is run (nobody
// could answer): a warning is logged and "" is returned.
QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter, const QString& dir = QString(),
                        const QString& defaultSuffix = QString());

// Shows a modal save dialog that asks before overwriting. defaultSuffix
// (without the dot) is appended when the operator typed a name without one.
// Returns the chosen path, or an empty string when the operator cancelled.
QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& dir = QString(),
                        const QString& defaultSuffix = QString());

// Returns the filter in Qt form (see above).
QString ToQtFileFilter(const QString& filter);

struct FileDialogRecord {
    bool save;
    QString title;
    QString filter;  // as given by the caller
    QString dir;
    QString defaultSuffix = QString();  // as given by the caller
};

using FileDialogHook = std::function<QString(const FileDialogRecord&)>;

// Installs hook for every later dialog (an empty hook restores the real
// dialogs). The hook's answer stands for what the operator typed: a save
// dialog's default suffix is appended to an answer whose file name has no
// suffix, an open dialog's as GetOpenFileName says, as the real dialogs do,
// and the result is returned as the chosen path.
void SetFileDialogHook(FileDialogHook hook);

// Returns the hook now installed (empty when real dialogs are shown).
FileDialogHook CurrentFileDialogHook();

}  // namespace plat

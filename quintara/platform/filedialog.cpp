#include "platform/filedialog.h"
#include "platform/msgbox_p.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace plat {

namespace {

FileDialogHook& hook()
{
    static FileDialogHook h;
    return h;
}

// The file an open dialog's answer means: typed without an extension and
// naming no file, the name with the default extension when that file exists.
// Every other answer stands as typed.
QString withOpenSuffix(const QString& path, const QString& defaultSuffix)
{
    if (path.isEmpty() || defaultSuffix.isEmpty())
        return path;
    const QFileInfo typed(path);
    if (typed.fileName().contains(QLatin1Char('.')) || typed.exists())
        return path;
    const QString withSuffix = path + QLatin1Char('.') + defaultSuffix;
    return QFileInfo::exists(withSuffix) ? withSuffix : path;
}

QString runDialog(QWidget* parent, const FileDialogRecord& record, const QString& defaultSuffix)
{
    if (hook()) {
        FileDialogHook h = hook();
        QString path = h(record);
        if (!record.save)
            return withOpenSuffix(path, defaultSuffix);
        if (!path.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + defaultSuffix;
        return path;
    }
    if (detail::NobodyCanAnswer()) {
        qWarning("plat file dialog: no operator on the offscreen platform, "
                 "dialog cancelled: %s",
                 qPrintable(record.title));
        return QString();
    }
    QFileDialog dialog(parent, record.title, record.dir, ToQtFileFilter(record.filter));
    dialog.setAcceptMode(record.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(record.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return QString();
    // Qt's own dialog has applied the default suffix already; a dialog of
    // the desktop may not have.
    return record.save ? files.first() : withOpenSuffix(files.first(), defaultSuffix);
}

}  // namespace

QString ToQtFileFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')) || filter.contains(QLatin1String(";;")))
        return filter;
    // "Text (*.txt)|*.txt|All (*.*)|*.*||": description and pattern pairs.
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        if (description.isEmpty() && patterns.isEmpty())
            break;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        // The description usually shows the patterns already; Qt reads them
        // from the trailing parentheses, so those hold the real patterns.
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)$")));
        out << QStringLiteral("%1 (%2)").arg(description, patterns).trimmed();
    }
    return out.join(QLatin1String(";;"));
}

QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter, const QString& dir,
                        const QString& defaultSuffix)
{
    return runDialog(parent, FileDialogRecord{false, title, filter, dir, defaultSuffix}, defaultSuffix);
}

QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& dir,
                        const QString& defaultSuffix)
{
    return runDialog(parent, FileDialogRecord{true, title, filter, dir, defaultSuffix}, defaultSuffix);
}

void SetFileDialogHook(FileDialogHook h)
{
    hook() = std::move(h);
}

FileDialogHook CurrentFileDialogHook()
{
    return hook();
}

}  // namespace plat

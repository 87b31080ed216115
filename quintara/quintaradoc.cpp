/*
 * Keeps the path and title of a document that stores no data, and maintains a most-recently-used
 * file list in QSettings. Opening and saving both turn the path into an absolute one, emit
 * titleChanged through SetPathName, and move that path to the front of the recent list.
 */
#include "quintaradoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/atomicfile.h"

namespace {
const QString kRecentGroup = QStringLiteral("Recent File List");
}  // namespace

CQuintaraDoc::CQuintaraDoc(QObject* parent) : QObject(parent) {}

void CQuintaraDoc::SetPathName(const QString& path)
{
    m_strPathName = path;
    // The title is only the file name, e.g. "/data/a.zqd" gives "a.zqd"; an empty path gives an
    // empty title.
    m_strTitle = path.isEmpty() ? QString() : QFileInfo(path).fileName();
    emit titleChanged(m_strTitle);
}

bool CQuintaraDoc::OnNewDocument()
{
    SetPathName(QString());
    return true;
}

bool CQuintaraDoc::OnOpenDocument(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened for reading leaves the path, the title and the recent list
    // unchanged.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Nothing is read: the document stores no data.
    SetPathName(QFileInfo(path).absoluteFilePath());
    AddToRecentFiles(m_strPathName);
    return true;
}

bool CQuintaraDoc::OnSaveDocument(const QString& path)
{
    if (!plat::WriteFileAtomically(path, QByteArray()).ok())
        return false;
    SetPathName(QFileInfo(path).absoluteFilePath());
    AddToRecentFiles(m_strPathName);
    return true;
}

QStringList CQuintaraDoc::RecentFiles()
{
    QSettings settings;
    settings.beginGroup(kRecentGroup);
    QStringList files;
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        const QString file = settings.value(QStringLiteral("File%1").arg(i)).toString();
        // Empty or missing keys are skipped, so gaps among File1 to File10 do not appear as blank
        // entries.
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void CQuintaraDoc::AddToRecentFiles(const QString& path)
{
    QStringList files = RecentFiles();
    // Removing the path before prepending keeps each path once: reopening the third entry moves it
    // to the front and the list keeps its length.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kMaxRecentFiles)
        files.removeLast();
    QSettings settings;
    settings.beginGroup(kRecentGroup);
    // Keys past the list's length are removed, so entries left over from a longer earlier list do
    // not survive.
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (i <= files.size())
            settings.setValue(key, files.at(i - 1));
        else
            settings.remove(key);
    }
}

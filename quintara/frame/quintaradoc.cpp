/*
 * Keeps the document's file name and title and hands opening and saving to the data object given
 * through SetData. Each successful open or save is recorded in the recent-file list held in
 * QSettings. The name changes only after the data reports success, so a failed read or write
 * leaves the name and title as they were. The recent list is read and rewritten whole under one
 * settings group each time it changes.
 */
#include "frame/quintaradoc.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kRecentGroup = QStringLiteral("Recent File List");
}  // namespace

CQuintaraDoc::CQuintaraDoc(QObject* parent) : QObject(parent) {}

void CQuintaraDoc::SetPathName(const QString& path)
{
    m_strPathName = path;
    // The title is the bare file name, so "/home/a/part.zqd" gives "part.zqd" and an empty path
    // gives an empty title; titleChanged is emitted even when the title is unchanged.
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
    // A document without a data object fails here exactly as an unreadable file does, before any
    // name changes.
    if (!m_pData || !m_pData->LoadDocument(path))
        return false;
    // Storing the absolute path makes a file reached by a relative name match its earlier
    // recent-list entry.
    SetPathName(QFileInfo(path).absoluteFilePath());
    AddToRecentFiles(m_strPathName);
    return true;
}

bool CQuintaraDoc::OnSaveDocument(const QString& path)
{
    if (!m_pData || !m_pData->SaveDocument(path))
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
    // Missing or empty keys are skipped, so gaps among File1 to File10 close up in the returned
    // list.
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        const QString file = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void CQuintaraDoc::AddToRecentFiles(const QString& path)
{
    QStringList files = RecentFiles();
    // Removing before prepending moves an existing entry to the front instead of duplicating it:
    // [b, a, c] with a added becomes [a, b, c].
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kMaxRecentFiles)
        files.removeLast();
    QSettings settings;
    settings.beginGroup(kRecentGroup);
    // Keys past the list's length are removed, so entries from an earlier, longer list cannot
    // reappear.
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (i <= files.size())
            settings.setValue(key, files.at(i - 1));
        else
            settings.remove(key);
    }
}

// The document of the single-document frame: the state of the action
// operation window's four motion pages, kept in a parameter file ("*.zqd").
// Opening a document reads the file's "MotionInfo" keys into the pages, as
// "导入数据" does; saving writes them, as "保存数据" does (the data itself
// lives in the pages, reached through IDocumentData). "New" keeps the pages
// as they are and only forgets the file name. A file without the keys opens
// without changing the pages.
//
// It also keeps the most-recently-used list of 10 ".zqd" files in the
// application's settings ("Recent File List", keys File1 ... File10).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Where the document's data lives: the action operation window.
class IDocumentData {
public:
    virtual ~IDocumentData() = default;
    // Reads the parameter file at path into the pages. Returns false, changing
    // nothing, when the file cannot be read; a readable file without the keys
    // changes nothing and counts as read.
    virtual bool LoadDocument(const QString& path) = 0;
    // Writes the pages' state to path. Returns false when nothing or not all
    // was written (path without the extension "zqd", file not writable).
    virtual bool SaveDocument(const QString& path) = 0;
};

class CQuintaraDoc : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRecentFiles = 10;

    explicit CQuintaraDoc(QObject* parent = nullptr);

    // The document's data; without it open and save fail. data must outlive
    // the document or be reset to nullptr first.
    void SetData(IDocumentData* data) { m_pData = data; }

    // Title shown before the frame's caption: empty for a new document,
    // else the file name.
    QString title() const { return m_strTitle; }
    QString pathName() const { return m_strPathName; }

    // Forgets the file name; the data stays as it is. Always succeeds.
    bool OnNewDocument();
    // Reads path into the data. Returns false (document and data unchanged)
    // when the file cannot be read.
    bool OnOpenDocument(const QString& path);
    // Writes the data to path. Returns false (file name unchanged) when the
    // data could not be written there.
    bool OnSaveDocument(const QString& path);

    // The recent-file list, most recent first.
    static QStringList RecentFiles();
    static void AddToRecentFiles(const QString& path);

signals:
    void titleChanged(const QString& title);

private:
    void SetPathName(const QString& path);

    IDocumentData* m_pData = nullptr;
    QString m_strTitle;
    QString m_strPathName;
};

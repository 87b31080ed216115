// The document of the single-document frame. It holds no data: "new" and
// "open" only reset the frame's title and "save" writes an empty file. It
// also keeps the most-recently-used list of 10 ".zqd" files in the
// application's settings ("Recent File List", keys File1 ... File10).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class CQuintaraDoc : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRecentFiles = 10;

    explicit CQuintaraDoc(QObject* parent = nullptr);

    // Title shown before the frame's caption: empty for a new document,
    // else the file name.
    QString title() const { return m_strTitle; }
    QString pathName() const { return m_strPathName; }

    // Starts an empty document. Always succeeds.
    bool OnNewDocument();
    // Opens path. Returns false (document unchanged) when the file cannot be
    // read.
    bool OnOpenDocument(const QString& path);
    // Writes the (empty) document to path. Returns false when the file
    // cannot be created.
    bool OnSaveDocument(const QString& path);

    // The recent-file list, most recent first.
    static QStringList RecentFiles();
    static void AddToRecentFiles(const QString& path);

signals:
    void titleChanged(const QString& title);

private:
    void SetPathName(const QString& path);

    QString m_strTitle;
    QString m_strPathName;
};

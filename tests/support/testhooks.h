// Spies for tests: they answer every message box and file dialog in place of
// the operator, so that no test ever waits on a modal window, and keep what
// was asked.
#pragma once

#include "platform/filedialog.h"
#include "platform/msgbox.h"

#include <QList>
#include <QQueue>
#include <QStringList>

namespace plat {

// While alive, records every MessageBox call instead of showing it and
// answers with the queued answers in order, then IDOK. The previous hook is
// restored on destruction.
class MessageBoxSpy {
public:
    MessageBoxSpy();
    ~MessageBoxSpy();
    MessageBoxSpy(const MessageBoxSpy&) = delete;
    MessageBoxSpy& operator=(const MessageBoxSpy&) = delete;

    void queueAnswer(int answer);
    const QList<MessageBoxRecord>& records() const { return m_records; }
    QStringList texts() const;
    void clear() { m_records.clear(); }

private:
    MessageBoxHook m_previous;
    QList<MessageBoxRecord> m_records;
    QQueue<int> m_answers;
};

// While alive, records every file dialog request instead of showing it and
// answers with the queued paths in order, then "" (cancelled). The previous
// hook is restored on destruction.
class FileDialogSpy {
public:
    FileDialogSpy();
    ~FileDialogSpy();
    FileDialogSpy(const FileDialogSpy&) = delete;
    FileDialogSpy& operator=(const FileDialogSpy&) = delete;

    void queueAnswer(const QString& path);
    const QList<FileDialogRecord>& records() const { return m_records; }
    void clear() { m_records.clear(); }

private:
    FileDialogHook m_previous;
    QList<FileDialogRecord> m_records;
    QQueue<QString> m_answers;
};

}  // namespace plat

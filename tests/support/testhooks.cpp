/*
 * Each spy installs a lambda capturing this as the process-wide hook and keeps the hook it
 * replaced, which its destructor puts back. Spies therefore nest like a stack: destroyed out of
 * order, one would reinstall a hook whose spy is gone.
 */
#include "testhooks.h"

namespace plat {

MessageBoxSpy::MessageBoxSpy() : m_previous(CurrentMessageBoxHook())
{
    SetMessageBoxHook([this](const MessageBoxRecord& record) {
        m_records.append(record);
        // With nothing queued every box is answered IDOK, so a test that queues no answers sees
        // every question accepted.
        return m_answers.isEmpty() ? int(IDOK) : m_answers.dequeue();
    });
}

MessageBoxSpy::~MessageBoxSpy()
{
    SetMessageBoxHook(m_previous);
}

void MessageBoxSpy::queueAnswer(int answer)
{
    m_answers.enqueue(answer);
}

QStringList MessageBoxSpy::texts() const
{
    QStringList texts;
    for (const MessageBoxRecord& r : m_records)
        texts << r.text;
    return texts;
}

FileDialogSpy::FileDialogSpy() : m_previous(CurrentFileDialogHook())
{
    SetFileDialogHook([this](const FileDialogRecord& record) {
        m_records.append(record);
        // The empty QString is what a cancelled dialog returns, so an unprepared test takes the
        // cancel path.
        return m_answers.isEmpty() ? QString() : m_answers.dequeue();
    });
}

FileDialogSpy::~FileDialogSpy()
{
    SetFileDialogHook(m_previous);
}

void FileDialogSpy::queueAnswer(const QString& path)
{
    m_answers.enqueue(path);
}

}  // namespace plat

// SIGTERM, SIGINT and SIGHUP (the terminal's session ended) end the program
// as if the operator closed the main window, without asking anybody: the
// signal handler only writes a byte into a socket pair; the user-interface
// thread reads it through a QSocketNotifier and runs the close action there
// (settings written, link closed by the normal path). SIGHUP stays ignored
// when it was ignored at start (nohup).
#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

class CSignalCloser : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for SIGTERM, SIGINT and SIGHUP (unless ignored).
    // onSignal runs on the thread that owns this object, once per signal
    // received.
    explicit CSignalCloser(std::function<void()> onSignal, QObject* parent = nullptr);
    ~CSignalCloser() override;  // restores the default handlers

    bool isInstalled() const { return m_pNotifier != nullptr; }

private:
    void OnReadable();

    std::function<void()> m_onSignal;
    QSocketNotifier* m_pNotifier = nullptr;
    bool m_bHangUpInstalled = false;
};

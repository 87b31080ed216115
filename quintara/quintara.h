// The application object: start-up (settings names, the main frame shown
// maximized, a ".zqd" document from the command line, signals that close the
// window) and the orderly end (the frame destroyed before the application).
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class CMainFrame;
class CSignalCloser;

class CQuintaraApp {
public:
    // Organisation and application name of the settings (QSettings).
    static const char* const kOrganizationName;
    static const char* const kApplicationName;

    CQuintaraApp();
    ~CQuintaraApp();

    // Creates and shows the main frame. arguments are the program's
    // arguments without the program name. Needs a QApplication. Returns
    // false (the program then ends) when a ".zqd" document given cannot be
    // opened; a message says so and no frame is left.
    bool InitInstance(const QStringList& arguments);
    // Destroys the main frame (settings written, link closed). Returns the
    // exit code.
    int ExitInstance();

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    // What SIGTERM and SIGINT do: every modal window (a message box, the
    // firmware update dialog) is dismissed as Escape would, so that its own
    // loop ends, then the main window closes the way the operator would
    // close it. Does nothing before InitInstance.
    void CloseOnSignal();
    // The folder of the executable, ending in '/'.
    QString AppFolder() const;

private:
    bool FailedToOpen(const QString& path);

    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CSignalCloser> m_pSignalCloser;
};

// The whole program: "--sim" re-execution, the QApplication, the
// application object and the event loop. Returns the exit code.
int RunQuintara(int argc, char** argv);

// The application object: start-up (settings names, the main frame shown
// maximized, a ".zqd" document from the command line, signals and the
// session's end that close the window unattended) and the orderly end (the
// frame destroyed before the application).
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class CDeviceSession;
class CMainFrame;
class CSignalCloser;

namespace plat {
class CDdxUnattended;
}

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
    CDeviceSession* Session() const { return m_pSession.get(); }
    // What SIGTERM, SIGINT, SIGHUP and the end of the desktop session do:
    // the data exchange enters its unattended mode for the rest of the
    // program (a page's box that holds no number keeps its stored value, the
    // rest is saved, nobody is asked), every modal window (a message box,
    // the firmware update dialog) is dismissed as Escape would, so that its
    // own loop ends, then the main window closes the way the operator would
    // close it. Does nothing before InitInstance.
    void CloseUnattended();
    // The folder of the executable, ending in '/'.
    QString AppFolder() const;

private:
    bool FailedToOpen(const QString& path);

    // The session outlives the frame and every window that uses it.
    std::unique_ptr<CDeviceSession> m_pSession;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CSignalCloser> m_pSignalCloser;
    std::unique_ptr<plat::CDdxUnattended> m_pUnattended;  // once closing unattended
};

// The whole program: "--sim" re-execution, the QApplication, the
// application object and the event loop. Returns the exit code.
int RunQuintara(int argc, char** argv);

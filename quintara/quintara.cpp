#include "quintara.h"

#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include "mainfrm.h"
#include "platform/appfolder.h"
#include "platform/msgbox.h"
#include "sigclose.h"
#include "simmode.h"

const char* const CQuintaraApp::kOrganizationName = "Velmora";
const char* const CQuintaraApp::kApplicationName = "Quintara";

CQuintaraApp::CQuintaraApp() = default;

CQuintaraApp::~CQuintaraApp()
{
    ExitInstance();
}

QString CQuintaraApp::AppFolder() const
{
    return plat::AppFolder();
}

bool CQuintaraApp::InitInstance(const QStringList& arguments)
{
    m_pMainFrame = std::make_unique<CMainFrame>();
    m_pMainFrame->SetSimulatedController(simmode::IsSimulatedProcess());

    bool connectAtStart = false;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--connect"))
            connectAtStart = true;   // a debugging aid: press "连接设备" once shown
        else if (argument.endsWith(QLatin1String(".zqd")) && !m_pMainFrame->OpenDocumentFile(argument))
            return FailedToOpen(argument);
    }

    CMainFrame* frame = m_pMainFrame.get();
    m_pSignalCloser = std::make_unique<CSignalCloser>([this] { CloseOnSignal(); });

    // Sized to the screen first, so that the window fills it even where no
    // window manager acts on the maximized state.
    if (const QScreen* screen = frame->screen())
        frame->resize(screen->availableGeometry().size());
    frame->showMaximized();
    if (connectAtStart)
        QTimer::singleShot(0, frame, [frame] { frame->ConnectDevice(); frame->UpdateCommandUI(); });
    return true;
}

bool CQuintaraApp::FailedToOpen(const QString& path)
{
    // As the framework does with a document it cannot open from the command
    // line: it says so, and the start ends there.
    plat::MessageBox(nullptr, QStringLiteral("无法打开文档 %1。").arg(path));
    m_pMainFrame.reset();
    return false;
}

void CQuintaraApp::CloseOnSignal()
{
    if (!m_pMainFrame)
        return;
    // Without this a modal window keeps its loop running over a closed
    // frame, and the process would not end until someone dismissed it.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;   // it refused to go; the frame still closes below
    }
    m_pMainFrame->close();
}

int CQuintaraApp::ExitInstance()
{
    m_pSignalCloser.reset();
    m_pMainFrame.reset();
    return 0;
}

int RunQuintara(int argc, char** argv)
{
    if (simmode::HasSimFlag(argc, argv) && !simmode::IsSimulatedProcess()) {
        QString error;
        simmode::ReexecWithSimulator(argv, &error);
        // "--sim" is a developer's switch, given from a terminal or run.sh:
        // the reason goes there.
        std::fprintf(stderr, "quintara: %s\n", error.toLocal8Bit().constData());
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QLatin1String(CQuintaraApp::kOrganizationName));
    QApplication::setApplicationName(QLatin1String(CQuintaraApp::kApplicationName));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));

    CQuintaraApp theApp;
    if (!theApp.InitInstance(QApplication::arguments().mid(1)))
        return 1;
    const int code = QApplication::exec();
    theApp.ExitInstance();
    return code;
}

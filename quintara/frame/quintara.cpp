#include "frame/quintara.h"

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include "config/drvparamdlg.h"
#include "drvparamfile.h"
#include "frame/language.h"
#include "frame/mainfrm.h"
#include "frame/mainprofile.h"
#include "frame/sigclose.h"
#include "frame/simmode.h"
#include "platform/appfolder.h"
#include "platform/ddx.h"
#include "platform/msgbox.h"
#include "resource.h"
#include "session/devicesession.h"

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
    m_pSession = std::make_unique<CDeviceSession>();
    m_pMainFrame = std::make_unique<CMainFrame>(*m_pSession);
    m_pMainFrame->SetSimulatedController(simmode::IsSimulatedProcess());

    bool connectAtStart = false;
    QStringList drvParamFiles;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--connect"))
            connectAtStart = true;  // a debugging aid: press "连接设备" once shown
        else if (argument.endsWith(QLatin1String(".zqd"))) {
            if (!m_pMainFrame->OpenDocumentFile(argument))
                return FailedToOpen(argument);
        } else if (IsDrvParamFileName(argument)) {
            drvParamFiles << argument;  // opened by the desktop: *.zqddp
        }
    }

    CMainFrame* frame = m_pMainFrame.get();
    m_pSignalCloser = std::make_unique<CSignalCloser>([this] { CloseUnattended(); });
#if QT_CONFIG(sessionmanager)
    // The desktop session ends (or saves itself, which the session manager
    // cannot tell us apart): the program ends as on a signal, as Qt's own
    // handling of this request used to close every window.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, frame, [this](QSessionManager&) { CloseUnattended(); });
#endif

    // Sized to the screen first, so that the window fills it even where no
    // window manager acts on the maximized state.
    if (const QScreen* screen = frame->screen())
        frame->resize(screen->availableGeometry().size());
    frame->showMaximized();
    if (connectAtStart)
        QTimer::singleShot(0, frame, [frame] { frame->OnCommand(res::ID_CONNECT_DEVICE); });
    // A driver parameter file opens in its editor, shown centred over the
    // frame as "设置驱动参数" shows it, once the frame has its place.
    if (!drvParamFiles.isEmpty()) {
        QTimer::singleShot(0, frame, [frame, drvParamFiles] {
            frame->OnCommand(res::ID_SET_DRIVER_PARAM);
            for (const QString& path : drvParamFiles)
                frame->DrvParamDlg()->ImportFile(path);
        });
    }
    return true;
}

bool CQuintaraApp::FailedToOpen(const QString& path)
{
    // As the framework does with a document it cannot open from the command
    // line: it says so, and the start ends there.
    plat::MessageBox(nullptr, QCoreApplication::translate("CQuintaraApp", "无法打开文档 %1。").arg(path));
    m_pMainFrame.reset();
    return false;
}

void CQuintaraApp::CloseUnattended()
{
    if (!m_pMainFrame)
        return;
    // Nobody answers from here to the end of the program: a page's box that
    // holds no number keeps its stored value instead of asking.
    if (!m_pUnattended)
        m_pUnattended = std::make_unique<plat::CDdxUnattended>();
    // Without this a modal window keeps its loop running over a closed
    // frame, and the process would not end until someone dismissed it.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;  // it refused to go; the frame still closes below
    }
    m_pMainFrame->close();
}

int CQuintaraApp::ExitInstance()
{
    m_pSignalCloser.reset();
    m_pMainFrame.reset();
    m_pSession.reset();
    m_pUnattended.reset();
    return 0;
}

namespace {

const char kUsage[] = "usage: quintara [--sim] [--connect] [--lang zh|en] [FILE.zqd | FILE.zqddp]\n"
                      "       quintara --help | --version\n"
                      "\n"
                      "The control station of the six-axis stepper motor controller on USB.\n"
                      "\n"
                      "  --sim        drive the simulated controller instead of a real one\n"
                      "  --connect    connect to the controller once the window is shown\n"
                      "  --lang LANG  the language of the windows for this run: zh (Chinese, the\n"
                      "               default) or en (English); the File menu's \"Language\" keeps\n"
                      "               a choice for every later start\n"
                      "  --help       show this text and exit\n"
                      "  --version    show the version and exit\n"
                      "\n"
                      "A parameter file (*.zqd) opens as the document, a driver parameter file\n"
                      "(*.zqddp) in the driver parameter window.\n"
                      "Settings: AppInfo/ beside the program when it may be written there, else\n"
                      "$XDG_CONFIG_HOME/quintara/AppInfo/ (~/.config/quintara/AppInfo/).\n";

// "--help" and "--version" answer before anything else starts, without a
// display. Returns the exit code, or -1 to go on.
int AnswerInformationOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quintara %s\n", QUINTARA_VERSION);
            return 0;
        }
    }
    return -1;
}

}  // namespace

int RunQuintara(int argc, char** argv)
{
    const int answered = AnswerInformationOption(argc, argv);
    if (answered >= 0)
        return answered;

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
    QApplication::setApplicationVersion(QStringLiteral(QUINTARA_VERSION));
    // The desktop groups the windows under quintara.desktop and its icon;
    // the icon theme's "quintara" once installed, the built-in one else.
    QGuiApplication::setDesktopFileName(QStringLiteral("quintara"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quintara"), QIcon(QStringLiteral(":/icons/app.svg"))));

    // Chinese unless English is chosen, whatever the system's locale; the
    // translations are installed before the first window takes its texts.
    QString languageError;
    const language::Language lang =
        language::ForRun(QApplication::arguments().mid(1), language::ReadStored(MainInfoFile()), &languageError);
    if (!languageError.isEmpty())
        std::fprintf(stderr, "quintara: %s\n", languageError.toLocal8Bit().constData());
    if (!language::Install(lang))
        std::fprintf(stderr, "quintara: the English texts cannot be loaded; the windows stay Chinese\n");

    CQuintaraApp theApp;
    if (!theApp.InitInstance(QApplication::arguments().mid(1)))
        return 1;
    const int code = QApplication::exec();
    theApp.ExitInstance();
    return code;
}

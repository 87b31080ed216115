#include "frame/mainfrm.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <unistd.h>

#include "config/drvparamdlg.h"
#include "config/realtimeopdlg.h"
#include "config/trigsettingdlg.h"
#include "editors/seractiondlg.h"
#include "firmware/softupgradedlg.h"
#include "frame/aboutdlg.h"
#include "frame/devstatusdlg.h"
#include "frame/language.h"
#include "frame/mainprofile.h"
#include "frame/pathview.h"
#include "frame/quintaradoc.h"
#include "frame/sermotstatpane.h"
#include "motion/actionopdlg.h"
#include "platform/dockpane.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/ribbon.h"
#include "platform/statusbar.h"
#include "resource.h"
#include "serialactionlist.h"
#include "session/devicesession.h"
#include "session/statustext.h"

namespace {

const char* const kFrameTitle = QT_TRANSLATE_NOOP("CMainFrame", "Velmora——外部驱动器");
const char* const kSimulatedSuffix = QT_TRANSLATE_NOOP("CMainFrame", " [模拟控制器]");
const QString kCommandBarsGroup = QStringLiteral("ZORVCommandBars");
const char* const kDocumentFilter =
    QT_TRANSLATE_NOOP("CMainFrame", "Quintara Files (*.zqd)|*.zqd|所有文件 (*.*)|*.*||");

QIcon CommandIcon(const char* name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

// Milliseconds since the process started (exec included), from /proc.
long long MsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold
    // blanks; starttime is field 22, i.e. the 20th after the ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startTicks = fields.at(19).toDouble();
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    return qRound64((upSeconds - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0);
}

}  // namespace

const QKeySequence& CMainFrame::StopAllKey()
{
    static const QKeySequence key(Qt::Key_F12);
    return key;
}

CMainFrame::CMainFrame(CDeviceSession& session, QWidget* parent) : QMainWindow(parent), m_session(session)
{
    Q_INIT_RESOURCE(quintara);  // the icons live in a static library
    setObjectName(QStringLiteral("MainFrame"));
    setAcceptDrops(true);
    m_pDoc = new CQuintaraDoc(this);
    connect(m_pDoc, &CQuintaraDoc::titleChanged, this, &CMainFrame::UpdateTitle);

    // The view of the document: the path preview of the action table, in
    // the middle of the frame with the panes docked at its edges.
    m_pPathView = new CPathView(this);
    m_pPathView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCentralWidget(m_pPathView);

    CreateStatusBar();
    CreateRibbon();
    CreatePanes();
    RestoreCommandBarsState();

    // The windows of the panes and the modeless windows exist from the start
    // and stay hidden until a pane or a command shows them.
    m_pRealTimeOpDlg = new CRealTimeOpDlg(m_session, this);
    m_pRealTimeOpDlg->hide();
    m_pDevStatusDlg = new CDevStatusDlg(this);
    m_pDevStatusDlg->hide();
    m_pTrigSettingDlg = new CTrigSettingDlg(m_session.Link(), this);
    m_pSerMotStatPane = new CSerMotStatPane(this);
    m_pSerMotStatPane->hide();
    const int storedAutoRead = ReadStoredAutoRead(MainInfoFile());
    m_pDrvParamDlg = new CDrvParamDlg(m_session.Link(), this);
    m_pActionOpDlg = new CActionOpDlg(m_session, this);
    m_pDoc->SetData(m_pActionOpDlg);  // the document is the motion pages' state
    m_session.SetAutoRead(storedAutoRead != 0);

    // The operator sees what the session reports, wherever the command came
    // from (the ribbon, the firmware dialog, the watch thread).
    connect(&m_session, &CDeviceSession::statusUpdated, this, &CMainFrame::ShowDevStatus);
    connect(&m_session, &CDeviceSession::connectionChanged, this, &CMainFrame::UpdateCommandUI);
    connect(&m_session, &CDeviceSession::autoReadChanged, this, &CMainFrame::UpdateCommandUI);
    connect(&m_session, &CDeviceSession::connected, this, &CMainFrame::OnConnected);
    connect(&m_session, &CDeviceSession::connectFailed, this, [this] { plat::MessageBox(this, tr("无法启动设备!")); });
    connect(&m_session, &CDeviceSession::threadStartFailed, this, &CMainFrame::OnThreadStartFailed);
    connect(&m_session, &CDeviceSession::disconnected, this, [this] { plat::MessageBox(this, tr("成功关闭设备!")); });
    connect(&m_session, &CDeviceSession::disconnectFailed, this,
            [this] { plat::MessageBox(this, tr("无法关闭设备!")); });
    connect(&m_session, &CDeviceSession::deviceLost, this, &CMainFrame::OnDeviceLost);
    ConnectPathView();

    // Docked panes get their windows now; the auto-hidden one when it is
    // first opened (its aboutToShow).
    for (plat::CDockPane* pane : {m_pRealTimePane, m_pDevStatusPane, m_pSerMotPane}) {
        if (!m_pPaneManager->isAutoHide(pane))
            AttachPaneWindow(pane);
    }

    CreateShortcuts();
    UpdateTitle();
    UpdateCommandUI();
}

CMainFrame::~CMainFrame()
{
    // The windows go after this body; none of them hears from the session
    // any more.
    disconnect(&m_session, nullptr, this, nullptr);
    m_pDoc->SetData(nullptr);
    m_pRealTimeOpDlg->StopJogs();  // no jog outlives the program
    WriteStoredAutoRead(MainInfoFile(), m_session.IsAutoRead() ? 1 : 0);
    m_session.Shutdown();
}

// ---- creation -------------------------------------------------------------------

void CMainFrame::CreateStatusBar()
{
    m_pStatusBar = new plat::CCaptionStatusBar(this);
    m_pStatusBar->setObjectName(QStringLiteral("StatusBar"));
    m_pStatusBar->setProperty("controlId", res::ID_STATUSBAR);
    m_pStatusBar->addCaptionPane(res::ID_INDICATOR_STATUS, tr("状态"), 200, QMargins(8, 0, 8, 0));
    m_pStatusBar->addCaptionPane(res::ID_INDICATOR_VERSION, tr("版本信息"), 500, QMargins(8, 0, 8, 0));
    setStatusBar(m_pStatusBar);
}

void CMainFrame::CreateRibbon()
{
    m_pRibbon = new plat::CRibbonBar(this);
    m_pRibbon->setObjectName(QStringLiteral("MainRibbon"));
    setMenuWidget(m_pRibbon);

    auto* appMenu = new QMenu(this);
    QAction* about = appMenu->addAction(tr("关于 Velmora-步进电机(&A)..."));
    about->setData(res::ID_APP_ABOUT);
    connect(about, &QAction::triggered, this, [this] { OnCommand(res::ID_APP_ABOUT); });
    // After the entries above: the language of the next start, the stored
    // choice checked.
    m_pLanguageMenu = appMenu->addMenu(tr("语言 / Language"));
    auto* languages = new QActionGroup(m_pLanguageMenu);
    const language::Language stored = language::ReadStored(MainInfoFile());
    const std::pair<language::Language, QString> choices[] = {{language::Language::Chinese, tr("中文")},
                                                              {language::Language::English, tr("English")}};
    for (const auto& [choice, text] : choices) {
        QAction* action = m_pLanguageMenu->addAction(text);
        action->setCheckable(true);
        action->setChecked(choice == stored);
        action->setData(language::Code(choice));
        languages->addAction(action);
        connect(action, &QAction::triggered, this, [this, choice = choice] { ChooseLanguage(choice); });
    }
    m_pRibbon->setApplicationMenu(appMenu);

    m_pRibbon->addQuickAccessButton(res::ID_CONNECT_DEVICE, tr("连接USB设备"), CommandIcon("connect"));
    m_pRibbon->addQuickAccessButton(res::ID_DISCONNECT_DEVICE, tr("断开USB设备"), CommandIcon("disconnect"));
    m_pRibbon->addQuickAccessButton(res::ID_EXEC_RESET_SERIAL, tr("执行复位序列"), CommandIcon("reset"));

    plat::RibbonTab* home = m_pRibbon->addTab(tr("主页"));
    plat::RibbonGroup* group = home->addGroup(tr("连接/断开设备"));
    group->addLargeButton(res::ID_CONNECT_DEVICE, tr("连接设备"), CommandIcon("connect"));
    group->addLargeButton(res::ID_DISCONNECT_DEVICE, tr("断开设备"), CommandIcon("disconnect"));
    home->addGroup(tr("驱动参数"))
        ->addLargeButton(res::ID_SET_DRIVER_PARAM, tr("设置驱动参数"), CommandIcon("driverparam"));
    QToolButton* stopAll =
        home->addGroup(tr("停止运动"))->addLargeButton(res::ID_STOP_ALL_AXES, tr("停止所有轴"), CommandIcon("stopall"));
    stopAll->setToolTip(tr("停止所有轴 (%1)").arg(StopAllKey().toString(QKeySequence::NativeText)));
    home->addGroup(tr("动作参数"))->addLargeButton(res::ID_ACTION_OP, tr("动作操作"), CommandIcon("actionop"));
    home->addGroup(tr("设置输入触发"))->addLargeButton(res::ID_SET_TRIGGER, tr("设置触发"), CommandIcon("trigger"));
    home->addGroup(tr("复位"))->addLargeButton(res::ID_EXEC_RESET_SERIAL, tr("执行复位序列"), CommandIcon("reset"));

    plat::RibbonTab* info = m_pRibbon->addTab(tr("设备信息"));
    group = info->addGroup(tr("设备状态"));
    group->addLargeButton(res::ID_READ_ALL_STATUS, tr("读取所有状态"), CommandIcon("readstatus"));
    group->addCheckBox(res::IDC_AUTO_READ, tr("自动读取"));
    info->addGroup(tr("版本信息"))->addLargeButton(res::ID_READ_VERSION, tr("读取版本"), CommandIcon("version"));
    info->addGroup(tr("序列运动信息"))
        ->addLargeButton(res::ID_READ_SERMOT_INFO, tr("读取序列运动信息"), CommandIcon("sermotinfo"));

    m_pRibbon->addTab(tr("软件下载"))
        ->addGroup(tr("软件更新"))
        ->addLargeButton(res::ID_SOFT_UPDATE, tr("设备软件更新"), CommandIcon("softupdate"));

    m_pRibbon->setCommandEnabler([this](int id) { return IsCommandEnabled(id); });
    connect(m_pRibbon, &plat::CRibbonBar::commandTriggered, this, &CMainFrame::OnCommand);
}

void CMainFrame::CreatePanes()
{
    m_pPaneManager = new plat::CDockPaneManager(this);
    m_pRealTimePane =
        m_pPaneManager->createPane(res::IDP_REALTIMEOP, tr("即时操作"), Qt::RightDockWidgetArea, QSize(260, 300));
    m_pDevStatusPane =
        m_pPaneManager->createPane(res::IDP_DEVSTATUS, tr("设备状态"), Qt::BottomDockWidgetArea, QSize(290, 236));
    m_pSerMotPane =
        m_pPaneManager->createPane(res::IDP_SERMOTINFO, tr("序列运动信息"), Qt::BottomDockWidgetArea, QSize(290, 236));
    m_pPaneManager->setAutoHide(m_pSerMotPane, true);
    for (plat::CDockPane* pane : {m_pRealTimePane, m_pDevStatusPane, m_pSerMotPane}) {
        connect(pane, &plat::CDockPane::aboutToShow, this, [this, pane] { AttachPaneWindow(pane); });
    }
}

void CMainFrame::ConnectPathView()
{
    CSerActionDlg* editor = m_pActionOpDlg->SerActionDlg();
    CSerialActionList* table = m_pActionOpDlg->ActionList();
    CSerialActionList* reset = m_pActionOpDlg->ResetList();
    CDrvParamDlg* params = m_pDrvParamDlg;
    CPathView::Sources sources;
    sources.table = [table] { return &table->Model().Records(); };
    // An empty reset table editor says nothing of what the controller
    // holds: its calls are then drawn as not known rather than as no move.
    sources.resetTable = [reset]() -> const std::vector<SerialAction>* {
        return reset->GetCount() > 0 ? &reset->Model().Records() : nullptr;
    };
    sources.params = [params] {
        std::array<DriverParam, kPathAxes> axes;
        for (int a = 0; a < kPathAxes; ++a)
            axes[static_cast<size_t>(a)] = params->Records()[a];
        return axes;
    };
    m_pPathView->SetSources(std::move(sources));
    // Items entering or leaving show at once; edits in place (the item
    // panel, the batch edit, the parameters) within the view's own refresh.
    for (CSerialActionList* list : {table, reset})
        connect(list, &CSerialActionList::contentsChanged, m_pPathView, &CPathView::Refresh);
    connect(editor, &CSeqEditorPage::shownItemChanged, m_pPathView, &CPathView::SetHighlightItem);
    connect(m_pPathView, &CPathView::itemClicked, editor, &CSeqEditorPage::SelectItem);
    connect(&m_session, &CDeviceSession::statusUpdated, m_pPathView, [this] {
        if (m_session.IsConnected())
            m_pPathView->OnStatus(m_session.Snapshot(), m_session.IsAutoRead());
    });
    connect(&m_session, &CDeviceSession::connectionChanged, m_pPathView, [this](int connected) {
        if (!connected)
            m_pPathView->OnDisconnected();
    });
    connect(&m_session, &CDeviceSession::autoReadChanged, m_pPathView, [this](int autoRead) {
        if (!autoRead && m_session.IsConnected())
            m_pPathView->OnStatus(m_session.Snapshot(), false);
    });
}

void CMainFrame::AttachPaneWindow(plat::CDockPane* pane)
{
    if (!pane || pane->widget())
        return;
    QWidget* window = nullptr;
    if (pane == m_pRealTimePane) {
        if (!m_pRealTimeOpDlg)
            return;  // attached when it exists
        window = m_pRealTimeOpDlg;
    } else if (pane == m_pDevStatusPane) {
        window = m_pDevStatusDlg;
    } else if (pane == m_pSerMotPane) {
        window = m_pSerMotStatPane;
    }
    if (!window)
        return;
    pane->attach(window);
    window->show();
    if (pane == m_pSerMotPane) {
        // The list comes in while its pane is being shown beside the status
        // view; give it half of the bottom edge rather than its bare minimum.
        QTimer::singleShot(0, this, [this] { resizeDocks({m_pSerMotPane}, {width() / 2}, Qt::Horizontal); });
    }
}

void CMainFrame::CreateShortcuts()
{
    // One key stops every axis from any window of the program while connected.
    m_pStopAllAction = new QAction(tr("停止所有轴"), this);
    m_pStopAllAction->setShortcut(StopAllKey());
    m_pStopAllAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_pStopAllAction, &QAction::triggered, this, [this] {
        if (IsCommandEnabled(res::ID_STOP_ALL_AXES))
            OnCommand(res::ID_STOP_ALL_AXES);
    });
    addAction(m_pStopAllAction);

    const struct {
        int id;
        QKeySequence key;
    } documentKeys[] = {
        {res::ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {res::ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {res::ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)},
    };
    for (const auto& entry : documentKeys) {
        auto* action = new QAction(this);
        action->setShortcut(entry.key);
        action->setData(entry.id);
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(action);
    }
}

void CMainFrame::RestoreCommandBarsState()
{
    QSettings settings;
    settings.beginGroup(kCommandBarsGroup);
    const QByteArray ribbon = settings.value(QStringLiteral("Ribbon")).toByteArray();
    if (!ribbon.isEmpty())
        m_pRibbon->restoreState(ribbon);
    const QByteArray panes = settings.value(QStringLiteral("Panes")).toByteArray();
    m_bPaneStateRestored = !panes.isEmpty() && m_pPaneManager->restoreState(panes);
}

void CMainFrame::ApplyInitialPaneSizes()
{
    // The view in the middle wants no room of its own, so without this the
    // docks would share out the whole window.
    if (m_bPaneStateRestored)
        return;
    resizeDocks({m_pRealTimePane}, {260}, Qt::Horizontal);
    resizeDocks({m_pDevStatusPane}, {236}, Qt::Vertical);
}

void CMainFrame::SaveCommandBarsState()
{
    QSettings settings;
    settings.beginGroup(kCommandBarsGroup);
    settings.setValue(QStringLiteral("Ribbon"), m_pRibbon->saveState());
    settings.setValue(QStringLiteral("Panes"), m_pPaneManager->saveState());
}

void CMainFrame::DoFirstLayout()
{
    const int h = m_pRibbon->largeButtonHeight();
    if (h <= 0)
        return;
    m_pRibbon->setGroupAreaHeight(h * 145 / 100);
    // A caption wider than the button is split over two lines by the ribbon.
    const int width = h + h / 8;
    m_pRibbon->setLargeButtonWidth(width);
    m_bFirstLayoutDone = true;
}

// ---- state and commands ---------------------------------------------------------

bool CMainFrame::IsCommandEnabled(int commandId) const
{
    return ::IsCommandEnabled(commandId, m_session.IsConnected());
}

void CMainFrame::UpdateCommandUI()
{
    m_pRibbon->updateCommandUI();
    m_pRibbon->setChecked(res::IDC_AUTO_READ, m_session.IsAutoRead());
    if (m_pStopAllAction)
        m_pStopAllAction->setEnabled(IsCommandEnabled(res::ID_STOP_ALL_AXES));
}

void CMainFrame::OnCommand(int commandId)
{
    switch (commandId) {
    case res::ID_CONNECT_DEVICE: m_session.ConnectDevice(); break;
    case res::ID_DISCONNECT_DEVICE: m_session.DisconnectDevice(); break;
    case res::ID_SET_DRIVER_PARAM: ShowCentred(m_pDrvParamDlg); break;
    case res::ID_STOP_ALL_AXES:
        m_session.Link().StopMotion(6);  // 6 addresses all axes; the result is not reported
        break;
    case res::ID_ACTION_OP: ShowCentred(m_pActionOpDlg); break;
    case res::ID_SET_TRIGGER: ShowCentred(m_pTrigSettingDlg); break;
    case res::ID_EXEC_RESET_SERIAL: m_session.Link().ExcResetSerail(0); break;
    case res::ID_READ_ALL_STATUS: ReadAllStatus(); break;
    case res::IDC_AUTO_READ: m_session.ToggleAutoRead(); break;
    case res::ID_READ_VERSION: ReadVersion(); break;
    case res::ID_READ_SERMOT_INFO: ReadSerMotInfo(); break;
    case res::ID_SOFT_UPDATE: RunSoftUpgradeDlg(); break;
    case res::ID_APP_ABOUT: ShowAbout(); break;
    case res::ID_FILE_NEW: OnFileNew(); break;
    case res::ID_FILE_OPEN: OnFileOpen(); break;
    case res::ID_FILE_SAVE: OnFileSave(); break;
    default: break;
    }
    UpdateCommandUI();
}

void CMainFrame::OnConnected()
{
    // A notice of an earlier loss no longer holds once the link is open again.
    m_pStatusBar->setPaneText(res::ID_INDICATOR_STATUS, QString());
    UpdateCommandUI();
    plat::MessageBox(this, tr("成功启动设备!"));
}

void CMainFrame::OnThreadStartFailed()
{
    // The check box shows what really runs (a read thread that did not start
    // has switched auto read off); checking it again tries once more.
    UpdateCommandUI();
    plat::MessageBox(this, tr("无法创建读取状态线程！"));
}

void CMainFrame::OnDeviceLost()
{
    m_pStatusBar->setPaneText(res::ID_INDICATOR_STATUS, tr("设备断开，重新连接"));
    UpdateCommandUI();
}

void CMainFrame::ReadAllStatus()
{
    if (m_session.ReadStatusOnce()) {
        ShowDevStatus();
        m_pPathView->OnStatus(m_session.Snapshot(), m_session.IsAutoRead());
    }
}

void CMainFrame::ReadVersion()
{
    DevVersion version{};
    if (m_session.Link().GetDevVersion(&version) <= 0)
        return;
    m_pStatusBar->setPaneText(res::ID_INDICATOR_VERSION, FormatVersionText(version));
}

void CMainFrame::ReadSerMotInfo()
{
    if (m_session.Link().GetCurSerMotStatus(&m_stSerMotStatus) <= 0)
        return;
    m_pSerMotStatPane->AddSerMotStatus(m_stSerMotStatus);
    m_pPathView->SetProgress(m_stSerMotStatus);
}

void CMainFrame::ShowDevStatus()
{
    // DisplayFields copies under the status lock, so the view never reads a
    // field while the polling thread writes it.
    m_pDevStatusDlg->ShowFields(m_session.DisplayFields());
    ++m_nStatusViewRefreshes;
}

void CMainFrame::ShowCentred(QWidget* window)
{
    if (!window)
        return;
    window->showNormal();
    const QPoint topLeft = CentredTopLeft(frameGeometry(), mapToGlobal(QPoint(0, 0)), window->frameGeometry().size());
    window->move(topLeft);
    window->raise();
    window->activateWindow();
}

void CMainFrame::RunSoftUpgradeDlg()
{
    // Made anew for each opening; it stops and restarts the polling threads
    // around an update itself.
    CSoftUpgradeDlg dlg(m_session, this);
    dlg.exec();
}

void CMainFrame::ChooseLanguage(language::Language choice)
{
    // The windows keep the texts they were made with; the choice applies
    // from the next start, and the operator is told so.
    if (!language::WriteStored(MainInfoFile(), choice)) {
        plat::MessageBox(this, tr("无法保存语言设置。"));
        return;
    }
    plat::MessageBox(this, choice == language::Language::English ? tr("下次启动程序时界面将显示为英文。")
                                                                 : tr("下次启动程序时界面将显示为中文。"));
}

void CMainFrame::ShowAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}

// ---- document --------------------------------------------------------------------

void CMainFrame::UpdateTitle()
{
    QString title = tr(kFrameTitle);
    if (!m_pDoc->title().isEmpty())
        title = m_pDoc->title() + QStringLiteral(" - ") + title;
    if (m_bSimulated)
        title += tr(kSimulatedSuffix);
    setWindowTitle(title);
}

bool CMainFrame::OpenDocumentFile(const QString& path)
{
    return m_pDoc->OnOpenDocument(path);
}

void CMainFrame::OnFileNew()
{
    m_pDoc->OnNewDocument();
}

void CMainFrame::OnFileOpen()
{
    const QString path = plat::GetOpenFileName(this, tr("打开"), tr(kDocumentFilter), QString(), QStringLiteral("zqd"));
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

void CMainFrame::OnFileSave()
{
    QString path = m_pDoc->pathName();
    if (path.isEmpty()) {
        path = plat::GetSaveFileName(this, tr("另存为"), tr(kDocumentFilter), QString(), QStringLiteral("zqd"));
        if (path.isEmpty())
            return;
    }
    m_pDoc->OnSaveDocument(path);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // A single-document frame opens one file: the first local one dropped.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            OpenDocumentFile(url.toLocalFile());
            event->acceptProposedAction();
            return;
        }
    }
}

void CMainFrame::SetSimulatedController(bool simulated)
{
    if (m_bSimulated == simulated)
        return;
    m_bSimulated = simulated;
    if (simulated) {
        auto* note = new QLabel(tr("模拟控制器"), m_pStatusBar);
        note->setObjectName(QStringLiteral("SimulatedNote"));
        note->setAccessibleName(tr("模拟控制器"));
        note->setStyleSheet(QStringLiteral("QLabel { color: white; background: #b35900; padding: 0 8px; }"));
        m_pStatusBar->addPermanentWidget(note);
    }
    UpdateTitle();
}

// ---- events ----------------------------------------------------------------------

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_bFirstLayoutDone)
        return;
    DoFirstLayout();
    // Once the window has its final size (maximized), give the panes theirs.
    QTimer::singleShot(0, this, &CMainFrame::ApplyInitialPaneSizes);
    if (qEnvironmentVariableIntValue("QUINTARA_STARTUP_TRACE") == 1) {
        QTextStream(stderr) << "quintara: main window shown " << MsSinceProcessStart() << " ms after process start\n";
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    m_pRealTimeOpDlg->StopJogs();
    SaveCommandBarsState();
    m_pDrvParamDlg->SaveSettings();
    m_pActionOpDlg->SaveSettingsOnClose();
    event->accept();
}

#include "firmware/softupgradedlg.h"

#include <chrono>
#include <system_error>

#include <QAction>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "firmwareimage.h"
#include "hexdumpmodel.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "resource.h"
#include "session/devicesession.h"
#include "session/statustext.h"
#include "softupdate.h"

namespace {

// The dialog's own message: SoftUpdateThread has queued a new stage text or
// progress position. Not one of the fixed numbers; only this dialog sees it.
constexpr int kMsgShowQueued = 4510;

constexpr int kGap = 5;  // between grid, status text and progress bar
constexpr int kAddressWidth = 90;
constexpr int kDataWidth = 410;
constexpr int kHeaderHeight = 30;
const QColor kCellColour(255, 255, 224);

const char* const kThreadFailed = QT_TRANSLATE_NOOP("CSoftUpgradeDlg", "无法创建读取状态线程！");

}  // namespace

CSoftUpgradeDlg::CSoftUpgradeDlg(CDeviceSession& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_port(this)
{
    setObjectName(QStringLiteral("SoftUpgradeDlg"));
    setProperty("dialogId", res::IDD_SOFTUPGRADE);
    setWindowTitle(tr("软件更新"));
    setAccessibleName(tr("软件更新"));

    CreateToolBar();
    m_bLinkOpen = m_session.IsConnected() ? 1 : 0;
    UpdateToolBar();
    // The copy follows the session: a controller lost while the dialog
    // waits for the operator enables "连接USB" again.
    connect(&m_session, &CDeviceSession::connectionChanged, this, [this](int connected) {
        m_bLinkOpen = connected;
        UpdateToolBar();
    });
    CreateHexGrid();

    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_SOFTUPD_STATUS));
    SetStatusText(QString());

    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_SOFTUPD_PROGRESS));
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setAccessibleName(tr("进度"));

    // Room for both columns of the grid and its scroll bar.
    resize(560, 460);
}

CSoftUpgradeDlg::~CSoftUpgradeDlg()
{
    EndUpdateOnClose();
}

// ---- creation -------------------------------------------------------------------

void CSoftUpgradeDlg::CreateToolBar()
{
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_pToolBar->setWindowTitle(QStringLiteral("MainToolBar"));
    m_pToolBar->setProperty("resourceId", res::IDR_SOFTUPGRADE_TOOLBAR);
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setIconSize(QSize(16, 16));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    const struct {
        int id;
        const char* icon;
        QString caption;
    } buttons[] = {
        {res::ID_SOFTUPD_OPEN_FILE, "fwopen", tr("打开文件")},
        {res::ID_SOFTUPD_UPDATE, "fwupdate", tr("更新软件")},
        {res::ID_SOFTUPD_CONNECT_USB, "fwusb", tr("连接USB")},
    };
    for (const auto& button : buttons) {
        QAction* action = m_pToolBar->addAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(button.icon))),
                                                button.caption);
        action->setData(button.id);
        if (QWidget* widget = m_pToolBar->widgetForAction(action)) {
            widget->setObjectName(QStringLiteral("cmd%1").arg(button.id));
            widget->setAccessibleName(button.caption);
        }
        const int id = button.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
}

void CSoftUpgradeDlg::CreateHexGrid()
{
    m_pHexModel = new CHexDumpModel(this);
    m_pHexGrid = new QTableView(this);
    m_pHexGrid->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_SOFTUPD_HEXGRID));
    m_pHexGrid->setAccessibleName(tr("十六进制数据"));
    m_pHexGrid->setModel(m_pHexModel);
    m_pHexGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pHexGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pHexGrid->setWordWrap(false);
    m_pHexGrid->setCornerButtonEnabled(false);
    m_pHexGrid->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // All rows have one height and the header never measures them: a large
    // image opens without the view visiting every row.
    QHeaderView* rows = m_pHexGrid->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(m_pHexGrid->fontMetrics().height() + 6);

    QHeaderView* header = m_pHexGrid->horizontalHeader();
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setFixedHeight(kHeaderHeight);
    header->resizeSection(CHexDumpModel::AddressColumn, kAddressWidth);
    header->resizeSection(CHexDumpModel::DataColumn, kDataWidth);

    QPalette palette = m_pHexGrid->palette();
    palette.setColor(QPalette::Base, kCellColour);
    palette.setColor(QPalette::AlternateBase, kCellColour);
    m_pHexGrid->setPalette(palette);
}

// ---- layout ---------------------------------------------------------------------

void CSoftUpgradeDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_bShownOnce || event->spontaneous())
        return;
    m_bShownOnce = true;
    // Centred over the main window the way the frame centres its own
    // windows.
    if (const QWidget* main = parentWidget())
        move(CentredTopLeft(main->frameGeometry(), main->mapToGlobal(QPoint(0, 0)), frameGeometry().size()));
    LayoutControls();
}

void CSoftUpgradeDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayoutControls();
}

void CSoftUpgradeDlg::LayoutControls()
{
    const int w = width();
    const int h = height();
    if (!m_bShownOnce || w <= 0 || h <= 0)
        return;
    const int toolBarHeight = m_pToolBar->sizeHint().height();
    const int progressHeight = m_pProgress->sizeHint().height();
    const int textHeight = m_pStatus->sizeHint().height();

    m_pToolBar->setGeometry(0, 0, w, toolBarHeight);
    const int progressTop = h - progressHeight;
    const int textTop = progressTop - kGap - textHeight;
    const int gridBottom = textTop - kGap;
    m_pHexGrid->setGeometry(0, toolBarHeight, w, qMax(0, gridBottom - toolBarHeight));
    m_pStatus->setGeometry(0, textTop, w, textHeight);
    m_pProgress->setGeometry(0, progressTop, w, progressHeight);
}

// ---- commands -------------------------------------------------------------------

QAction* CSoftUpgradeDlg::CommandAction(int commandId) const
{
    for (QAction* action : m_pToolBar->actions()) {
        if (action->data().toInt() == commandId)
            return action;
    }
    return nullptr;
}

void CSoftUpgradeDlg::UpdateToolBar()
{
    if (QAction* connect = CommandAction(res::ID_SOFTUPD_CONNECT_USB))
        connect->setEnabled(m_bLinkOpen == 0);
}

void CSoftUpgradeDlg::OnCommand(int commandId)
{
    switch (commandId) {
    case res::ID_SOFTUPD_OPEN_FILE: OnOpenFile(); break;
    case res::ID_SOFTUPD_UPDATE: OnStartUpdate(); break;
    case res::ID_SOFTUPD_CONNECT_USB: OnConnectUsb(); break;
    default: break;
    }
}

void CSoftUpgradeDlg::OnOpenFile()
{
    if (m_bUpdating)
        return;
    const QString path = plat::GetOpenFileName(this, tr("打开"), QStringLiteral("Data Files(*.bin)|*.bin||"), QString(),
                                               QStringLiteral("bin"));
    if (path.isEmpty())
        return;
    OpenImageFile(path);
}

bool CSoftUpgradeDlg::OpenImageFile(const QString& path)
{
    if (m_bUpdating)
        return false;
    FirmwareImageFile file = LoadFirmwareImage(path);
    if (file.status != FirmwareImageFile::Loaded) {
        plat::MessageBox(this, FirmwareImageMessage(file));
        return false;
    }
    m_image = std::move(file.image);
    m_bImageLoaded = true;
    m_pHexModel->SetImage(m_image);
    return true;
}

void CSoftUpgradeDlg::OnStartUpdate()
{
    if (m_image.isEmpty() || !m_bImageLoaded || m_bUpdating || !m_session.IsConnected())
        return;
    // The thread is the only one to talk to the controller from here on.
    m_session.StopPolling();

    m_bStopUpdate.store(false);
    m_nQueuedProgress.store(-1);
    m_pProgress->setValue(0);
    m_pEngine = std::make_unique<CSoftUpdateEngine>(m_session.FirmwareLink());
    m_pEngine->SetImage(m_image);
    m_pEngine->SetSleep([this](int ms) { ThreadSleep(ms); });
    m_pEngine->SetProgress([this](int percent) { QueueProgress(percent); });
    m_pEngine->SetStatusText([this](const QString& text) { QueueText(text); });

    // Stage 1 on this thread: ask the controller to prepare (its reply is not
    // looked at); the thread then waits for it to come back.
    m_pEngine->SendPrepare();
    SetStatusText(tr("准备更新软件"));
    m_bUpdating = true;
    try {
        m_thread = std::thread([this] { SoftUpdateThread(); });
    } catch (const std::system_error&) {
        // The dialog stays marked as updating until it is closed.
        plat::MessageBox(this, tr(kThreadFailed));
    }
}

void CSoftUpgradeDlg::OnConnectUsb()
{
    if (m_session.IsConnected())
        return;
    // The frame tells the operator how it went, as for its own "连接设备".
    m_session.ConnectDevice();
    m_bLinkOpen = m_session.IsConnected() ? 1 : 0;
    UpdateToolBar();
}

// ---- SoftUpdateThread -----------------------------------------------------------

void CSoftUpgradeDlg::SoftUpdateThread()
{
    const SoftUpdOutcome outcome = m_pEngine->RunAfterPrepare();
    int message = res::WM_SOFTUPD_ABORTED;
    if (outcome == SoftUpdOutcome::Done)
        message = res::WM_SOFTUPD_DONE;
    else if (outcome == SoftUpdOutcome::DoneNoUsb)
        message = res::WM_SOFTUPD_DONE_NOUSB;
    // The one result; the thread ends here and the dialog joins it when it
    // handles the message (or when it is closed first).
    m_port.post(message);
}

void CSoftUpgradeDlg::ThreadSleep(int ms)
{
    const auto stopRequested = [this] { return m_bStopUpdate.load(); };
    if (m_sleep) {
        m_sleep(ms, stopRequested);
        return;
    }
    std::unique_lock<std::mutex> lock(m_sleepMutex);
    m_sleepCv.wait_for(lock, std::chrono::milliseconds(ms), stopRequested);
}

void CSoftUpgradeDlg::StopUpdateThread()
{
    if (m_thread.joinable()) {
        {
            // Under the sleep lock, so a sleep that is about to wait sees the
            // flag or gets the notification.
            std::lock_guard<std::mutex> lock(m_sleepMutex);
            m_bStopUpdate.store(true);
        }
        if (m_pEngine)
            m_pEngine->RequestStop();
        m_sleepCv.notify_all();
        m_thread.join();
    }
    m_pEngine.reset();
}

void CSoftUpgradeDlg::OnUpdateEnded(int message)
{
    if (!m_bUpdating)
        return;
    StopUpdateThread();
    m_bUpdating = false;
    // A stage text queued just before the end must not cover the result.
    ShowQueuedDisplay();
    switch (message) {
    case res::WM_SOFTUPD_ABORTED:
        SetStatusText(tr("软件更新终止"));
        m_session.StartPolling();
        break;
    case res::WM_SOFTUPD_DONE:
        SetStatusText(tr("软件更新结束"));
        m_session.StartPolling();
        break;
    case res::WM_SOFTUPD_DONE_NOUSB:
        SetStatusText(tr("软件更新结束，USB重启失败！"));
        m_session.OnDeviceLost();
        m_bLinkOpen = m_session.IsConnected() ? 1 : 0;
        UpdateToolBar();
        break;
    default: break;
    }
}

void CSoftUpgradeDlg::EndUpdateOnClose()
{
    if (!m_bUpdating)
        return;
    StopUpdateThread();
    m_bUpdating = false;
    // The update may have left the link closed or the controller gone; the
    // watch thread finds that out and ends the connection in the session.
    m_session.StartPolling();
}

void CSoftUpgradeDlg::done(int result)
{
    EndUpdateOnClose();
    QDialog::done(result);
}

// ---- display --------------------------------------------------------------------

QString CSoftUpgradeDlg::StatusText() const
{
    return m_pStatus->text();
}

int CSoftUpgradeDlg::ProgressPos() const
{
    return m_pProgress->value();
}

void CSoftUpgradeDlg::SetStatusText(const QString& text)
{
    m_pStatus->setText(text);
    m_pStatus->setAccessibleName(text);
}

void CSoftUpgradeDlg::QueueText(const QString& text)
{
    {
        std::lock_guard<std::mutex> lock(m_displayMutex);
        m_queuedText = text;
        m_bTextQueued = true;
    }
    PostDisplay();
}

void CSoftUpgradeDlg::QueueProgress(int percent)
{
    m_nQueuedProgress.store(percent);
    PostDisplay();
}

void CSoftUpgradeDlg::PostDisplay()
{
    // One message at a time: the dialog shows the latest values when it
    // gets it, so a thousand data frames do not queue a thousand messages.
    if (!m_bDisplayPosted.exchange(true))
        m_port.post(kMsgShowQueued);
}

void CSoftUpgradeDlg::ShowQueuedDisplay()
{
    // Cleared first: anything the thread queues from now on posts again.
    m_bDisplayPosted.store(false);
    QString text;
    bool hasText = false;
    {
        std::lock_guard<std::mutex> lock(m_displayMutex);
        if (m_bTextQueued) {
            text = m_queuedText;
            hasText = true;
            m_bTextQueued = false;
        }
    }
    if (hasText)
        SetStatusText(text);
    const int percent = m_nQueuedProgress.exchange(-1);
    if (percent >= 0)
        m_pProgress->setValue(percent);
}

bool CSoftUpgradeDlg::event(QEvent* event)
{
    if (const auto* message = plat::WindowMessageEvent::From(event)) {
        switch (message->message()) {
        case kMsgShowQueued: ShowQueuedDisplay(); return true;
        case res::WM_SOFTUPD_ABORTED:
        case res::WM_SOFTUPD_DONE:
        case res::WM_SOFTUPD_DONE_NOUSB: OnUpdateEnded(message->message()); return true;
        default: return true;
        }
    }
    return QDialog::event(event);
}

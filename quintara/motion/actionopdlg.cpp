/*
 * Builds the action operation window: four icon buttons placed by hand above a tab control holding
 * four motion pages and the two sequence editors. The editors are made first so that their lists
 * can be handed to the motion pages, and each editor gets a host that reads m_parts, whose page
 * pointers are filled in afterwards. Saving collects each motion page's input before writing its
 * key, and loading redraws only the pages whose key was read. LayoutControls places the controls
 * at construction, on show and on later resizes.
 */
#include "motion/actionopdlg.h"

#include <QFile>
#include <QIcon>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>

#include "editors/rstseractdlg.h"
#include "editors/seractiondlg.h"
#include "motion/delayopdlg.h"
#include "motion/multmotopdlg.h"
#include "motion/portoutopdlg.h"
#include "motion/selfmotopdlg.h"
#include "motionparamfile.h"
#include "platform/filedialog.h"
#include "resource.h"
#include "session/devicesession.h"

namespace {

// Looks the icon up in the Qt resources by name, e.g. "stopall" becomes ":/icons/stopall.svg".
QIcon Icon(const char* name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

// Gap between the button row and the tab control, and the tab control's
// insets from the window's left, right and bottom edges.
constexpr int kTabGap = 20;
constexpr int kInsetLeft = 4;
constexpr int kInsetRight = 6;
constexpr int kInsetBottom = 4;
constexpr int kButtonTop = 4;
constexpr int kButtonSpacing = 6;

}  // namespace

CActionOpDlg::CActionOpDlg(CDeviceSession& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("CActionOpDlg"));
    setProperty("dialogId", res::IDD_ACTIONOP);
    setWindowTitle(tr("动作设置"));
    setAccessibleName(tr("动作设置"));
    setModal(false);

    // The stop button is kept apart because its bottom edge sets the tab control's top in
    // LayoutControls; the buttons are laid out left to right in the order they are added here.
    m_pStopAll = AddButton(res::IDC_AOP_STOP_ALL, tr("停止所有轴"), "stopall");
    connect(m_pStopAll, &QPushButton::clicked, this, &CActionOpDlg::OnStopAllAxes);
    connect(AddButton(res::IDC_AOP_CLEAR_PORTS, tr("清除端口输出"), "clearports"), &QPushButton::clicked, this,
            &CActionOpDlg::OnClearPorts);
    connect(AddButton(res::IDC_AOP_SAVE_DATA, tr("保存数据"), "savedata"), &QPushButton::clicked, this,
            &CActionOpDlg::OnSaveData);
    connect(AddButton(res::IDC_AOP_LOAD_DATA, tr("导入数据"), "importdata"), &QPushButton::clicked, this,
            &CActionOpDlg::OnLoadData);

    m_pTab = new QTabWidget(this);
    m_pTab->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_AOP_TAB));
    m_pTab->setAccessibleName(tr("动作设置页"));
    m_pTab->setIconSize(QSize(16, 16));
    m_pTab->setDocumentMode(false);

    // Each page reads its settings while it is made. The editors come first:
    // the motion pages are given their lists. The editors reach the motion
    // pages only when the operator runs a command, through m_parts.
    m_parts.mainWindow = parent;
    // The host keeps a reference to m_parts, so it sees the page pointers assigned below.
    m_pSerActionDlg = new CSerActionDlg(MakeActionOpHost(session, m_parts), m_pTab);
    // Set before the reset editor is made, so that editor's host has the action list from the
    // start.
    m_parts.actionTable = m_pSerActionDlg->ActionList();
    m_pRstSerActDlg = new CRstSerActDlg(MakeActionOpHost(session, m_parts), m_pTab);
    CSerialActionList* actions = m_pSerActionDlg->ActionList();
    CSerialActionList* resets = m_pRstSerActDlg->ActionList();
    m_pSelfMotOpDlg = new CSelfMotOpDlg(session, actions, resets, m_pTab);
    m_pMultMotOpDlg = new CMultMotOpDlg(session, actions, resets, m_pTab);
    // The port output page is handed only the session's link, not the session.
    m_pPortOutOpDlg = new CPortOutOpDlg(session.Link(), actions, resets, m_pTab);
    m_pDelayOpDlg = new CDelayOpDlg(actions, resets, m_pTab);
    m_parts.selfMot = m_pSelfMotOpDlg;
    m_parts.multMot = m_pMultMotOpDlg;
    m_parts.portOut = m_pPortOutOpDlg;
    m_parts.delay = m_pDelayOpDlg;

    // The entries must stay in the order of the Page enum: PageAt and
    // setCurrentIndex(kSelfMotPage) index the tab control by it.
    const struct {
        QWidget* page;
        const char* text;
        const char* icon;
    } tabs[kPageCount] = {
        {m_pSelfMotOpDlg, QT_TRANSLATE_NOOP("CActionOpDlg", "单轴运动"), "tabselfmot"},
        {m_pMultMotOpDlg, QT_TRANSLATE_NOOP("CActionOpDlg", "多轴运动"), "tabmultmot"},
        {m_pPortOutOpDlg, QT_TRANSLATE_NOOP("CActionOpDlg", "端口输出"), "tabportout"},
        {m_pDelayOpDlg, QT_TRANSLATE_NOOP("CActionOpDlg", "延时"), "tabdelay"},
        {m_pSerActionDlg, QT_TRANSLATE_NOOP("CActionOpDlg", "动作列表"), "tabseraction"},
        {m_pRstSerActDlg, QT_TRANSLATE_NOOP("CActionOpDlg", "复位列表"), "tabrstseract"},
    };
    for (const auto& tab : tabs)
        m_pTab->addTab(tab.page, Icon(tab.icon), tr(tab.text));
    m_pTab->setCurrentIndex(kSelfMotPage);

    // Wide enough for the single-axis grid's twelve columns where the screen
    // allows it.
    const QSize screen = this->screen() ? this->screen()->availableGeometry().size() : QSize(1280, 800);
    // Example: on an available area of 1366×768 the window becomes min(1470, 1326) = 1326 by
    // min(620, 688) = 620; without a screen the 1280×800 fallback gives 1240 by 620.
    resize(qMin(1470, screen.width() - 40), qMin(620, screen.height() - 80));
    // Placed now as well, since resizeEvent ignores every resize until the first show.
    LayoutControls();
}

CActionOpDlg::~CActionOpDlg() = default;

QPushButton* CActionOpDlg::AddButton(int id, const QString& text, const char* icon)
{
    auto* button = new QPushButton(Icon(icon), text, this);
    button->setObjectName(QStringLiteral("ctl%1").arg(id));
    button->setAccessibleName(text);
    button->setIconSize(QSize(32, 32));
    // Not auto-default, so Enter in a page's edit box does not press one of these buttons.
    button->setAutoDefault(false);
    m_buttons << button;
    return button;
}

QWidget* CActionOpDlg::PageAt(int index) const
{
    return (index >= 0 && index < kPageCount) ? m_pTab->widget(index) : nullptr;
}

CSerialActionList* CActionOpDlg::ActionList() const
{
    return m_pSerActionDlg->ActionList();
}

CSerialActionList* CActionOpDlg::ResetList() const
{
    return m_pRstSerActDlg->ActionList();
}

// ---- buttons -------------------------------------------------------------------------

void CActionOpDlg::OnStopAllAxes()
{
    m_session.Link().StopMotion(6);  // 6 addresses all axes; the result is not reported
}

void CActionOpDlg::OnClearPorts()
{
    m_session.Link().SetPortOut(motionpage::kClearPortsWord);
}

QString CActionOpDlg::ParameterFileFilter()
{
    return tr("多轴运动参数文件(*.zqd)|*.zqd||");
}

void CActionOpDlg::OnSaveData()
{
    const QString path =
        plat::GetSaveFileName(this, tr("另存为"), ParameterFileFilter(), QString(), QStringLiteral("zqd"));
    if (!path.isEmpty())
        SaveParameterFile(path);
}

void CActionOpDlg::OnLoadData()
{
    const QString path =
        plat::GetOpenFileName(this, tr("打开"), ParameterFileFilter(), QString(), QStringLiteral("zqd"));
    if (!path.isEmpty())
        LoadParameterFile(path);
}

bool CActionOpDlg::SaveParameterFile(const QString& path)
{
    using motionfile::FileKind;
    // Checked before any page is read, so a wrong extension neither collects input nor writes
    // anything.
    if (!motionfile::HasParameterFileExtension(path))
        return false;
    // Combined with &= so every key is attempted even after a failure; the result is true only
    // when all four writes succeed.
    bool written = true;
    // Each page collects its on-screen input just before its key is written, so the file gets what
    // the operator sees rather than the last stored record.
    m_pSelfMotOpDlg->CollectInput();
    written &= motionfile::WriteSelfMotionInfo(path, m_pSelfMotOpDlg->Records());
    m_pMultMotOpDlg->CollectInput();
    written &= motionfile::WriteSynMotionInfo(path, m_pMultMotOpDlg->Record());
    m_pPortOutOpDlg->CollectInput();
    written &= motionfile::WritePortOutInfo(path, m_pPortOutOpDlg->PortOut());
    // A failed reading has shown its prompt; the value as read is saved.
    m_pDelayOpDlg->ReadDelayBox();
    written &= motionfile::WriteDelayInfo(path, FileKind::Parameter, m_pDelayOpDlg->Delay());
    return written;
}

int CActionOpDlg::LoadParameterFile(const QString& path)
{
    using motionfile::FileKind;
    int read = 0;
    // Each read fills the page's own record through the returned reference; the page redraws and
    // the count rises only when that key was read, so a file holding just the single-axis and
    // delay keys returns 2.
    if (motionfile::ReadSelfMotionInfo(path, &m_pSelfMotOpDlg->Records())) {
        m_pSelfMotOpDlg->ShowData();
        ++read;
    }
    if (motionfile::ReadSynMotionInfo(path, FileKind::Parameter, &m_pMultMotOpDlg->Record())) {
        m_pMultMotOpDlg->ShowData();
        ++read;
    }
    if (motionfile::ReadPortOutInfo(path, FileKind::Parameter, &m_pPortOutOpDlg->PortOut())) {
        m_pPortOutOpDlg->ShowData();
        ++read;
    }
    if (motionfile::ReadDelayInfo(path, FileKind::Parameter, &m_pDelayOpDlg->Delay())) {
        m_pDelayOpDlg->ShowDelay();
        ++read;
    }
    return read;
}

bool CActionOpDlg::LoadDocument(const QString& path)
{
    QFile file(path);
    // The file is opened only to check that it can be read; the count of keys read is then
    // dropped, so a readable file with no keys still returns true.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    LoadParameterFile(path);
    return true;
}

bool CActionOpDlg::SaveDocument(const QString& path)
{
    return SaveParameterFile(path);
}

void CActionOpDlg::SaveSettingsOnClose()
{
    m_pSelfMotOpDlg->SaveSettings();
    m_pMultMotOpDlg->SaveSettings();
}

// ---- layout ------------------------------------------------------------------------------

void CActionOpDlg::LayoutControls()
{
    int x = kInsetLeft;
    for (QPushButton* button : m_buttons) {
        const QSize size = button->sizeHint().expandedTo(QSize(0, 44));
        button->setGeometry(x, kButtonTop, size.width(), size.height());
        x += size.width() + kButtonSpacing;
    }
    // Example: the stop button at y 4 with height 44 has bottom() 47, so the tabs start at 47 + 1
    // + 20 = 68 and get height() − 72; qMax keeps both sizes from going negative in a tiny window.
    const int top = m_pStopAll->geometry().bottom() + 1 + kTabGap;
    m_pTab->setGeometry(kInsetLeft, top, qMax(0, width() - kInsetLeft - kInsetRight),
                        qMax(0, height() - top - kInsetBottom));
}

void CActionOpDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_bShown = true;
    LayoutControls();
}

void CActionOpDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Skips resizes before the first show, already covered by the constructor's layout, and
    // resizes to an empty size.
    if (!m_bShown || (event->size().width() == 0 && event->size().height() == 0))
        return;
    LayoutControls();
}

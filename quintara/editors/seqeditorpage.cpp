#include "editors/seqeditorpage.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QUndoStack>
#include <QPushButton>
#include <QStyle>

#include "editors/actionitempanel.h"
#include "editors/downloadprogressdlg.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/propertygrid.h"
#include "platform/reportgrid.h"
#include "platform/winmsg.h"
#include "serialactionlist.h"

namespace {

const char* const kCsvFilter = QT_TRANSLATE_NOOP("CSeqEditorPage", "运动列表文件(*.csv)|*.csv||");

// The icons of the button row, by the image index of the editors' image
// lists; the look is free, so the platform's standard icons stand in.
QIcon ButtonIcon(const QStyle* style, int icon)
{
    static const QStyle::StandardPixmap kIcons[] = {
        QStyle::SP_DialogSaveButton,        // 0 保存数据
        QStyle::SP_DialogOpenButton,        // 1 导入数据
        QStyle::SP_MediaPause,              // 2 添加暂停
        QStyle::SP_FileDialogDetailedView,  // 3 批量编辑
        QStyle::SP_ArrowDown,               // 4 下载
        QStyle::SP_MediaPlay,               // 5 执行
        QStyle::SP_MediaStop,               // 6 终止
        QStyle::SP_MediaPause,              // 7 暂停
        QStyle::SP_MediaSeekForward,        // 8 继续
        QStyle::SP_BrowserReload,           // 9 获取读取的位置
        QStyle::SP_ArrowForward,            // 10 添加到动作表
    };
    if (icon < 0 || icon >= int(sizeof kIcons / sizeof kIcons[0]))
        return QIcon();
    return style->standardIcon(kIcons[icon]);
}

}  // namespace

CSeqEditorPage::CSeqEditorPage(std::unique_ptr<ISeqEditorHost> host, SeqTable table, int readButtonId, QWidget* parent)
    : QWidget(parent), m_pHost(std::move(host)), m_table(table), m_autoSave(table)
{
    // The list's notifications are posted to this page.
    m_pList = new CSerialActionList(this);
    m_pList->setObjectName(QStringLiteral("ctl1114"));
    m_pList->setAccessibleName(table == SeqTable::Reset ? tr("复位列表") : tr("动作列表"));
    m_pList->setFrameShape(QFrame::StyledPanel);
    m_pList->setFrameShadow(QFrame::Sunken);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pList->setUniformItemSizes(true);

    m_pProgressDlg = new CDownloadProgressDlg(this);

    ISeqEditorHost* h = m_pHost.get();
    m_pPanel = new CActionItemPanel(m_pList, this, readButtonId, [h] { return h->ReadPositions(); });

    // The Delete key removes items without a command of this page: the panel
    // then writes nowhere, though it stays visible.
    connect(m_pList, &CSerialActionList::deletedByKey, this, [this] { m_pPanel->EndBinding(); });
    // The shown item moves with its list (or is gone after a deletion).
    connect(m_pList, &CSerialActionList::contentsChanged, this,
            [this] { emit shownItemChanged(m_pList->Model().CurIndex()); });

    m_pMenu = new QMenu(this);
}

CSeqEditorPage::~CSeqEditorPage()
{
    // The whole table, as it is (no commit of the panel, no spreadsheet
    // check), replacing the file only when the new one is complete, and
    // never a file that did not load whole and could not be set aside.
    m_autoSave.Save(m_pList->Model());
    // The list and its history outlive this part of the page; the history
    // empties its stack when it goes, which must not reach the undo
    // controls of a page that is no longer one.
    disconnect(m_pList->History().Stack(), nullptr, this, nullptr);
    disconnect(&m_pList->History(), nullptr, this, nullptr);
}

void CSeqEditorPage::FinishInit()
{
    const QFont font(QStringLiteral("宋体"), 10);
    m_pList->setFont(font);
    for (QPushButton* b : m_buttons)
        b->setFont(font);
    m_pPanel->ReadPositionsButton()->setFont(font);
    AddUndoControls();
    m_pUndoButton->setFont(font);
    m_pRedoButton->setFont(font);
    const QString note = AutoSaveLoadText(m_autoSave.Load(m_pList->Model()), m_table);
    m_pList->Refresh();
    if (!note.isEmpty())
        plat::MessageBox(this, note, QString(), plat::MB_OK | plat::MB_ICONWARNING);
}

QPushButton* CSeqEditorPage::AddButton(int id, const QString& text, int icon)
{
    QPushButton* b = AddRowButton(QStringLiteral("ctl%1").arg(id), text, ButtonIcon(style(), icon));
    b->setProperty("commandId", id);
    connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    return b;
}

QPushButton* CSeqEditorPage::AddRowButton(const QString& name, const QString& text, const QIcon& icon)
{
    auto* b = new QPushButton(icon, text, this);
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setIconSize(QSize(24, 24));
    b->setAutoDefault(false);
    b->adjustSize();
    b->move(m_nButtonLeft, 8);
    m_nButtonLeft += b->width() + 6;
    if (!m_pFirstButton)
        m_pFirstButton = b;
    m_buttons.append(b);
    return b;
}

QPushButton* CSeqEditorPage::Button(int id) const
{
    for (QPushButton* b : m_buttons)
        if (b->property("commandId").toInt() == id)
            return b;
    if (m_pPanel->ReadPositionsButton()->objectName() == QStringLiteral("ctl%1").arg(id))
        return m_pPanel->ReadPositionsButton();
    return nullptr;
}

QAction* CSeqEditorPage::AddMenuCommand(int id, const QString& text)
{
    QAction* a = m_pMenu->addAction(text);
    a->setProperty("commandId", id);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return a;
}

// ---- messages from the list ----------------------------------------------------------

bool CSeqEditorPage::event(QEvent* e)
{
    if (const plat::WindowMessageEvent* m = plat::WindowMessageEvent::From(e)) {
        if (m->message() == WM_ACTION_SELECTED) {
            OnActionSelected();
            return true;
        }
        if (m->message() == WM_ACTION_CONTEXTMENU) {
            // lParam points at the list's m_ptMenu; the list outlives the
            // message (both belong to this page), but the point is read
            // from the list itself rather than through the number.
            OnContextMenu(m_pList->m_ptMenu);
            return true;
        }
    }
    return QWidget::event(e);
}

void CSeqEditorPage::OnActionSelected()
{
    // The list keeps the clicked item's index in step with every change of
    // the list since the click; the pointer in wParam may already be stale
    // when the posted message arrives.
    m_pPanel->CommitItem();
    m_pPanel->ShowItem(m_pList->Model().CurIndex());
    emit shownItemChanged(m_pList->Model().CurIndex());
}

bool CSeqEditorPage::SelectItem(int index)
{
    if (index < 0 || index >= m_pList->GetCount())
        return false;
    // As a click on its row: that row alone selected and the caret on it.
    m_pList->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    m_pList->scrollToItem(m_pList->item(index));
    if (!m_pList->Model().OnLeftButtonUp(index))
        return false;
    OnActionSelected();
    return true;
}

void CSeqEditorPage::OnContextMenu(const QPoint& at)
{
    // Not exec(): a modal loop here would hold up the posted messages; the
    // chosen command arrives through the action's signal.
    m_pMenu->popup(at);
}

// ---- files ---------------------------------------------------------------------------

void CSeqEditorPage::SaveData()
{
    m_pPanel->CommitItem();
    QString path = plat::GetSaveFileName(this, QString(), tr(kCsvFilter), QString(), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // The save dialog appends the default extension to a name without one.
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith(QLatin1Char('.')))
        path += QStringLiteral(".csv");
    // Exactly "csv": table.CSV and table.txt write nothing, silently.
    if (QFileInfo(path).suffix() != QLatin1String("csv"))
        return;
    if (CSerialActionList::IsOpenInExcel(path)) {
        plat::MessageBox(this, tr("请先关闭文件!"), QString(), plat::MB_OK);
        return;
    }
    m_pList->SaveToCsv(path);
}

void CSeqEditorPage::LoadData(bool oldLayout)
{
    const QString path = plat::GetOpenFileName(this, QString(), tr(kCsvFilter), QString(), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // Edits pending in the panel are not written back: the items they
    // belong to are replaced.
    if (oldLayout)
        m_pList->LoadOldCsv(path);
    else
        m_pList->LoadFromCsv(path);
    m_pPanel->EndBinding();
    m_pList->Model().ClearSelection();
    m_pList->Refresh();
    m_pPanel->Hide();
}

// ---- the controller ------------------------------------------------------------------

void CSeqEditorPage::Download()
{
    if (!m_pHost->IsConnected())
        return;
    m_pPanel->CommitItem();
    m_pHost->SetPauseReadStatus(1);
    m_pProgressDlg->ShowProgress(0, 100);
    SeqDownloadOptions options;
    options.progress = [this](int done, int total) {
        m_pProgressDlg->SetPos(static_cast<int>(static_cast<long long>(done) * 100 / total));
    };
    const SeqDownload d = DownloadTable(m_pHost->SequenceLink(), m_table, m_pList->Model().Records(), options);
    m_pProgressDlg->HideProgress();
    m_pHost->SetPauseReadStatus(0);
    // The controller takes its table's length from what it stored and keeps
    // no more than it has room for: a table it did not wholly take must not
    // pass for downloaded.
    if (d.countRead && d.stored != d.total)
        plat::MessageBox(this, tr("下载不完整：已发送%1项，控制器中有%2项。").arg(d.total).arg(d.stored));
}

void CSeqEditorPage::ReadBack()
{
    SeqReadBack r = ReadBackSequence(m_pHost->SequenceLink(), m_table);
    if (!r.countRead)
        return;
    CSerialActionModel& model = m_pList->Model();
    // The table read replaces the one shown, as one step: a table that was
    // not yet saved can be had back.
    const CActionHistory::Step step(m_pList->History(), tr("从设备读取"));
    model.ClearAll();
    m_pPanel->EndBinding();
    model.ClearSelection();
    // The list's capacity does not apply; the items after a failed query
    // are not there.
    model.Reserve(int(r.actions.size()));
    for (size_t i = 0; i < r.actions.size(); ++i)
        model.AppendRaw(r.names[qsizetype(i)], r.actions[i]);
    model.ResetPointers();
    m_pList->Refresh();
    m_pPanel->Hide();
}

// ---- inserts -------------------------------------------------------------------------

void CSeqEditorPage::InsertSelf(int axis)
{
    const SelfMotion m = m_pHost->CurrentSelfMotion(axis);
    m_pList->InsertSelfMotion(static_cast<uint8_t>(axis), m);
}

void CSeqEditorPage::InsertSyn()
{
    m_pList->InsertSynMotion(m_pHost->CurrentSynMotion());
}

void CSeqEditorPage::InsertPortOut()
{
    m_pList->InsertPortOut(m_pHost->CurrentPortOut());
}

void CSeqEditorPage::InsertDelay()
{
    uint16_t ms = 0;
    if (!m_pHost->CurrentDelay(&ms))
        return;
    m_pList->InsertDelay(ms);
}

void CSeqEditorPage::ClearList()
{
    m_pList->ClearAll();
    m_pPanel->EndBinding();
    m_pPanel->Hide();
}

void CSeqEditorPage::DeleteItems()
{
    m_pList->DeleteSelected();
    m_pList->Model().ClearSelection();
    m_pList->Refresh();
    m_pPanel->EndBinding();
    if (m_pList->GetCount() == 0)
        m_pPanel->Hide();
}

// ---- undo and redo ----------------------------------------------------------------------

void CSeqEditorPage::AddUndoControls()
{
    m_pUndoAction = new QAction(this);
    m_pUndoAction->setShortcut(QKeySequence::Undo);
    m_pRedoAction = new QAction(this);
    // Ctrl+Shift+Z and Ctrl+Y on every platform, whatever the platform's
    // own redo key.
    m_pRedoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* a : {m_pUndoAction, m_pRedoAction}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(m_pUndoAction, &QAction::triggered, this, &CSeqEditorPage::Undo);
    connect(m_pRedoAction, &QAction::triggered, this, &CSeqEditorPage::Redo);
    // After the menu's own commands, which keep their places.
    m_pMenu->addSeparator();
    m_pMenu->addAction(m_pUndoAction);
    m_pMenu->addAction(m_pRedoAction);

    const QIcon undoIcon = QIcon::fromTheme(QStringLiteral("edit-undo"), style()->standardIcon(QStyle::SP_ArrowBack));
    const QIcon redoIcon =
        QIcon::fromTheme(QStringLiteral("edit-redo"), style()->standardIcon(QStyle::SP_ArrowForward));
    m_pUndoButton = AddRowButton(QStringLiteral("undoButton"), tr("撤销"), undoIcon);
    m_pRedoButton = AddRowButton(QStringLiteral("redoButton"), tr("重做"), redoIcon);
    connect(m_pUndoButton, &QPushButton::clicked, this, &CSeqEditorPage::Undo);
    connect(m_pRedoButton, &QPushButton::clicked, this, &CSeqEditorPage::Redo);

    QUndoStack* stack = m_pList->History().Stack();
    connect(stack, &QUndoStack::indexChanged, this, &CSeqEditorPage::UpdateUndoControls);
    connect(stack, &QUndoStack::canUndoChanged, this, &CSeqEditorPage::UpdateUndoControls);
    connect(stack, &QUndoStack::canRedoChanged, this, &CSeqEditorPage::UpdateUndoControls);
    connect(&m_pList->History(), &CActionHistory::applied, this,
            [this](const std::vector<CSerialActionModel::ItemId>& present) { OnHistoryApplied(present); });
    UpdateUndoControls();
}

void CSeqEditorPage::UpdateUndoControls()
{
    const CActionHistory& h = m_pList->History();
    const bool canUndo = h.CanUndo();
    const bool canRedo = h.CanRedo();
    m_pUndoAction->setText(canUndo ? tr("撤销 %1").arg(h.UndoText()) : tr("撤销"));
    m_pRedoAction->setText(canRedo ? tr("重做 %1").arg(h.RedoText()) : tr("重做"));
    m_pUndoAction->setEnabled(canUndo);
    m_pRedoAction->setEnabled(canRedo);
    m_pUndoButton->setEnabled(canUndo);
    m_pRedoButton->setEnabled(canRedo);
    // The button keeps its short text; what it takes back is in its tip.
    m_pUndoButton->setToolTip(m_pUndoAction->text());
    m_pRedoButton->setToolTip(m_pRedoAction->text());
}

void CSeqEditorPage::Undo()
{
    m_pPanel->CommitItem();
    m_pList->History().Undo();
}

void CSeqEditorPage::Redo()
{
    m_pPanel->CommitItem();
    m_pList->History().Redo();
}

void CSeqEditorPage::OnHistoryApplied(const std::vector<CSerialActionModel::ItemId>& present)
{
    // The list has selected what the step touched. The panel shows the
    // first of those items; an action that left the list is never shown.
    if (m_pPanel->IsBound() && m_pPanel->BoundIndex() < 0)
        m_pPanel->EndBinding();
    const CSerialActionModel& model = m_pList->Model();
    int first = -1;
    for (CSerialActionModel::ItemId id : present) {
        const int i = model.IndexOfId(id);
        if (i >= 0 && (first < 0 || i < first))
            first = i;
    }
    if (first >= 0)
        m_pPanel->ShowItem(first);
    else if (!m_pPanel->IsBound())
        m_pPanel->Hide();
}

// ---- layout --------------------------------------------------------------------------

void CSeqEditorPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_bShownOnce = true;
    LayoutControls();
}

void CSeqEditorPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_bShownOnce && width() > 0 && height() > 0)
        LayoutControls();
}

void CSeqEditorPage::LayoutControls()
{
    const QRect client = rect();
    const int buttonBottom = m_pFirstButton ? m_pFirstButton->height() : 0;
    const int top = client.top() + buttonBottom + 20;
    const QRect list(client.left() + 10, top, 300, std::max(0, client.bottom() + 1 - 10 - top));
    m_pList->setGeometry(list);
    const QRect panel(list.right() + 1 + 5, list.top(), 220, 300);
    m_pPanel->PropertyGrid()->setGeometry(panel);
    QPushButton* read = m_pPanel->ReadPositionsButton();
    const QSize hint = read->sizeHint();
    read->setGeometry(panel.left() + 10, panel.bottom() + 1 + 5, hint.width() + 10, hint.height());
    m_pPanel->AxisGrid()->setGeometry(panel.right() + 1 + 5, list.top(), 600, 300);
}

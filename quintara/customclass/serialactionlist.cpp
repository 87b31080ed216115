#include "serialactionlist.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <unordered_set>

#include "../model/drvderive.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"
#include "serialactioncsv.h"

CSerialActionList::CSerialActionList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Names are edited only through a double click (below).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model.SetErrorReporter(
        [this](const QString& text) { plat::MessageBox(this, text, QStringLiteral("Error"), plat::MB_OK); });
    connect(this, &QListWidget::itemSelectionChanged, this, &CSerialActionList::OnSelectionChanged);
    connect(this, &QListWidget::itemChanged, this, &CSerialActionList::OnItemChanged);
    connect(&m_history, &CActionHistory::applied, this,
            [this](const std::vector<CSerialActionModel::ItemId>& present) { OnHistoryApplied(present); });
}

template <class F>
auto CSerialActionList::Recorded(const QString& text, F&& change)
{
    const CActionHistory::Step step(m_history, text);
    return change();
}

void CSerialActionList::OnHistoryApplied(const std::vector<CSerialActionModel::ItemId>& present)
{
    m_model.ClearSelection();
    int first = -1;
    for (CSerialActionModel::ItemId id : present) {
        const int i = m_model.IndexOfId(id);
        m_model.SetSelected(i, true);
        if (i >= 0 && (first < 0 || i < first))
            first = i;
    }
    RefreshRows(false);
    if (first >= 0) {
        const QSignalBlocker block(this);
        selectionModel()->setCurrentIndex(model()->index(first, 0), QItemSelectionModel::NoUpdate);
        scrollToItem(item(first));
    }
}

// Each row carries the id of its item, so that the caret can follow the item
// when a rebuild moves it.
constexpr int kItemIdRole = Qt::UserRole + 1;

QListWidgetItem* CSerialActionList::NewRow(int i)
{
    auto* it = new QListWidgetItem(m_model.GetName(i));
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    it->setData(kItemIdRole, QVariant::fromValue<qulonglong>(m_model.IdAt(i)));
    return it;
}

// Brings the rows in line with the model without rebuilding them: the model
// only ever inserts and removes items (the order of the others stays), so
// rows whose item left are taken out and rows for new items put in place,
// and a long list costs only its changes.
void CSerialActionList::SyncRows()
{
    const int n = m_model.GetCount();
    std::unordered_set<CSerialActionModel::ItemId> live;
    live.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        live.insert(m_model.IdAt(i));
    int survivors = 0;
    for (int r = 0; r < count(); ++r)
        if (live.count(item(r)->data(kItemIdRole).toULongLong()))
            ++survivors;
    if (survivors == 0) {
        clear();
    } else {
        for (int r = count() - 1; r >= 0; --r)
            if (!live.count(item(r)->data(kItemIdRole).toULongLong()))
                delete takeItem(r);
    }
    for (int i = 0; i < n; ++i) {
        QListWidgetItem* row = i < count() ? item(i) : nullptr;
        if (row && row->data(kItemIdRole).toULongLong() == m_model.IdAt(i)) {
            if (row->text() != m_model.GetName(i))
                row->setText(m_model.GetName(i));
            continue;
        }
        insertItem(i, NewRow(i));
    }
    while (count() > n)
        delete takeItem(count() - 1);
}

void CSerialActionList::Refresh()
{
    RefreshRows(false);
}

void CSerialActionList::RefreshRows(bool forgetCaret)
{
    m_refreshing = true;
    {
        const QSignalBlocker block(this);
        const int scroll = verticalScrollBar()->value();
        CSerialActionModel::ItemId caretId = CSerialActionModel::kNoItem;
        if (QListWidgetItem* cur = currentItem())
            caretId = cur->data(kItemIdRole).toULongLong();
        SyncRows();
        const int n = m_model.GetCount();
        // The caret first (it must not touch the selection), then the whole
        // selection in one change instead of one per row. The caret is the
        // item "从选择项开始执行" starts from: when its item left the list
        // (deleted, or the list replaced) there is none, rather than another
        // item at its old row that the operator never chose.
        const int caret = forgetCaret ? -1 : m_model.IndexOfId(caretId);
        if (caret >= 0)
            selectionModel()->setCurrentIndex(model()->index(caret, 0), QItemSelectionModel::NoUpdate);
        else
            selectionModel()->clearCurrentIndex();
        QItemSelection sel;
        for (int i = 0; i < n;) {
            if (!m_model.IsSelected(i)) {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < n && m_model.IsSelected(j + 1))
                ++j;
            sel.select(model()->index(i, 0), model()->index(j, 0));
            i = j + 1;
        }
        selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
        verticalScrollBar()->setValue(scroll);
    }
    m_refreshing = false;
    emit contentsChanged();
}

// The append operations only add rows at the end; adding just those keeps a
// long list (a read-back of 1200 items, one append each) from being rebuilt
// once per item.
void CSerialActionList::AddNewRows()
{
    if (count() == m_model.GetCount())
        return;
    m_refreshing = true;
    {
        const QSignalBlocker block(this);
        for (int i = count(); i < m_model.GetCount(); ++i)
            addItem(NewRow(i));
    }
    m_refreshing = false;
    emit contentsChanged();
}

bool CSerialActionList::After(bool changed)
{
    AddNewRows();
    return changed;
}

bool CSerialActionList::AddSelfMotion(uint8_t axis, const SelfMotion& motion)
{
    return Recorded(tr("添加单轴运动"), [&] { return After(m_model.AddSelfMotion(axis, motion)); });
}
bool CSerialActionList::AddSynMotion(const SynMotion& motion)
{
    return Recorded(tr("添加多轴运动"), [&] { return After(m_model.AddSynMotion(motion)); });
}
bool CSerialActionList::AddPortOut(uint16_t portOut)
{
    return Recorded(tr("添加端口输出"), [&] { return After(m_model.AddPortOut(portOut)); });
}
bool CSerialActionList::AddDelay(uint16_t ms)
{
    return Recorded(tr("添加延时"), [&] { return After(m_model.AddDelay(ms)); });
}
bool CSerialActionList::AddReset()
{
    return Recorded(tr("添加复位序列"), [&] { return After(m_model.AddReset()); });
}
bool CSerialActionList::AddPause()
{
    return Recorded(tr("添加暂停"), [&] { return After(m_model.AddPause()); });
}

bool CSerialActionList::AfterInsert(bool changed)
{
    Refresh();
    return changed;
}

bool CSerialActionList::InsertSelfMotion(uint8_t axis, const SelfMotion& motion)
{
    return Recorded(tr("插入轴%1运动").arg(int(axis) + 1),
                    [&] { return AfterInsert(m_model.InsertSelfMotion(axis, motion)); });
}
bool CSerialActionList::InsertSynMotion(const SynMotion& motion)
{
    return Recorded(tr("插入多轴运动"), [&] { return AfterInsert(m_model.InsertSynMotion(motion)); });
}
bool CSerialActionList::InsertPortOut(uint16_t portOut)
{
    return Recorded(tr("插入端口输出"), [&] { return AfterInsert(m_model.InsertPortOut(portOut)); });
}
bool CSerialActionList::InsertDelay(uint16_t ms)
{
    return Recorded(tr("插入延时"), [&] { return AfterInsert(m_model.InsertDelay(ms)); });
}
bool CSerialActionList::InsertReset()
{
    return Recorded(tr("插入复位序列"), [&] { return AfterInsert(m_model.InsertReset()); });
}
bool CSerialActionList::InsertPause()
{
    return Recorded(tr("插入暂停"), [&] { return AfterInsert(m_model.InsertPause()); });
}

void CSerialActionList::DeleteSelected()
{
    // The model forgets the item last clicked when items leave, also when
    // that item stays: so does the caret.
    const bool deleting = m_model.GetFirstSelected() >= 0;
    Recorded(tr("删除项"), [&] { m_model.DeleteSelected(); });
    RefreshRows(deleting);
}

void CSerialActionList::ClearAll()
{
    Recorded(tr("清除列表"), [&] { m_model.ClearAll(); });
    Refresh();
}

void CSerialActionList::CopySelected()
{
    m_model.CopySelected();
    Refresh();
}

void CSerialActionList::PasteAtEnd()
{
    Recorded(tr("粘贴到末尾"), [&] { m_model.PasteAtEnd(); });
    Refresh();
}

void CSerialActionList::InsertCopied()
{
    Recorded(tr("插入复制的选项"), [&] { m_model.InsertCopied(); });
    Refresh();
}

void CSerialActionList::AppendItem(const QString& name, const SerialAction& action)
{
    m_model.AppendRaw(name, action);
    AddNewRows();
}

// ---- files ------------------------------------------------------------------

void CSerialActionList::ShowFileError(int cause)
{
    plat::MessageBox(this, CsvFileErrorText(cause), QString(), plat::MB_OK);
}

void CSerialActionList::SaveToCsv(const QString& path)
{
    // Every failure is reported, also a folder the file cannot be created
    // in: an operator who believes the table saved would lose it.
    const CsvSaveResult r = SaveActionsCsv(m_model, path);
    if (r.cause)
        ShowFileError(r.cause);
}

void CSerialActionList::LoadFromCsv(const QString& path)
{
    ReportLoad(Recorded(tr("导入数据"), [&] { return LoadActionsCsv(m_model, path); }));
}

void CSerialActionList::LoadOldCsv(const QString& path)
{
    ReportLoad(Recorded(tr("导入旧版数据"), [&] { return LoadOldActionsCsv(m_model, path, GlobalDrvDerive()); }));
}

void CSerialActionList::ReportLoad(const CsvLoadResult& r)
{
    Refresh();
    if (r.tooLarge)
        plat::MessageBox(this, CsvTooLargeText(), QString(), plat::MB_OK);
    else if (r.cause)
        ShowFileError(r.cause);
    else if (r.stopLine)
        // The items before the line stay loaded; an operator who saved over
        // the file without knowing would lose the rest of it.
        plat::MessageBox(this, CsvStoppedText(r), QString(), plat::MB_OK);
}

bool CSerialActionList::IsOpenInExcel(const QString& path)
{
    return IsCsvOpenInSpreadsheet(path);
}

// ---- events ------------------------------------------------------------------

void CSerialActionList::OnSelectionChanged()
{
    if (m_refreshing)
        return;
    for (int i = 0; i < count(); ++i)
        m_model.SetSelected(i, item(i)->isSelected());
}

void CSerialActionList::OnItemChanged(QListWidgetItem* it)
{
    if (m_refreshing || !it)
        return;
    const int r = row(it);
    Recorded(tr("重命名"), [&] { return m_model.Rename(r, it->text()); });
    // Show the name as stored: with commas replaced, or the old name when
    // the new one was refused.
    if (r >= 0 && r < m_model.GetCount() && it->text() != m_model.GetName(r)) {
        const QSignalBlocker block(this);
        it->setText(m_model.GetName(r));
    }
}

void CSerialActionList::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        e->accept();
        return;
    }
    QListWidget::mousePressEvent(e);
}

void CSerialActionList::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (m_model.GetFirstSelected() < 0) {
            e->accept();
            return;
        }
        if (m_model.OnLeftButtonUp(currentRow())) {
            SerialAction* cur = m_model.CurAction();
            plat::PostWindowMessage(parentWidget(), WM_ACTION_SELECTED, reinterpret_cast<quintptr>(cur),
                                    static_cast<qintptr>(cur->kind));
        }
    } else if (e->button() == Qt::RightButton) {
        m_ptMenu = viewport()->mapToGlobal(e->position().toPoint());
        quintptr keys = 0;
        const Qt::MouseButtons b = e->buttons();
        if (b & Qt::LeftButton)
            keys |= MK_LBUTTON;
        if (b & Qt::RightButton)
            keys |= MK_RBUTTON;
        if (b & Qt::MiddleButton)
            keys |= MK_MBUTTON;
        if (e->modifiers() & Qt::ShiftModifier)
            keys |= MK_SHIFT;
        if (e->modifiers() & Qt::ControlModifier)
            keys |= MK_CONTROL;
        plat::PostWindowMessage(parentWidget(), WM_ACTION_CONTEXTMENU, keys, reinterpret_cast<qintptr>(&m_ptMenu));
        // The press was not handed to the view, so neither is the release.
        e->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(e);
}

void CSerialActionList::mouseDoubleClickEvent(QMouseEvent* e)
{
    QListWidget::mouseDoubleClickEvent(e);
    if (m_model.GetFirstSelected() < 0)
        return;
    if (QListWidgetItem* it = itemAt(e->position().toPoint()))
        editItem(it);
}

void CSerialActionList::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete) {
        e->accept();  // deleted on release
        return;
    }
    QListWidget::keyPressEvent(e);
}

void CSerialActionList::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete) {
        e->accept();
        if (!e->isAutoRepeat() && m_model.GetFirstSelected() >= 0) {
            DeleteSelected();
            emit deletedByKey();
        }
        return;
    }
    QListWidget::keyReleaseEvent(e);
}

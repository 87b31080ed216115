#include "serialactionlist.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include "../model/drvderive.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"
#include "serialactioncsv.h"

CSerialActionList::CSerialActionList(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Names are edited only through a double click (below).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model.SetErrorReporter([this](const QString& text) { plat::MessageBox(this, text, QStringLiteral("Error"), plat::MB_OK); });
    connect(this, &QListWidget::itemSelectionChanged, this, &CSerialActionList::OnSelectionChanged);
    connect(this, &QListWidget::itemChanged, this, &CSerialActionList::OnItemChanged);
}

void CSerialActionList::Refresh()
{
    m_refreshing = true;
    const QSignalBlocker block(this);
    const int scroll = verticalScrollBar()->value();
    clear();
    addItems(m_model.Names());
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* it = item(i);
        it->setFlags(it->flags() | Qt::ItemIsEditable);
        if (m_model.IsSelected(i))
            it->setSelected(true);
    }
    verticalScrollBar()->setValue(scroll);
    m_refreshing = false;
}

// The append operations only add rows at the end; adding just those keeps a
// long list (a read-back of 1200 items, one append each) from being rebuilt
// once per item.
void CSerialActionList::AddNewRows()
{
    m_refreshing = true;
    const QSignalBlocker block(this);
    for (int i = count(); i < m_model.GetCount(); ++i) {
        auto* it = new QListWidgetItem(m_model.GetName(i), this);
        it->setFlags(it->flags() | Qt::ItemIsEditable);
    }
    m_refreshing = false;
}

bool CSerialActionList::After(bool changed)
{
    AddNewRows();
    return changed;
}

bool CSerialActionList::AddSelfMotion(uint8_t axis, const SelfMotion& motion) { return After(m_model.AddSelfMotion(axis, motion)); }
bool CSerialActionList::AddSynMotion(const SynMotion& motion) { return After(m_model.AddSynMotion(motion)); }
bool CSerialActionList::AddPortOut(uint16_t portOut) { return After(m_model.AddPortOut(portOut)); }
bool CSerialActionList::AddDelay(uint16_t ms) { return After(m_model.AddDelay(ms)); }
bool CSerialActionList::AddReset() { return After(m_model.AddReset()); }
bool CSerialActionList::AddPause() { return After(m_model.AddPause()); }
bool CSerialActionList::AfterInsert(bool changed)
{
    Refresh();
    return changed;
}

bool CSerialActionList::InsertSelfMotion(uint8_t axis, const SelfMotion& motion) { return AfterInsert(m_model.InsertSelfMotion(axis, motion)); }
bool CSerialActionList::InsertSynMotion(const SynMotion& motion) { return AfterInsert(m_model.InsertSynMotion(motion)); }
bool CSerialActionList::InsertPortOut(uint16_t portOut) { return AfterInsert(m_model.InsertPortOut(portOut)); }
bool CSerialActionList::InsertDelay(uint16_t ms) { return AfterInsert(m_model.InsertDelay(ms)); }
bool CSerialActionList::InsertReset() { return AfterInsert(m_model.InsertReset()); }
bool CSerialActionList::InsertPause() { return AfterInsert(m_model.InsertPause()); }

void CSerialActionList::DeleteSelected()
{
    m_model.DeleteSelected();
    Refresh();
}

void CSerialActionList::ClearAll()
{
    m_model.ClearAll();
    Refresh();
}

void CSerialActionList::CopySelected()
{
    m_model.CopySelected();
    Refresh();
}

void CSerialActionList::PasteAtEnd()
{
    m_model.PasteAtEnd();
    Refresh();
}

void CSerialActionList::InsertCopied()
{
    m_model.InsertCopied();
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
    ReportLoad(LoadActionsCsv(m_model, path));
}

void CSerialActionList::LoadOldCsv(const QString& path)
{
    ReportLoad(LoadOldActionsCsv(m_model, path, GlobalDrvDerive()));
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
    m_model.Rename(r, it->text());
    // Show the name as stored: with commas replaced, or the old name when
    // the new one was refused.
    if (r >= 0 && r < m_model.GetCount() && it->text() != m_model.GetName(r)) {
        const QSignalBlocker block(this);
        it->setText(m_model.GetName(r));
    }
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
        e->accept(); // deleted on release
        return;
    }
    QListWidget::keyPressEvent(e);
}

void CSerialActionList::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete) {
        e->accept();
        if (!e->isAutoRepeat())
            DeleteSelected();
        return;
    }
    QListWidget::keyReleaseEvent(e);
}

/*
 * Shows progress records as rows of a tree widget used as a flat list. AddSerMotStatus turns each
 * record into texts through the sermotcsv helpers, shows them translated, and keeps the file text
 * of each cell under kFileTextRole. RowTexts and AllRows read that role back, so a save writes the
 * untranslated texts whatever the program's language. The row counter numbers the rows and is
 * reset only by clearing. The context menu routes save and clear through OnCommand, the same entry
 * point that takes the command ids.
 */
#include "frame/sermotstatpane.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include "frame/sermotcsv.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "resource.h"

namespace {

// The text the file holds for a cell (what SerMotRowTexts gave).
constexpr int kFileTextRole = Qt::UserRole + 1;

}  // namespace

CSerMotStatPane::CSerMotStatPane(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("SerMotStatPane"));
    setProperty("controlId", res::IDC_SERMOT_STATUS_LIST);
    setAccessibleName(tr("序列运动信息"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);

    const QStringList headings = SerMotColumnHeadings(true);
    const QList<int> widths = SerMotColumnWidths();
    // The widths list must be at least as long as the headings, since the loop below reads one
    // width per heading index.
    setColumnCount(int(headings.size()));
    setHeaderLabels(headings);
    header()->setDefaultAlignment(Qt::AlignCenter);
    // Without stretching, the last column keeps its set width like all the others.
    header()->setStretchLastSection(false);
    for (int c = 0; c < headings.size(); ++c)
        setColumnWidth(c, widths.at(c));
}

void CSerMotStatPane::AddSerMotStatus(const SerMotStatus& status)
{
    // Rows are numbered from 0. After the row numbered 10000 the counter is 10001, so the next
    // record clears the list and starts again at 0.
    if (m_nRowCounter > kMaxRowCounter)
        OnClear();
    // Each cell shows its text in the program's language and keeps the
    // file's text, so a saved list reads the same in every language.
    const QStringList texts = SerMotRowTexts(m_nRowCounter, status);
    auto* item = new QTreeWidgetItem;
    for (int c = 0; c < texts.size(); ++c) {
        item->setText(c, SerMotShownText(texts.at(c)));
        item->setData(c, kFileTextRole, texts.at(c));
        item->setTextAlignment(c, Qt::AlignCenter);
    }
    // The counter equals the row count, because only this method and OnClear change the rows, so
    // inserting at the counter appends.
    insertTopLevelItem(m_nRowCounter, item);
    ++m_nRowCounter;
}

QStringList CSerMotStatPane::RowTexts(int row) const
{
    QStringList texts;
    const QTreeWidgetItem* item = topLevelItem(row);
    // A row index out of range gives an empty list.
    if (!item)
        return texts;
    // Reading the stored file role instead of the shown text keeps saved rows free of translation.
    for (int c = 0; c < columnCount(); ++c)
        texts << item->data(c, kFileTextRole).toString();
    return texts;
}

QList<QStringList> CSerMotStatPane::AllRows() const
{
    QList<QStringList> rows;
    rows.reserve(topLevelItemCount());
    for (int r = 0; r < topLevelItemCount(); ++r)
        rows << RowTexts(r);
    return rows;
}

void CSerMotStatPane::OnCommand(int commandId)
{
    if (commandId == res::ID_SAVE_SERMOT_INFO)
        OnSave();
    else if (commandId == res::ID_CLEAR_SERMOT_INFO)
        OnClear();
}

void CSerMotStatPane::OnClear()
{
    clear();
    m_nRowCounter = 0;
}

void CSerMotStatPane::OnSave()
{
    const QString path =
        plat::GetSaveFileName(this, tr("另存为"), tr("运动列表文件(*.csv)|*.csv||"), QString(), QStringLiteral("csv"));
    // An empty path means the dialog was cancelled, and nothing is saved.
    if (path.isEmpty())
        return;
    // cause is set by SaveSerMotCsv on both failure results, so the 0 default is never the one
    // reported.
    int cause = 0;
    switch (SaveSerMotCsv(path, AllRows(), &cause)) {
    case SerMotSaveResult::OpenElsewhere: plat::MessageBox(this, tr("请先关闭文件!")); break;
    case SerMotSaveResult::WriteFailed:
    case SerMotSaveResult::CannotCreate:
        // A file that cannot be created is reported too: a save that
        // silently did nothing would let the operator believe the log kept.
        plat::MessageBox(this, tr("文件操作失败的原因是:%1").arg(cause));
        break;
    case SerMotSaveResult::Saved:
    // A wrong extension ends the save without any message.
    case SerMotSaveResult::WrongExtension: break;
    }
}

void CSerMotStatPane::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(tr("运动序列信息操作"), this);
    QAction* save = menu.addAction(tr("保存信息"));
    QAction* clearRows = menu.addAction(tr("清除信息"));
    // exec blocks until the menu closes and returns null when it is dismissed, which matches
    // neither action.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == save)
        OnCommand(res::ID_SAVE_SERMOT_INFO);
    else if (chosen == clearRows)
        OnCommand(res::ID_CLEAR_SERMOT_INFO);
}

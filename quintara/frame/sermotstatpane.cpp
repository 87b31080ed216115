#include "frame/sermotstatpane.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include "frame/sermotcsv.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "resource.h"

CSerMotStatPane::CSerMotStatPane(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("SerMotStatPane"));
    setProperty("controlId", res::IDC_SERMOT_STATUS_LIST);
    setAccessibleName(QStringLiteral("序列运动信息"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);

    const QStringList headings = SerMotColumnHeadings();
    const QList<int> widths = SerMotColumnWidths();
    setColumnCount(int(headings.size()));
    setHeaderLabels(headings);
    header()->setDefaultAlignment(Qt::AlignCenter);
    header()->setStretchLastSection(false);
    for (int c = 0; c < headings.size(); ++c)
        setColumnWidth(c, widths.at(c));
}

void CSerMotStatPane::AddSerMotStatus(const SerMotStatus& status)
{
    if (m_nRowCounter > kMaxRowCounter)
        OnClear();
    auto* item = new QTreeWidgetItem(SerMotRowTexts(m_nRowCounter, status));
    for (int c = 0; c < columnCount(); ++c)
        item->setTextAlignment(c, Qt::AlignCenter);
    insertTopLevelItem(m_nRowCounter, item);
    ++m_nRowCounter;
}

QStringList CSerMotStatPane::RowTexts(int row) const
{
    QStringList texts;
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return texts;
    for (int c = 0; c < columnCount(); ++c)
        texts << item->text(c);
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
    const QString path = plat::GetSaveFileName(this, QStringLiteral("另存为"),
                                               QStringLiteral("运动列表文件(*.csv)|*.csv||"),
                                               QString(), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    int cause = 0;
    switch (SaveSerMotCsv(path, AllRows(), &cause)) {
    case SerMotSaveResult::OpenElsewhere:
        plat::MessageBox(this, QStringLiteral("请先关闭文件!"));
        break;
    case SerMotSaveResult::WriteFailed:
    case SerMotSaveResult::CannotCreate:
        // A file that cannot be created is reported too: a save that
        // silently did nothing would let the operator believe the log kept.
        plat::MessageBox(this, QStringLiteral("文件操作失败的原因是:%1").arg(cause));
        break;
    case SerMotSaveResult::Saved:
    case SerMotSaveResult::WrongExtension:
        break;
    }
}

void CSerMotStatPane::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(QStringLiteral("运动序列信息操作"), this);
    QAction* save = menu.addAction(QStringLiteral("保存信息"));
    QAction* clearRows = menu.addAction(QStringLiteral("清除信息"));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == save)
        OnCommand(res::ID_SAVE_SERMOT_INFO);
    else if (chosen == clearRows)
        OnCommand(res::ID_CLEAR_SERMOT_INFO);
}

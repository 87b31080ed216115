/*
 * Connects the widgets of the item panel to a CActionItemLogic that owns the displayed values.
 * ShowItem turns a list index into an id, lets the logic bind to it, then rebuilds the property
 * grid and, by kind, the axis grid and the button. Edits come back through the grids' signals into
 * the logic, and m_bFilling stops the panel's own refills from being read as edits. CommitItem and
 * TakeReadPositions write into the model inside a CActionHistory step.
 */
#include "editors/actionitempanel.h"

#include <QPushButton>
#include <QStyle>

#include "platform/propertygrid.h"
#include "platform/reportgrid.h"
#include "serialactionlist.h"

namespace {

plat::PropertyType GridType(PanelItemType t)
{
    // A value outside the four named cases falls back to a text row.
    switch (t) {
    case PanelItemType::Choice: return plat::PropertyType::Choice;
    case PanelItemType::Integer: return plat::PropertyType::Integer;
    case PanelItemType::Double: return plat::PropertyType::Double;
    case PanelItemType::Check: return plat::PropertyType::Check;
    }
    return plat::PropertyType::Text;
}

}  // namespace

CActionItemPanel::CActionItemPanel(CSerialActionList* list, QWidget* page, int buttonId, PositionSource positions)
    : QObject(page), m_pList(list), m_positions(std::move(positions))
{
    m_pGrid = new plat::CPropertyGrid(page);
    m_pGrid->setObjectName(QStringLiteral("itempanel"));
    m_pGrid->hide();
    // Grid changes reach the logic only through OnValueChanged, which drops them while m_bFilling
    // is set.
    connect(m_pGrid, &plat::CPropertyGrid::valueChanged, this, &CActionItemPanel::OnValueChanged);

    m_pAxisGrid = new plat::CReportGrid(page);
    m_pAxisGrid->setObjectName(QStringLiteral("ctl1117"));
    m_pAxisGrid->setAccessibleName(tr("轴参数"));
    QList<plat::GridColumn> columns;
    const QStringList headers = axisgrid::Headers();
    for (int c = 0; c < axisgrid::kColumns; ++c) {
        plat::GridColumn col;
        col.header = headers.at(c);
        col.width = 116;
        const QStringList choices = axisgrid::ChoicesOf(c);
        // Columns with a choice list become drop-downs; the others take free text.
        col.kind = choices.isEmpty() ? plat::GridCellKind::Text : plat::GridCellKind::Choice;
        col.choices = choices;
        // A code outside the list shows no text, as the list has no entry.
        col.outsideText = [](int, int) { return QString(); };
        columns.append(col);
    }
    m_pAxisGrid->setColumns(columns);
    m_pAxisGrid->hide();
    connect(m_pAxisGrid, &plat::CReportGrid::cellEdited, this, &CActionItemPanel::OnCellEdited);

    const QString readText = tr("获取读取的位置");
    m_pReadPos = new QPushButton(page->style()->standardIcon(QStyle::SP_BrowserReload), readText, page);
    // The object name is "ctl" followed by buttonId.
    m_pReadPos->setObjectName(QStringLiteral("ctl%1").arg(buttonId));
    m_pReadPos->setAccessibleName(readText);
    m_pReadPos->hide();
    connect(m_pReadPos, &QPushButton::clicked, this, &CActionItemPanel::TakeReadPositions);
}

int CActionItemPanel::BoundIndex() const
{
    // Gives -1 once the bound id is no longer in the list, e.g. after the action was deleted.
    return m_pList->Model().IndexOfId(m_logic.BoundId());
}

bool CActionItemPanel::ShowItem(int index)
{
    const CSerialActionModel& model = m_pList->Model();
    if (index < 0 || index >= model.GetCount())
        return false;
    // The logic binds to the id, not the index, so inserts around the action keep the binding; a
    // refused item leaves the widgets as they were.
    if (!m_logic.ShowItem(model, model.IdAt(index)))
        return false;
    BuildPropertyGrid();
    m_pGrid->show();
    if (m_logic.ShowsAxisGrid()) {
        FillAxisGrid();
        m_pAxisGrid->show();
    } else {
        m_pAxisGrid->hide();
    }
    m_pReadPos->setVisible(m_logic.ShowsReadPositions());
    return true;
}

void CActionItemPanel::BuildPropertyGrid()
{
    // Set while rows are added, so any valueChanged the grid emits during the rebuild is not taken
    // as an operator edit.
    m_bFilling = true;
    m_pGrid->ResetContent();
    for (const PanelCategory& cat : m_logic.Layout()) {
        const int c = m_pGrid->AddCategory(cat.caption, cat.expanded);
        for (const PanelItem& it : cat.items) {
            plat::PropertyItemDef def;
            def.id = it.id;
            def.caption = it.caption;
            def.type = GridType(it.type);
            def.choices = it.choices;
            def.value = m_logic.Value(it.id);
            def.readOnly = it.readOnly;
            def.description = it.description;
            m_pGrid->AddItem(c, def);
        }
    }
    m_bFilling = false;
}

void CActionItemPanel::FillAxisGrid()
{
    m_bFilling = true;
    m_pAxisGrid->clearRows();
    m_pAxisGrid->setRowCount(axisgrid::kRows);
    for (int r = 0; r < axisgrid::kRows; ++r)
        for (int c = 0; c < axisgrid::kColumns; ++c) {
            const QString text = m_logic.GridText(r, c);
            // Text columns take the text directly; for a choice column setText returns false when
            // the text is not an entry, and the cell is then cleared with index -1.
            if (axisgrid::ChoicesOf(c).isEmpty())
                m_pAxisGrid->setText(r, c, text);
            else if (!m_pAxisGrid->setText(r, c, text))
                m_pAxisGrid->setIndex(r, c, -1);  // a code without entry shows nothing
        }
    m_bFilling = false;
}

void CActionItemPanel::OnValueChanged(int id)
{
    if (!m_bFilling)
        m_logic.SetValue(id, m_pGrid->Value(id));
}

void CActionItemPanel::OnCellEdited(int row, int col)
{
    if (m_bFilling)
        return;
    // SetGridText returns true when the logic replaced the edited text; the cell is rewritten
    // under m_bFilling so the rewrite is not handled as another edit.
    if (m_logic.SetGridText(m_pList->Model(), row, col, m_pAxisGrid->text(row, col))) {
        // The rule put "无运动" back.
        m_bFilling = true;
        m_pAxisGrid->setText(row, col, m_logic.GridText(row, col));
        m_bFilling = false;
    }
}

void CActionItemPanel::CommitItem()
{
    if (!m_logic.IsBound())
        return;
    // Ending the open editors first lets a value still being typed reach the logic through the
    // edit signals before the commit reads it.
    m_pGrid->EndEdit();
    m_pAxisGrid->endEdit();
    // One step per commit, and none when the values were those of the action.
    const CActionHistory::Step step(m_pList->History(), tr("编辑项"));
    m_logic.CommitItem(m_pList->Model());
}

void CActionItemPanel::Hide()
{
    m_pGrid->hide();
    m_pAxisGrid->hide();
    m_pReadPos->hide();
}

void CActionItemPanel::TakeReadPositions()
{
    // The editors are ended even when nothing is bound, so no editor stays open after the click.
    m_pGrid->EndEdit();
    m_pAxisGrid->endEdit();
    if (!m_logic.IsBound())
        return;
    const std::array<float, ZORV_AXIS_COUNT> positions =
        m_positions ? m_positions() : std::array<float, ZORV_AXIS_COUNT>{};
    // The kind is read before the positions are taken into the action.
    const int kind = m_logic.ShownKind();
    {
        // The pending edits and the positions together: the operator took
        // the positions into what the panel showed.
        const CActionHistory::Step step(m_pList->History(), tr("获取读取的位置"));
        // On failure the step's scope ends here and the widgets keep their contents.
        if (!m_logic.TakeReadPositions(m_pList->Model(), positions))
            return;
    }
    // The block has closed, so the step ends before the widgets are refilled.
    if (kind == ZORV_ITEM_SYN)
        FillAxisGrid();  // the property grid stays as it is
    else
        BuildPropertyGrid();
}

void CActionItemPanel::Refresh()
{
    // Does nothing when the bound action has left the list.
    const int index = BoundIndex();
    if (index >= 0)
        ShowItem(index);
}

// The item panel of a sequence editor: the property grid with the items of
// the displayed action, the axis grid with the six axis records of a
// multi-axis action, and the button "获取读取的位置". The three widgets are
// children of the editor page, which places them; what they show and when
// values go back into the action is CActionItemLogic's (actionitemlogic.h).
//
// The panel is bound to at most one action of its editor's list, by the
// action's id: inserts, appends and pastes around it keep the binding on
// the same action.
#pragma once

#include <QObject>

#include <array>
#include <functional>

#include "actionitemlogic.h"

class CSerialActionList;
class QPushButton;
class QWidget;

namespace plat {
class CPropertyGrid;
class CReportGrid;
}  // namespace plat

class CActionItemPanel : public QObject {
    Q_OBJECT
public:
    using ItemId = CSerialActionModel::ItemId;
    using PositionSource = std::function<std::array<float, ZORV_AXIS_COUNT>()>;

    // Creates the property grid, the axis grid (seven columns, no rows) and
    // the button (text "获取读取的位置", id buttonId), all hidden, as children
    // of page. positions copies the six axis positions of the status
    // snapshot under the status lock.
    CActionItemPanel(CSerialActionList* list, QWidget* page, int buttonId, PositionSource positions);

    plat::CPropertyGrid* PropertyGrid() const { return m_pGrid; }
    plat::CReportGrid* AxisGrid() const { return m_pAxisGrid; }
    QPushButton* ReadPositionsButton() const { return m_pReadPos; }
    const CActionItemLogic& Logic() const { return m_logic; }

    // Shows the item at index of the list (see CActionItemLogic::ShowItem):
    // the property grid anew, the axis grid and the button by the kind.
    // Returns false for an index outside the list.
    bool ShowItem(int index);
    // Ends an edit in progress and writes the values into the displayed
    // action (nothing when unbound).
    void CommitItem();
    // Forgets the displayed action without writing; the widgets stay.
    void EndBinding() { m_logic.EndBinding(); }
    // Hides the property grid, the axis grid and the button.
    void Hide();
    // "获取读取的位置".
    void TakeReadPositions();
    // Shows the displayed action's values anew (after it was changed
    // elsewhere, e.g. by the batch edit dialog). Nothing when unbound.
    void Refresh();

    bool IsBound() const { return m_logic.IsBound(); }
    // Index of the displayed action in the list, or -1.
    int BoundIndex() const;

private:
    void BuildPropertyGrid();
    void FillAxisGrid();
    void OnValueChanged(int id);
    void OnCellEdited(int row, int col);

    CSerialActionList* m_pList;
    PositionSource m_positions;
    CActionItemLogic m_logic;
    plat::CPropertyGrid* m_pGrid = nullptr;
    plat::CReportGrid* m_pAxisGrid = nullptr;
    QPushButton* m_pReadPos = nullptr;
    bool m_bFilling = false;
};

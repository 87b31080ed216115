// Internal to the report grid: its model, its delegate and the drop-down
// editor of choice cells.
#pragma once

#include "platform/reportgrid.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QComboBox>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

namespace plat {
namespace detail {

struct GridCell {
    QString text;   // text cells: the text; button cells: the caption
    int code = -1;  // choice cells: the entry's index, -1 for none
    bool checked = false;
    signed char readOnly = -1;             // -1: as the column, 0: editable, 1: read-only
    std::unique_ptr<QStringList> choices;  // a list of the cell's own
};

struct GridRow {
    std::vector<GridCell> cells;
    bool highlighted = false;
};

class ReportGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportGridModel(QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The operator's path (editors, check toggles, assistive technology):
    // stores the value and emits operatorEdited when it changed. Returns
    // false for a cell the operator may not change.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    void setRows(int rows);

    bool valid(int row, int col) const;
    GridCellKind kind(int col) const { return m_columns[col].kind; }
    // The cell at (row, col); the caller checks valid() first.
    GridCell& cell(int row, int col) { return m_rows[size_t(row)].cells[size_t(col)]; }
    const GridCell& cell(int row, int col) const { return m_rows[size_t(row)].cells[size_t(col)]; }
    bool editable(int row, int col) const;
    const QStringList& choices(int row, int col) const;
    // The text a cell shows (see CReportGrid::text).
    QString shownText(int row, int col) const;
    // The cell's name for assistive technology (see CReportGrid::accessibleName).
    QString accessibleName(int row, int col) const;
    // Repaints one cell after the owner changed it.
    void cellChanged(int row, int col);

    void setHighlighted(int row, bool on);
    bool highlighted(int row) const { return m_rows[size_t(row)].highlighted; }
    void setHighlightColors(const QColor& background, const QColor& text);

signals:
    void operatorEdited(int row, int col);
    void operatorToggled(int row, int col, bool checked);

private:
    GridRow newRow(int row) const;

    QList<GridColumn> m_columns;
    std::vector<GridRow> m_rows;
    QBrush m_highlightBackground;
    QBrush m_highlightText;
};

// The drop-down of a choice cell. Picking an entry from the open list (or
// choose()) emits chosen(); moving through the entries with the arrow keys
// while the list is closed does not, so the cell is committed by Enter, Tab
// or leaving the editor then, as a text cell is.
class ChoiceEditor : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceEditor(QWidget* parent);
    void showPopup() override;
    // Selects item i and emits chosen().
    void choose(int i);

signals:
    void chosen();

private:
    bool m_bPopupShown = false;
};

class ReportGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ReportGridDelegate(CReportGrid* grid, ReportGridModel* model);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The editor open now, or nullptr.
    QWidget* openEditor() const { return m_editor; }
    // Forgets a button held down by the mouse (the mouse went up elsewhere).
    void releaseButton();

private:
    CReportGrid* m_pGrid;
    ReportGridModel* m_pModel;
    mutable QPointer<QWidget> m_editor;
    QPersistentModelIndex m_pressed;  // button cell held down by the mouse
};

}  // namespace detail
}  // namespace plat

// The report grid: a table of typed cells (editable or read-only text,
// choices from a fixed list, check boxes, buttons) edited in place, as the
// motion pages, the driver parameter editor, the sequence editors' axis grid
// and the batch edit dialog show their rows.
//
// It is a QTableView over its own model: cells are data, not widgets, so a
// grid of thousands of rows costs no more than the rows on screen. The owner
// defines the columns once, sets the row count and the cells' values, and
// reads them back; the grid tells it what the operator did through signals.
//
// Values are what the cells hold, not the records behind them: a text cell
// keeps the typed text ("12abc") until the owner sets another, and the owner
// converts it when it needs the number (LeadingUInt16, LeadingFloat in ddx.h).
// A choice cell holds the code of its entry (the entry's index in the list);
// a code the list has no entry for is shown with a text the owner supplies
// and kept, unchanged, until the operator picks an entry.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>

namespace plat {

namespace detail {
class ReportGridModel;
class ReportGridDelegate;
}  // namespace detail

enum class GridCellKind {
    Text,          // text edited in place
    ReadOnlyText,  // text the operator cannot change
    Choice,        // one entry of a fixed list, picked from a drop-down
    Check,         // a check box
    Button,        // a push button with a caption per row
};

// One column of the grid.
struct GridColumn {
    QString header;
    int width = 100;  // initial width in pixels; the operator may resize
    GridCellKind kind = GridCellKind::Text;
    // Choice: the entries; a cell stores the index of its entry.
    QStringList choices;
    // Button: the caption of a new row's button; "%d" is replaced by the
    // row number counted from 1 ("执行轴%d" reads "执行轴3" in row 2).
    QString buttonCaption;
    // Button: the name assistive technology gives a row's button, with "%d"
    // as in buttonCaption, where the caption alone does not tell the buttons
    // of two columns apart ("添加轴%d到动作表" beside "添加轴%d到复位表").
    // Empty: the button's caption.
    QString buttonAccessibleName;
    // Alignment of the cells' texts (and of the header text horizontally).
    // Check boxes and buttons are always centred.
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Choice: the text shown for a code the list has no entry for (called
    // with the row and the code; code -1, "no entry", is always shown empty).
    // Not set: "未知(code)".
    std::function<QString(int row, int code)> outsideText;
};

class CReportGrid : public QTableView {
    Q_OBJECT
public:
    explicit CReportGrid(QWidget* parent = nullptr);
    ~CReportGrid() override;

    // ---- Columns and rows -------------------------------------------------

    // Replaces all columns (and removes all rows) by the given ones, applying
    // their widths. An edit in progress is discarded.
    void setColumns(const QList<GridColumn>& columns);
    // Returns the number of columns.
    int columnCount() const;
    // Returns column col's definition (a default GridColumn for a column
    // that does not exist).
    GridColumn column(int col) const;

    // Returns the number of rows.
    int rowCount() const;
    // Makes the grid count rows rows: rows beyond are removed, new rows are
    // added at the end with empty texts, unchecked boxes, choices with no
    // entry (-1) and the columns' button captions. An edit in progress in a
    // removed row is discarded (call endEdit() first to keep it).
    void setRowCount(int rows);
    // Appends one such new row and returns its index.
    int appendRow();
    // Removes all rows (setRowCount(0)).
    void clearRows();

    // ---- Cell values (the owner's side: no signal is emitted) -------------
    // Every accessor ignores a cell outside the grid (setters do nothing,
    // getters return "", -1 or false).

    // Returns the text the cell shows: a text cell's text, a choice cell's
    // entry (or the outside text for a code without entry, "" for -1), a
    // button's caption; "" for a check cell.
    QString text(int row, int col) const;
    // Returns the name assistive technology gives the cell: a check cell's
    // column header, a button's accessible name (GridColumn), otherwise the
    // text the cell shows ("" outside the grid).
    QString accessibleName(int row, int col) const;
    // Sets the text of a text cell or the caption of a button cell. On a
    // choice cell picks the entry equal to text (exact comparison) and
    // returns false, changing nothing, when the list has no such entry.
    // Returns false for a check cell or a cell outside the grid.
    bool setText(int row, int col, const QString& text);
    // Sets a text cell's text to IntToText(value) ("%d").
    void setInt(int row, int col, long long value);
    // Sets a text cell's text to FloatToText(value) ("%.03f").
    void setFloat(int row, int col, double value);

    // Returns a choice cell's code: the index of its entry, the kept code
    // without entry, or -1 when it has no entry. -1 for other cells.
    int index(int row, int col) const;
    // Sets a choice cell's code. Any code is kept; one without entry in the
    // cell's list is shown with the column's outside text. -1 clears it.
    void setIndex(int row, int col, int code);

    // Returns whether a check cell is checked (false for other cells).
    bool isChecked(int row, int col) const;
    // Checks or clears a check cell.
    void setChecked(int row, int col, bool checked);

    // ---- Per-cell overrides -----------------------------------------------

    // Makes one cell read-only (text, choice and check cells cannot be
    // changed by the operator; a button is drawn disabled and cannot be
    // pressed) or gives it back its column's behaviour.
    void setCellReadOnly(int row, int col, bool readOnly);
    // Returns whether the operator can change (or press) the cell.
    bool isCellEditable(int row, int col) const;
    // Gives one choice cell its own list instead of the column's; an empty
    // list restores the column's. The cell's code is kept.
    void setCellChoices(int row, int col, const QStringList& choices);
    // Returns the list a choice cell offers (its own or its column's).
    QStringList cellChoices(int row, int col) const;

    // ---- Rows: highlight and selection ------------------------------------

    // Marks a row with the highlight colours (drawn like a selection, but
    // independent of it), or removes the mark.
    void setRowHighlighted(int row, bool on);
    // Returns whether the row is marked.
    bool isRowHighlighted(int row) const;
    // Returns the marked rows in ascending order.
    QList<int> highlightedRows() const;
    // Removes every mark.
    void clearRowHighlights();
    // Sets the background and text colours of marked rows. By default the
    // palette's highlight colours.
    void setHighlightColors(const QColor& background, const QColor& text);

    // Returns the rows that have a selected cell, ascending.
    QList<int> selectedRows() const;
    // Selects exactly the given rows (whole rows); rows outside are ignored.
    void selectRows(const QList<int>& rows);
    // When on, the selection is not drawn while the focus is elsewhere (the
    // owner may show marked rows instead). Off by default.
    void setSelectionHiddenWithoutFocus(bool hidden);

    // ---- Current cell and editing -----------------------------------------

    // Returns the current cell's row and column (-1 when there is none).
    int currentRow() const;
    int currentColumn() const;
    // Makes a cell current (and selected); ignored outside the grid.
    void setCurrentCell(int row, int col);
    // Opens the editor of a text or choice cell (QAbstractItemView::edit).
    using QTableView::edit;
    // Ends an edit in progress, storing the editor's value as the operator's
    // change (cellEdited follows if the value changed). Does nothing when no
    // cell is being edited.
    void endEdit();
    // Returns whether a cell is being edited.
    bool isEditing() const;

    // ---- Operator actions without mouse or keyboard -------------------------
    // Each does what the operator's input does, through the same path
    // (editor, commit, signals), and returns false, doing nothing, when the
    // cell does not take the action (other kind, read-only, outside).

    // Opens the cell's editor, replaces its text with text and commits, as
    // if typed and confirmed with Enter.
    bool enterText(int row, int col, const QString& text);
    // Opens a choice cell's drop-down and picks entry (an index into the
    // cell's list).
    bool pickChoice(int row, int col, int entry);
    // As pickChoice, for the entry whose text equals text.
    bool pickChoiceText(int row, int col, const QString& text);
    // Toggles a check cell, as a click or the space key does.
    bool toggleCheck(int row, int col);
    // Presses a button cell, as a click does.
    bool pressButton(int row, int col);

signals:
    // The operator changed a cell's value (a committed text that differs
    // from the old one, another choice code, a toggled check box). Not
    // emitted for the owner's own setters. Emitted after the value is
    // stored, so a handler may read it and set it back.
    void cellEdited(int row, int col);
    // The operator toggled a check cell (cellEdited is emitted as well).
    void checkToggled(int row, int col, bool checked);
    // The operator pressed the button of a cell.
    void buttonPressed(int row, int col);
    // The current cell changed (-1, -1: none).
    void currentCellChanged(int row, int col);
    // The set of selected rows may have changed.
    void rowSelectionChanged();
    // The focus came into the grid from outside it, or left the grid and
    // its in-place editors (moving between the grid and its editors counts
    // as neither).
    void focusEntered();
    void focusLeft();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class detail::ReportGridDelegate;
    QWidget* openEditor(int row, int col);
    void onFocusChanged(QWidget* old, QWidget* now);

    detail::ReportGridModel* m_pModel;
    detail::ReportGridDelegate* m_pDelegate;
    bool m_bHideSelectionWithoutFocus = false;
    bool m_bFocusInside = false;       // the grid or one of its editors has the focus
    bool m_bClickEditPending = false;  // a click asked for an edit that opens later
};

}  // namespace plat

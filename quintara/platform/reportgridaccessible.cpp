// What assistive technology sees of the report grid: a table whose children
// are the column headers and the cells, each cell named by its visible text.
// Button cells are buttons with a press action, check cells check boxes with
// a toggle action; both run the operator's path of the grid (pressButton,
// toggleCheck), so a screen reader's action does what a click does.
//
// The child numbering is the one Qt's own item views use when they report
// focus and selection to assistive technology: a corner, then one header per
// column, then per row a row header followed by the row's cells.
#include "platform/reportgrid.h"
#include "platform/reportgrid_p.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPair>
#include <QPointer>
#include <QWindow>

namespace plat {

namespace {

// A column header (col >= 0), a row header (row >= 0) or the corner.
class HeaderAccessible : public QAccessibleInterface {
public:
    HeaderAccessible(CReportGrid* grid, int row, int col) : m_grid(grid), m_row(row), m_col(col) {}

    // A column header is valid while the grid lives and its column is below the current column
    // count, and a row header likewise for rows. The corner (row and column both -1) is valid as
    // long as the grid exists. For example, after the grid drops from 5 columns to 3, the header
    // for column 4 reports invalid.
    bool isValid() const override
    {
        if (!m_grid)
            return false;
        if (m_col >= 0)
            return m_col < m_grid->columnCount();
        if (m_row >= 0)
            return m_row < m_grid->rowCount();
        return true;
    }
    QObject* object() const override { return nullptr; }
    // The native handle of the grid's top-level window, or null once the grid has been destroyed.
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    // The grid's own interface is the parent, so the tree runs header, then table, then the grid's
    // window.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Only the Name text is given. A column header returns its column's header text, a row header
    // its 1-based row number (row 0 gives "1"), and the corner returns nothing.
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return QString();
        if (m_col >= 0)
            return m_grid->column(m_col).header;
        if (m_row >= 0)
            return QString::number(m_row + 1);
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    int row() const { return m_row; }
    int column() const { return m_col; }
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // The horizontal header serves column headers; the vertical header serves row headers and
        // the corner.
        const QHeaderView* header = m_col >= 0 ? m_grid->horizontalHeader() : m_grid->verticalHeader();
        if (!header->isVisible())
            return QRect();
        QRect r;
        // The section's position and size are in header-viewport coordinates, across the full
        // header height or width. The translation at the end moves the rectangle to screen
        // coordinates by adding the viewport's global origin.
        if (m_col >= 0)
            r = QRect(header->sectionViewportPosition(m_col), 0, header->sectionSize(m_col), header->height());
        else if (m_row >= 0)
            r = QRect(0, header->sectionViewportPosition(m_row), header->width(), header->sectionSize(m_row));
        else
            return QRect();
        return r.translated(header->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override
    {
        if (m_col >= 0)
            return QAccessible::ColumnHeader;
        if (m_row >= 0)
            return QAccessible::RowHeader;
        return QAccessible::Pane;
    }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        const QHeaderView* header = m_col >= 0 ? m_grid->horizontalHeader() : m_grid->verticalHeader();
        // Every row header and the corner report invisible, because m_col is below 0 for both. A
        // column header reports invisible only while the horizontal header is hidden.
        if (m_col < 0 || !header->isVisible())
            st.invisible = true;
        return st;
    }

private:
    // Held through QPointer, so an interface that outlives the grid sees null and reports invalid
    // instead of reaching a destroyed widget.
    QPointer<CReportGrid> m_grid;
    int m_row;
    int m_col;
};

// One grid cell, also serving as its table-cell and action interfaces. Every answer is read live
// through CReportGrid's public calls, so the interface keeps no copy of the cell's state.
class CellAccessible : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface {
public:
    CellAccessible(CReportGrid* grid, int row, int col) : m_grid(grid), m_row(row), m_col(col) {}

    // Valid while the grid lives and the row and column are below its current row and column
    // counts.
    bool isValid() const override { return m_grid && m_row < m_grid->rowCount() && m_col < m_grid->columnCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // The kind comes from the column, so all cells of a column share one kind. It indexes by
    // m_col, so call it only after isValid().
    GridCellKind kind() const { return m_grid->column(m_col).kind; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        switch (t) {
        case QAccessible::Name: return m_grid->accessibleName(m_row, m_col);
        case QAccessible::Value:
            // Text, read-only text and choice cells have a Value. A button's caption reaches
            // assistive technology through Name, and a check's state through state().
            if (kind() == GridCellKind::Text || kind() == GridCellKind::ReadOnlyText || kind() == GridCellKind::Choice)
                return m_grid->text(m_row, m_col);
            return QString();
        case QAccessible::Description: return m_grid->column(m_col).header;
        default: return QString();
        }
    }
    // Both Name and Value writes go to the grid's entry calls: text cells through enterText,
    // choice cells through pickChoiceText with the given text. Other kinds ignore the write.
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return;
        if (kind() == GridCellKind::Text)
            m_grid->enterText(m_row, m_col, text);
        else if (kind() == GridCellKind::Choice)
            m_grid->pickChoiceText(m_row, m_col, text);
    }
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // visualRect is in viewport coordinates. An empty rectangle gives a null QRect here
        // instead of an empty one moved onto the screen.
        const QRect r = m_grid->visualRect(m_grid->model()->index(m_row, m_col));
        if (r.isEmpty())
            return QRect();
        return r.translated(m_grid->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override
    {
        // Button and check cells take control roles, so screen readers present them as things to
        // press or toggle. Every other cell, and any invalid one, is a plain Cell.
        if (isValid() && kind() == GridCellKind::Button)
            return QAccessible::Button;
        if (isValid() && kind() == GridCellKind::Check)
            return QAccessible::CheckBox;
        return QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.selectable = true;
        st.focusable = true;
        st.selected = isSelected();
        // A cell is focused only when the grid holds keyboard focus and the cell is current. The
        // current cell of an unfocused grid is not reported as focused.
        st.focused = m_grid->hasFocus() && m_grid->currentRow() == m_row && m_grid->currentColumn() == m_col;
        // Editability is asked per cell. Text and choice cells turn it into editable or read-only,
        // while check and button cells show it as disabled.
        const bool editable = m_grid->isCellEditable(m_row, m_col);
        switch (kind()) {
        case GridCellKind::Text:
        case GridCellKind::Choice:
            st.editable = editable;
            st.readOnly = !editable;
            break;
        case GridCellKind::ReadOnlyText: st.readOnly = true; break;
        case GridCellKind::Check:
            st.checkable = true;
            st.checked = m_grid->isChecked(m_row, m_col);
            st.disabled = !editable;
            break;
        case GridCellKind::Button: st.disabled = !editable; break;
        }
        // A cell counts as invisible when the grid is hidden or the cell's screen rectangle misses
        // the viewport's screen rectangle. This covers cells scrolled out of view. A null rect()
        // never intersects, so those cells are invisible too.
        QRect visible = m_grid->viewport()->rect();
        visible.translate(m_grid->viewport()->mapToGlobal(QPoint(0, 0)));
        if (!m_grid->isVisible() || !visible.intersects(rect()))
            st.invisible = true;
        return st;
    }
    // With multiple inheritance, static_cast is needed to move the pointer to the right base
    // subobject before it becomes void*.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // Table cell
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    // Row headers exist as table children, yet no cell reports one as its header.
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_col; }
    int rowIndex() const override { return m_row; }
    bool isSelected() const override
    {
        return isValid() && m_grid->selectionModel()->isSelected(m_grid->model()->index(m_row, m_col));
    }
    QAccessibleInterface* table() const override { return QAccessible::queryAccessibleInterface(m_grid); }

    // Actions
    QStringList actionNames() const override
    {
        QStringList names;
        if (!isValid())
            return names;
        // Press and toggle are offered only for editable button and check cells. Every valid cell
        // offers setFocus, so a read-only check cell offers that alone.
        if (m_grid->isCellEditable(m_row, m_col)) {
            if (kind() == GridCellKind::Button)
                names << pressAction();
            else if (kind() == GridCellKind::Check)
                names << toggleAction();
        }
        names << setFocusAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        // The standard action names are matched here. Press and toggle run the grid's operator
        // path, the same calls a click makes.
        if (name == pressAction())
            m_grid->pressButton(m_row, m_col);
        else if (name == toggleAction())
            m_grid->toggleCheck(m_row, m_col);
        else if (name == setFocusAction()) {
            // The current cell is moved before focus is given, so keyboard focus lands on this
            // cell and not on the previous one.
            m_grid->setCurrentCell(m_row, m_col);
            m_grid->setFocus(Qt::OtherFocusReason);
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == pressAction() || name == toggleAction())
            return {QStringLiteral("Space")};
        return {};
    }

private:
    QPointer<CReportGrid> m_grid;
    int m_row;
    int m_col;
};

// The grid widget's own interface, acting as a table. Headers and cells are built on first request
// and kept in m_children, keyed by row and column.
class ReportGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ReportGridAccessible(CReportGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // Registered interfaces belong to QAccessible by id. Deleting them here stops them from
    // lingering after the table is gone.
    ~ReportGridAccessible() override { forgetChildren(); }

    // widget() is the grid given to the constructor, and the factory builds this class only for
    // CReportGrid objects.
    CReportGrid* grid() const { return static_cast<CReportGrid*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The cell or header of a child number, made once and kept until the
    // rows or columns change.
    QAccessibleInterface* cachedChild(int row, int col) const
    {
        // A key of -1 marks a header axis: (-1, 2) is column header 2, (3, -1) is row header 3,
        // and (-1, -1) is the corner.
        const QPair<int, int> key(row, col);
        auto it = m_children.constFind(key);
        // A cached id is reused only while its interface still exists. Otherwise a new one is
        // built, and insert() replaces the stale id.
        if (it != m_children.constEnd())
            if (QAccessibleInterface* iface = QAccessible::accessibleInterface(it.value()))
                return iface;
        QAccessibleInterface* iface = nullptr;
        if (row >= 0 && col >= 0)
            iface = new CellAccessible(grid(), row, col);
        else
            iface = new HeaderAccessible(grid(), row, col);
        // Registering hands ownership to QAccessible and yields an id. Later queries return the
        // same pointer, so assistive technology sees one stable object per child.
        m_children.insert(key, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    void forgetChildren()
    {
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

    // The grid's size plus one header row and one header column. For example, 3 rows by 4 columns
    // gives 4 × 5 = 20 children.
    int childCount() const override { return (grid()->rowCount() + 1) * (grid()->columnCount() + 1); }
    QAccessibleInterface* child(int index) const override
    {
        const int cols = grid()->columnCount() + 1;
        if (index < 0 || index >= childCount())
            return nullptr;
        // Decoding by rows of (columns + 1). With 4 columns, cols is 5: index 0 is (-1, -1), the
        // corner; index 3 is (-1, 2), column header 2; index 5 is (0, -1), row header 0; and index
        // 7 is (0, 1), a cell.
        const int r = index / cols - 1;
        const int c = index % cols - 1;
        return cachedChild(r, c);
    }
    int indexOfChild(const QAccessibleInterface* iface) const override
    {
        // Children report the grid's interface as their parent, so this test accepts only this
        // table's own headers and cells.
        if (!iface || iface->parent() != this)
            return -1;
        int r = -1;
        int c = -1;
        if (auto* cell = dynamic_cast<const CellAccessible*>(iface)) {
            r = cell->rowIndex();
            c = cell->columnIndex();
        } else if (auto* header = dynamic_cast<const HeaderAccessible*>(iface)) {
            r = header->row();
            c = header->column();
        } else {
            return -1;
        }
        // A child whose row or column has since been removed is no longer numbered. Otherwise this
        // is child() reversed: cell (0, 1) with 4 columns gives 1 × 5 + 1 + 1 = 7.
        if (r >= grid()->rowCount() || c >= grid()->columnCount())
            return -1;
        return (r + 1) * (grid()->columnCount() + 1) + c + 1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex i = grid()->indexAt(local);
        // The viewport test stops a point beside the viewport from being taken for a cell. Only
        // cells and column headers are found by position; row headers and the corner never are.
        if (i.isValid() && grid()->viewport()->rect().contains(local))
            return cachedChild(i.row(), i.column());
        const QHeaderView* header = grid()->horizontalHeader();
        const QPoint h = header->viewport()->mapFromGlobal(QPoint(x, y));
        if (header->isVisible() && header->viewport()->rect().contains(h)) {
            const int col = header->logicalIndexAt(h);
            if (col >= 0)
                return cachedChild(-1, col);
        }
        return nullptr;
    }
    // This reports the current cell whether or not the grid has focus, and null when there is no
    // current cell.
    QAccessibleInterface* focusChild() const override
    {
        const int r = grid()->currentRow();
        const int c = grid()->currentColumn();
        if (r < 0 || c < 0)
            return nullptr;
        return cachedChild(r, c);
    }

    // Table
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // Unlike the numbered child() path, this rejects header coordinates and out-of-range
        // cells.
        if (row < 0 || column < 0 || row >= grid()->rowCount() || column >= grid()->columnCount())
            return nullptr;
        return cachedChild(row, column);
    }
    int selectedCellCount() const override
    {
        return static_cast<int>(grid()->selectionModel()->selectedIndexes().size());
    }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& i : grid()->selectionModel()->selectedIndexes())
            cells.append(cachedChild(i.row(), i.column()));
        return cells;
    }
    QString columnDescription(int column) const override { return grid()->column(column).header; }
    QString rowDescription(int row) const override { return QString::number(row + 1); }
    // QItemSelectionModel::selectedColumns counts only columns whose every row is selected;
    // selectedRowCount works the same way for rows.
    int selectedColumnCount() const override
    {
        return static_cast<int>(grid()->selectionModel()->selectedColumns().size());
    }
    int selectedRowCount() const override { return static_cast<int>(grid()->selectionModel()->selectedRows().size()); }
    int columnCount() const override { return grid()->columnCount(); }
    int rowCount() const override { return grid()->rowCount(); }
    QList<int> selectedColumns() const override
    {
        QList<int> cols;
        for (const QModelIndex& i : grid()->selectionModel()->selectedColumns())
            cols.append(i.column());
        return cols;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (const QModelIndex& i : grid()->selectionModel()->selectedRows())
            rows.append(i.row());
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        return grid()->selectionModel()->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override { return grid()->selectionModel()->isRowSelected(row, QModelIndex()); }
    bool selectRow(int row) override { return select(row, -1, QItemSelectionModel::Select); }
    bool selectColumn(int column) override { return select(-1, column, QItemSelectionModel::Select); }
    bool unselectRow(int row) override { return select(row, -1, QItemSelectionModel::Deselect); }
    bool unselectColumn(int column) override { return select(-1, column, QItemSelectionModel::Deselect); }
    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        // A changed value changes no cell's place. After rows or columns were
        // added or removed, a kept interface could name another cell.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            forgetChildren();
    }

private:
    // A row of 0 or more selects that whole row, from column 0 to the last column; otherwise the
    // whole column is selected. It returns false for out-of-range input, in NoSelection mode, or
    // when the span has no valid index, as with row 0 in a grid of 0 columns.
    bool select(int row, int column, QItemSelectionModel::SelectionFlags how)
    {
        QAbstractItemModel* m = grid()->model();
        if (row >= grid()->rowCount() || column >= grid()->columnCount())
            return false;
        if (grid()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        QModelIndex first, last;
        if (row >= 0) {
            first = m->index(row, 0);
            last = m->index(row, grid()->columnCount() - 1);
        } else {
            first = m->index(0, column);
            last = m->index(grid()->rowCount() - 1, column);
        }
        if (!first.isValid() || !last.isValid())
            return false;
        // In SingleSelection mode a Select also clears the old selection first, so only the new
        // span stays selected.
        if (grid()->selectionMode() == QAbstractItemView::SingleSelection && (how & QItemSelectionModel::Select))
            how |= QItemSelectionModel::Clear;
        grid()->selectionModel()->select(QItemSelection(first, last), how);
        return true;
    }

    // Mutable because the cache fills during const queries such as child() and cellAt().
    mutable QHash<QPair<int, int>, QAccessible::Id> m_children;
};

// Defined here because it needs ReportGridAccessible's cache. The header it returns is therefore
// the same object that child() hands out. If the grid's interface is not this class, it returns no
// header.
QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const
{
    if (!isValid())
        return {};
    auto* table = dynamic_cast<ReportGridAccessible*>(QAccessible::queryAccessibleInterface(m_grid.data()));
    if (!table)
        return {};
    return {table->cachedChild(-1, m_col)};
}

QAccessibleInterface* reportGridFactory(const QString& className, QObject* object)
{
    // The class name is matched as the meta-object reports it, namespace included. Any other
    // object gives null, so Qt tries its other factories.
    if (className == QLatin1String("plat::CReportGrid") && object && object->isWidgetType())
        return new ReportGridAccessible(static_cast<CReportGrid*>(object));
    return nullptr;
}

}  // namespace

void InstallReportGridAccessibility()
{
    // A function-local static is initialised only once, so repeated calls install the factory
    // once. C++ also makes that first initialisation thread-safe.
    static const bool installed = [] {
        QAccessible::installFactory(reportGridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace plat

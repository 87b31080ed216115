/*
 * Implements an editable table of typed cells: text, read-only text, choice codes with their
 * lists, check boxes and push buttons. ReportGridModel holds the column definitions and one row of
 * cells per table row. Operator changes pass through its setData, which emits operatorEdited and
 * operatorToggled, while CReportGrid's setters write cells directly and only ask for a repaint.
 * ReportGridDelegate opens a line editor for text and a ChoiceEditor for choices, paints check and
 * button cells itself, and turns clicks and keys on them into toggleCheck and pressButton.
 * CReportGrid wires these together, tracks whether focus is inside so the selection can be hidden,
 * and offers hooks that drive the real editors the way the operator would.
 */
#include "platform/reportgrid.h"
#include "platform/reportgrid_p.h"

#include "platform/ddx.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace plat {

void InstallReportGridAccessibility();  // reportgridaccessible.cpp

namespace detail {

// ---- Model ------------------------------------------------------------------

ReportGridModel::ReportGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// A flat table: only the root has rows and columns.
int ReportGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ReportGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// The bounds check that the grid's entry points and the delegate run before touching a cell.
bool ReportGridModel::valid(int row, int col) const
{
    return row >= 0 && col >= 0 && row < static_cast<int>(m_rows.size()) && col < static_cast<int>(m_columns.size());
}

// A cell's readOnly overrides the column: 0 makes it editable and 1 read-only. A negative value
// leaves the decision to the column, where only ReadOnlyText columns are read-only. Button cells
// count as editable too, which is what allows their press.
bool ReportGridModel::editable(int row, int col) const
{
    const GridCell& c = cell(row, col);
    if (c.readOnly >= 0)
        return c.readOnly == 0;
    return kind(col) != GridCellKind::ReadOnlyText;
}

// The cell's own list when setCellChoices gave one, otherwise the column's; codes always index
// this effective list.
const QStringList& ReportGridModel::choices(int row, int col) const
{
    const GridCell& c = cell(row, col);
    return c.choices ? *c.choices : m_columns[col].choices;
}

// The text a cell shows. For a choice, code -1 means nothing chosen and shows nothing, and a code
// inside the list shows its entry. Any other code shows the column's outsideText result, or a
// fixed text carrying the number, so with three entries code 7 never reads as an entry.
QString ReportGridModel::shownText(int row, int col) const
{
    const GridCell& c = cell(row, col);
    switch (kind(col)) {
    case GridCellKind::Text:
    case GridCellKind::ReadOnlyText:
    case GridCellKind::Button: return c.text;
    case GridCellKind::Check: return QString();
    case GridCellKind::Choice: {
        if (c.code == -1)
            return QString();
        const QStringList& list = choices(row, col);
        if (c.code >= 0 && c.code < list.size())
            return list[c.code];
        if (m_columns[col].outsideText)
            return m_columns[col].outsideText(row, c.code);
        return QCoreApplication::translate("plat::CReportGrid", "未知(%1)").arg(c.code);
    }
    }
    return QString();
}

// Name for assistive technology. A check cell takes the column header, and a button cell the
// column's accessible-name pattern with %d replaced by the 1-based row (row 0 gives 1). Every
// other cell gives its shown text.
QString ReportGridModel::accessibleName(int row, int col) const
{
    const GridColumn& column = m_columns[col];
    if (column.kind == GridCellKind::Check)
        return column.header;  // a check box shows no text
    if (column.kind == GridCellKind::Button && !column.buttonAccessibleName.isEmpty())
        return QString(column.buttonAccessibleName).replace(QLatin1String("%d"), QString::number(row + 1));
    return shownText(row, col);
}

// Check cells give no display text and no edit value, since the delegate paints and toggles them
// itself; choice cells give the code as the edit value.
QVariant ReportGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !valid(index.row(), index.column()))
        return QVariant();
    const int row = index.row();
    const int col = index.column();
    const GridCellKind k = kind(col);
    switch (role) {
    case Qt::DisplayRole:
        if (k == GridCellKind::Check)
            return QVariant();
        return shownText(row, col);
    case Qt::AccessibleTextRole: return accessibleName(row, col);
    case Qt::EditRole:
        if (k == GridCellKind::Choice)
            return cell(row, col).code;
        if (k == GridCellKind::Check)
            return QVariant();
        return cell(row, col).text;
    case Qt::CheckStateRole:
        if (k != GridCellKind::Check)
            return QVariant();
        return cell(row, col).checked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (k == GridCellKind::Check || k == GridCellKind::Button)
            return QVariant(Qt::AlignCenter);
        return QVariant(m_columns[col].alignment);
    // A highlighted row overrides the background and text colours in every column.
    case Qt::BackgroundRole:
        if (m_rows[size_t(row)].highlighted)
            return m_highlightBackground;
        return QVariant();
    case Qt::ForegroundRole:
        if (m_rows[size_t(row)].highlighted)
            return m_highlightText;
        return QVariant();
    default: return QVariant();
    }
}

// The vertical header numbers rows from 1. Column headers centre check and button columns; the
// others keep the column's horizontal alignment and are always centred vertically.
QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return QVariant();
    }
    if (section < 0 || section >= m_columns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[section].header;
    if (role == Qt::TextAlignmentRole) {
        const GridColumn& c = m_columns[section];
        if (c.kind == GridCellKind::Check || c.kind == GridCellKind::Button)
            return QVariant(Qt::AlignCenter);
        return QVariant((c.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    }
    return QVariant();
}

// Text and choice cells get an editor, and check cells the checkable flag, which the delegate uses
// through setData. Button cells stay merely selectable; their press comes from editorEvent.
Qt::ItemFlags ReportGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !valid(index.row(), index.column()))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!editable(index.row(), index.column()))
        return f;
    switch (kind(index.column())) {
    case GridCellKind::Text:
    case GridCellKind::Choice: f |= Qt::ItemIsEditable; break;
    case GridCellKind::Check: f |= Qt::ItemIsUserCheckable; break;
    default: break;
    }
    return f;
}

// Applies operator input. An unchanged value is accepted without signals; a change repaints the
// cell and emits operatorEdited, and a check change emits operatorToggled first. Any integer
// counts as a choice code, including an out-of-list code the choice editor keeps as its last
// entry. Input that does not convert, or a role that does not fit the kind, is refused.
bool ReportGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !valid(index.row(), index.column()))
        return false;
    const int row = index.row();
    const int col = index.column();
    if (!editable(row, col))
        return false;
    GridCell& c = cell(row, col);
    const GridCellKind k = kind(col);
    if (role == Qt::EditRole && k == GridCellKind::Text) {
        const QString text = value.toString();
        if (text == c.text)
            return true;
        c.text = text;
        emit dataChanged(index, index);
        emit operatorEdited(row, col);
        return true;
    }
    if (role == Qt::EditRole && k == GridCellKind::Choice) {
        bool ok = false;
        const int code = value.toInt(&ok);
        if (!ok)
            return false;
        if (code == c.code)
            return true;
        c.code = code;
        emit dataChanged(index, index);
        emit operatorEdited(row, col);
        return true;
    }
    if (role == Qt::CheckStateRole && k == GridCellKind::Check) {
        const bool checked = value.toInt() == Qt::Checked;
        if (checked == c.checked)
            return true;
        c.checked = checked;
        emit dataChanged(index, index);
        emit operatorToggled(row, col, checked);
        emit operatorEdited(row, col);
        return true;
    }
    return false;
}

// A fresh row with one default cell per column. Button cells take the column's caption with %d
// replaced by the 1-based row, so the row at index 4 gets 5.
GridRow ReportGridModel::newRow(int row) const
{
    GridRow r;
    r.cells.resize(size_t(m_columns.size()));
    for (int col = 0; col < m_columns.size(); ++col)
        if (m_columns[col].kind == GridCellKind::Button)
            r.cells[size_t(col)].text =
                QString(m_columns[col].buttonCaption).replace(QLatin1String("%d"), QString::number(row + 1));
    return r;
}

// Replacing the columns also drops every row, since a row holds one cell per column; rows must be
// added again afterwards.
void ReportGridModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_rows.clear();
    m_columns = columns;
    endResetModel();
}

// A negative count clamps to 0. Shrinking removes rows from the end; growing appends fresh rows
// numbered by their own position, while existing rows and their cells stay as they are.
void ReportGridModel::setRows(int rows)
{
    rows = std::max(rows, 0);
    const int old = static_cast<int>(m_rows.size());
    if (rows < old) {
        beginRemoveRows(QModelIndex(), rows, old - 1);
        m_rows.resize(size_t(rows));
        endRemoveRows();
    } else if (rows > old) {
        beginInsertRows(QModelIndex(), old, rows - 1);
        m_rows.reserve(size_t(rows));
        for (int r = old; r < rows; ++r)
            m_rows.push_back(newRow(r));
        endInsertRows();
    }
}

// Asks for a repaint after a cell was written directly through cell(); no operator signal is
// emitted.
void ReportGridModel::cellChanged(int row, int col)
{
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i);
}

// Emits nothing when the state is already set; otherwise the whole row repaints, since every
// column shares the row colours. Callers check that the row exists.
void ReportGridModel::setHighlighted(int row, bool on)
{
    GridRow& r = m_rows[size_t(row)];
    if (r.highlighted == on)
        return;
    r.highlighted = on;
    if (!m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, static_cast<int>(m_columns.size()) - 1));
}

// Kept as brushes, the type data() hands out for the background and foreground roles; the whole
// table repaints when it has cells.
void ReportGridModel::setHighlightColors(const QColor& background, const QColor& text)
{
    m_highlightBackground = QBrush(background);
    m_highlightText = QBrush(text);
    if (!m_rows.empty() && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---- Choice editor ------------------------------------------------------------

ChoiceEditor::ChoiceEditor(QWidget* parent) : QComboBox(parent)
{
    setFrame(false);
    // activated() also follows the arrow keys on a closed list; only a pick
    // from the open list ends the edit at once.
    connect(this, &QComboBox::activated, this, [this] {
        if (m_bPopupShown)
            emit chosen();
    });
}

// Marks that the list has been opened in this editor's life; the mark is never cleared, so from
// then on each activated ends the edit.
void ChoiceEditor::showPopup()
{
    m_bPopupShown = true;
    QComboBox::showPopup();
}

// Selects an entry and ends the edit at once, whether or not the list was shown; pickChoice relies
// on this.
void ChoiceEditor::choose(int i)
{
    setCurrentIndex(i);
    emit chosen();
}

// ---- Delegate -----------------------------------------------------------------

ReportGridDelegate::ReportGridDelegate(CReportGrid* grid, ReportGridModel* model)
    : QStyledItemDelegate(grid), m_pGrid(grid), m_pModel(model)
{}

// Only editable text and choice cells get an editor: a frameless line edit or a ChoiceEditor.
// Check, button and read-only cells get none. A choice commits and closes as soon as chosen is
// emitted. The last editor made is remembered, so the grid can find, commit and close it.
QWidget* ReportGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    Q_UNUSED(option);
    const int row = index.row();
    const int col = index.column();
    if (!m_pModel->valid(row, col) || !m_pModel->editable(row, col))
        return nullptr;
    QWidget* editor = nullptr;
    const QString name = m_pModel->columns()[col].header;
    if (m_pModel->kind(col) == GridCellKind::Text) {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        editor = line;
    } else if (m_pModel->kind(col) == GridCellKind::Choice) {
        auto* combo = new ChoiceEditor(parent);
        auto* self = const_cast<ReportGridDelegate*>(this);
        connect(combo, &ChoiceEditor::chosen, self, [self, combo] {
            emit self->commitData(combo);
            emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
        });
        editor = combo;
    }
    if (editor) {
        // Assistive technology names the editor after its column.
        editor->setAccessibleName(name);
        m_editor = editor;
    }
    return editor;
}

// Forgets the editor before destruction, so openEditor() never returns a widget on its way out.
void ReportGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (m_editor == editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void ReportGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const int row = index.row();
    const int col = index.column();
    if (!m_pModel->valid(row, col))
        return;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(m_pModel->cell(row, col).text);
    } else if (auto* combo = qobject_cast<ChoiceEditor*>(editor)) {
        const QStringList& list = m_pModel->choices(row, col);
        const int code = m_pModel->cell(row, col).code;
        // Blocks the combo's signals while it is refilled, so clearing and adding entries notify
        // no one. Each entry carries its position in the list as its code.
        const QSignalBlocker block(combo);
        combo->clear();
        for (int i = 0; i < list.size(); ++i)
            combo->addItem(list[i], i);
        // A code without entry is offered as a last entry of its own, so
        // that leaving the list untouched keeps the code.
        if (code != -1 && (code < 0 || code >= list.size()))
            combo->addItem(m_pModel->shownText(row, col), code);
        // Code -1 leaves no entry current; otherwise the entry carrying the code becomes current.
        // With three entries and code 5, a fourth entry with data 5 is added and becomes current.
        combo->setCurrentIndex(code == -1 ? -1 : combo->findData(code));
    }
}

// A line editor writes its text. A choice writes the code stored with its current entry, and
// nothing when no entry is current, so an untouched empty choice stays at -1.
void ReportGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
    } else if (auto* combo = qobject_cast<ChoiceEditor*>(editor)) {
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::EditRole);
    }
}

// The editor covers the cell rectangle exactly, matching the frameless editors.
void ReportGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    Q_UNUSED(index);
    editor->setGeometry(option.rect);
}

// Paints without the selected state while the selection is to be hidden and focus is outside the
// grid. Text and choice cells paint as usual; check and button cells are drawn here by hand.
void ReportGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    if (m_pGrid->m_bHideSelectionWithoutFocus && !m_pGrid->m_bFocusInside)
        opt.state &= ~QStyle::State_Selected;
    const int row = index.row();
    const int col = index.column();
    if (!m_pModel->valid(row, col)) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    const GridCellKind k = m_pModel->kind(col);
    if (k != GridCellKind::Check && k != GridCellKind::Button) {
        QStyledItemDelegate::paint(painter, opt, index);
        // The current choice cell shows that it opens a list.
        if (k == GridCellKind::Choice && index == m_pGrid->currentIndex() && m_pModel->editable(row, col) &&
            opt.rect.width() > 30) {
            QStyleOption arrow;
            arrow.initFrom(m_pGrid);
            // A 10 by 9 arrow 4 pixels in from the right edge, vertically centred; cells 30 pixels
            // wide or narrower get no arrow.
            arrow.rect = QRect(opt.rect.right() - 14, opt.rect.center().y() - 4, 10, 9);
            // On a selected cell the arrow takes the highlighted text colour, the colour of the
            // selected text.
            if (opt.state & QStyle::State_Selected)
                arrow.palette.setColor(QPalette::ButtonText, opt.palette.color(QPalette::HighlightedText));
            const QWidget* widget = option.widget;
            QStyle* style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
        }
        return;
    }

    // Background, selection and highlight as any item; then the box or the
    // button centred in the cell.
    initStyleOption(&opt, index);
    // Text and check indicator are stripped, so the panel call draws only background, selection
    // and highlight.
    opt.text.clear();
    opt.features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    const bool enabled = m_pModel->editable(row, col);

    if (k == GridCellKind::Check) {
        QStyleOptionViewItem box = opt;
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, widget);
        // The indicator is centred: in an 80 by 26 cell a 13 by 13 indicator sits at offset (33,
        // 6).
        box.rect = QRect(opt.rect.x() + (opt.rect.width() - w) / 2, opt.rect.y() + (opt.rect.height() - h) / 2, w, h);
        // The state is rebuilt from the cell's value alone, replacing any on, off or focus state
        // in the copied option.
        box.state &= ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off);
        box.state |= m_pModel->cell(row, col).checked ? QStyle::State_On : QStyle::State_Off;
        if (!enabled)
            box.state &= ~QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    } else {
        QStyleOptionButton button;
        // The button is inset 2 pixels on each side of the cell and drawn with the cell's font.
        button.rect = opt.rect.adjusted(2, 2, -2, -2);
        button.text = m_pModel->cell(row, col).text;
        button.fontMetrics = opt.fontMetrics;
        button.palette = widget ? widget->palette() : QApplication::palette();
        button.direction = opt.direction;
        button.state = QStyle::State_None;
        if (enabled)
            button.state |= QStyle::State_Enabled;
        else
            button.palette.setCurrentColorGroup(QPalette::Disabled);
        // Drawn sunken only while a left press that started on this very cell is held.
        const bool down = m_pressed.isValid() && m_pressed == index;
        button.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        painter->save();
        painter->setFont(opt.font);
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
        painter->restore();
    }
    // A focused check or button cell gets a focus frame 1 pixel inside the cell.
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = opt.rect.adjusted(1, 1, -1, -1);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

// Handles mouse and keys only on check and button cells; other kinds return false so the view's
// edit triggers apply.
bool ReportGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    const int row = index.row();
    const int col = index.column();
    if (!m_pModel->valid(row, col))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const GridCellKind k = m_pModel->kind(col);
    if (k != GridCellKind::Check && k != GridCellKind::Button)
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && k == GridCellKind::Button && m_pModel->editable(row, col)) {
            // Only an enabled button remembers the press and repaints sunken.
            m_pressed = index;
            m_pGrid->viewport()->update(option.rect);
        }
        // Let the view make the cell current as for any other cell.
        return false;
    }
    // A left release inside the cell toggles a check box. A button is pressed only when the press
    // also went down on this cell, and it is released either way. Returning true keeps the view
    // from acting on the release.
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        const bool inside = option.rect.contains(me->position().toPoint());
        if (k == GridCellKind::Button) {
            const bool wasDown = m_pressed.isValid() && m_pressed == index;
            releaseButton();
            if (wasDown && inside)
                m_pGrid->pressButton(row, col);
        } else if (inside) {
            m_pGrid->toggleCheck(row, col);
        }
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // The second click of a double click: a button is pressed again, as
        // a push button would be; a check box stays as the first click left
        // it (no release follows a double click in the view).
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && k == GridCellKind::Button)
            m_pGrid->pressButton(row, col);
        return true;
    // Space or Select presses a button or toggles a check box; other keys go to the view, which
    // may start editing.
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        if (k == GridCellKind::Button)
            m_pGrid->pressButton(row, col);
        else
            m_pGrid->toggleCheck(row, col);
        return true;
    }
    default: return false;
    }
}

// Clears the pressed cell and repaints it raised. The rectangle is asked of the grid now, so it
// reflects any scrolling since the press.
void ReportGridDelegate::releaseButton()
{
    if (!m_pressed.isValid()) {
        m_pressed = QPersistentModelIndex();
        return;
    }
    const QModelIndex was = m_pressed;
    m_pressed = QPersistentModelIndex();
    m_pGrid->viewport()->update(m_pGrid->visualRect(was));
}

}  // namespace detail

// ---- The grid -------------------------------------------------------------------

using detail::ChoiceEditor;
using detail::ReportGridDelegate;
using detail::ReportGridModel;

// Editing starts on a double click, a click on the selected cell, the edit key or any typed key,
// and Tab moves between cells. The highlight colours start as the palette's selection colours.
CReportGrid::CReportGrid(QWidget* parent)
    : QTableView(parent), m_pModel(new ReportGridModel(this)), m_pDelegate(new ReportGridDelegate(this, m_pModel))
{
    InstallReportGridAccessibility();
    setModel(m_pModel);
    setItemDelegate(m_pDelegate);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setShowGrid(true);
    setHighlightColors(palette().color(QPalette::Active, QPalette::Highlight),
                       palette().color(QPalette::Active, QPalette::HighlightedText));

    verticalHeader()->hide();
    // Rows of one height: the view then lays out thousands of rows without
    // asking each for its size. The height leaves room for a button.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A font 16 pixels high gives rows of 28; any font 14 pixels high or less gives 26.
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 12, 26));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);

    // Operator changes in the model are forwarded as the grid's cellEdited and checkToggled; the
    // direct setters never emit them.
    connect(m_pModel, &ReportGridModel::operatorEdited, this, &CReportGrid::cellEdited);
    connect(m_pModel, &ReportGridModel::operatorToggled, this, &CReportGrid::checkToggled);
    // Focus is followed application-wide, since it may sit in an editor inside the grid rather
    // than on the grid itself.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CReportGrid::rowSelectionChanged);
    connect(qApp, &QApplication::focusChanged, this, &CReportGrid::onFocusChanged);
}

CReportGrid::~CReportGrid()
{
    // QWidget's destructor moves the focus away while this object is no
    // longer a grid: no focus signal may reach it then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// The open editor is dropped first, since the reset removes the cell it edits. Section widths are
// set after the reset, which recreates the sections.
void CReportGrid::setColumns(const QList<GridColumn>& columns)
{
    if (QWidget* editor = m_pDelegate->openEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    m_pModel->setColumns(columns);
    for (int col = 0; col < columns.size(); ++col)
        horizontalHeader()->resizeSection(col, columns[col].width);
}

int CReportGrid::columnCount() const
{
    return m_pModel->columnCount();
}

// Gives a default column for an index out of range.
GridColumn CReportGrid::column(int col) const
{
    if (col < 0 || col >= m_pModel->columns().size())
        return GridColumn();
    return m_pModel->columns()[col];
}

int CReportGrid::rowCount() const
{
    return m_pModel->rowCount();
}

void CReportGrid::setRowCount(int rows)
{
    m_pModel->setRows(rows);
}

// Returns the new row's index, one less than the new count.
int CReportGrid::appendRow()
{
    m_pModel->setRows(rowCount() + 1);
    return rowCount() - 1;
}

void CReportGrid::clearRows()
{
    m_pModel->setRows(0);
}

QString CReportGrid::text(int row, int col) const
{
    return m_pModel->valid(row, col) ? m_pModel->shownText(row, col) : QString();
}

QString CReportGrid::accessibleName(int row, int col) const
{
    return m_pModel->valid(row, col) ? m_pModel->accessibleName(row, col) : QString();
}

// Writes directly, whatever the cell's read-only state, and emits no cellEdited. Text-like cells
// take the text. A choice takes the index of an exactly matching entry in its effective list and
// refuses a text not in it. A check cell refuses any text.
bool CReportGrid::setText(int row, int col, const QString& text)
{
    if (!m_pModel->valid(row, col))
        return false;
    switch (m_pModel->kind(col)) {
    case GridCellKind::Text:
    case GridCellKind::ReadOnlyText:
    case GridCellKind::Button:
        m_pModel->cell(row, col).text = text;
        m_pModel->cellChanged(row, col);
        return true;
    case GridCellKind::Choice: {
        const int entry = m_pModel->choices(row, col).indexOf(text);
        if (entry < 0)
            return false;
        setIndex(row, col, entry);
        return true;
    }
    case GridCellKind::Check: return false;
    }
    return false;
}

// Choice cells are left alone; the others receive the number through setText as text.
void CReportGrid::setInt(int row, int col, long long value)
{
    if (m_pModel->valid(row, col) && m_pModel->kind(col) != GridCellKind::Choice)
        setText(row, col, IntToText(value));
}

void CReportGrid::setFloat(int row, int col, double value)
{
    if (m_pModel->valid(row, col) && m_pModel->kind(col) != GridCellKind::Choice)
        setText(row, col, FloatToText(value));
}

// -1 both for a choice with nothing chosen and for a cell that is not a choice.
int CReportGrid::index(int row, int col) const
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Choice)
        return -1;
    return m_pModel->cell(row, col).code;
}

// Stores any code, also one outside the list, which then shows as shownText describes.
void CReportGrid::setIndex(int row, int col, int code)
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Choice)
        return;
    m_pModel->cell(row, col).code = code;
    m_pModel->cellChanged(row, col);
}

bool CReportGrid::isChecked(int row, int col) const
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Check)
        return false;
    return m_pModel->cell(row, col).checked;
}

void CReportGrid::setChecked(int row, int col, bool checked)
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Check)
        return;
    m_pModel->cell(row, col).checked = checked;
    m_pModel->cellChanged(row, col);
}

// Sets an explicit override, after which the column's kind no longer decides for this cell.
void CReportGrid::setCellReadOnly(int row, int col, bool readOnly)
{
    if (!m_pModel->valid(row, col))
        return;
    m_pModel->cell(row, col).readOnly = readOnly ? 1 : 0;
    m_pModel->cellChanged(row, col);
}

bool CReportGrid::isCellEditable(int row, int col) const
{
    return m_pModel->valid(row, col) && m_pModel->editable(row, col);
}

// An empty list drops the cell's own list and falls back to the column's. The stored code is kept,
// so it may now point outside the list.
void CReportGrid::setCellChoices(int row, int col, const QStringList& choices)
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Choice)
        return;
    auto& own = m_pModel->cell(row, col).choices;
    if (choices.isEmpty())
        own.reset();
    else
        own = std::make_unique<QStringList>(choices);
    m_pModel->cellChanged(row, col);
}

QStringList CReportGrid::cellChoices(int row, int col) const
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Choice)
        return QStringList();
    return m_pModel->choices(row, col);
}

void CReportGrid::setRowHighlighted(int row, bool on)
{
    if (row >= 0 && row < rowCount())
        m_pModel->setHighlighted(row, on);
}

bool CReportGrid::isRowHighlighted(int row) const
{
    return row >= 0 && row < rowCount() && m_pModel->highlighted(row);
}

QList<int> CReportGrid::highlightedRows() const
{
    QList<int> rows;
    for (int r = 0; r < rowCount(); ++r)
        if (m_pModel->highlighted(r))
            rows.append(r);
    return rows;
}

void CReportGrid::clearRowHighlights()
{
    for (int r = 0; r < rowCount(); ++r)
        m_pModel->setHighlighted(r, false);
}

void CReportGrid::setHighlightColors(const QColor& background, const QColor& text)
{
    m_pModel->setHighlightColors(background, text);
}

// Selection is by cells, so one row can appear in several ranges. Sorting and removing duplicates
// returns each row once, in ascending order: ranges over rows 2 to 3 and over row 3 give 2, 3.
QList<int> CReportGrid::selectedRows() const
{
    QList<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.append(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Selects each row across all columns and skips rows outside the table. The old selection is
// replaced, so an empty list clears it.
void CReportGrid::selectRows(const QList<int>& rows)
{
    QItemSelection selection;
    const int last = columnCount() - 1;
    if (last >= 0)
        for (int r : rows)
            if (r >= 0 && r < rowCount())
                selection.select(m_pModel->index(r, 0), m_pModel->index(r, last));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void CReportGrid::setSelectionHiddenWithoutFocus(bool hidden)
{
    m_bHideSelectionWithoutFocus = hidden;
    viewport()->update();
}

// -1 when no cell is current.
int CReportGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int CReportGrid::currentColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void CReportGrid::setCurrentCell(int row, int col)
{
    if (m_pModel->valid(row, col))
        setCurrentIndex(m_pModel->index(row, col));
}

void CReportGrid::endEdit()
{
    if (QWidget* editor = m_pDelegate->openEditor()) {
        commitData(editor);
        // Committing may have ended the edit already (a handler of
        // cellEdited that rebuilt the rows).
        if (m_pDelegate->openEditor() == editor)
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool CReportGrid::isEditing() const
{
    return m_pDelegate->openEditor() != nullptr;
}

// Ends any other edit first, makes the cell current, then opens its editor with every trigger
// allowed. Returns null when the cell gets no editor.
QWidget* CReportGrid::openEditor(int row, int col)
{
    endEdit();
    if (!m_pModel->valid(row, col))
        return nullptr;
    const QModelIndex i = m_pModel->index(row, col);
    setCurrentIndex(i);
    // The base class's edit: an editor opened here never shows its list.
    if (!QTableView::edit(i, AllEditTriggers, nullptr))
        return nullptr;
    return m_pDelegate->openEditor();
}

// Types into the real line editor and commits, so the change reaches the model through
// setModelData and setData and emits cellEdited, as an operator's edit would.
bool CReportGrid::enterText(int row, int col, const QString& text)
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Text || !m_pModel->editable(row, col))
        return false;
    auto* line = qobject_cast<QLineEdit*>(openEditor(row, col));
    if (!line)
        return false;
    line->setText(text);
    endEdit();
    return true;
}

// The entry indexes the effective list. findData finds its combo entry because each entry's data
// is its index. choose emits chosen, which commits the code and closes the editor.
bool CReportGrid::pickChoice(int row, int col, int entry)
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Choice || !m_pModel->editable(row, col) ||
        entry < 0 || entry >= m_pModel->choices(row, col).size())
        return false;
    auto* combo = qobject_cast<ChoiceEditor*>(openEditor(row, col));
    if (!combo)
        return false;
    combo->choose(combo->findData(entry));
    return true;
}

// A text not in the list gives -1, which pickChoice refuses.
bool CReportGrid::pickChoiceText(int row, int col, const QString& text)
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Choice)
        return false;
    return pickChoice(row, col, m_pModel->choices(row, col).indexOf(text));
}

// Flips the box through setData, so checkToggled and cellEdited follow as after a click.
bool CReportGrid::toggleCheck(int row, int col)
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Check || !m_pModel->editable(row, col))
        return false;
    const bool checked = m_pModel->cell(row, col).checked;
    return m_pModel->setData(m_pModel->index(row, col), checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// The single place buttonPressed is emitted; read-only buttons are refused.
bool CReportGrid::pressButton(int row, int col)
{
    if (!m_pModel->valid(row, col) || m_pModel->kind(col) != GridCellKind::Button || !m_pModel->editable(row, col))
        return false;
    emit buttonPressed(row, col);
    return true;
}

bool CReportGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A choice opened by the mouse shows its list at once, as a drop-down
    // cell does; from the keyboard it opens closed (arrow keys, Alt+Down). A
    // click on the selected cell opens the editor only after the double-click
    // interval, through edit() with all triggers.
    const bool byMouse =
        trigger == DoubleClicked || trigger == SelectedClicked || (trigger == AllEditTriggers && m_bClickEditPending);
    // The pending mark serves only the next edit call, whatever trigger that call has.
    m_bClickEditPending = false;
    QWidget* before = m_pDelegate->openEditor();
    const bool result = QTableView::edit(index, trigger, event);
    QWidget* after = m_pDelegate->openEditor();
    // A SelectedClicked that opened no editor has only started the base class's delay; the later
    // call with all triggers then counts as a mouse edit.
    if (result && trigger == SelectedClicked && after == before)
        m_bClickEditPending = true;
    if (result && byMouse && after != before) {
        if (auto* combo = qobject_cast<ChoiceEditor*>(after)) {
            QPointer<ChoiceEditor> guard(combo);
            // The list opens on the next pass of the event loop, once the editor is placed and
            // visible; the guard skips it if the editor was closed in between.
            QTimer::singleShot(0, this, [guard] {
                if (guard && guard->isVisible())
                    guard->showPopup();
            });
        }
    }
    return result;
}

// Enter or Return on a current button cell presses it when no editor is open; every other key goes
// to the table view.
void CReportGrid::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex i = currentIndex();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && i.isValid() && state() != EditingState &&
        m_pModel->valid(i.row(), i.column()) && m_pModel->kind(i.column()) == GridCellKind::Button) {
        pressButton(i.row(), i.column());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CReportGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // A button held down and released outside its cell is not pressed.
    m_pDelegate->releaseButton();
}

// Reports -1, -1 when no cell is current.
void CReportGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    emit currentCellChanged(current.isValid() ? current.row() : -1, current.isValid() ? current.column() : -1);
}

// Acts only when focus crosses the grid's border, so moving between the grid and its own editors
// changes nothing. The selection repaints only when it is hidden without focus.
void CReportGrid::onFocusChanged(QWidget* old, QWidget* now)
{
    const bool wasInside = old && (old == this || isAncestorOf(old));
    const bool isInside = now && (now == this || isAncestorOf(now));
    if (wasInside == isInside)
        return;
    m_bFocusInside = isInside;
    if (m_bHideSelectionWithoutFocus)
        viewport()->update();
    if (isInside)
        emit focusEntered();
    else
        emit focusLeft();
}

}  // namespace plat

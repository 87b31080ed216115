/*
 * Shows typed, captioned items grouped under category rows in a two-column tree, with a
 * description panel below that follows the current row. CPropertyGridModel owns all the data: a
 * vector of categories, each holding its items, plus a map from item id to its (category, row)
 * position that every id lookup goes through. The grid calls the model's AddCategory, AddItem,
 * Reset and Store, and reads its cats directly. CPropertyGridDelegate supplies the in-place
 * editors and hands their input back through the model's setData. It also remembers the one open
 * editor, so the grid can commit it or drop it. Operator edits pass through setData, which calls
 * onChanged and so emits valueChanged; values set from code go through Store alone and emit
 * nothing.
 */
#include "platform/propertygrid.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "platform/ddx.h"

namespace plat {

namespace {

// Top-level category rows carry internalId 0, and an item row of category c carries c + 1, so an
// index alone tells its parent. Item 3 of category 2 has row 3 and internalId 3.
constexpr quintptr kCategoryTag = 0;  // internalId of a category row
// Role under which data() answers an item's id, for callers that hold only a model index.
constexpr int kItemIdRole = Qt::UserRole + 1;

// One category row: its caption, the expanded state it was added with, and its items in display
// order. The shown code never writes expanded after the category is added; IsCategoryExpanded asks
// the view instead.
struct Category {
    QString caption;
    bool expanded = true;
    std::vector<PropertyItemDef> items;
};

// Text shown in the value column. Integer gives plain decimal digits and Double three decimals
// (2.5 gives "2.500"). Choice gives the entry at the stored index, or an empty text when the index
// lies outside the list. Check gives no text because its box shows the state.
QString FormatValue(const PropertyItemDef& it)
{
    switch (it.type) {
    case PropertyType::Text: return it.value.toString();
    case PropertyType::Integer: return QString::number(it.value.toLongLong());
    case PropertyType::Double: return QString::asprintf("%.3f", it.value.toDouble());
    case PropertyType::Choice: {
        const int k = it.value.toInt();
        return k >= 0 && k < it.choices.size() ? it.choices.at(k) : QString();
    }
    case PropertyType::Check: return QString();
    }
    return QString();
}

// A value brought to the item's type (what Value() returns).
QVariant Normalised(PropertyType type, const QVariant& v)
{
    // Each type keeps one variant type, so Store can compare with == and Value returns the same
    // type whatever was passed: the text "7" given to an Integer item becomes qlonglong 7.
    switch (type) {
    case PropertyType::Text: return v.toString();
    case PropertyType::Integer: return QVariant::fromValue<qlonglong>(v.toLongLong());
    case PropertyType::Double: return v.toDouble();
    case PropertyType::Choice: return v.toInt();
    case PropertyType::Check: return v.toBool();
    }
    return v;
}

}  // namespace

// ---- model: categories at the top level, their items below; column 0 the
// caption, column 1 the value ------------------------------------------------

class CPropertyGridModel : public QAbstractItemModel {
public:
    explicit CPropertyGridModel(QObject* parent) : QAbstractItemModel(parent) {}

    // Categories in display order; a category's index in this vector is its row.
    std::vector<Category> cats;
    // Rows are only appended until Reset clears both containers together, so the positions stored
    // here stay in step with the vectors.
    std::map<int, std::pair<int, int>> where;  // id -> (category, row)
    // Called by setData after an operator edit changed a value; the grid sets it to emit
    // valueChanged.
    std::function<void(int id)> onChanged;

    // Looks an item up by id through where; null for an unknown id. The pointer refers into a
    // vector, so a later AddItem into the same category may move the element it points to.
    PropertyItemDef* Find(int id)
    {
        const auto it = where.find(id);
        return it == where.end() ? nullptr : &cats[size_t(it->second.first)].items[size_t(it->second.second)];
    }
    const PropertyItemDef* Find(int id) const { return const_cast<CPropertyGridModel*>(this)->Find(id); }

    // Builds the index of an item's caption (column 0) or value (column 1) from its stored
    // position, with the same category + 1 tag that index() gives; invalid for an unknown id.
    QModelIndex IndexOf(int id, int column) const
    {
        const auto it = where.find(id);
        if (it == where.end())
            return {};
        return createIndex(it->second.second, column, quintptr(it->second.first + 1));
    }

    // Maps an index back to its item. Category rows, invalid indexes and positions outside the
    // data give null, so callers never index the vectors with an unchecked row.
    const PropertyItemDef* ItemAt(const QModelIndex& index) const
    {
        if (!index.isValid() || index.internalId() == kCategoryTag)
            return nullptr;
        const size_t c = size_t(index.internalId() - 1);
        if (c >= cats.size() || size_t(index.row()) >= cats[c].items.size())
            return nullptr;
        return &cats[c].items[size_t(index.row())];
    }

    // Clears both containers inside a model reset, so views drop every index, persistent ones
    // included, before the data goes.
    void Reset()
    {
        beginResetModel();
        cats.clear();
        where.clear();
        endResetModel();
    }

    // Appends a category row at the top level; the returned row is also the index AddItem takes.
    int AddCategory(const QString& caption, bool expanded)
    {
        const int row = int(cats.size());
        beginInsertRows({}, row, row);
        cats.push_back(Category{caption, expanded, {}});
        endInsertRows();
        return row;
    }

    // Appends an item as the last row of its category. A duplicate id or an unknown category is
    // refused before anything changes, so where keeps one entry per id. The value is normalised on
    // the way in, so an Integer item given the text "12" stores qlonglong 12.
    bool AddItem(int category, const PropertyItemDef& def)
    {
        if (category < 0 || category >= int(cats.size()) || where.count(def.id))
            return false;
        auto& items = cats[size_t(category)].items;
        const int row = int(items.size());
        // Item rows go under the category's column-0 index, the same parent that index() and
        // parent() use.
        beginInsertRows(index(category, 0), row, row);
        PropertyItemDef s = def;
        s.value = Normalised(s.type, s.value);
        items.push_back(s);
        where[def.id] = {category, row};
        endInsertRows();
        return true;
    }

    // Stores a value; returns true when it changed.
    bool Store(int id, const QVariant& value)
    {
        PropertyItemDef* it = Find(id);
        if (!it)
            return false;
        // The comparison follows normalising, so writing the text "5" to an Integer item that
        // holds 5 counts as no change and emits nothing.
        const QVariant v = Normalised(it->type, value);
        if (v == it->value)
            return false;
        it->value = v;
        // Only the value cell repaints; a caption never changes after AddItem.
        const QModelIndex i = IndexOf(id, 1);
        emit dataChanged(i, i);
        return true;
    }

    // Top-level rows are categories. Children exist only under a category's column-0 index. A
    // negative position or a column beyond 1 gives an invalid index.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (row < 0 || column < 0 || column > 1)
            return {};
        if (!parent.isValid())
            return row < int(cats.size()) ? createIndex(row, column, kCategoryTag) : QModelIndex();
        if (parent.internalId() != kCategoryTag || parent.column() != 0)
            return {};
        const size_t c = size_t(parent.row());
        if (c >= cats.size() || size_t(row) >= cats[c].items.size())
            return {};
        return createIndex(row, column, quintptr(c + 1));
    }

    // An item's parent is rebuilt from its tag: internalId 3 gives category row 2, column 0.
    // Categories have no parent.
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid() || child.internalId() == kCategoryTag)
            return {};
        return createIndex(int(child.internalId() - 1), 0, kCategoryTag);
    }

    // Only a category's column-0 index has children; items and a category's value column have
    // none, which keeps the tree two levels deep.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (!parent.isValid())
            return int(cats.size());
        if (parent.internalId() == kCategoryTag && parent.column() == 0)
            return int(cats[size_t(parent.row())].items.size());
        return 0;
    }

    int columnCount(const QModelIndex& = {}) const override { return 2; }

    // Category rows show their caption in column 0 and a bold font in every column. Item rows
    // answer id and tooltip in both columns, the caption in column 0 and the typed value forms in
    // column 1.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (index.internalId() == kCategoryTag) {
            const Category& c = cats[size_t(index.row())];
            if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
                return c.caption;
            if (role == Qt::FontRole) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        }
        const PropertyItemDef* it = ItemAt(index);
        if (!it)
            return {};
        if (role == kItemIdRole)
            return it->id;
        if (role == Qt::ToolTipRole)
            return it->description.isEmpty() ? QVariant() : QVariant(it->description);
        if (index.column() == 0)
            return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(it->caption) : QVariant();
        switch (role) {
        case Qt::DisplayRole: return FormatValue(*it);
        case Qt::AccessibleTextRole:
            // The value cell answers under its item's caption; a check box
            // says whether it is set.
            if (it->type == PropertyType::Check)
                return it->caption;
            return FormatValue(*it);
        // Choice and Check give the editor the raw value (index, bool); the other types give the
        // shown text, so the line editor opens with what the cell displays.
        case Qt::EditRole:
            return it->type == PropertyType::Choice || it->type == PropertyType::Check ? it->value
                                                                                       : QVariant(FormatValue(*it));
        case Qt::CheckStateRole:
            if (it->type == PropertyType::Check)
                return it->value.toBool() ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::ForegroundRole:
            if (it->readOnly)
                return QColor(Qt::darkGray);
            return {};
        default: return {};
        }
    }

    // Turns editor input into a typed value: a check state for Check items, otherwise EditRole
    // text or an index parsed by type. It returns true once the input is accepted, even when the
    // value stayed the same; onChanged runs only when Store reports a change.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        const PropertyItemDef* it = ItemAt(index);
        if (!it || index.column() != 1 || it->readOnly)
            return false;
        QVariant v;
        if (role == Qt::CheckStateRole && it->type == PropertyType::Check) {
            v = value.toInt() == Qt::Checked;
        } else if (role == Qt::EditRole) {
            switch (it->type) {
            case PropertyType::Text: v = value.toString(); break;
            // Text from the line editor goes through LeadingInt and LeadingDouble, so Integer and
            // Double input is always accepted and stores whatever those parse from it.
            case PropertyType::Integer: v = QVariant::fromValue<qlonglong>(LeadingInt(value.toString())); break;
            case PropertyType::Double: v = LeadingDouble(value.toString()); break;
            case PropertyType::Choice: {
                // An index from the drop-down; a text counts only when it is
                // one of the entries.
                if (value.typeId() == QMetaType::QString) {
                    const qsizetype k = it->choices.indexOf(value.toString());
                    if (k < 0)
                        return false;
                    v = int(k);
                } else {
                    const int k = value.toInt();
                    if (k < 0 || k >= it->choices.size())
                        return false;
                    v = k;
                }
                break;
            }
            case PropertyType::Check: v = value.toBool(); break;
            }
        } else {
            return false;
        }
        const int id = it->id;
        // valueChanged is reached only from here, so SetValue and AddItem stay silent.
        if (Store(id, v) && onChanged)
            onChanged(id);
        return true;
    }

    // Only the value cell of a writable item can be edited or checked; captions, categories and
    // read-only items can be selected but never opened. A Check item gets the checkable flag
    // instead of an editor, so the view toggles it through setData with CheckStateRole.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const PropertyItemDef* it = ItemAt(index);
        if (!it || index.column() != 1 || it->readOnly)
            return f;
        if (it->type == PropertyType::Check)
            return f | Qt::ItemIsUserCheckable;
        return f | Qt::ItemIsEditable;
    }
};

// ---- delegate: a line edit for text and numbers, a fixed drop-down for
// choices; it remembers the one editor that is open ----------------------------

class CPropertyGridDelegate : public QStyledItemDelegate {
public:
    explicit CPropertyGridDelegate(CPropertyGridModel* model, QObject* parent)
        : QStyledItemDelegate(parent), m_pModel(model)
    {}

    // The editor currently open, if any. QPointer reads null once the widget is deleted, and
    // destroyEditor clears it as well.
    QPointer<QWidget> open;

    // Choice items get a combo box of their entries and Check items no editor, since the view
    // toggles those through the check state. All other items get the standard line editor. Each
    // editor is named after the item's caption for assistive technology, and the last one made is
    // kept in open.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const PropertyItemDef* it = m_pModel->ItemAt(index);
        if (!it)
            return nullptr;
        QWidget* editor = nullptr;
        if (it->type == PropertyType::Choice) {
            auto* box = new QComboBox(parent);
            box->setEditable(false);
            box->addItems(it->choices);
            // A pick is taken at once, as in a drop-down list of a grid.
            connect(box, &QComboBox::activated, this, [this, box](int) {
                // createEditor is const, so the lambda casts away const to emit the delegate's
                // signals. commitData comes before closeEditor so setModelData reads the pick
                // before the editor goes.
                auto* self = const_cast<CPropertyGridDelegate*>(this);
                emit self->commitData(box);
                emit self->closeEditor(box);
            });
            editor = box;
        } else if (it->type != PropertyType::Check) {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        if (editor) {
            editor->setAccessibleName(it->caption);
            const_cast<CPropertyGridDelegate*>(this)->open = editor;
        }
        return editor;
    }

    // A combo box starts on the stored index, which EditRole gives as an int.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentIndex(index.data(Qt::EditRole).toInt());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // The combo box passes its index, which setData checks against the list; with no current entry
    // nothing is written, so a value outside the list stays. A line editor passes its text to be
    // parsed by type.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            if (box->currentIndex() >= 0)
                model->setData(index, box->currentIndex(), Qt::EditRole);
            return;
        }
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            model->setData(index, line->text(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    // Forgets the editor before it is destroyed, so open never names a widget on its way out.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (open == editor)
            const_cast<CPropertyGridDelegate*>(this)->open = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    CPropertyGridModel* m_pModel;
};

// ---- the widget ----------------------------------------------------------------

CPropertyGrid::CPropertyGrid(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(tr("属性"));
    // The model is a child of the grid and the delegate a child of the view, so Qt deletes both
    // with the widget and the defaulted destructor needs to do nothing.
    m_pModel = new CPropertyGridModel(this);
    // Operator edits reach the valueChanged signal only through this callback.
    m_pModel->onChanged = [this](int id) { emit valueChanged(id); };
    m_pView = new QTreeView(this);
    m_pView->setModel(m_pModel);
    m_pDelegate = new CPropertyGridDelegate(m_pModel, m_pView);
    m_pView->setItemDelegate(m_pDelegate);
    m_pView->setHeaderHidden(true);
    // The value column takes what the captions leave; nothing to scroll to.
    m_pView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pView->setRootIsDecorated(true);
    m_pView->setAlternatingRowColors(false);
    m_pView->setUniformRowHeights(true);
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged opens the value editor as soon as a writable value cell becomes current,
    // which EditText and SelectItem rely on; the other triggers reopen it on the current cell.
    m_pView->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_pView->setAccessibleName(tr("属性"));
    // Column 0 keeps the width FitCaptionColumn sets; column 1 stretches over the rest.
    m_pView->header()->setStretchLastSection(true);
    m_pView->header()->setSectionResizeMode(0, QHeaderView::Interactive);

    m_pDescCaption = new QLabel(this);
    QFont bold = m_pDescCaption->font();
    bold.setBold(true);
    m_pDescCaption->setFont(bold);
    m_pDescText = new QLabel(this);
    m_pDescText->setWordWrap(true);
    m_pDescText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Reserves at least three text lines, so a short description does not shrink the panel.
    m_pDescText->setMinimumHeight(m_pDescText->fontMetrics().height() * 3);
    auto* desc = new QWidget(this);
    auto* descLayout = new QVBoxLayout(desc);
    descLayout->setContentsMargins(4, 2, 4, 2);
    descLayout->addWidget(m_pDescCaption);
    descLayout->addWidget(m_pDescText, 1);
    desc->setObjectName(QStringLiteral("description"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_pView, 1);
    layout->addWidget(desc);

    // The description panel follows the current index, whether the operator or SelectItem moves
    // it.
    connect(m_pView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { OnCurrentChanged(current); });
}

CPropertyGrid::~CPropertyGrid() = default;

// Column 0 of the current row gives the caption for both kinds of row, so a category shows its
// caption with an empty text, and an invalid index empties both labels. The labels' accessible
// names mirror their texts.
void CPropertyGrid::OnCurrentChanged(const QModelIndex& current)
{
    QString caption, text;
    if (current.isValid()) {
        const QModelIndex first = current.siblingAtColumn(0);
        caption = first.data(Qt::DisplayRole).toString();
        if (const PropertyItemDef* it = m_pModel->ItemAt(current))
            text = it->description;
    }
    m_pDescCaption->setText(caption);
    m_pDescCaption->setAccessibleName(caption);
    m_pDescText->setText(text);
    m_pDescText->setAccessibleName(text);
}

// The open editor is closed without a commit before the rows it edits disappear. The panel is then
// emptied, because the reset leaves no current item.
void CPropertyGrid::ResetContent()
{
    if (m_pDelegate->open)
        emit m_pDelegate->closeEditor(m_pDelegate->open, QAbstractItemDelegate::RevertModelCache);
    m_pModel->Reset();
    OnCurrentChanged(QModelIndex());
}

// The caption row spans both columns, and its expanded state is applied to the view at once.
int CPropertyGrid::AddCategory(const QString& caption, bool expanded)
{
    const int row = m_pModel->AddCategory(caption, expanded);
    m_pView->setFirstColumnSpanned(row, QModelIndex(), true);
    m_pView->setExpanded(m_pModel->index(row, 0), expanded);
    return row;
}

// Refits after each item, so the caption column follows the widest caption added so far.
bool CPropertyGrid::AddItem(int category, const PropertyItemDef& def)
{
    if (!m_pModel->AddItem(category, def))
        return false;
    // An item added to an expanded category shows at once.
    const QModelIndex cat = m_pModel->index(category, 0);
    if (m_pModel->cats[size_t(category)].expanded)
        m_pView->setExpanded(cat, true);
    FitCaptionColumn();
    return true;
}

void CPropertyGrid::FitCaptionColumn()
{
    // Captions whole where they fit, leaving the values at least 40 % of
    // the width. Measured from the texts, so that a grid filled while it is
    // hidden gets the same width.
    const QFontMetrics fm(m_pView->font());
    int widest = 0;
    for (const Category& c : m_pModel->cats)
        for (const PropertyItemDef& it : c.items)
            widest = std::max(widest, fm.horizontalAdvance(it.caption));
    // Items sit one level below their category, behind the root's branch.
    int width = 2 * m_pView->indentation() + widest + 2 * fm.averageCharWidth();
    // The grid's own width: its view's viewport is laid out only later when
    // the grid is hidden.
    const int limit = this->width() * 6 / 10;
    // limit is 0 before the grid has a size, and the width is then left uncapped. With indentation
    // 20, a widest caption of 100 and an average character of 7, width is 40 + 100 + 14 = 154; a
    // 200-pixel grid caps it at 120.
    if (limit > 0)
        width = std::min(width, limit);
    m_pView->setColumnWidth(0, width);
}

// The cap depends on the grid's width, so every resize refits the column.
void CPropertyGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitCaptionColumn();
}

// Refits with the font and size the grid has when it is shown.
void CPropertyGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FitCaptionColumn();
}

// commitData runs the delegate's setModelData and so setData, which emits valueChanged on a
// change. closeEditor with NoHint then closes the editor without moving to another cell.
void CPropertyGrid::EndEdit()
{
    if (QWidget* editor = m_pDelegate->open) {
        emit m_pDelegate->commitData(editor);
        emit m_pDelegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool CPropertyGrid::HasItem(int id) const
{
    return m_pModel->Find(id) != nullptr;
}

// The normalised value, so its variant type follows the item's type whatever was stored.
QVariant CPropertyGrid::Value(int id) const
{
    const PropertyItemDef* it = m_pModel->Find(id);
    return it ? it->value : QVariant();
}

// Goes straight to Store and bypasses setData: read-only items are written as well, and
// valueChanged is not emitted.
void CPropertyGrid::SetValue(int id, const QVariant& value)
{
    m_pModel->Store(id, value);
}

QString CPropertyGrid::ValueText(int id) const
{
    const PropertyItemDef* it = m_pModel->Find(id);
    return it ? FormatValue(*it) : QString();
}

QStringList CPropertyGrid::CategoryCaptions() const
{
    QStringList out;
    for (const Category& c : m_pModel->cats)
        out.append(c.caption);
    return out;
}

// Asks the view, so a fold by the operator shows here; an unknown category counts as collapsed.
bool CPropertyGrid::IsCategoryExpanded(int category) const
{
    if (category < 0 || category >= int(m_pModel->cats.size()))
        return false;
    return m_pView->isExpanded(m_pModel->index(category, 0));
}

QList<int> CPropertyGrid::ItemIds(int category) const
{
    QList<int> out;
    if (category < 0 || category >= int(m_pModel->cats.size()))
        return out;
    for (const PropertyItemDef& it : m_pModel->cats[size_t(category)].items)
        out.append(it.id);
    return out;
}

// Ids of all categories, category by category, in display order.
QList<int> CPropertyGrid::ItemIds() const
{
    QList<int> out;
    for (int c = 0; c < int(m_pModel->cats.size()); ++c)
        out += ItemIds(c);
    return out;
}

QString CPropertyGrid::Caption(int id) const
{
    const PropertyItemDef* it = m_pModel->Find(id);
    return it ? it->caption : QString();
}

QString CPropertyGrid::Description(int id) const
{
    const PropertyItemDef* it = m_pModel->Find(id);
    return it ? it->description : QString();
}

// An unknown id reads as Text, the default of PropertyItemDef; HasItem tells the two cases apart.
PropertyType CPropertyGrid::Type(int id) const
{
    const PropertyItemDef* it = m_pModel->Find(id);
    return it ? it->type : PropertyType::Text;
}

QStringList CPropertyGrid::Choices(int id) const
{
    const PropertyItemDef* it = m_pModel->Find(id);
    return it ? it->choices : QStringList();
}

bool CPropertyGrid::IsReadOnly(int id) const
{
    const PropertyItemDef* it = m_pModel->Find(id);
    return it && it->readOnly;
}

// The value cell, where editors open and where SelectItem puts the current index.
QModelIndex CPropertyGrid::ValueIndex(int id) const
{
    return m_pModel->IndexOf(id, 1);
}

// Making the value cell current also opens its editor for writable items, through the
// CurrentChanged trigger.
void CPropertyGrid::SelectItem(int id)
{
    const QModelIndex i = ValueIndex(id);
    if (i.isValid())
        m_pView->setCurrentIndex(i);
}

QString CPropertyGrid::DescriptionCaption() const
{
    return m_pDescCaption->text();
}

QString CPropertyGrid::DescriptionText() const
{
    return m_pDescText->text();
}

// Commits any other open edit first, then makes the cell current, which normally opens the line
// editor through the CurrentChanged trigger. When the cell was already current no trigger fires,
// so edit() is called. The text replaces the whole content, and EndEdit commits it through
// setData, as typing and leaving the cell would.
bool CPropertyGrid::EditText(int id, const QString& text)
{
    const PropertyItemDef* it = m_pModel->Find(id);
    if (!it || it->readOnly || it->type == PropertyType::Choice || it->type == PropertyType::Check)
        return false;
    EndEdit();
    const QModelIndex i = ValueIndex(id);
    m_pView->setCurrentIndex(i);
    if (!m_pDelegate->open)
        m_pView->edit(i);
    auto* line = qobject_cast<QLineEdit*>(m_pDelegate->open.data());
    if (!line)
        return false;
    line->selectAll();
    line->insert(text);
    EndEdit();
    return true;
}

// Takes the same route as EditText, but with the combo box. Emitting activated runs the delegate's
// handler, which commits the chosen index and closes the box, so valueChanged follows a change.
bool CPropertyGrid::Choose(int id, const QString& choiceText)
{
    const PropertyItemDef* it = m_pModel->Find(id);
    if (!it || it->readOnly || it->type != PropertyType::Choice || !it->choices.contains(choiceText))
        return false;
    EndEdit();
    const QModelIndex i = ValueIndex(id);
    m_pView->setCurrentIndex(i);
    if (!m_pDelegate->open)
        m_pView->edit(i);
    auto* box = qobject_cast<QComboBox*>(m_pDelegate->open.data());
    if (!box)
        return false;
    const int k = box->findText(choiceText);
    box->setCurrentIndex(k);
    emit box->activated(k);
    return true;
}

// Commits any open editor first, then writes through setData as the view does for a click, so
// valueChanged follows a change.
bool CPropertyGrid::SetChecked(int id, bool checked)
{
    const PropertyItemDef* it = m_pModel->Find(id);
    if (!it || it->readOnly || it->type != PropertyType::Check)
        return false;
    EndEdit();
    return m_pModel->setData(ValueIndex(id), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

}  // namespace plat

// A property grid: a vertical list of captioned, typed items grouped under
// category captions, each value edited in place, with a description area
// under the list that explains the current item. Built on Qt's model/view
// (a two-column tree: caption and value).
//
// Items are found by their id. Values by type:
//   Text     QString, shown as it is
//   Integer  qlonglong, shown with "%d"; typed text counts by its leading
//            integer ("12abc" gives 12, no number gives 0)
//   Double   double, shown with "%.03f"; typed text counts by its leading
//            decimal number (no number gives 0.0)
//   Choice   int, the index of the chosen text in the item's fixed list; the
//            drop-down offers exactly those texts; a value outside the list
//            shows no text and stays as it is until the operator chooses
//   Check    bool, a check box
// Read-only items show their value but open no editor.
#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <vector>

class QLabel;
class QModelIndex;
class QTreeView;

namespace plat {

enum class PropertyType { Text, Integer, Double, Choice, Check };

struct PropertyItemDef {
    int id = 0;
    QString caption;
    PropertyType type = PropertyType::Text;
    QStringList choices;  // Choice only
    QVariant value;
    bool readOnly = false;
    QString description;
};

class CPropertyGridModel;
class CPropertyGridDelegate;

class CPropertyGrid : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyGrid(QWidget* parent = nullptr);
    ~CPropertyGrid() override;

    // Removes every category and item (an edit in progress is dropped).
    void ResetContent();
    // Adds a category at the end; returns its index.
    int AddCategory(const QString& caption, bool expanded = true);
    // Adds an item at the end of the category. Ids are unique within the
    // grid; an item with an id already present replaces nothing and is
    // ignored (returns false), as is an unknown category.
    bool AddItem(int category, const PropertyItemDef& def);

    // Commits the value of an in-place editor that is open (valueChanged is
    // emitted when it changed the value) and closes it.
    void EndEdit();

    bool HasItem(int id) const;
    // The value (see the table above), or an invalid QVariant for an
    // unknown id.
    QVariant Value(int id) const;
    // Sets a value without emitting valueChanged.
    void SetValue(int id, const QVariant& value);
    // The value as the grid shows it.
    QString ValueText(int id) const;

    // ---- what the grid holds, in display order ------------------------------
    QStringList CategoryCaptions() const;
    bool IsCategoryExpanded(int category) const;
    QList<int> ItemIds(int category) const;
    QList<int> ItemIds() const;
    QString Caption(int id) const;
    QString Description(int id) const;
    PropertyType Type(int id) const;
    QStringList Choices(int id) const;
    bool IsReadOnly(int id) const;

    // Makes the item current: selected and described in the description area.
    void SelectItem(int id);
    // Caption and text of the description area.
    QString DescriptionCaption() const;
    QString DescriptionText() const;

    // ---- test hooks: the operator's input, through the in-place editors ------
    // Opens the item's editor, types text and commits it (Text, Integer,
    // Double). Returns false for an unknown or read-only item or another type.
    bool EditText(int id, const QString& text);
    // Opens the drop-down and picks the entry with this text. Returns false
    // when the item is no choice, is read-only or has no such entry.
    bool Choose(int id, const QString& choiceText);
    // Sets or clears a check item as a click on its box does.
    bool SetChecked(int id, bool checked);

    QTreeView* View() const { return m_pView; }

signals:
    // The operator changed the value of item id.
    void valueChanged(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnCurrentChanged(const QModelIndex& current);
    void FitCaptionColumn();
    QModelIndex ValueIndex(int id) const;

    CPropertyGridModel* m_pModel = nullptr;
    CPropertyGridDelegate* m_pDelegate = nullptr;
    QTreeView* m_pView = nullptr;
    QLabel* m_pDescCaption = nullptr;
    QLabel* m_pDescText = nullptr;
};

}  // namespace plat

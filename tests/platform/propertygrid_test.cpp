// The property grid: categories and typed items in order, values as the
// operator enters them through the in-place editors, read-only items,
// descriptions, and what assistive technology reads.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "platform/propertygrid.h"

namespace {

using plat::CPropertyGrid;
using plat::PropertyItemDef;
using plat::PropertyType;

// Builds an item definition with the given fields. Captions and descriptions are taken as UTF-8.
PropertyItemDef Def(int id, const char* caption, PropertyType type, QVariant value, QStringList choices = {},
                    bool readOnly = false, const char* description = "")
{
    PropertyItemDef s;
    s.id = id;
    s.caption = QString::fromUtf8(caption);
    s.type = type;
    s.value = value;
    s.choices = choices;
    s.readOnly = readOnly;
    s.description = QString::fromUtf8(description);
    return s;
}

class PropertyGrid : public ::testing::Test {
protected:
    CPropertyGrid grid;
    // Category a is built expanded by default, and category b is built collapsed through the false
    // argument. Item 1's value 2 selects the third choice entry. Only item 6 is read-only and has
    // a description.
    void SetUp() override
    {
        grid.resize(240, 320);
        const int a = grid.AddCategory(QStringLiteral("单轴运动设置"));
        grid.AddItem(a, Def(1, "轴序号", PropertyType::Choice, 2, {"轴1", "轴2", "轴3"}));
        grid.AddItem(a, Def(2, "步进值", PropertyType::Double, 1.5));
        grid.AddItem(a, Def(3, "运行速度", PropertyType::Integer, 100));
        grid.AddItem(a, Def(4, "端口输出1", PropertyType::Check, true));
        grid.AddItem(a, Def(5, "名称", PropertyType::Text, QStringLiteral("x")));
        const int b = grid.AddCategory(QStringLiteral("圆弧移动第三参数"), false);
        grid.AddItem(b, Def(6, "第三点X轴坐标", PropertyType::Double, -2.0, {}, true, "仅对圆弧移动有效。"));
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
};

TEST_F(PropertyGrid, CategoriesAndItemsInOrderWithTheirTexts)
{
    EXPECT_EQ(grid.CategoryCaptions(), (QStringList{"单轴运动设置", "圆弧移动第三参数"}));
    EXPECT_TRUE(grid.IsCategoryExpanded(0));
    EXPECT_FALSE(grid.IsCategoryExpanded(1));
    EXPECT_EQ(grid.ItemIds(0), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(grid.ItemIds(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(grid.Caption(3), QStringLiteral("运行速度"));
    EXPECT_EQ(grid.ValueText(1), QStringLiteral("轴3"));
    // Double values are shown with three decimals. A choice item shows the entry at its stored
    // index.
    EXPECT_EQ(grid.ValueText(2), QStringLiteral("1.500"));
    EXPECT_EQ(grid.ValueText(3), QStringLiteral("100"));
    EXPECT_EQ(grid.ValueText(6), QStringLiteral("-2.000"));
    EXPECT_TRUE(grid.Value(4).toBool());
    // Adding an item fails for an id already in use or for a category index that does not exist.
    EXPECT_FALSE(grid.AddItem(0, Def(3, "again", PropertyType::Integer, 1)));  // ids are unique
    EXPECT_FALSE(grid.AddItem(7, Def(9, "nowhere", PropertyType::Integer, 1)));
    // the captions are in the view's rows
    QAbstractItemModel* m = grid.View()->model();
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("单轴运动设置"));
    // In the view's model a category is a top-level row and its items are child rows. Row 2 under
    // category 0 is item id 3.
    EXPECT_EQ(m->index(2, 0, m->index(0, 0)).data().toString(), QStringLiteral("运行速度"));
}

struct EntryCase {
    int id;
    const char* typed;
    QVariant value;
    const char* shown;
};

class PropertyGridEntry : public PropertyGrid, public ::testing::WithParamInterface<EntryCase> {};

// Integer items store a qlonglong of the leading number of the text, and double items a double;
// text with no leading number counts as 0. Each accepted edit emits valueChanged once, carrying
// the item id.
TEST_P(PropertyGridEntry, TypedTextCountsByItsLeadingNumber)
{
    const EntryCase& c = GetParam();
    QSignalSpy changed(&grid, &CPropertyGrid::valueChanged);
    ASSERT_TRUE(grid.EditText(c.id, QString::fromUtf8(c.typed)));
    EXPECT_EQ(grid.Value(c.id), c.value);
    EXPECT_EQ(grid.ValueText(c.id), QString::fromUtf8(c.shown));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), c.id);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PropertyGridEntry,
                         ::testing::Values(EntryCase{3, "70000", QVariant::fromValue<qlonglong>(70000), "70000"},
                                           EntryCase{3, "12abc", QVariant::fromValue<qlonglong>(12), "12"},
                                           EntryCase{3, "abc", QVariant::fromValue<qlonglong>(0), "0"},
                                           EntryCase{3, "-5", QVariant::fromValue<qlonglong>(-5), "-5"},
                                           EntryCase{2, "abc", QVariant(0.0), "0.000"},
                                           EntryCase{2, "2.25mm", QVariant(2.25), "2.250"},
                                           EntryCase{5, "新名", QVariant(QStringLiteral("新名")), "新名"}));

TEST_F(PropertyGrid, AChoiceTakesOnlyItsEntriesAndACheckToggles)
{
    QSignalSpy changed(&grid, &CPropertyGrid::valueChanged);
    // Choose stores the entry's index, here 0 for the first entry. A text that is not an entry is
    // refused and the value kept. Only the two accepted changes signal.
    ASSERT_TRUE(grid.Choose(1, QStringLiteral("轴1")));
    EXPECT_EQ(grid.Value(1).toInt(), 0);
    EXPECT_EQ(grid.ValueText(1), QStringLiteral("轴1"));
    EXPECT_FALSE(grid.Choose(1, QStringLiteral("轴9")));
    EXPECT_EQ(grid.Value(1).toInt(), 0);
    ASSERT_TRUE(grid.SetChecked(4, false));
    EXPECT_FALSE(grid.Value(4).toBool());
    EXPECT_EQ(changed.count(), 2);
    // the drop-down offers exactly the entries and does not take typing
    grid.View()->edit(grid.View()->model()->index(0, 1, grid.View()->model()->index(0, 0)));
    auto* box = grid.View()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("轴序号"));
    grid.EndEdit();
}

TEST_F(PropertyGrid, AValueOutsideTheChoicesShowsNoTextAndIsKept)
{
    // Index 6 lies past the three entries, so the text is empty while the stored value stays 6.
    grid.SetValue(1, 6);
    EXPECT_EQ(grid.ValueText(1), QString());
    EXPECT_EQ(grid.Value(1).toInt(), 6);
}

TEST_F(PropertyGrid, ReadOnlyItemsOpenNoEditorAndShowTheirDescription)
{
    EXPECT_FALSE(grid.EditText(6, QStringLiteral("5")));
    EXPECT_DOUBLE_EQ(grid.Value(6).toDouble(), -2.0);
    // Row 0 under category 1 is item 6. Its value cell lacks Qt::ItemIsEditable, so the view
    // cannot open an editor there.
    EXPECT_FALSE(grid.View()->model()->flags(grid.View()->model()->index(0, 1, grid.View()->model()->index(1, 0))) &
                 Qt::ItemIsEditable);
    grid.SelectItem(6);
    EXPECT_EQ(grid.DescriptionCaption(), QStringLiteral("第三点X轴坐标"));
    EXPECT_EQ(grid.DescriptionText(), QStringLiteral("仅对圆弧移动有效。"));
    // Item 3 has an empty description, so selecting it clears the description text.
    grid.SelectItem(3);
    EXPECT_EQ(grid.DescriptionText(), QString());
}

TEST_F(PropertyGrid, EndEditCommitsTheOpenEditorAndSetValueIsSilent)
{
    QSignalSpy changed(&grid, &CPropertyGrid::valueChanged);
    const QModelIndex speed = grid.View()->model()->index(2, 1, grid.View()->model()->index(0, 0));
    grid.View()->setCurrentIndex(speed);  // opens the line edit
    auto* line = grid.View()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->accessibleName(), QStringLiteral("运行速度"));
    line->setText(QStringLiteral("250"));
    // Text typed into the open editor is not the item's value until EndEdit commits it. That
    // commit is the one signalled change, whereas SetValue changes the value without a signal.
    EXPECT_EQ(grid.Value(3).toLongLong(), 100);
    grid.EndEdit();
    EXPECT_EQ(grid.Value(3).toLongLong(), 250);
    EXPECT_EQ(changed.count(), 1);
    grid.SetValue(3, 7);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(grid.ValueText(3), QStringLiteral("7"));
}

TEST_F(PropertyGrid, ResetContentEmptiesTheGrid)
{
    // After ResetContent no items remain, Value gives an invalid QVariant, and category indices
    // start again at 0.
    grid.ResetContent();
    EXPECT_TRUE(grid.CategoryCaptions().isEmpty());
    EXPECT_FALSE(grid.HasItem(1));
    EXPECT_FALSE(grid.Value(1).isValid());
    const int c = grid.AddCategory(QStringLiteral("暂停"));
    EXPECT_EQ(c, 0);
    EXPECT_TRUE(grid.ItemIds().isEmpty());
}

TEST_F(PropertyGrid, AssistiveTechnologyReadsCaptionsAndValues)
{
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(grid.View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("属性"));
    QStringList names;
    // Collects the accessible names down to depth 4, so the category rows, item captions and value
    // texts beneath the view can be searched.
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
        if (!a || depth > 4)
            return;
        names.append(a->text(QAccessible::Name));
        for (int i = 0; i < a->childCount(); ++i)
            walk(a->child(i), depth + 1);
    };
    walk(view, 0);
    for (const char* t : {"单轴运动设置", "轴序号", "轴3", "运行速度", "100", "端口输出1"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(t))) << t;
}

}  // namespace

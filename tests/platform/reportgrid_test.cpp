// The report grid: columns and typed cells, the owner's values and the
// operator's edits (by mouse and keyboard and by the grid's own operator
// actions), choice codes without entry, highlights and selection, and what
// assistive technology finds and can do in it.
#include "platform/reportgrid.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "../support/qtprinters.h"

using namespace plat;

namespace {

const QStringList kModes = {"移动", "移动距离", "移动到", "复位"};
const QStringList kValueTypes = {"毫米", "步进值"};
const QStringList kDirections = {"反向", "正向"};
const QStringList kSteps = {"800", "1600", "3200", "6400", "12800", "25600", "51200"};

enum Col { kMode, kType, kTarget, kAcc, kDec, kSpeed, kDir, kRun, kStop, kSoft, kAdd, kAddRst, kCheck };

// A grid laid out as the single-axis page lays out its own, plus one check
// box column as the driver editor has.
std::unique_ptr<CReportGrid> makeGrid()
{
    auto grid = std::make_unique<CReportGrid>();
    const auto text = [](const char* h) {
        GridColumn c;
        c.header = QString::fromUtf8(h);
        c.width = 116;
        return c;
    };
    const auto choice = [&](const char* h, const QStringList& list) {
        GridColumn c = text(h);
        c.kind = GridCellKind::Choice;
        c.choices = list;
        return c;
    };
    const auto button = [&](const char* h, const char* caption, int width = 116) {
        GridColumn c = text(h);
        c.kind = GridCellKind::Button;
        c.buttonCaption = QString::fromUtf8(caption);
        c.width = width;
        return c;
    };
    GridColumn check = text("驱动开启");
    check.kind = GridCellKind::Check;
    check.width = 115;
    grid->setColumns({choice("运动模式", kModes), choice("数值类型", kValueTypes), text("目标位置"), text("加速度"),
                      text("减速度"), text("速度"), choice("运动方向", kDirections), button("执行运动", "执行轴%d"),
                      button("停止", "停止轴%d"), button("软停止", "软停止轴%d"),
                      button("添加到动作表", "添加轴%d", 120), button("添加到复位表", "添加轴%d", 120), check});
    grid->setRowCount(6);
    for (int r = 0; r < 6; ++r) {
        grid->setIndex(r, kMode, 2);
        grid->setIndex(r, kType, 0);
        grid->setFloat(r, kTarget, 0.0);
        grid->setInt(r, kAcc, 100);
        grid->setInt(r, kDec, 100);
        grid->setInt(r, kSpeed, 100);
        grid->setIndex(r, kDir, 1);
    }
    grid->resize(1200, 300);
    return grid;
}

class ReportGridTest : public ::testing::Test {
protected:
    void SetUp() override { grid = makeGrid(); }

    // Shows the grid as the active window with the focus in it.
    void showFocused()
    {
        grid->show();
        grid->activateWindow();
        grid->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    }
    QPoint centre(int row, int col) const { return grid->visualRect(grid->model()->index(row, col)).center(); }
    void click(int row, int col)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(row, col));
    }

    // The item view commits an editor closed by Enter or Escape from the
    // event loop: wait for the edit to end.
    bool editEnds() const
    {
        return QTest::qWaitFor([this] { return !grid->isEditing(); }, 5000);
    }

    std::unique_ptr<CReportGrid> grid;
};

QAccessibleInterface* findByName(QAccessibleInterface* root, QAccessible::Role role, const QString& name)
{
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* c = root->child(i);
        if (c && c->role() == role && c->text(QAccessible::Name) == name)
            return c;
    }
    return nullptr;
}

}  // namespace

TEST_F(ReportGridTest, ColumnsAndNewRowsAreAsDefined)
{
    ASSERT_EQ(grid->columnCount(), 13);
    ASSERT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->model()->headerData(kAdd, Qt::Horizontal).toString(), "添加到动作表");
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(kMode), 116);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(kAddRst), 120);
    // Button captions carry the row number counted from 1.
    EXPECT_EQ(grid->text(0, kRun), "执行轴1");
    EXPECT_EQ(grid->text(2, kSoft), "软停止轴3");
    EXPECT_EQ(grid->text(5, kAddRst), "添加轴6");
    // The values the owner set, shown as texts.
    EXPECT_EQ(grid->text(3, kMode), "移动到");
    EXPECT_EQ(grid->text(3, kType), "毫米");
    EXPECT_EQ(grid->text(3, kTarget), "0.000");
    EXPECT_EQ(grid->text(3, kAcc), "100");
    EXPECT_EQ(grid->text(3, kDir), "正向");
    EXPECT_FALSE(grid->isChecked(3, kCheck));

    // A row appended later: empty texts, no choice entry, its own caption.
    const int r = grid->appendRow();
    EXPECT_EQ(r, 6);
    EXPECT_EQ(grid->index(r, kMode), -1);
    EXPECT_EQ(grid->text(r, kMode), "");
    EXPECT_EQ(grid->text(r, kAcc), "");
    EXPECT_EQ(grid->text(r, kRun), "执行轴7");

    // Rebuilding the rows drops the old values, and an edit in progress.
    grid->setText(0, kAcc, "55");
    grid->edit(grid->model()->index(0, kAcc));
    ASSERT_TRUE(grid->isEditing());
    grid->clearRows();
    EXPECT_FALSE(grid->isEditing());
    grid->setRowCount(2);
    EXPECT_EQ(grid->text(0, kAcc), "");

    // Outside the grid: nothing, and nothing happens.
    EXPECT_EQ(grid->text(9, 0), "");
    EXPECT_EQ(grid->index(0, 99), -1);
    EXPECT_FALSE(grid->setText(-1, 0, "x"));
    EXPECT_EQ(grid->column(42).header, "");
}

TEST_F(ReportGridTest, TypedTextIsKeptAsTyped)
{
    // The cell keeps the operator's text; converting it is the owner's job.
    ASSERT_TRUE(grid->enterText(0, kAcc, "12abc"));
    EXPECT_EQ(grid->text(0, kAcc), "12abc");
    ASSERT_TRUE(grid->enterText(0, kTarget, "1.23456"));
    EXPECT_EQ(grid->text(0, kTarget), "1.23456");
    grid->setFloat(0, kTarget, 1.23456f);
    EXPECT_EQ(grid->text(0, kTarget), "1.235");
}

TEST_F(ReportGridTest, OperatorEditsAreSignalledAndOwnerSettersAreNot)
{
    QSignalSpy edited(grid.get(), &CReportGrid::cellEdited);
    QSignalSpy toggled(grid.get(), &CReportGrid::checkToggled);
    QSignalSpy pressed(grid.get(), &CReportGrid::buttonPressed);

    grid->setText(1, kAcc, "5");
    grid->setIndex(1, kMode, 0);
    grid->setChecked(1, kCheck, true);
    grid->setFloat(1, kTarget, 2.0);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(toggled.count(), 0);

    struct Step {
        const char* what;
        std::function<bool()> act;
        int row, col;
    } steps[] = {
        {"text", [&] { return grid->enterText(2, kSpeed, "300"); }, 2, kSpeed},
        {"choice", [&] { return grid->pickChoice(4, kMode, 3); }, 4, kMode},
        {"choice by text", [&] { return grid->pickChoiceText(4, kDir, "反向"); }, 4, kDir},
        {"check", [&] { return grid->toggleCheck(5, kCheck); }, 5, kCheck},
    };
    for (const Step& s : steps) {
        edited.clear();
        ASSERT_TRUE(s.act()) << s.what;
        ASSERT_EQ(edited.count(), 1) << s.what;
        EXPECT_EQ(edited.at(0).at(0).toInt(), s.row) << s.what;
        EXPECT_EQ(edited.at(0).at(1).toInt(), s.col) << s.what;
    }
    EXPECT_EQ(grid->text(2, kSpeed), "300");
    EXPECT_EQ(grid->index(4, kMode), 3);
    EXPECT_EQ(grid->text(4, kMode), "复位");
    EXPECT_EQ(grid->index(4, kDir), 0);
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled.at(0), (QList<QVariant>{5, int(kCheck), true}));
    EXPECT_TRUE(grid->isChecked(5, kCheck));

    // The same value again is no change.
    edited.clear();
    ASSERT_TRUE(grid->enterText(2, kSpeed, "300"));
    ASSERT_TRUE(grid->pickChoice(4, kMode, 3));
    EXPECT_EQ(edited.count(), 0);

    ASSERT_TRUE(grid->pressButton(3, kAddRst));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0), (QList<QVariant>{3, int(kAddRst)}));
    EXPECT_FALSE(grid->isEditing());
}

TEST_F(ReportGridTest, ActionsOnCellsThatDoNotTakeThemDoNothing)
{
    QSignalSpy edited(grid.get(), &CReportGrid::cellEdited);
    QSignalSpy pressed(grid.get(), &CReportGrid::buttonPressed);
    struct Case {
        const char* what;
        std::function<bool()> act;
    } cases[] = {
        {"text into a choice", [&] { return grid->enterText(0, kMode, "移动"); }},
        {"text into a button", [&] { return grid->enterText(0, kRun, "x"); }},
        {"pick in a text cell", [&] { return grid->pickChoice(0, kAcc, 0); }},
        {"pick past the list", [&] { return grid->pickChoice(0, kMode, 4); }},
        {"pick a negative entry", [&] { return grid->pickChoice(0, kMode, -1); }},
        {"pick a text not listed", [&] { return grid->pickChoiceText(0, kMode, "飞"); }},
        {"toggle a text cell", [&] { return grid->toggleCheck(0, kAcc); }},
        {"press a check cell", [&] { return grid->pressButton(0, kCheck); }},
        {"press outside", [&] { return grid->pressButton(6, kRun); }},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.act()) << c.what;
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(grid->text(0, kMode), "移动到");
    // setText on a choice accepts only a listed text.
    EXPECT_FALSE(grid->setText(0, kMode, "飞"));
    EXPECT_EQ(grid->index(0, kMode), 2);
    EXPECT_TRUE(grid->setText(0, kMode, "复位"));
    EXPECT_EQ(grid->index(0, kMode), 3);
}

TEST_F(ReportGridTest, ReadOnlyCellsRefuseTheOperator)
{
    GridColumn ro;
    ro.header = "序号";
    ro.kind = GridCellKind::ReadOnlyText;
    GridColumn txt;
    txt.header = "位置";
    grid->setColumns({ro, txt});
    grid->setRowCount(2);
    grid->setText(0, 0, "1");
    EXPECT_FALSE(grid->isCellEditable(0, 0));
    EXPECT_FALSE(grid->enterText(0, 0, "9"));
    EXPECT_EQ(grid->text(0, 0), "1");

    // One cell made read-only, and given back.
    grid->setCellReadOnly(1, 1, true);
    EXPECT_FALSE(grid->enterText(1, 1, "9"));
    EXPECT_TRUE(grid->enterText(0, 1, "9"));
    grid->setCellReadOnly(1, 1, false);
    EXPECT_TRUE(grid->enterText(1, 1, "8"));
    EXPECT_EQ(grid->text(1, 1), "8");

    // A read-only button and check box cannot be pressed or toggled.
    grid = makeGrid();
    QSignalSpy pressed(grid.get(), &CReportGrid::buttonPressed);
    grid->setCellReadOnly(2, kRun, true);
    grid->setCellReadOnly(2, kCheck, true);
    EXPECT_FALSE(grid->pressButton(2, kRun));
    EXPECT_FALSE(grid->toggleCheck(2, kCheck));
    EXPECT_TRUE(grid->pressButton(1, kRun));
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(ReportGridTest, CodeWithoutEntryIsShownAndKeptUntilAnotherIsPicked)
{
    // The default text, and the caller's (the steps of a microstep code).
    grid->setIndex(0, kType, 7);
    EXPECT_EQ(grid->text(0, kType), "未知(7)");
    EXPECT_EQ(grid->index(0, kType), 7);

    GridColumn steps;
    steps.header = "细分模式";
    steps.kind = GridCellKind::Choice;
    steps.choices = kSteps;
    const int all[] = {800, 1600, 3200, 6400, 12800, 25600, 51200, 1000, 2000, 4000, 5000, 8000, 10000, 20000, 40000};
    steps.outsideText = [&all](int, int code) {
        return code >= 0 && code < 15 ? QString::number(all[code]) : QStringLiteral("未知(%1)").arg(code);
    };
    GridColumn other;
    other.header = "最大行程";
    grid->setColumns({steps, other});
    grid->setRowCount(2);
    grid->setIndex(0, 0, 9);
    grid->setIndex(1, 0, 2);
    EXPECT_EQ(grid->text(0, 0), "4000");

    // Editing other cells, opening the drop-down and leaving it without a
    // pick, or ending the edit: the code stays.
    ASSERT_TRUE(grid->enterText(0, 1, "1800"));
    grid->setCurrentCell(0, 0);
    grid->edit(grid->model()->index(0, 0));
    ASSERT_TRUE(grid->isEditing());
    auto* combo = grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    // The list offers the seven entries and, last, the kept code's text.
    ASSERT_EQ(combo->count(), 8);
    EXPECT_EQ(combo->itemText(7), "4000");
    EXPECT_EQ(combo->currentIndex(), 7);
    grid->endEdit();
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->index(0, 0), 9);
    EXPECT_EQ(grid->text(0, 0), "4000");

    // Picking an entry replaces the code; it is gone from the list then.
    ASSERT_TRUE(grid->pickChoiceText(0, 0, "800"));
    EXPECT_EQ(grid->index(0, 0), 0);
    EXPECT_EQ(grid->text(0, 0), "800");
    // The other row was never touched.
    EXPECT_EQ(grid->index(1, 0), 2);
}

TEST_F(ReportGridTest, ACellMayHaveAListOfItsOwn)
{
    grid->setCellChoices(1, kMode, {"甲", "乙"});
    EXPECT_EQ(grid->text(1, kMode), "未知(2)");  // code 2 kept, no such entry
    EXPECT_EQ(grid->cellChoices(1, kMode), (QStringList{"甲", "乙"}));
    EXPECT_EQ(grid->cellChoices(0, kMode), kModes);
    ASSERT_TRUE(grid->pickChoiceText(1, kMode, "乙"));
    EXPECT_EQ(grid->index(1, kMode), 1);
    EXPECT_FALSE(grid->pickChoiceText(1, kMode, "复位"));
    grid->setCellChoices(1, kMode, {});
    EXPECT_EQ(grid->text(1, kMode), "移动距离");
}

TEST_F(ReportGridTest, AHandlerMaySetTheEditedCellBack)
{
    // The multi-axis page's rule: a refused mode goes back to entry 0.
    QObject::connect(grid.get(), &CReportGrid::cellEdited, grid.get(), [this](int row, int col) {
        if (col == kMode && grid->index(row, col) == 3 && row > 1)
            grid->setIndex(row, col, 0);
    });
    ASSERT_TRUE(grid->pickChoice(3, kMode, 3));
    EXPECT_EQ(grid->text(3, kMode), "移动");
    ASSERT_TRUE(grid->pickChoice(0, kMode, 3));
    EXPECT_EQ(grid->text(0, kMode), "复位");
}

TEST_F(ReportGridTest, KeyboardEditsWithF2EnterAndTab)
{
    showFocused();
    QSignalSpy edited(grid.get(), &CReportGrid::cellEdited);

    // F2 opens the editor; typing replaces its text; Enter commits.
    grid->setCurrentCell(1, kAcc);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_TRUE(grid->isEditing());
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "100");
    line->selectAll();
    QTest::keyClicks(line, "70000");
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(editEnds());
    EXPECT_EQ(grid->text(1, kAcc), "70000");
    ASSERT_EQ(edited.count(), 1);

    // Tab commits and moves on to the next cell, whose editor opens.
    grid->setCurrentCell(1, kAcc);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "-1");
    QTest::keyClick(line, Qt::Key_Tab);
    EXPECT_EQ(grid->text(1, kAcc), "-1");
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), kDec);
    ASSERT_TRUE(grid->isEditing());
    line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "100");
    QTest::keyClick(line, Qt::Key_Escape);
    ASSERT_TRUE(editEnds());
    EXPECT_EQ(grid->text(1, kDec), "100");

    // Typing on a text cell starts an edit with what was typed.
    grid->setCurrentCell(2, kSpeed);
    QTest::keyClicks(grid.get(), "7");
    ASSERT_TRUE(grid->isEditing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(editEnds());
    EXPECT_EQ(grid->text(2, kSpeed), "7");
}

TEST_F(ReportGridTest, KeyboardPicksAChoice)
{
    showFocused();
    grid->setCurrentCell(0, kDir);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "正向");
    // Moving through the closed list does not end the edit; Enter does.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_TRUE(grid->isEditing());
    QTest::keyClick(combo, Qt::Key_Return);
    ASSERT_TRUE(editEnds());
    EXPECT_EQ(grid->index(0, kDir), 0);
}

TEST_F(ReportGridTest, AClickOnTheCurrentChoiceCellOpensItsListAndAPickCommits)
{
    showFocused();
    QSignalSpy edited(grid.get(), &CReportGrid::cellEdited);
    click(3, kMode);  // makes it current
    click(3, kMode);  // opens the editor after the double-click interval
    QComboBox* combo = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            combo = grid->viewport()->findChild<QComboBox*>();
            return combo && combo->view()->isVisible();
        },
        5000));
    QAbstractItemView* list = combo->view();
    const QRect item = list->visualRect(list->model()->index(3, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    ASSERT_TRUE(editEnds());
    EXPECT_EQ(grid->index(3, kMode), 3);
    EXPECT_EQ(grid->text(3, kMode), "复位");
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(ReportGridTest, DoubleClickOpensTheEditor)
{
    showFocused();
    // A widget's double click: press, release, double click, release.
    click(4, kTarget);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(4, kTarget));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(4, kTarget));
    ASSERT_TRUE(grid->isEditing());
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "1.5");
    grid->endEdit();
    EXPECT_EQ(grid->text(4, kTarget), "1.5");
}

TEST_F(ReportGridTest, ClickPressesAButtonCellAndSpaceToggles)
{
    showFocused();
    QSignalSpy pressed(grid.get(), &CReportGrid::buttonPressed);
    click(2, kAdd);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0), (QList<QVariant>{2, int(kAdd)}));

    // Pressed on one button, released on another: neither is pressed.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(3, kRun));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(4, kRun));
    EXPECT_EQ(pressed.count(), 1);

    // Space and Enter on the current button cell press it.
    grid->setCurrentCell(5, kStop);
    QTest::keyClick(grid.get(), Qt::Key_Space);
    QTest::keyClick(grid.get(), Qt::Key_Return);
    ASSERT_EQ(pressed.count(), 3);
    EXPECT_EQ(pressed.at(2), (QList<QVariant>{5, int(kStop)}));

    // Click and space toggle a check box.
    QSignalSpy toggled(grid.get(), &CReportGrid::checkToggled);
    click(1, kCheck);
    EXPECT_TRUE(grid->isChecked(1, kCheck));
    grid->setCurrentCell(1, kCheck);
    QTest::keyClick(grid.get(), Qt::Key_Space);
    EXPECT_FALSE(grid->isChecked(1, kCheck));
    EXPECT_EQ(toggled.count(), 2);
}

TEST_F(ReportGridTest, AButtonHandlerMayRebuildTheRows)
{
    // A page rebuilds its rows from its records in the handler of a button.
    showFocused();
    int presses = 0;
    QObject::connect(grid.get(), &CReportGrid::buttonPressed, grid.get(), [&](int row, int) {
        ++presses;
        grid->clearRows();
        grid->setRowCount(row);
    });
    click(4, kRun);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(grid->rowCount(), 4);
    click(1, kStop);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(grid->rowCount(), 1);
}

TEST_F(ReportGridTest, HighlightsAndSelectionAreIndependent)
{
    GridColumn c;
    c.header = "序号";
    c.kind = GridCellKind::ReadOnlyText;
    c.alignment = Qt::AlignCenter;
    grid->setColumns({c, c});
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setRowCount(1200);
    for (int r = 0; r < 1200; ++r)
        grid->setInt(r, 0, r);
    EXPECT_EQ(grid->text(1199, 0), "1199");
    // Cells are data: the grid owns no widget per cell or row.
    EXPECT_LT(grid->findChildren<QWidget*>().size(), 20);

    QSignalSpy selection(grid.get(), &CReportGrid::rowSelectionChanged);
    grid->selectRows({7, 3, 1100, 5000});
    EXPECT_EQ(grid->selectedRows(), (QList<int>{3, 7, 1100}));
    EXPECT_GE(selection.count(), 1);

    grid->setHighlightColors(QColor(10, 20, 30), QColor(200, 210, 220));
    for (int r : grid->selectedRows())
        grid->setRowHighlighted(r, true);
    grid->clearSelection();
    EXPECT_TRUE(grid->selectedRows().isEmpty());
    EXPECT_EQ(grid->highlightedRows(), (QList<int>{3, 7, 1100}));
    EXPECT_TRUE(grid->isRowHighlighted(7));
    EXPECT_FALSE(grid->isRowHighlighted(8));
    const QModelIndex i = grid->model()->index(7, 1);
    EXPECT_EQ(i.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(10, 20, 30));
    EXPECT_EQ(i.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(200, 210, 220));
    EXPECT_FALSE(grid->model()->index(8, 1).data(Qt::BackgroundRole).isValid());
    grid->clearRowHighlights();
    EXPECT_TRUE(grid->highlightedRows().isEmpty());
}

TEST_F(ReportGridTest, FocusSignalsIgnoreTheGridsOwnEditors)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    grid->setParent(&window);
    grid->move(0, 40);
    window.resize(1200, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy entered(grid.get(), &CReportGrid::focusEntered);
    QSignalSpy left(grid.get(), &CReportGrid::focusLeft);

    other->setFocus();
    grid->setFocus();
    EXPECT_EQ(entered.count(), 1);
    grid->setCurrentCell(0, kAcc);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_TRUE(grid->isEditing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(editEnds());
    EXPECT_EQ(left.count(), 0);
    EXPECT_EQ(entered.count(), 1);
    other->setFocus();
    EXPECT_EQ(left.count(), 1);
    grid->setParent(nullptr);  // the fixture deletes it
}

TEST_F(ReportGridTest, AssistiveTechnologyFindsAndPressesButtonsByCaption)
{
    showFocused();
    QSignalSpy pressed(grid.get(), &CReportGrid::buttonPressed);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 6);
    EXPECT_EQ(table->tableInterface()->columnCount(), 13);

    QAccessibleInterface* button = findByName(table, QAccessible::Button, "软停止轴4");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0), (QList<QVariant>{3, int(kSoft)}));

    // Its cell knows where it stands, under which header, and is on screen.
    QAccessibleTableCellInterface* cell = button->tableCellInterface();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->rowIndex(), 3);
    EXPECT_EQ(cell->columnIndex(), int(kSoft));
    ASSERT_EQ(cell->columnHeaderCells().size(), 1);
    EXPECT_EQ(cell->columnHeaderCells()[0]->text(QAccessible::Name), "软停止");
    EXPECT_FALSE(button->state().invisible);
    EXPECT_TRUE(button->rect().contains(grid->viewport()->mapToGlobal(centre(3, kSoft))));
    EXPECT_EQ(table->childAt(button->rect().center().x(), button->rect().center().y()), button);

    // Column headers are found under their texts.
    EXPECT_NE(findByName(table, QAccessible::ColumnHeader, "添加到复位表"), nullptr);
}

TEST_F(ReportGridTest, AssistiveTechnologyReadsAndChangesCells)
{
    showFocused();
    grid->setChecked(2, kCheck, true);
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid.get())->tableInterface();
    ASSERT_NE(table, nullptr);

    QAccessibleInterface* choice = table->cellAt(1, kDir);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->text(QAccessible::Name), "正向");
    EXPECT_TRUE(choice->state().editable);

    QAccessibleInterface* check = table->cellAt(2, kCheck);
    EXPECT_EQ(check->role(), QAccessible::CheckBox);
    EXPECT_EQ(check->text(QAccessible::Name), "驱动开启");
    EXPECT_TRUE(check->state().checkable);
    EXPECT_TRUE(check->state().checked);
    check->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(grid->isChecked(2, kCheck));
    EXPECT_FALSE(check->state().checked);

    // Text and choice cells take a new value through the operator's path.
    QSignalSpy edited(grid.get(), &CReportGrid::cellEdited);
    table->cellAt(0, kSpeed)->setText(QAccessible::Value, "250");
    EXPECT_EQ(grid->text(0, kSpeed), "250");
    choice->setText(QAccessible::Value, "反向");
    EXPECT_EQ(grid->index(1, kDir), 0);
    EXPECT_EQ(choice->text(QAccessible::Name), "反向");
    EXPECT_EQ(edited.count(), 2);

    // The focused child is the current cell, under the number Qt's views
    // use when they announce the focus.
    grid->setCurrentCell(4, kAcc);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid.get());
    QAccessibleInterface* focus = iface->focusChild();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->text(QAccessible::Name), "100");
    EXPECT_EQ(iface->indexOfChild(focus), (4 + 1) * (13 + 1) + kAcc + 1);
    EXPECT_EQ(iface->child((4 + 1) * (13 + 1) + kAcc + 1), focus);

    // Cells of removed rows are no longer valid.
    QAccessibleInterface* last = table->cellAt(5, kAcc);
    grid->setRowCount(3);
    EXPECT_FALSE(last->isValid());
    EXPECT_EQ(table->cellAt(5, kAcc), nullptr);
}

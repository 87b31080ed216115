// The item panel and the batch edit dialog with their real grids, on a bare
// list: what each kind shows, edits through the in-place editors, the mode
// rule of the axis grid, "获取读取的位置", and the batch operations.
#include <gtest/gtest.h>

#include <cfloat>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../customclass/actiontestutil.h"
#include "../support/testhooks.h"
#include "editors/actionitempanel.h"
#include "editors/seractoveralleditdlg.h"
#include "platform/propertygrid.h"
#include "platform/reportgrid.h"
#include "serialactionlist.h"

namespace {

using namespace panelid;

// Fixture: a page holding a bare list and an item panel whose two grids are placed beside it,
// shown and exposed before each test so that clicks, focus and visibility checks act on real
// widgets.
class PanelTest : public ::testing::Test {
protected:
    QWidget page;
    CSerialActionList* list = nullptr;
    CActionItemPanel* panel = nullptr;
    // What the panel's position callback returns; the callback captures this and reads the field
    // on every call, so a test that assigns it before asking for positions changes what the panel
    // takes.
    std::array<float, 6> positions{};
    // Records each message box raised during a test, so its count and text can be checked.
    plat::MessageBoxSpy boxes;

    void SetUp() override
    {
        page.resize(1200, 500);
        list = new CSerialActionList(&page);
        list->setGeometry(10, 40, 300, 440);
        panel = new CActionItemPanel(list, &page, 1123, [this] { return positions; });
        panel->PropertyGrid()->setGeometry(315, 40, 220, 300);
        panel->AxisGrid()->setGeometry(540, 40, 600, 300);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
};

TEST_F(PanelTest, KindsShowTheirGridsAndButton)
{
    SynMotion s = ZeroSyn();
    s.axis[4] = Motion(ZORV_SYN_ARC_TO, 1, 2.5f, 10, 20, 30, 0, 0);
    // Mode 12 has no name in the mode list, so row 5's mode cell is expected to stay empty.
    s.axis[5].mode = 12;  // no entry
    list->AddSynMotion(s);
    list->AddDelay(5);
    // A synchronised motion shows the property grid, the axis grid and the read-positions button;
    // the delay below shows only the property grid.
    ASSERT_TRUE(panel->ShowItem(0));
    EXPECT_TRUE(panel->PropertyGrid()->isVisible());
    EXPECT_TRUE(panel->AxisGrid()->isVisible());
    EXPECT_TRUE(panel->ReadPositionsButton()->isVisible());
    plat::CReportGrid* g = panel->AxisGrid();
    ASSERT_EQ(g->rowCount(), 6);
    EXPECT_EQ(g->text(4, axisgrid::kMode), QStringLiteral("圆弧移动到"));
    EXPECT_EQ(g->text(4, axisgrid::kValueType), QStringLiteral("步进值"));
    // Targets are shown with three decimals: 2.5f becomes "2.500".
    EXPECT_EQ(g->text(4, axisgrid::kTarget), QStringLiteral("2.500"));
    EXPECT_EQ(g->text(4, axisgrid::kSpeed), QStringLiteral("30"));
    EXPECT_EQ(g->text(4, axisgrid::kDirection), QStringLiteral("反向"));
    EXPECT_EQ(g->text(5, axisgrid::kMode), QString());
    EXPECT_EQ(g->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("目标位置"));
    EXPECT_EQ(panel->PropertyGrid()->CategoryCaptions(),
              (QStringList{"多轴运动设置", "同步X/Y轴", "圆弧移动第三参数"}));
    EXPECT_TRUE(panel->PropertyGrid()->IsReadOnly(kThirdX));
    ASSERT_TRUE(panel->ShowItem(1));
    EXPECT_FALSE(panel->AxisGrid()->isVisible());
    EXPECT_FALSE(panel->ReadPositionsButton()->isVisible());
    EXPECT_EQ(panel->PropertyGrid()->ValueText(kDelay), QStringLiteral("5"));
    // Hide hides the grids but keeps the binding to the item, so IsBound still holds.
    panel->Hide();
    EXPECT_FALSE(panel->PropertyGrid()->isVisible());
    EXPECT_TRUE(panel->IsBound());
}

TEST_F(PanelTest, EditsGoBackOnCommitWithTheirConversions)
{
    // The item sits on axis index 2 and is shown as "轴3": the panel numbers axes from one, and
    // choosing "轴6" below stores index 5.
    list->AddSelfMotion(2, Motion(1, 0, 1.0f, 1, 1, 1, 9, 1));
    SynMotion s = ZeroSyn();
    s.syncAxisY = 1;
    list->AddSynMotion(s);
    list->AddPortOut(0x0A01);
    panel->ShowItem(0);
    plat::CPropertyGrid* pg = panel->PropertyGrid();
    EXPECT_EQ(pg->ValueText(kAxis), QStringLiteral("轴3"));
    EXPECT_EQ(pg->ValueText(kMode), QStringLiteral("移动距离"));
    // These edits change only the grid; the list item keeps speed 1 until CommitItem copies the
    // grid back.
    ASSERT_TRUE(pg->EditText(kSpeed, QStringLiteral("70000")));
    ASSERT_TRUE(pg->EditText(kTarget, QStringLiteral("abc")));
    ASSERT_TRUE(pg->Choose(kAxis, QStringLiteral("轴6")));
    EXPECT_EQ(V(list->GetAt(0).self.motion.speed), 1);
    panel->CommitItem();
    // The typed 70000 is expected wrapped to 16 bits: 70000 − 65536 = 4464. Target text that is no
    // number ("abc") is stored as 0.
    EXPECT_EQ(V(list->GetAt(0).self.motion.speed), 4464);
    EXPECT_EQ(V(list->GetAt(0).self.motion.targetPos), 0.0f);
    EXPECT_EQ(list->GetAt(0).self.axis, 5);
    // The min speed was not edited and keeps its 9 through the commit.
    EXPECT_EQ(V(list->GetAt(0).self.motion.minSpeed), 9);

    panel->ShowItem(1);
    plat::CReportGrid* g = panel->AxisGrid();
    ASSERT_TRUE(g->enterText(2, axisgrid::kTarget, QStringLiteral("abc")));
    // As with the speed: 65537 − 65536 = 1 is the acceleration expected after the commit.
    ASSERT_TRUE(g->enterText(2, axisgrid::kAcc, QStringLiteral("65537")));
    // The axis grid refuses the arc mode on row 3, so the cell keeps its old mode text, while row
    // 1 takes the line mode.
    ASSERT_TRUE(g->pickChoiceText(3, axisgrid::kMode, QStringLiteral("圆弧移动到")));
    EXPECT_EQ(g->text(3, axisgrid::kMode), QStringLiteral("无运动"));
    ASSERT_TRUE(g->pickChoiceText(1, axisgrid::kMode, QStringLiteral("直线移动到")));
    EXPECT_EQ(g->text(1, axisgrid::kMode), QStringLiteral("直线移动到"));
    // Written straight into the model after the grid was filled; the commit writes the grid's 0
    // over it, so the grid's values, not the model's, are stored.
    list->Model().GetAt(1).syn.motion.axis[2].targetPos = 3.0f;
    panel->CommitItem();
    EXPECT_EQ(V(list->GetAt(1).syn.motion.axis[2].targetPos), 0.0f);
    EXPECT_EQ(V(list->GetAt(1).syn.motion.axis[2].acc), 1);
    EXPECT_EQ(list->GetAt(1).syn.motion.axis[1].mode, ZORV_SYN_LINE_TO);
    EXPECT_EQ(list->GetAt(1).syn.motion.axis[3].mode, ZORV_SYN_NONE);

    panel->ShowItem(2);
    // Unchecking port 1 clears the lowest bit: 0x0A01 becomes 0x0A00.
    ASSERT_TRUE(pg->SetChecked(kPort1, false));
    panel->CommitItem();
    EXPECT_EQ(V(list->GetAt(2).portOut.value), 0x0A00);
}

TEST_F(PanelTest, TypedTargetsBeyondTheFloatRangeAreStoredAsTheLargestFloat)
{
    list->AddSelfMotion(2, Motion(2, 0, 1.0f, 1, 1, 1, 0, 1));
    list->AddSynMotion(ZeroSyn());
    // Forty nines, far beyond the float range like 1e39.
    const QString forty(40, QLatin1Char('9'));
    // Each text goes into both the single-axis property grid and row 4 of the axis grid; above the
    // float range FLT_MAX is stored, below it −FLT_MAX.
    for (const auto& [text, stored] : {std::pair{QStringLiteral("1e39"), FLT_MAX}, std::pair{forty, FLT_MAX},
                                       std::pair{QStringLiteral("-1e39"), -FLT_MAX}}) {
        // Labels any failure with the text that was typed.
        SCOPED_TRACE(text.toStdString());
        panel->ShowItem(0);
        ASSERT_TRUE(panel->PropertyGrid()->EditText(kTarget, text));
        panel->CommitItem();
        EXPECT_EQ(V(list->GetAt(0).self.motion.targetPos), stored);
        panel->ShowItem(1);
        ASSERT_TRUE(panel->AxisGrid()->enterText(4, axisgrid::kTarget, text));
        panel->CommitItem();
        EXPECT_EQ(V(list->GetAt(1).syn.motion.axis[4].targetPos), stored);
    }
}

TEST_F(PanelTest, ReadPositionsFillsTheTargetsAndKeepsThePropertyItems)
{
    SynMotion s = ZeroSyn();
    s.syncAxisX = 3;
    s.thirdPointX = 4.0f;
    list->AddSynMotion(s);
    list->AddSelfMotion(1, Motion(2, 0, 0.0f, 1, 1, 1, 0, 1));
    // Indexed by axis: the synchronised item takes all six, the single-axis item on axis index 1
    // takes positions[1] = 2.0.
    positions = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.5f};
    panel->ShowItem(0);
    // The click writes the positions to the item at once, without CommitItem, and into the grid;
    // the sync axis and third point in the property grid are expected unchanged.
    QTest::mouseClick(panel->ReadPositionsButton(), Qt::LeftButton);
    EXPECT_EQ(panel->AxisGrid()->text(5, axisgrid::kTarget), QStringLiteral("6.500"));
    EXPECT_EQ(V(list->GetAt(0).syn.motion.axis[5].targetPos), 6.5f);
    // syncAxisX 3 shows as "轴4", one-based.
    EXPECT_EQ(panel->PropertyGrid()->ValueText(kSyncX), QStringLiteral("轴4"));
    EXPECT_EQ(panel->PropertyGrid()->ValueText(kThirdX), QStringLiteral("4.000"));
    panel->ShowItem(1);
    // For a single-axis item TakeReadPositions updates both the list item and the target shown.
    panel->TakeReadPositions();
    EXPECT_EQ(V(list->GetAt(1).self.motion.targetPos), 2.0f);
    EXPECT_EQ(panel->PropertyGrid()->ValueText(kTarget), QStringLiteral("2.000"));
}

TEST_F(PanelTest, TheBindingFollowsTheActionAndEndsWithoutWriting)
{
    list->AddDelay(1);
    list->AddDelay(2);
    // Binds to item 1 and changes its delay in the grid only.
    panel->ShowItem(1);
    ASSERT_TRUE(panel->PropertyGrid()->EditText(kDelay, QStringLiteral("99")));
    // With row 0 selected InsertPause inserts before it, moving the bound item from 1 to 2;
    // AddPause appends and moves nothing.
    list->Model().SetSelected(0, true);
    list->InsertPause();
    list->AddPause();
    EXPECT_EQ(panel->BoundIndex(), 2);
    // The commit reaches the moved item at its new index 2.
    panel->CommitItem();
    EXPECT_EQ(V(list->GetAt(2).delay.value), 99);
    // After EndBinding, edits and commits write nothing: the item keeps 99 while the grid stays
    // visible.
    panel->EndBinding();
    ASSERT_TRUE(panel->PropertyGrid()->EditText(kDelay, QStringLiteral("5")));
    panel->CommitItem();
    EXPECT_EQ(V(list->GetAt(2).delay.value), 99);
    EXPECT_TRUE(panel->PropertyGrid()->isVisible());
}

// ---- batch edit dialog -------------------------------------------------------------------

class BatchDialogTest : public ::testing::Test {
protected:
    QWidget page;
    CSerialActionList* list = nullptr;
    CSerActOverallEditDlg* dlg = nullptr;
    plat::MessageBoxSpy boxes;
    // before counts calls of the hook run before a batch; after collects the number each later
    // call is given.
    int before = 0;
    std::vector<int> after;

    // Three items: a delay at index 0, a synchronised motion at 1 and a single-axis motion on axis
    // index 2 at 2; the dialog is made a top-level window and shown so its controls can be
    // clicked.
    void SetUp() override
    {
        list = new CSerialActionList(&page);
        list->AddDelay(5);
        SynMotion s = ZeroSyn();
        s.axis[0] = Motion(ZORV_SYN_MOVE_TO, 0, 10.0f, 1, 1, 1, 0, 1);
        s.axis[1] = Motion(ZORV_SYN_MOVE_BY, 0, 5.0f, 1, 1, 1, 0, 1);
        list->AddSynMotion(s);
        list->AddSelfMotion(2, Motion(ZORV_SELF_MOVE_TO, 0, 3.0f, 1, 1, 1, 0, 1));
        dlg = new CSerActOverallEditDlg(list, &page);
        dlg->setWindowFlag(Qt::Window, true);
        dlg->SetBatchHooks([this] { ++before; }, [this](int n) { after.push_back(n); });
        page.show();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    }
};

TEST_F(BatchDialogTest, RowsAndTheAddOperation)
{
    plat::CReportGrid* g = dlg->ListView();
    // Only the two motion items get rows, and the first column shows their list index, so the
    // delay at 0 has none.
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(g->text(1, 0), QStringLiteral("2"));
    EXPECT_EQ(g->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("轴1模式"));
    // The list view covers no button.
    for (int k = 1; k <= 6; ++k)
        for (BatchOp op : {BatchOp::Subtract, BatchOp::Add, BatchOp::Set})
            EXPECT_LT(dlg->Button(k, op)->geometry().right(), g->geometry().left());
    // Row 0 is the synchronised item, whose axis 1 moves to 10: adding 2.5 gives 12.500.
    g->selectRows({0});
    dlg->ValueEdit(1)->setText(QStringLiteral("2.5"));
    dlg->Button(1, BatchOp::Add)->click();
    EXPECT_EQ(g->text(0, batchedit::TargetColumn(1)), QStringLiteral("12.500"));
    // ValueEdit(2) was never filled; axis 2's target is expected to stay 5.000 and the after hook
    // to get 0 for this run, after 1 for the first.
    dlg->Button(2, BatchOp::Add)->click();
    EXPECT_EQ(g->text(0, batchedit::TargetColumn(2)), QStringLiteral("5.000"));
    // Each click ran the before hook once.
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, (std::vector<int>{1, 0}));
    EXPECT_FLOAT_EQ(dlg->Values()[0], 2.5f);
}

TEST_F(BatchDialogTest, ARefusedBoxChangesNothing)
{
    // Axis 3's box holds a valid 100, yet axis 2's -1 is out of range and the Set on axis 3 is
    // refused with one box: all boxes are checked before any change, and the before hook never
    // runs.
    dlg->ListView()->selectRows({0, 1});
    dlg->ValueEdit(2)->setText(QStringLiteral("-1"));
    dlg->ValueEdit(3)->setText(QStringLiteral("100"));
    dlg->Button(3, BatchOp::Set)->click();
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_EQ(boxes.records()[0].text, QStringLiteral("请输入一个 0 至 4194303 之间的数字。"));
    EXPECT_EQ(V(list->GetAt(2).self.motion.targetPos), 3.0f);
    EXPECT_EQ(before, 0);
    dlg->ValueEdit(2)->setText(QStringLiteral("x"));
    // RunBatch returns -1 when refused and, once every box parses, the 1 expected below.
    EXPECT_EQ(dlg->RunBatch(1, BatchOp::Add), -1);
    EXPECT_EQ(boxes.records().last().text, QStringLiteral("请输入一个数字。"));
    dlg->ValueEdit(2)->setText(QStringLiteral("0"));
    EXPECT_EQ(dlg->RunBatch(3, BatchOp::Set), 1);
    // Set puts 100 on the single-axis item, whose axis index 2 is axis 3.
    EXPECT_EQ(V(list->GetAt(2).self.motion.targetPos), 100.0f);
}

TEST_F(BatchDialogTest, RowsFollowTheTableAndKeepTheirSelection)
{
    // Row 1 is list index 2; InsertDelay with index 0 selected puts the delay first, so that item
    // moves to index 3: the row shows "3", stays selected, and adding 1 to 3.0 gives 4.0.
    dlg->ListView()->selectRows({1});
    list->Model().SetSelected(0, true);
    list->InsertDelay(7);  // before everything
    ASSERT_EQ(dlg->ListView()->rowCount(), 2);
    EXPECT_EQ(dlg->ListView()->text(1, 0), QStringLiteral("3"));
    EXPECT_EQ(dlg->ListView()->selectedRows(), QList<int>{1});
    dlg->ValueEdit(3)->setText(QStringLiteral("1"));
    EXPECT_EQ(dlg->RunBatch(3, BatchOp::Add), 1);
    EXPECT_EQ(V(list->GetAt(3).self.motion.targetPos), 4.0f);
}

TEST_F(BatchDialogTest, SelectedRowsStayMarkedWhileTheFocusIsElsewhere)
{
    // With focus on a value box the selected row is expected to show as highlighted and be listed
    // by HighlightSet; once the list view has focus again that marking is expected gone.
    dlg->activateWindow();
    dlg->ListView()->setFocus();
    QApplication::processEvents();
    dlg->ListView()->selectRows({1});
    dlg->ValueEdit(1)->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(dlg->ListView()->isRowHighlighted(1));
    EXPECT_FALSE(dlg->ListView()->isRowHighlighted(0));
    EXPECT_EQ(dlg->HighlightSet(), QList<int>{1});
    dlg->ListView()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(dlg->ListView()->isRowHighlighted(1));
}

// Every control of the dialog and of the panel as assistive technology
// reaches it: by role and visible text.
QList<QPair<QAccessible::Role, QString>> Reachable(QWidget* root)
{
    // Pairs of role and name in walk order, each parent before its children.
    QList<QPair<QAccessible::Role, QString>> out;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
        // Null interfaces are skipped and the walk goes no deeper than depth 6, so controls nested
        // further are not listed.
        if (!a || depth > 6)
            return;
        out.append({a->role(), a->text(QAccessible::Name)});
        for (int i = 0; i < a->childCount(); ++i)
            walk(a->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(root), 0);
    return out;
}

TEST_F(BatchDialogTest, EveryControlIsReachableUnderItsText)
{
    const auto all = Reachable(dlg);
    int buttons = 0;
    for (const auto& [role, name] : all)
        if (role == QAccessible::Button && (name == QStringLiteral("整体减") || name == QStringLiteral("整体加") ||
                                            name == QStringLiteral("整体设置")))
            ++buttons;
    // Six axes with three operations each: 18 buttons.
    EXPECT_EQ(buttons, 18);
    // Each value box is named by its axis, "轴1" to "轴6".
    for (int k = 1; k <= 6; ++k)
        EXPECT_TRUE(all.contains({QAccessible::EditableText, QStringLiteral("轴%1").arg(k)})) << k;
    EXPECT_TRUE(all.contains({QAccessible::Table, QStringLiteral("序列动作")}));
    EXPECT_TRUE(all.contains({QAccessible::ColumnHeader, QStringLiteral("轴6位置")}));
    EXPECT_TRUE(all.contains({QAccessible::Cell, QStringLiteral("多轴运动")}));
}

TEST_F(PanelTest, EveryControlIsReachableUnderItsText)
{
    list->AddSynMotion(ZeroSyn());
    panel->ShowItem(0);
    const auto all = Reachable(&page);
    EXPECT_TRUE(all.contains({QAccessible::Button, QStringLiteral("获取读取的位置")}));
    EXPECT_TRUE(all.contains({QAccessible::ColumnHeader, QStringLiteral("运动模式")}));
    EXPECT_TRUE(all.contains({QAccessible::Cell, QStringLiteral("无运动")}));
    // The caption is matched by text alone, whatever its role.
    bool caption = false;
    for (const auto& p : all)
        caption = caption || p.second == QStringLiteral("同步X轴序号");
    EXPECT_TRUE(caption);
}

}  // namespace

// Undo and redo in both sequence editors: every change of a table is one
// step that puts the table back byte for byte (the CSV the editor would
// save) and makes it again; the selection and the item panel show what the
// step touched; the history is bounded, starts empty, sends nothing to the
// controller, and the auto-save file holds the table as it is.
#include "editorfixture.h"

#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QUndoStack>

#include <functional>

#include "autosave.h"
#include "editors/seractoveralleditdlg.h"
#include "serialactioncsv.h"

namespace {

// The reset table's start: one item of each kind it can hold.
void FillReset(CSerialActionModel& m)
{
    m.AppendRaw(QStringLiteral("a"), MakeSelfAction(2, Motion(1, 0, 12.5f, 100, 200, 300, 10, 1)));
    SynMotion s = ZeroSyn();
    s.axis[5] = Motion(ZORV_SYN_ARC_TO, 0, 0.125f, 1, 2, 3, 0, 1);
    s.syncAxisY = 1;
    m.AppendRaw(QStringLiteral("b"), MakeSynAction(s));
    m.AppendRaw(QStringLiteral("c"), MakeWordAction(ZORV_ITEM_PORTOUT, 0x0405));
    m.AppendRaw(QStringLiteral("序列延时1"), MakeWordAction(ZORV_ITEM_DELAY, 500));
}

class UndoTest : public EditorTest {
public:
    // The cases' operations (Cases() below) reach the fixture through these.
    using EditorTest::Click;
    using EditorTest::editor;
    using EditorTest::files;
    using EditorTest::host;
    using EditorTest::List;
    using EditorTest::Panel;
    using EditorTest::reset;
    using EditorTest::Select;

    CSeqEditorPage* page = nullptr;  // the page whose table the case changes

    void Prepare(SeqTable table)
    {
        FillEveryKind(List()->Model());
        List()->Refresh();
        FillReset(reset->ActionList()->Model());
        reset->ActionList()->Refresh();
        if (table == SeqTable::Reset) {
            editor->hide();
            reset->show();
            page = reset;
        } else {
            page = editor;
        }
        QCoreApplication::processEvents();
    }

    QByteArray Csv() const { return FormatActionsCsv(page->ActionList()->Model()); }
    std::vector<int> Selected() const { return page->ActionList()->Model().GetSelectedIndexes(); }
    std::vector<int> ShownSelected() const
    {
        std::vector<int> rows;
        CSerialActionList* list = page->ActionList();
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->isSelected())
                rows.push_back(r);
        return rows;
    }
    // The panel's action (-1: none) and, when there is one, that the grid
    // shows it.
    void ExpectPanel(int index, const char* when)
    {
        CActionItemPanel* panel = page->ItemPanel();
        EXPECT_EQ(panel->BoundIndex(), index) << when;
        if (index >= 0) {
            EXPECT_TRUE(panel->PropertyGrid()->isVisible()) << when;
        } else {
            EXPECT_FALSE(panel->IsBound()) << when;
        }
    }
    QString SaveTo(const QTemporaryDir& dir, std::initializer_list<const char*> names)
    {
        CSerialActionModel m;
        for (const char* n : names)
            m.AppendRaw(QString::fromUtf8(n), MakeWordAction(ZORV_ITEM_DELAY, 7));
        const QString path = dir.filePath(QStringLiteral("f.csv"));
        EXPECT_EQ(SaveActionsCsv(m, path).cause, 0);
        return path;
    }
};

struct UndoCase {
    const char* name;
    SeqTable table;
    const char* stepText;
    std::function<void(UndoTest&)> op;
    // Hand-computed from the start tables: the selected rows and the
    // panel's row after the undo and after the redo.
    std::vector<int> selUndo;
    int panelUndo;
    std::vector<int> selRedo;
    int panelRedo;
};

void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.name;
}

class UndoCases : public UndoTest, public ::testing::WithParamInterface<UndoCase> {};

// Every case starts from the start table with row 0 clicked (the panel shows
// it), then selects what it needs and changes the table.
TEST_P(UndoCases, UndoRestoresTheTableRedoMakesTheChangeAgain)
{
    const UndoCase& c = GetParam();
    Prepare(c.table);
    Click(page, 0);
    ASSERT_EQ(page->ItemPanel()->BoundIndex(), 0);
    ASSERT_FALSE(page->UndoAction()->isEnabled());
    const QByteArray before = Csv();

    c.op(*this);
    QCoreApplication::processEvents();
    const QByteArray after = Csv();
    ASSERT_NE(after, before);
    EXPECT_EQ(page->UndoAction()->text(), QStringLiteral("撤销 ") + QString::fromUtf8(c.stepText));
    EXPECT_TRUE(page->UndoAction()->isEnabled());
    EXPECT_TRUE(page->UndoButton()->isEnabled());
    EXPECT_FALSE(page->RedoButton()->isEnabled());
    EXPECT_EQ(page->ActionList()->History().Stack()->count(), 1);

    page->Undo();
    EXPECT_EQ(Csv(), before);
    EXPECT_EQ(Selected(), c.selUndo);
    EXPECT_EQ(ShownSelected(), c.selUndo);
    ExpectPanel(c.panelUndo, "after undo");
    EXPECT_FALSE(page->UndoAction()->isEnabled());
    EXPECT_EQ(page->RedoAction()->text(), QStringLiteral("重做 ") + QString::fromUtf8(c.stepText));

    page->Redo();
    EXPECT_EQ(Csv(), after);
    EXPECT_EQ(Selected(), c.selRedo);
    EXPECT_EQ(ShownSelected(), c.selRedo);
    ExpectPanel(c.panelRedo, "after redo");

    // Once more each way: a step keeps what it needs in both directions.
    page->Undo();
    EXPECT_EQ(Csv(), before);
    page->Redo();
    EXPECT_EQ(Csv(), after);
}

// The start tables: action table a(self) b(syn) c(port) 序列延时1(delay)
// e(reset) f(pause); reset table a(self) b(syn) c(port) 序列延时1(delay).
std::vector<UndoCase> Cases()
{
    auto cmd = [](int id) { return [id](UndoTest& t) { t.page->OnCommand(id); }; };
    auto selectThen = [](std::initializer_list<int> rows, int id) {
        std::vector<int> r(rows);
        return [r, id](UndoTest& t) {
            CSerialActionModel& m = t.page->ActionList()->Model();
            m.ClearSelection();
            for (int i : r)
                m.SetSelected(i, true);
            t.page->ActionList()->Refresh();
            t.page->OnCommand(id);
        };
    };
    const SeqTable A = SeqTable::Action;
    const SeqTable R = SeqTable::Reset;
    std::vector<UndoCase> v = {
        // Appends: the new item is selected after the redo; after the undo
        // nothing, and the panel keeps the action it showed.
        {"MotionPageAppend",
         A,
         "添加多轴运动",
         [](UndoTest& t) { t.host->actionTable->AddSynMotion(ZeroSyn()); },
         {},
         0,
         {6},
         6},
        {"AddPause", A, "添加暂停", cmd(1114), {}, 0, {6}, 6},
        {"ResetEditorAddToActionTable",
         A,
         "添加复位序列",
         [](UndoTest& t) { t.reset->OnCommand(1118); },
         {},
         0,
         {6},
         6},
        {"ResetMotionPageAppend",
         R,
         "添加延时",
         [](UndoTest& t) { t.reset->ActionList()->AddDelay(9); },
         {},
         0,
         {4},
         4},
        // Inserts before the first selected row.
        {"InsertAxis1", A, "插入轴1运动", selectThen({2, 4}, 33111), {}, 0, {2}, 2},
        {"InsertAxis6", A, "插入轴6运动", selectThen({5}, 33116), {}, 0, {5}, 5},
        {"InsertSyn", A, "插入多轴运动", selectThen({3}, 33100), {}, 0, {3}, 3},
        {"InsertPortOut", A, "插入端口输出", selectThen({3}, 33102), {}, 0, {3}, 3},
        {"InsertDelay", A, "插入延时", selectThen({3}, 33103), {}, 0, {3}, 3},
        {"InsertReset", A, "插入复位序列", selectThen({3}, 33117), {}, 0, {3}, 3},
        {"InsertPause", A, "插入暂停", selectThen({1}, 33141), {}, 0, {1}, 1},
        {"ResetInsertAxis2", R, "插入轴2运动", selectThen({1}, 33123), {}, 0, {1}, 1},
        {"ResetInsertSyn", R, "插入多轴运动", selectThen({2}, 33118), {}, 0, {2}, 2},
        {"ResetInsertPortOut", R, "插入端口输出", selectThen({2}, 33120), {}, 0, {2}, 2},
        {"ResetInsertDelay", R, "插入延时", selectThen({3}, 33121), {}, 0, {3}, 3},
        // Deletes: the items come back selected and the first is shown; the
        // redo takes them out again, and the panel with them.
        {"DeleteMenu", A, "删除项", selectThen({1, 3, 4}, 33101), {1, 3, 4}, 1, {}, -1},
        {"DeleteKey",
         A,
         "删除项",
         [](UndoTest& t) {
             CSerialActionModel& m = t.page->ActionList()->Model();
             m.SetSelected(0, false);
             m.SetSelected(2, true);
             m.SetSelected(5, true);
             t.page->ActionList()->Refresh();
             QTest::keyClick(t.page->ActionList(), Qt::Key_Delete);
         },
         {2, 5},
         2,
         {},
         -1},
        {"ResetDelete", R, "删除项", selectThen({0, 3}, 33119), {0, 3}, 0, {}, -1},
        {"Clear", A, "清除列表", cmd(32790), {0, 1, 2, 3, 4, 5}, 0, {}, -1},
        {"ResetClear", R, "清除列表", cmd(32791), {0, 1, 2, 3}, 0, {}, -1},
        // Copies pasted at the end and inserted.
        {"PasteAtEnd",
         A,
         "粘贴到末尾",
         [](UndoTest& t) {
             t.Select(t.editor, {1, 2});
             t.editor->OnCommand(33108);
             t.editor->OnCommand(33109);
         },
         {},
         0,
         {6, 7},
         6},
        {"InsertCopied",
         A,
         "插入复制的选项",
         [](UndoTest& t) {
             t.Select(t.editor, {4, 5});
             t.editor->OnCommand(33108);
             t.Select(t.editor, {1});
             t.editor->OnCommand(33110);
         },
         {},
         0,
         {1, 2},
         1},
        // Rename in place (what the in-place editor does when it closes).
        {"Rename",
         A,
         "重命名",
         [](UndoTest& t) { t.List()->item(2)->setText(QStringLiteral("改名")); },
         {2},
         2,
         {2},
         2},
        {"ResetRename",
         R,
         "重命名",
         [](UndoTest& t) { t.reset->ActionList()->item(3)->setText(QStringLiteral("延时x")); },
         {3},
         3,
         {3},
         3},
        // The panel's committed edit: one step when another item is clicked.
        {"PanelCommit",
         A,
         "编辑项",
         [](UndoTest& t) {
             ASSERT_TRUE(t.Panel()->PropertyGrid()->EditText(panelid::kSpeed, QStringLiteral("70")));
             t.Click(1);
         },
         {0},
         0,
         {0},
         0},
        {"ResetPanelCommit",
         R,
         "编辑项",
         [](UndoTest& t) {
             ASSERT_TRUE(t.reset->ItemPanel()->PropertyGrid()->EditText(panelid::kTarget, QStringLiteral("3.5")));
             t.Click(t.reset, 2);
         },
         {0},
         0,
         {0},
         0},
        {"ReadPositions",
         A,
         "获取读取的位置",
         [](UndoTest& t) {
             t.Click(1);
             t.host->positions = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f};
             t.editor->OnCommand(1123);
         },
         {1},
         1,
         {1},
         1},
        // A batch operation: "整体加" of axis 6 on the multi-axis row.
        {"Batch",
         A,
         "轴6整体加",
         [](UndoTest& t) {
             t.editor->OnCommand(1121);
             CSerActOverallEditDlg* dlg = t.editor->BatchEditDlg();
             dlg->ListView()->selectRows({1});
             dlg->ValueEdit(6)->setText(QStringLiteral("2"));
             ASSERT_EQ(dlg->RunBatch(6, BatchOp::Add), 1);
         },
         {1},
         1,
         {1},
         1},
        // Files: the loaded items replace the table; the undo brings the old
        // ones back, all selected.
        {"LoadFile",
         A,
         "导入数据",
         [](UndoTest& t) {
             QTemporaryDir dir;
             t.files.queueAnswer(t.SaveTo(dir, {"x", "y"}));
             t.editor->OnCommand(1113);
         },
         {0, 1, 2, 3, 4, 5},
         0,
         {0, 1},
         0},
        {"LoadOldFile",
         A,
         "导入旧版数据",
         [](UndoTest& t) {
             QTemporaryDir dir;
             const QString path = dir.filePath(QStringLiteral("old.csv"));
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("h\r\nx,3,9\r\ny,3,10\r\nz,3,11\r\n");
             f.close();
             t.files.queueAnswer(path);
             t.editor->OnCommand(1122);
         },
         {0, 1, 2, 3, 4, 5},
         0,
         {0, 1, 2},
         0},
        {"ResetLoadFile",
         R,
         "导入数据",
         [](UndoTest& t) {
             QTemporaryDir dir;
             t.files.queueAnswer(t.SaveTo(dir, {"x"}));
             t.reset->OnCommand(1119);
         },
         {0, 1, 2, 3},
         0,
         {0},
         0},
        // Reading back from the (simulated) controller.
        {"ReadBack",
         A,
         "从设备读取",
         [](UndoTest& t) {
             CZorvSequenceLink link;
             DownloadSequence(link, SeqTable::Action,
                              {MakeWordAction(ZORV_ITEM_DELAY, 3), MakeBareAction(ZORV_ITEM_PAUSE)});
             t.editor->OnCommand(32788);
         },
         {0, 1, 2, 3, 4, 5},
         0,
         {0, 1},
         0},
        {"ResetReadBack",
         R,
         "从设备读取",
         [](UndoTest& t) {
             CZorvSequenceLink link;
             DownloadSequence(link, SeqTable::Reset, {MakeWordAction(ZORV_ITEM_DELAY, 3)});
             t.reset->OnCommand(32789);
         },
         {0, 1, 2, 3},
         0,
         {0},
         0},
    };
    return v;
}

INSTANTIATE_TEST_SUITE_P(Operations, UndoCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<UndoCase>& info) { return std::string(info.param.name); });

// ---- the history itself -----------------------------------------------------------------------

TEST_F(UndoTest, TheHistoryStartsEmptyAfterTheAutoSaveLoadAndClicksAreNoSteps)
{
    Prepare(SeqTable::Action);
    DestroyEditors();  // writes the six items into the auto-save file
    MakeEditors();
    page = editor;
    ASSERT_EQ(List()->GetCount(), 6);
    for (CSeqEditorPage* p : {static_cast<CSeqEditorPage*>(editor), static_cast<CSeqEditorPage*>(reset)}) {
        EXPECT_FALSE(p->UndoAction()->isEnabled());
        EXPECT_FALSE(p->RedoAction()->isEnabled());
        EXPECT_FALSE(p->UndoButton()->isEnabled());
        EXPECT_FALSE(p->RedoButton()->isEnabled());
        EXPECT_EQ(p->UndoAction()->text(), QStringLiteral("撤销"));
        EXPECT_EQ(p->RedoAction()->text(), QStringLiteral("重做"));
    }
    // Showing actions in the panel, one after the other, changes nothing.
    for (int r : {0, 1, 2, 3, 0})
        Click(r);
    editor->OnCommand(33108);  // "复制选项" commits the panel
    EXPECT_EQ(List()->History().Stack()->count(), 0);
}

TEST_F(UndoTest, TwoHundredStepsAreKeptTheOlderDropped)
{
    Prepare(SeqTable::Action);
    for (int i = 0; i < 5; ++i)
        editor->OnCommand(1114);
    const QByteArray afterFive = Csv();
    for (int i = 0; i < 200; ++i)
        editor->OnCommand(1114);
    ASSERT_EQ(List()->GetCount(), 6 + 205);
    EXPECT_EQ(List()->History().Stack()->count(), 200);
    for (int i = 0; i < 200; ++i)
        editor->Undo();
    EXPECT_FALSE(editor->UndoAction()->isEnabled());
    EXPECT_EQ(Csv(), afterFive);
}

TEST_F(UndoTest, PendingPanelEditsAreTakenBackFirst)
{
    Prepare(SeqTable::Action);
    editor->OnCommand(1114);
    Click(0);
    ASSERT_TRUE(Panel()->PropertyGrid()->EditText(panelid::kSpeed, QStringLiteral("70")));
    // The first undo takes back the edit (written into the action first),
    // the second the pause.
    editor->Undo();
    EXPECT_EQ(V(List()->GetAt(0).self.motion.speed), 300);
    EXPECT_EQ(Panel()->PropertyGrid()->ValueText(panelid::kSpeed), QStringLiteral("300"));
    EXPECT_EQ(List()->GetCount(), 7);
    editor->Undo();
    EXPECT_EQ(List()->GetCount(), 6);
    editor->Redo();
    editor->Redo();
    EXPECT_EQ(V(List()->GetAt(0).self.motion.speed), 70);
}

TEST_F(UndoTest, ShortcutsWorkWhileThePageHasTheFocus)
{
    Prepare(SeqTable::Action);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    List()->setFocus();
    const QByteArray before = Csv();
    editor->OnCommand(1114);
    const QByteArray after = Csv();
    QTest::keyClick(List(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Csv(), before);
    QTest::keyClick(List(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Csv(), after);
    QTest::keyClick(List(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(List(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Csv(), after);
}

TEST_F(UndoTest, MenuAndButtonsComeAfterTheExistingOnesAndAreReachableByTheirText)
{
    Prepare(SeqTable::Action);
    Select(editor, {1});
    editor->OnCommand(33101);
    for (CSeqEditorPage* p : {static_cast<CSeqEditorPage*>(editor), static_cast<CSeqEditorPage*>(reset)}) {
        const QList<QAction*> actions = p->ContextMenu()->actions();
        ASSERT_GE(actions.size(), 3);
        EXPECT_TRUE(actions[actions.size() - 3]->isSeparator());
        EXPECT_EQ(actions[actions.size() - 2], p->UndoAction());
        EXPECT_EQ(actions.last(), p->RedoAction());
        // The last button of the row is "重做", "撤销" right before it.
        QList<QPushButton*> row;
        for (QPushButton* b : p->findChildren<QPushButton*>())
            if (b->y() == 8)
                row.append(b);
        std::sort(row.begin(), row.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        ASSERT_GE(row.size(), 2);
        EXPECT_EQ(row[row.size() - 2], p->UndoButton());
        EXPECT_EQ(row.last(), p->RedoButton());
        for (QPushButton* b : {p->UndoButton(), p->RedoButton()}) {
            QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(b);
            ASSERT_NE(ai, nullptr);
            EXPECT_EQ(ai->text(QAccessible::Name), b->text());
        }
    }
    EXPECT_EQ(editor->UndoButton()->text(), QStringLiteral("撤销"));
    EXPECT_EQ(editor->RedoButton()->text(), QStringLiteral("重做"));
    EXPECT_EQ(editor->UndoAction()->text(), QStringLiteral("撤销 删除项"));
    // Reachable through the menu as the operator sees it.
    editor->ContextMenu()->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->ContextMenu()));
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(editor->ContextMenu());
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (int i = 0; i < menu->childCount(); ++i)
        names.append(menu->child(i)->text(QAccessible::Name));
    EXPECT_TRUE(names.contains(QStringLiteral("撤销 删除项"))) << names.join(QLatin1Char('|')).toStdString();
    editor->ContextMenu()->hide();
}

// ---- through the simulated controller ----------------------------------------------------------

TEST_F(UndoTest, UndoAfterAReadBackRestoresTheTableAndSendsNothing)
{
    Prepare(SeqTable::Action);
    const QByteArray before = Csv();
    CZorvSequenceLink link;
    DownloadSequence(link, SeqTable::Action, {MakeWordAction(ZORV_ITEM_DELAY, 3), MakeSynAction(ZeroSyn())});
    editor->OnCommand(32788);
    ASSERT_EQ(List()->Model().Names(), (QStringList{"延时0", "多轴运动0"}));
    const QByteArray readBack = Csv();
    zorvsim_log_clear();
    editor->Undo();
    EXPECT_EQ(Csv(), before);
    editor->Redo();
    EXPECT_EQ(Csv(), readBack);
    editor->Undo();
    EXPECT_EQ(Csv(), before);
    ZorvSimTransfer t;
    EXPECT_FALSE(zorvsim_log_get(0, &t)) << "undo and redo reached the controller";
}

// ---- what follows the table ---------------------------------------------------------------------

TEST_F(UndoTest, TheAutoSaveFileHoldsTheTableAsUndoLeftIt)
{
    Prepare(SeqTable::Action);
    const QByteArray before = Csv();
    Select(editor, {0, 1, 2});
    editor->OnCommand(33101);
    editor->Undo();
    DestroyEditors();
    QFile f(AutoSavePath(SeqTable::Action));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    MakeEditors();
}

TEST_F(UndoTest, TheOpenBatchDialogShowsTheTargetsUndoPutBack)
{
    Prepare(SeqTable::Action);
    editor->OnCommand(1121);
    CSerActOverallEditDlg* dlg = editor->BatchEditDlg();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    const int col = batchedit::TargetColumn(6);
    ASSERT_EQ(dlg->ListView()->text(1, col), QStringLiteral("0.125"));
    dlg->ListView()->selectRows({1});
    dlg->ValueEdit(6)->setText(QStringLiteral("2"));
    ASSERT_EQ(dlg->RunBatch(6, BatchOp::Add), 1);
    EXPECT_EQ(dlg->ListView()->text(1, col), QStringLiteral("2.125"));
    editor->Undo();
    EXPECT_EQ(dlg->ListView()->text(1, col), QStringLiteral("0.125"));
    // A deletion taken back brings the row back, with its action.
    Select(editor, {1});
    editor->OnCommand(33101);
    EXPECT_EQ(dlg->ListView()->rowCount(), 1);
    editor->Undo();
    ASSERT_EQ(dlg->ListView()->rowCount(), 2);
    EXPECT_EQ(dlg->ListView()->text(1, 1), QStringLiteral("b"));
    dlg->ListView()->selectRows({1});
    ASSERT_EQ(dlg->RunBatch(6, BatchOp::Add), 1);
    EXPECT_EQ(V(List()->GetAt(1).syn.motion.axis[5].targetPos), 2.125f);
}

}  // namespace

// The two sequence editors as the operator uses them: inserts, copy and
// paste with their limits, files, download and read-back through the
// simulated controller, the item panel, the reset table's capacity, the
// auto-save files and the batch edit dialog.
#include "editorfixture.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "autosave.h"
#include "editors/downloadprogressdlg.h"
#include "editors/seractoveralleditdlg.h"

namespace {

using namespace panelid;

// Counts show and hide events of a widget.
class ShowHideCounter : public QObject {
public:
    // Counts only, so the filter returns false and the watched widget still gets every event; a
    // test installs it before the command whose dialog visibility it measures.
    int shown = 0;
    int hidden = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++shown;
        else if (e->type() == QEvent::Hide)
            ++hidden;
        return false;
    }
};

// Appends n delay items named d0, d1, … whose delay value equals their index (d2 holds 2), through
// the model's raw append, then refreshes the view once. Several tests lean on those values, such
// as a row still holding 1 proving it is d1.
void FillDelays(CSerialActionList* list, int n)
{
    for (int i = 0; i < n; ++i)
        list->Model().AppendRaw(QStringLiteral("d%1").arg(i), MakeWordAction(ZORV_ITEM_DELAY, uint16_t(i)));
    list->Refresh();
}

// ---- download, run ---------------------------------------------------------------------

TEST_F(EditorTest, EmptyListDownloadShowsAndHidesTheDialogAndSendsNothing)
{
    // The counter sees every show and hide of the progress dialog, so a download that flashes the
    // dialog for zero items still counts one of each.
    ShowHideCounter counter;
    editor->ProgressDlg()->installEventFilter(&counter);
    editor->OnCommand(1115);
    EXPECT_EQ(counter.shown, 1);
    EXPECT_EQ(counter.hidden, 1);
    EXPECT_FALSE(editor->ProgressDlg()->isVisible());
    EXPECT_TRUE(OutPackets(0x54).empty());
    // Read-status polling is paused with 1 before the download and resumed with 0 after it, even
    // when there is nothing to send.
    EXPECT_EQ(host->pauses, (std::vector<int>{1, 0}));
    // "从选择项开始执行" on an empty list sends nothing either.
    editor->OnCommand(33128);
    EXPECT_TRUE(OutPackets(0x55).empty());
}

TEST_F(EditorTest, DownloadWithoutConnectionDoesNothing)
{
    FillDelays(List(), 2);
    // With the host reporting no connection the command stops before anything else: the dialog
    // never shows and polling is never paused, so the pause list stays empty.
    host->connected = false;
    ShowHideCounter counter;
    editor->ProgressDlg()->installEventFilter(&counter);
    editor->OnCommand(1115);
    EXPECT_EQ(counter.shown, 0);
    EXPECT_TRUE(host->pauses.empty());
    EXPECT_TRUE(OutPackets(0x54).empty());
}

TEST_F(EditorTest, DownloadWritesEveryItemAndTheBarEndsAt100)
{
    FillDelays(List(), 3);
    editor->OnCommand(1115);
    // Table 0 of the simulated controller holds the action table; the three 0x54 packets are one
    // per downloaded item.
    EXPECT_EQ(zorvsim_table_count(0), 3);
    const auto packets = OutPackets(0x54);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[2], (std::vector<uint8_t>{0x54, 0x02, 0x00, 0x03, 0x02, 0x00}));
    // After the last of n items the bar stands at (n) * 100 / n, which is 100 for any n.
    EXPECT_EQ(editor->ProgressDlg()->Pos(), 100);
    EXPECT_EQ(host->pauses, (std::vector<int>{1, 0}));
    // The reset table's download goes to its own command.
    FillDelays(reset->ActionList(), 2);
    // The reset editor downloads into table 1 with its own packet code, leaving table 0 untouched.
    reset->OnCommand(1121);
    EXPECT_EQ(zorvsim_table_count(1), 2);
    EXPECT_EQ(OutPackets(0x5A).size(), 2u);
}

// A table the controller did not wholly take (it keeps 4000 items) is not
// passed over in silence: the count read after the last item says so.
TEST_F(EditorTest, ADownloadTheControllerDidNotWhollyTakeIsSaid)
{
    FillDelays(List(), 3);
    editor->OnCommand(1115);
    // A download the controller took whole raises no message box.
    EXPECT_TRUE(boxes.records().isEmpty());
    // The count query follows the last item.
    EXPECT_EQ(OutPackets(0x65).size(), 1u);
    ZorvSimTransfer last;
    // The log entry two from the end must be the bare count query, so no item packet follows it.
    ASSERT_TRUE(zorvsim_log_get(zorvsim_log_count() - 2, &last));
    EXPECT_EQ(std::vector<uint8_t>(last.bytes, last.bytes + last.length), (std::vector<uint8_t>{0x65}));

    // The list is not cleared first: 3 + 3998 gives 4001 items to send, one more than the 4000 the
    // controller keeps, and the message reports both counts.
    FillDelays(List(), 3998);
    editor->OnCommand(1115);
    EXPECT_EQ(zorvsim_table_count(0), 4000);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("下载不完整：已发送4001项，控制器中有4000项。")});
    EXPECT_EQ(boxes.records().front().caption, QStringLiteral("Quintara"));
}

TEST_F(EditorTest, RunCommandsSendTheirPackets)
{
    FillDelays(List(), 6);
    // The click on row 4 is what the run-from-selection command starts from, so its run packet
    // carries 4 while the run-from-start command carries 0.
    Click(4);
    editor->OnCommand(33128);  // from the focus item
    editor->OnCommand(1116);   // from 0
    editor->OnCommand(1118);
    editor->OnCommand(1119);
    editor->OnCommand(1120);
    // Only the run and stop packets are compared entry by entry; the other two codes are only
    // counted.
    reset->OnCommand(1122);
    const auto run = OutPackets(0x55);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0], (std::vector<uint8_t>{0x55, 0x04, 0x00}));
    EXPECT_EQ(run[1], (std::vector<uint8_t>{0x55, 0x00, 0x00}));
    const auto stop = OutPackets(0x5C);
    ASSERT_EQ(stop.size(), 2u);
    EXPECT_EQ(stop[0], (std::vector<uint8_t>{0x5C, 0x01}));
    EXPECT_EQ(stop[1], (std::vector<uint8_t>{0x5C, 0x00}));
    EXPECT_EQ(OutPackets(0x5D).size(), 1u);
    EXPECT_EQ(OutPackets(0x5B).size(), 1u);
}

TEST_F(EditorTest, RunFromSelectionFollowsTheClickedItemAcrossAnInsert)
{
    FillDelays(List(), 6);
    Click(1);
    // Row 1 is clicked, then row 4 with Ctrl, so row 4 is the last click; the pause inserted ahead
    // of both moves that row from 4 to 5, and the run starts there.
    Click(4, Qt::ControlModifier);
    editor->OnCommand(33141);  // a pause before item 1
    editor->OnCommand(33128);
    const auto run = OutPackets(0x55);
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0], (std::vector<uint8_t>{0x55, 0x05, 0x00}));  // d3, now at 5
}

// Once the list was replaced (a file loaded, the table read back) or items
// left it (cleared, deleted), no item counts as clicked: "从选择项开始执行"
// starts the stored table at its first item until the operator clicks one.
TEST_F(EditorTest, RunFromSelectionStartsAtTheFirstItemAfterTheListWasReplacedOrEmptied)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("six.csv"));
    // Six delays 10 to 15 are both saved as a file and downloaded to the controller, so the load
    // and read-back steps each replace the list with six items.
    std::vector<SerialAction> six;
    {
        CSerialActionModel m;
        for (int i = 0; i < 6; ++i) {
            m.AppendRaw(QStringLiteral("f%1").arg(i), MakeWordAction(ZORV_ITEM_DELAY, uint16_t(10 + i)));
            six.push_back(m.GetAt(i));
        }
        ASSERT_TRUE(SaveActionsCsv(m, file).ok());
    }
    CZorvSequenceLink link;
    DownloadSequence(link, SeqTable::Action, six);  // the controller holds six items

    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // Each step either replaces the list or removes items from it after row 4 was clicked;
    // afterwards the run must start at 0 until a new click.
    const Step steps[] = {
        {"load",
         [&] {
             files.queueAnswer(file);
             editor->OnCommand(1113);
         }},
        {"read back", [&] { editor->OnCommand(32788); }},
        {"clear",
         [&] {
             editor->OnCommand(32790);
             FillDelays(List(), 6);
         }},
        {"delete the clicked item",
         [&] {
             Select(editor, {4});
             editor->OnCommand(33101);
         }},
        {"delete other items",
         [&] {
             Select(editor, {0, 1});
             editor->OnCommand(33101);
         }},
        {"Delete key",
         [&] {
             Select(editor, {4});
             List()->setFocus();
             QTest::keyClick(List(), Qt::Key_Delete);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Every step begins from the same six clicked items, so one step's outcome cannot carry
        // into the next.
        List()->ClearAll();
        FillDelays(List(), 6);
        Click(4);
        step.run();
        // At least four items must remain so that row 3 exists for the click below.
        ASSERT_GE(List()->GetCount(), 4);
        // The log is cleared after the step, since a read-back or load may have sent packets of
        // its own; only the two run packets are then compared.
        zorvsim_log_clear();
        editor->OnCommand(33128);
        // A click made after the replacement counts normally, so the second run starts at 3.
        Click(3);  // the next click counts again
        editor->OnCommand(33128);
        const auto run = OutPackets(0x55);
        ASSERT_EQ(run.size(), 2u);
        EXPECT_EQ(run[0], (std::vector<uint8_t>{0x55, 0x00, 0x00}));
        EXPECT_EQ(run[1], (std::vector<uint8_t>{0x55, 0x03, 0x00}));
    }
}

TEST_F(EditorTest, RunDisplayedActionSendsItByKind)
{
    List()->AddPortOut(0x0A01);
    List()->AddDelay(5);
    Click(0);
    // Runs the item shown in the panel at once; a port output sends one 0x59 packet, a delay sends
    // none.
    editor->OnCommand(33140);
    const auto port = OutPackets(0x59);
    Click(1);
    editor->OnCommand(33140);
    // The delay run adds no 0x59 packet to the count taken after the port run.
    EXPECT_EQ(OutPackets(0x59).size(), port.size());  // a delay sends nothing
    ASSERT_FALSE(port.empty());
    EXPECT_EQ(port.back(), (std::vector<uint8_t>{0x59, 0x01, 0x0A}));
}

// ---- read back -------------------------------------------------------------------------

TEST_F(EditorTest, ReadBackNamesItemsByKindAndEndsTheBinding)
{
    CZorvSequenceLink link;
    // Downloaded directly through a link of the test's own, so the controller holds these four
    // items while the editor shows two delays.
    DownloadSequence(link, SeqTable::Action,
                     {MakeSelfAction(0, Motion(2, 0, 1.0f, 1, 1, 1, 0, 1)), MakeSynAction(ZeroSyn()),
                      MakeSelfAction(1, Motion(1, 0, 2.0f, 1, 1, 1, 0, 1)), MakeBareAction(ZORV_ITEM_PAUSE)});
    FillDelays(List(), 2);
    Click(0);
    // Clicking row 0 binds the panel to it; the read-back must undo that binding because the bound
    // item is gone.
    ASSERT_TRUE(Panel()->IsBound());
    editor->OnCommand(32788);
    // Read-back names count per kind: the two single-axis items become 0 and 1 while the
    // multi-axis and pause items each start their own count at 0.
    EXPECT_EQ(List()->Model().Names(), (QStringList{"单轴运动0", "多轴运动0", "单轴运动1", "暂停0"}));
    EXPECT_FALSE(Panel()->IsBound());
    EXPECT_FALSE(Panel()->PropertyGrid()->isVisible());
    EXPECT_TRUE(List()->Model().GetSelectedIndexes().empty());
}

TEST_F(EditorTest, AReadBackWhoseFourthItemGetsNoReplyKeepsThree)
{
    CZorvSequenceLink link;
    DownloadSequence(link, SeqTable::Action,
                     {MakeSelfAction(0, Motion(2, 0, 1.0f, 1, 1, 1, 0, 1)), MakeSynAction(ZeroSyn()),
                      MakeSelfAction(1, Motion(1, 0, 2.0f, 1, 1, 1, 0, 1))});
    const uint8_t fourItems[3] = {0x65, 0x04, 0x00};
    // The next reply is replaced so the controller appears to report a fourth item it does not
    // hold; reading it gets no reply and the three read before stay in the list.
    zorvsim_override_next_reply(fourItems, sizeof fourItems);
    editor->OnCommand(32788);
    EXPECT_EQ(List()->Model().Names(), (QStringList{"单轴运动0", "多轴运动0", "单轴运动1"}));
}

TEST_F(EditorTest, AFailedCountLeavesTheListAsItWas)
{
    FillDelays(List(), 2);
    // With the read failing the count cannot be taken, and the list keeps its two items instead of
    // being emptied.
    zorvsim_fail_reads(1, 0);
    editor->OnCommand(32788);
    EXPECT_EQ(List()->GetCount(), 2);
}

// ---- inserts, copy, paste -------------------------------------------------------------------

TEST_F(EditorTest, InsertAtTheFirstSelectedPositionKeepsTheOldSelection)
{
    FillDelays(List(), 7);
    Select(editor, {2, 5});
    // The new delay takes its value from the host, 500 by default, and goes in at the first
    // selected row, 2.
    editor->OnCommand(33103);
    EXPECT_EQ(List()->Model().GetName(2), QStringLiteral("序列延时-"));
    EXPECT_EQ(V(List()->GetAt(2).delay.value), 500);
    // Each old selected row moves down by one, 2 to 3 and 5 to 6, and stays selected in both the
    // model and the view.
    EXPECT_EQ(List()->Model().GetSelectedIndexes(), (std::vector<int>{3, 6}));
    EXPECT_TRUE(List()->item(3)->isSelected());
    EXPECT_TRUE(List()->item(6)->isSelected());
}

struct InsertCase {
    int command;
    uint8_t kind;
    const char* name;
};

// Runs the same insert test once per menu command in the table below.
class EditorInsert : public EditorTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(EditorInsert, EachInsertCommandInsertsItsKindBeforeTheSelection)
{
    const InsertCase& c = GetParam();
    FillDelays(List(), 3);
    Select(editor, {1});
    editor->OnCommand(c.command);
    ASSERT_EQ(List()->GetCount(), 4);
    EXPECT_EQ(List()->Model().GetName(1), QString::fromUtf8(c.name));
    EXPECT_EQ(List()->GetAt(1).kind, c.kind);
}

// Both the axis 1 and axis 6 commands insert kind 0; each other command has its own kind, from 1
// to 5.
INSTANTIATE_TEST_SUITE_P(Menu, EditorInsert,
                         ::testing::Values(InsertCase{33111, 0, "序列分散运动-"}, InsertCase{33116, 0, "序列分散运动-"},
                                           InsertCase{33100, 1, "序列多轴运动-"}, InsertCase{33102, 2, "序列端口输出-"},
                                           InsertCase{33103, 3, "序列延时-"}, InsertCase{33117, 4, "序列复位-"},
                                           InsertCase{33141, 5, "序列动作暂停-"}));

TEST_F(EditorTest, InsertAxisNTakesTheAxisAndItsRecordAxis6IsIndex5)
{
    FillDelays(List(), 1);
    // Axis k is command 33111 + k − 1 and is stored as axis k − 1; its target comes from the
    // host's record for that index, (k − 1) + 0.5, so axis 6 stores index 5 and target 5.5. Row 0
    // is reselected each time, so every insert lands at the top.
    for (int k = 1; k <= 6; ++k) {
        Select(editor, {0});
        editor->OnCommand(33111 + k - 1);
        ASSERT_EQ(List()->GetAt(0).kind, ZORV_ITEM_SELF);
        EXPECT_EQ(List()->GetAt(0).self.axis, k - 1);
        EXPECT_EQ(V(List()->GetAt(0).self.motion.targetPos), float(k - 1) + 0.5f);
    }
}

TEST_F(EditorTest, WithNothingSelectedInsertsDoNothingAndInsertCopiedPastesAtTheEnd)
{
    FillDelays(List(), 3);
    // With nothing selected none of the eleven insert commands changes the list.
    for (int id : {33111, 33112, 33113, 33114, 33115, 33116, 33100, 33102, 33103, 33117, 33141})
        editor->OnCommand(id);
    EXPECT_EQ(List()->GetCount(), 3);
    Select(editor, {0});
    editor->OnCommand(33108);  // copy
    // After the copy nothing is selected, and insert-copied with no selection appends, so the copy
    // of d0 lands at index 3.
    editor->OnCommand(33110);  // insert copied, nothing selected now
    ASSERT_EQ(List()->GetCount(), 4);
    EXPECT_EQ(List()->Model().GetName(3), QStringLiteral("d0"));
}

TEST_F(EditorTest, PastingThreeInto1197AddsTwoAndShowsTheLimit)
{
    // 1197 items leave room for two of the three pasted ones: the list stops at 1199 and a single
    // message box reports the limit.
    FillDelays(List(), 1197);
    Select(editor, {0, 1, 2});
    editor->OnCommand(33108);
    editor->OnCommand(33109);
    EXPECT_EQ(List()->GetCount(), 1199);
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_EQ(boxes.records()[0].text, QStringLiteral("数量超过1000！"));
    EXPECT_EQ(boxes.records()[0].caption, QStringLiteral("Error"));
}

TEST_F(EditorTest, InsertCopiedLandsBeforeTheFirstSelectedInCopiedOrder)
{
    FillDelays(List(), 5);
    Select(editor, {3, 4});
    editor->OnCommand(33108);
    Select(editor, {1, 2});
    editor->OnCommand(33110);
    // The copied d3 and d4 go in before row 1, the first selected, in their copied order, and the
    // selection is then cleared.
    EXPECT_EQ(List()->Model().Names(), (QStringList{"d0", "d3", "d4", "d1", "d2", "d3", "d4"}));
    EXPECT_TRUE(List()->Model().GetSelectedIndexes().empty());
}

TEST_F(EditorTest, ARightClickOnAnUnselectedRowKeepsTheSelectionForTheMenu)
{
    FillDelays(List(), 6);
    Click(3);
    CSerialActionList* list = List();
    // A right click on row 0, which is not selected, opens the menu but leaves row 3 selected.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(list->item(0)).center());
    // The menu is found open only once events have been processed, hence the wait with event
    // processing.
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return editor->ContextMenu()->isVisible(); }, zorvtest::Events::Process));
    EXPECT_EQ(editor->ContextMenu()->title(), QStringLiteral("运动系列操作"));
    QAction* insertPause = nullptr;
    // Menu entries are found by their command id property, not by their text or place.
    for (QAction* a : editor->ContextMenu()->actions())
        if (a->property("commandId").toInt() == 33141)
            insertPause = a;
    ASSERT_NE(insertPause, nullptr);
    EXPECT_EQ(insertPause->text(), QStringLiteral("插入暂停"));
    insertPause->trigger();
    editor->ContextMenu()->hide();
    // The pause goes in at the still selected row 3, pushing the selection to 4.
    EXPECT_EQ(list->Model().GetName(3), QStringLiteral("序列动作暂停-"));
    EXPECT_EQ(list->Model().GetSelectedIndexes(), std::vector<int>{4});
}

TEST_F(EditorTest, TheMenusHoldTheirCommandsInOrder)
{
    // The commands, then (behind a separator) undo and redo, which come
    // last so the commands keep their places.
    auto commandTexts = [](CSeqEditorPage* page) {
        // At least three entries are needed: the last three are a separator, undo and redo, and
        // everything before them is a command.
        QList<QAction*> actions = page->ContextMenu()->actions();
        EXPECT_GE(actions.size(), 3);
        EXPECT_TRUE(actions[actions.size() - 3]->isSeparator());
        EXPECT_EQ(actions[actions.size() - 2], page->UndoAction());
        EXPECT_EQ(actions.last(), page->RedoAction());
        QStringList texts;
        for (int i = 0; i + 3 < actions.size(); ++i)
            texts.append(actions[i]->text());
        return texts;
    };
    QStringList texts = commandTexts(editor);
    EXPECT_EQ(texts, (QStringList{"从设备读取", "插入轴1运动", "插入轴2运动", "插入轴3运动", "插入轴4运动",
                                  "插入轴5运动", "插入轴6运动", "插入多轴运动", "插入端口输出", "插入延时",
                                  "插入复位序列", "插入暂停", "清除列表", "删除项", "复制选项", "粘贴到末尾",
                                  "插入复制的选项", "执行选择项", "从选择项开始执行"}));
    // The reset editor's menu has twelve commands: those of the action editor without the
    // reset-sequence and pause inserts, copy, the two pastes and both run commands.
    texts = commandTexts(reset);
    EXPECT_EQ(texts,
              (QStringList{"从设备读取", "插入轴1运动", "插入轴2运动", "插入轴3运动", "插入轴4运动", "插入轴5运动",
                           "插入轴6运动", "插入多轴运动", "插入端口输出", "插入延时", "清除列表", "删除项"}));
    EXPECT_EQ(reset->ContextMenu()->title(), QStringLiteral("复位系列操作"));
}

// ---- files -----------------------------------------------------------------------------

TEST_F(EditorTest, SavingNeedsTheExactExtensionCsv)
{
    QTemporaryDir dir;
    FillDelays(List(), 2);
    // Only a lowercase ".csv" ending counts: a file chosen as "table.CSV" or "table.txt" is not
    // written at all.
    for (const char* name : {"table.CSV", "table.txt"}) {
        files.queueAnswer(dir.filePath(QString::fromLatin1(name)));
        editor->OnCommand(1112);
        EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromLatin1(name)))) << name;
    }
    // A name with no extension gets ".csv" added, and only the extended file is written.
    files.queueAnswer(dir.filePath(QStringLiteral("table")));
    editor->OnCommand(1112);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("table.csv"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("table"))));
    EXPECT_TRUE(boxes.records().isEmpty());
    // Three save dialogs were opened, one per attempt, each a save dialog with the csv filter.
    ASSERT_EQ(files.records().size(), 3);
    EXPECT_TRUE(files.records()[0].save);
    EXPECT_EQ(files.records()[0].filter, QStringLiteral("运动列表文件(*.csv)|*.csv||"));
}

TEST_F(EditorTest, SavingAFileOpenInTheSpreadsheetAsksToCloseIt)
{
    QTemporaryDir dir;
    // A lock file of this name beside the chosen file is treated as the file being open in a
    // spreadsheet, so the save refuses with a message and writes nothing.
    QFile lock(dir.filePath(QStringLiteral(".~lock.t.csv#")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    files.queueAnswer(dir.filePath(QStringLiteral("t.csv")));
    editor->OnCommand(1112);
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_EQ(boxes.records()[0].text, QStringLiteral("请先关闭文件!"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("t.csv"))));
}

TEST_F(EditorTest, LoadingReplacesTheListClearsTheSelectionAndHidesThePanel)
{
    QTemporaryDir dir;
    FillDelays(List(), 3);
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    // Saves three items, then leaves one item shown and bound in the panel, so the load must
    // replace the list and also tear down the panel.
    List()->SaveToCsv(path);
    List()->ClearAll();
    FillDelays(List(), 1);
    Click(0);
    ASSERT_TRUE(Panel()->PropertyGrid()->isVisible());
    files.queueAnswer(path);
    editor->OnCommand(1113);
    EXPECT_EQ(List()->Model().Names(), (QStringList{"d0", "d1", "d2"}));
    EXPECT_FALSE(Panel()->PropertyGrid()->isVisible());
    EXPECT_FALSE(Panel()->IsBound());
    EXPECT_TRUE(List()->selectedItems().isEmpty());
}

// ---- the item panel -------------------------------------------------------------------------

TEST_F(EditorTest, PanelShowsAndHidesPerKind)
{
    List()->AddSynMotion(ZeroSyn());
    List()->AddDelay(5);
    List()->AddPause();
    List()->AddSelfMotion(2, Motion(1, 0, 1.0f, 1, 1, 1, 0, 1));
    // The multi-axis item shows the property grid, the axis grid with one row for each of the six
    // axes, and button 1123, which reads positions.
    Click(0);
    EXPECT_TRUE(Panel()->PropertyGrid()->isVisible());
    EXPECT_TRUE(Panel()->AxisGrid()->isVisible());
    EXPECT_TRUE(editor->Button(1123)->isVisible());
    EXPECT_EQ(Panel()->AxisGrid()->rowCount(), 6);
    // A delay shows only the property grid.
    Click(1);
    EXPECT_TRUE(Panel()->PropertyGrid()->isVisible());
    EXPECT_FALSE(Panel()->AxisGrid()->isVisible());
    EXPECT_FALSE(editor->Button(1123)->isVisible());
    // A pause shows a single category with no items in it.
    Click(2);
    EXPECT_EQ(Panel()->PropertyGrid()->CategoryCaptions(), QStringList{"暂停"});
    EXPECT_TRUE(Panel()->PropertyGrid()->ItemIds().isEmpty());
    EXPECT_FALSE(Panel()->AxisGrid()->isVisible());
    Click(3);
    // The stored axis index 2 is shown as axis 3.
    EXPECT_EQ(Panel()->PropertyGrid()->ValueText(kAxis), QStringLiteral("轴3"));
    EXPECT_EQ(Panel()->PropertyGrid()->ValueText(kMode), QStringLiteral("移动距离"));
    EXPECT_TRUE(editor->Button(1123)->isVisible());
}

TEST_F(EditorTest, Speed70000IsStoredAs4464WhenAnotherItemIsClicked)
{
    List()->AddSelfMotion(2, Motion(1, 0, 1.0f, 1, 1, 1, 0, 1));
    List()->AddDelay(5);
    Click(0);
    // The edited text reaches the item only when the panel commits, which a click on another item
    // does.
    ASSERT_TRUE(Panel()->PropertyGrid()->EditText(kSpeed, QStringLiteral("70000")));
    EXPECT_EQ(V(List()->GetAt(0).self.motion.speed), 1);  // not before the commit
    Click(1);
    // 4464 is 70000 − 65536: the stored speed keeps the entered value in 16 bits.
    EXPECT_EQ(V(List()->GetAt(0).self.motion.speed), 4464);
}

TEST_F(EditorTest, AbcAsATargetInTheAxisGridStoresZero)
{
    SynMotion s = ZeroSyn();
    s.axis[2].targetPos = 7.0f;
    s.syncAxisY = 1;
    List()->AddSynMotion(s);
    List()->AddDelay(1);
    Click(0);
    // Text that is not a number is accepted into the cell and stored as 0 once another click
    // commits the panel.
    ASSERT_TRUE(Panel()->AxisGrid()->enterText(2, axisgrid::kTarget, QStringLiteral("abc")));
    Click(1);
    EXPECT_EQ(V(List()->GetAt(0).syn.motion.axis[2].targetPos), 0.0f);
}

TEST_F(EditorTest, TheModeRuleOfTheAxisGridUsesTheStoredSyncAxes)
{
    SynMotion s = ZeroSyn();
    s.syncAxisX = 0;
    s.syncAxisY = 1;
    List()->AddSynMotion(s);
    Click(0);
    plat::CReportGrid* grid = Panel()->AxisGrid();
    // With axes 0 and 1 stored as the sync axes, row 3 refuses an arc move and falls back to the
    // no-motion mode, while a plain move is accepted; row 1, a sync axis, accepts a line move.
    ASSERT_TRUE(grid->pickChoiceText(3, axisgrid::kMode, QStringLiteral("圆弧移动到")));
    EXPECT_EQ(grid->text(3, axisgrid::kMode), QStringLiteral("无运动"));
    ASSERT_TRUE(grid->pickChoiceText(3, axisgrid::kMode, QStringLiteral("移动到")));
    EXPECT_EQ(grid->text(3, axisgrid::kMode), QStringLiteral("移动到"));
    ASSERT_TRUE(grid->pickChoiceText(1, axisgrid::kMode, QStringLiteral("直线移动到")));
    EXPECT_EQ(grid->text(1, axisgrid::kMode), QStringLiteral("直线移动到"));
}

TEST_F(EditorTest, ClearingPort1Of0x0A01Stores0x0A00)
{
    List()->AddPortOut(0x0A01);
    Click(0);
    plat::CPropertyGrid* grid = Panel()->PropertyGrid();
    // 0x0A01 has bit 0 and bit 9 set, shown as port 1 and port 10 checked; clearing port 1 removes
    // bit 0 and leaves 0x0A00.
    EXPECT_TRUE(grid->Value(kPort1).toBool());
    EXPECT_TRUE(grid->Value(kPort1 + 9).toBool());
    EXPECT_EQ(grid->ValueText(kPortOp), QStringLiteral("或操作"));
    ASSERT_TRUE(grid->SetChecked(kPort1, false));
    // The run command commits the panel before it sends, so the cleared port reaches the stored
    // item.
    editor->OnCommand(1116);  // "执行" commits first
    EXPECT_EQ(V(List()->GetAt(0).portOut.value), 0x0A00);
}

TEST_F(EditorTest, ReadPositionsOnAMultiAxisActionRefreshesTheGridTargets)
{
    SynMotion s = ZeroSyn();
    s.syncAxisX = 2;
    List()->AddSynMotion(s);
    Click(0);
    // The read-positions button copies the host's position for the stored sync X axis, index 2,
    // which is 3.5, into both the item and the grid.
    host->positions = {1.0f, 2.0f, 3.5f, 4.0f, 5.0f, 6.0f};
    QTest::mouseClick(editor->Button(1123), Qt::LeftButton);
    EXPECT_EQ(V(List()->GetAt(0).syn.motion.axis[2].targetPos), 3.5f);
    EXPECT_EQ(Panel()->AxisGrid()->text(2, axisgrid::kTarget), QStringLiteral("3.500"));
    EXPECT_EQ(Panel()->PropertyGrid()->Value(kSyncX).toInt(), 2);
}

TEST_F(EditorTest, DeleteUnbindsAndHidesThePanelOnlyWhenTheListIsEmpty)
{
    FillDelays(List(), 3);
    Click(1);
    Select(editor, {1});
    // Deleting the bound item unbinds the panel, but the panel stays visible while items remain.
    editor->OnCommand(33101);
    EXPECT_FALSE(Panel()->IsBound());
    EXPECT_TRUE(Panel()->PropertyGrid()->isVisible());
    Select(editor, {0, 1});
    editor->OnCommand(33101);
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_FALSE(Panel()->PropertyGrid()->isVisible());
    FillDelays(List(), 2);
    Click(0);
    // Clearing the list hides the panel just as deleting its last item does.
    editor->OnCommand(32790);
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_FALSE(Panel()->PropertyGrid()->isVisible());
}

TEST_F(EditorTest, TheBindingFollowsItsActionWhenAMotionPageAppendsAndAnInsertHappens)
{
    FillDelays(List(), 3);
    Click(2);
    // The edit to d2 is not committed yet; the append and the insert that follow move d2 from 2 to
    // 3 before the commit.
    ASSERT_TRUE(Panel()->PropertyGrid()->EditText(kDelay, QStringLiteral("777")));
    List()->AddSelfMotion(0, Motion(2, 0, 1.0f, 1, 1, 1, 0, 1));  // a motion page's append
    Select(editor, {0});
    editor->OnCommand(33141);
    Click(0);  // commits the panel into d2, now at 3
    // The commit lands in d2 at its new row 3; row 2 is now d1 and keeps its own value 1.
    EXPECT_EQ(V(List()->GetAt(3).delay.value), 777);
    EXPECT_EQ(V(List()->GetAt(2).delay.value), 1);
}

// ---- reset table -----------------------------------------------------------------------

TEST_F(EditorTest, AResetTableOf10RefusesAppendsButInsertsAnEleventh)
{
    CSerialActionList* list = reset->ActionList();
    // The reset table takes ten items by append; the eleventh append is refused with one message
    // box.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(list->AddDelay(1));
    EXPECT_FALSE(list->AddSelfMotion(0, Motion(2, 0, 1.0f, 1, 1, 1, 0, 1)));
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_EQ(boxes.records()[0].text, QStringLiteral("数量超过限制！"));
    EXPECT_EQ(boxes.records()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(list->GetCount(), 10);
    Select(reset, {0});
    // Insert commands are not held to that limit, so the table grows to eleven with the new item
    // at the top.
    reset->OnCommand(33122);
    EXPECT_EQ(list->GetCount(), 11);
    EXPECT_EQ(list->Model().GetName(0), QStringLiteral("序列分散运动-"));
}

TEST_F(EditorTest, AddToActionTableAppendsAResetSequenceAction)
{
    List()->AddDelay(1);
    reset->ActionList()->AddDelay(2);
    // The reset editor's command appends one reset-sequence item to the action table and leaves
    // the reset table's own item in place.
    reset->OnCommand(1118);
    ASSERT_EQ(List()->GetCount(), 2);
    EXPECT_EQ(List()->Model().GetName(1), QStringLiteral("序列复位2"));
    EXPECT_EQ(List()->GetAt(1).kind, ZORV_ITEM_RESET);
    EXPECT_EQ(reset->ActionList()->GetCount(), 1);
}

TEST_F(EditorTest, ARestartRestoresBothTablesFromTheirAutoSaveFiles)
{
    List()->AddDelay(11);
    List()->AddSelfMotion(3, Motion(2, 1, 2.5f, 1, 2, 3, 4, 1));
    reset->ActionList()->AddPortOut(0x0405);
    // Destroying the editors writes both auto-save files; making them again must read the same
    // items back.
    DestroyEditors();
    EXPECT_TRUE(QFile::exists(AutoSavePath(SeqTable::Action)));
    EXPECT_TRUE(QFile::exists(AutoSavePath(SeqTable::Reset)));
    MakeEditors();
    EXPECT_EQ(List()->Model().Names(), (QStringList{"序列延时1", "序列单轴运动2"}));
    EXPECT_TRUE(SameItem(List()->GetAt(1), MakeSelfAction(3, Motion(2, 1, 2.5f, 1, 2, 3, 4, 1))));
    ASSERT_EQ(reset->ActionList()->GetCount(), 1);
    EXPECT_EQ(V(reset->ActionList()->GetAt(0).portOut.value), 0x0405);
    // and an emptied table stays empty
    editor->OnCommand(32790);
    DestroyEditors();
    MakeEditors();
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_EQ(reset->ActionList()->GetCount(), 1);
}

// An auto-save file that does not load whole (a line the reader refuses, a
// file beyond the size limit, one that cannot be read) keeps the items read
// before the stop, is set aside unchanged as NAME.damaged-YYYYMMDD-HHMMSS,
// and the operator is told once. The auto-save at the end then writes the
// kept items under the old name and leaves the set-aside file as it was.
struct DamagedAutoSave {
    // Selects how the auto-save file is spoiled: a refused line, a file beyond the size limit, or
    // a folder in the file's place.
    const char* cause;
    SeqTable table;
    QStringList kept;  // the names in the list after the load
    const char* what;  // the message's middle part
};

// Lets gtest print a case by its cause alone.
void PrintTo(const DamagedAutoSave& c, std::ostream* os)
{
    *os << c.cause;
}

class AutoSaveDamaged : public EditorTest, public ::testing::WithParamInterface<DamagedAutoSave> {};

TEST_P(AutoSaveDamaged, TheFileIsSetAsideUnchangedTheOperatorToldOnceAndNothingWritesOverIt)
{
    const DamagedAutoSave& c = GetParam();
    const QString cause = QString::fromLatin1(c.cause);
    // The editors are destroyed first so their own auto-save cannot write over the file prepared
    // below.
    DestroyEditors();
    const QString path = AutoSavePath(c.table);
    const QString file = QFileInfo(path).fileName();
    QByteArray original = ActionsCsvHeader() + "a,3,10\r\nb,3,20\r\n";
    if (cause == QLatin1String("refused line")) {
        original += "b2,3,2x0\r\nc,3,30\r\n";  // line 4 of 5
        WriteAll(path, original);
    } else if (cause == QLatin1String("too large")) {
        WriteAll(path, original);
        QFile f(path);
        // Resizing past the limit adds zeros after the items; the copy kept for comparison gets
        // the same zeros.
        ASSERT_TRUE(f.resize(kCsvMaxFileBytes + 1));  // sparse: zeros after the items
        original.append(QByteArray(int(kCsvMaxFileBytes + 1 - original.size()), '\0'));
    } else {
        // A folder in the file's place: it opens, and reading it fails.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkdir(path));
        WriteAll(path + QStringLiteral("/inside.csv"), original);
    }
    // Only messages raised while the editors load are counted.
    boxes.clear();
    MakeEditors();

    CSeqEditorPage* page = c.table == SeqTable::Reset ? static_cast<CSeqEditorPage*>(reset) : editor;
    EXPECT_EQ(page->ActionList()->Model().Names(), c.kept);
    const QDir appInfo(QFileInfo(path).path());
    const QStringList asides =
        appInfo.entryList({file + QStringLiteral(".damaged-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    ASSERT_EQ(asides.size(), 1) << appInfo.entryList(QDir::AllEntries).join(QLatin1Char(' ')).toStdString();
    const QString aside = appInfo.filePath(asides[0]);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1\\.damaged-\\d{8}-\\d{6}$").arg(QRegularExpression::escape(file)))
                    .match(asides[0])
                    .hasMatch())
        << asides[0].toStdString();
    // The old name must be free after the load; the set-aside file took its place.
    EXPECT_FALSE(QFileInfo::exists(path));
    const QString table = c.table == SeqTable::Reset ? QStringLiteral("复位表") : QStringLiteral("动作表");
    QString what = QString::fromUtf8(c.what);
    // Reading a folder fails with EISDIR, whose system text is placed into the expected message.
    what.replace(QStringLiteral("%1"), QString::fromLocal8Bit(std::strerror(EISDIR)));
    ASSERT_EQ(boxes.records().size(), 1) << boxes.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        boxes.records()[0].text,
        QStringLiteral("%1的自动保存文件 %2 %3。原文件已原样保留为 %4，不会被覆盖。").arg(table, path, what, aside));
    EXPECT_EQ(boxes.records()[0].caption, QStringLiteral("Quintara"));

    // For the folder case the set-aside entry is the folder itself, so its content is compared
    // through the file inside it.
    const QString kept = cause == QLatin1String("unreadable") ? aside + QStringLiteral("/inside.csv") : aside;
    EXPECT_TRUE(ReadAll(kept) == original) << "the set-aside file changed";

    // The auto-save at the end writes the kept items under the old name; the
    // file set aside stays as it was, and the next start is silent.
    DestroyEditors();
    // The auto-save at the end must leave the set-aside file as it was.
    EXPECT_TRUE(ReadAll(kept) == original) << "the set-aside file changed";
    QByteArray expected = ActionsCsvHeader();
    if (!c.kept.isEmpty())
        expected += "a,3,10\r\nb,3,20\r\n";
    // The old name now holds the header plus the kept items, or the header alone when nothing was
    // kept.
    EXPECT_EQ(ReadAll(path), expected);
    boxes.clear();
    MakeEditors();
    // A second start finds a file that loads whole, so no message appears and the same items come
    // back.
    EXPECT_TRUE(boxes.records().isEmpty()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
    page = c.table == SeqTable::Reset ? static_cast<CSeqEditorPage*>(reset) : editor;
    EXPECT_EQ(page->ActionList()->Model().Names(), c.kept);
}

// The byte count in the too-large message is the resized size, kCsvMaxFileBytes + 1.
INSTANTIATE_TEST_SUITE_P(
    EveryCause, AutoSaveDamaged,
    ::testing::Values(DamagedAutoSave{"refused line",
                                      SeqTable::Action,
                                      {"a", "b"},
                                      "第4行格式不正确，读取了该行之前的2项，该行及其后的内容未读取"},
                      DamagedAutoSave{"refused line",
                                      SeqTable::Reset,
                                      {"a", "b"},
                                      "第4行格式不正确，读取了该行之前的2项，该行及其后的内容未读取"},
                      DamagedAutoSave{"too large",
                                      SeqTable::Action,
                                      {},
                                      "过大（33554433 字节；动作列表最多65536项，文件最大32 MB），未读取任何项"},
                      DamagedAutoSave{
                          "unreadable", SeqTable::Reset, {}, "无法读取，文件操作失败的原因是:21（%1），未读取任何项"}),
    [](const ::testing::TestParamInfo<DamagedAutoSave>& info) {
        // Test names must be alphanumeric, so the cause and table are joined and the spaces
        // dropped, as in refusedlineAction.
        QString n = QString::fromLatin1(info.param.cause) +
                    (info.param.table == SeqTable::Reset ? QStringLiteral("Reset") : QStringLiteral("Action"));
        n.remove(QLatin1Char(' '));
        return n.toStdString();
    });

// ---- batch edit ------------------------------------------------------------------------

class BatchTest : public EditorTest {
protected:
    CSerActOverallEditDlg* dlg = nullptr;
    // The delay at row 0 is not a motion, so the batch dialog lists two rows: the multi-axis item
    // (axis 1 move to 10, axis 2 move by 5, axis 3 arc to 1) and the single-axis item on index 2
    // moving to 3.
    void SetUp() override
    {
        EditorTest::SetUp();
        List()->AddDelay(5);
        SynMotion s = ZeroSyn();
        s.axis[0] = Motion(ZORV_SYN_MOVE_TO, 0, 10.0f, 1, 1, 1, 0, 1);
        s.axis[1] = Motion(ZORV_SYN_MOVE_BY, 0, 5.0f, 1, 1, 1, 0, 1);
        s.axis[2] = Motion(ZORV_SYN_ARC_TO, 0, 1.0f, 1, 1, 1, 0, 1);
        List()->AddSynMotion(s);
        List()->AddSelfMotion(2, Motion(ZORV_SELF_MOVE_TO, 0, 3.0f, 1, 1, 1, 0, 1));
        editor->OnCommand(1121);
        dlg = editor->BatchEditDlg();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    }
    // Axis numbers here start at 1: axis 1 is index 0 of the multi-axis motion.
    void Type(int axis, const char* text) { dlg->ValueEdit(axis)->setText(QString::fromUtf8(text)); }
};

TEST_F(BatchTest, TwoRowsWithTheirTablePositions)
{
    plat::CReportGrid* grid = dlg->ListView();
    ASSERT_EQ(grid->rowCount(), 2);
    // Column 0 shows the table index, 1 and 2, because the delay holds index 0.
    EXPECT_EQ(grid->text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(grid->text(1, 0), QStringLiteral("2"));
    EXPECT_EQ(grid->text(0, 2), QStringLiteral("多轴运动"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("系列动作整体编辑"));
}

TEST_F(BatchTest, AddShiftsMoveToTargetsAndLeavesMoveBy)
{
    dlg->ListView()->selectRows({0});
    Type(1, "2.5");
    Type(2, "100");
    // Add shifts a move-to target, 10 + 2.5 = 12.5, and leaves a move-by target at 5, even with
    // 100 entered.
    dlg->Button(1, BatchOp::Add)->click();
    EXPECT_EQ(dlg->ListView()->text(0, batchedit::TargetColumn(1)), QStringLiteral("12.500"));
    dlg->Button(2, BatchOp::Add)->click();
    EXPECT_EQ(dlg->ListView()->text(0, batchedit::TargetColumn(2)), QStringLiteral("5.000"));
    EXPECT_EQ(V(List()->GetAt(1).syn.motion.axis[0].targetPos), 12.5f);
    EXPECT_EQ(V(List()->GetAt(1).syn.motion.axis[1].targetPos), 5.0f);
}

TEST_F(BatchTest, SetChangesQualifyingModesOnly)
{
    dlg->ListView()->selectRows({0, 1});
    Type(3, "100");
    // Set on axis 3 reaches both the multi-axis arc on index 2 and the single-axis move on index
    // 2; set on axis 1 then leaves the single-axis item at 100.
    dlg->Button(3, BatchOp::Set)->click();
    EXPECT_EQ(V(List()->GetAt(1).syn.motion.axis[2].targetPos), 100.0f);  // 圆弧移动到
    EXPECT_EQ(V(List()->GetAt(2).self.motion.targetPos), 100.0f);         // single axis 3, 移动到
    Type(1, "100");
    dlg->Button(1, BatchOp::Set)->click();
    EXPECT_EQ(V(List()->GetAt(1).syn.motion.axis[0].targetPos), 100.0f);
    EXPECT_EQ(V(List()->GetAt(2).self.motion.targetPos), 100.0f);  // axis 3 only
}

TEST_F(BatchTest, MinusOneShowsTheRangePromptAndChangesNothing)
{
    dlg->ListView()->selectRows({0, 1});
    Type(2, "-1");
    Type(1, "5");
    // An out-of-range value in any box, here axis 2's, blocks the operation on axis 1 as well: the
    // range prompt appears and nothing changes.
    dlg->Button(1, BatchOp::Set)->click();
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_EQ(boxes.records()[0].text, QStringLiteral("请输入一个 0 至 4194303 之间的数字。"));
    EXPECT_EQ(V(List()->GetAt(1).syn.motion.axis[0].targetPos), 10.0f);
    // The same block holds for Add on axis 3, with a second prompt.
    dlg->Button(3, BatchOp::Add)->click();
    EXPECT_EQ(boxes.records().size(), 2);
    EXPECT_EQ(V(List()->GetAt(2).self.motion.targetPos), 3.0f);
}

TEST_F(BatchTest, SelectedRowsStayMarkedWhileTheFocusIsInABox)
{
    dlg->ListView()->setFocus();
    dlg->ListView()->selectRows({1});
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return dlg->ListView()->hasFocus(); }, zorvtest::Events::Process));
    dlg->ValueEdit(1)->setFocus();
    // While focus is in a value box the selected row is drawn highlighted; once the grid takes
    // focus back the highlight goes.
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return dlg->ListView()->isRowHighlighted(1); }, zorvtest::Events::Process));
    EXPECT_FALSE(dlg->ListView()->isRowHighlighted(0));
    dlg->ListView()->setFocus();
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return !dlg->ListView()->isRowHighlighted(1); }, zorvtest::Events::Process));
}

TEST_F(BatchTest, TheBatchResultIsNotOverwrittenByThePanel)
{
    Click(1);  // the panel shows the multi-axis action
    dlg->ListView()->selectRows({0});
    Type(1, "1");
    // The batch change is pushed into the panel showing that item, so the later commit writes 11
    // rather than the old 10.
    dlg->Button(1, BatchOp::Add)->click();
    EXPECT_EQ(Panel()->AxisGrid()->text(0, axisgrid::kTarget), QStringLiteral("11.000"));
    Click(0);  // commits the panel
    EXPECT_EQ(V(List()->GetAt(1).syn.motion.axis[0].targetPos), 11.0f);
}

TEST_F(BatchTest, RowsFollowTheTableWhileTheDialogIsOpen)
{
    Select(editor, {0});
    // After the delay is deleted the multi-axis item moves to index 0 and its row shows it at
    // once.
    editor->OnCommand(33101);  // the delay goes
    ASSERT_EQ(dlg->ListView()->rowCount(), 2);
    EXPECT_EQ(dlg->ListView()->text(0, 0), QStringLiteral("0"));
    List()->AddSelfMotion(0, Motion(ZORV_SELF_MOVE_TO, 0, 1.0f, 1, 1, 1, 0, 1));
    EXPECT_EQ(dlg->ListView()->rowCount(), 3);
}

// Closed by its close box or by Esc, the dialog keeps no rows: reopened, no
// row is selected, so an operation changes nothing the operator chose before.
TEST_F(BatchTest, AReopenedDialogAppliesNothingToRowsChosenBefore)
{
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Esc" : "close box");
        // Both rows are selected before closing; the closed dialog must drop them.
        dlg->ListView()->selectRows({0, 1});
        if (byEscape)
            QTest::keyClick(dlg, Qt::Key_Escape);
        else
            dlg->close();
        ASSERT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->ListView()->rowCount(), 0);
        EXPECT_TRUE(dlg->Rows().empty());

        editor->OnCommand(1121);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        ASSERT_EQ(dlg->ListView()->rowCount(), 2);
        EXPECT_TRUE(dlg->ListView()->selectedRows().isEmpty());
        Type(1, "1");
        Type(3, "1");
        // With no row selected after reopening, both operations change nothing and report 0, and
        // the stored targets keep their values.
        EXPECT_EQ(dlg->RunBatch(1, BatchOp::Add), 0);
        EXPECT_EQ(dlg->RunBatch(3, BatchOp::Add), 0);
        EXPECT_EQ(V(List()->GetAt(1).syn.motion.axis[0].targetPos), 10.0f);
        EXPECT_EQ(V(List()->GetAt(2).self.motion.targetPos), 3.0f);
    }
}

// ---- what assistive technology reaches ---------------------------------------------------

TEST_F(EditorTest, EveryButtonIsNamedByItsText)
{
    for (CSeqEditorPage* page : {static_cast<CSeqEditorPage*>(editor), static_cast<CSeqEditorPage*>(reset)})
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            // Buttons without text are skipped; every other button's accessible name must equal
            // its text.
            if (b->text().isEmpty())
                continue;
            EXPECT_EQ(b->accessibleName(), b->text()) << b->objectName().toStdString();
        }
    EXPECT_EQ(editor->Button(1112)->text(), QStringLiteral("保存数据"));
    EXPECT_EQ(editor->Button(1123)->text(), QStringLiteral("获取读取的位置"));
    EXPECT_EQ(reset->Button(1124)->text(), QStringLiteral("获取读取的位置"));
    EXPECT_EQ(reset->Button(1118)->text(), QStringLiteral("添加到动作表"));
}

}  // namespace

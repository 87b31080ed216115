// The list widget: posted notifications, Delete on release, in-place rename,
// capacity and file messages through the platform's message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "../support/hermetic.h"
#include "../support/testhooks.h"
#include "actiontestutil.h"
#include "drvderive.h"
#include "platform/winmsg.h"
#include "serialactionlist.h"

namespace {

// Holds one window message that reached the parent. Both parameters are kept so tests can compare
// them with record addresses and item kinds.
struct Posted {
    int message;
    quintptr wParam;
    qintptr lParam;
};

// Host widget that swallows each plat::WindowMessageEvent and appends it to posted. Other events
// still go to QWidget::event, so showing and painting keep working.
class Parent : public QWidget {
public:
    std::vector<Posted> posted;

protected:
    bool event(QEvent* e) override
    {
        if (const auto* m = plat::WindowMessageEvent::From(e)) {
            posted.push_back({m->message(), m->wParam(), m->lParam()});
            // Returning true marks the message as handled, so each delivered message is recorded
            // once.
            return true;
        }
        return QWidget::event(e);
    }
};

// Fixture for a shown 300×400 list that holds four items in rows 0 to 3: single-axis motion,
// delay, port output and pause. boxes records message boxes so tests can read their text and
// caption.
class ActionListWidget : public ::testing::Test {
protected:
    Parent parent;
    CSerialActionList* list = nullptr;
    plat::MessageBoxSpy boxes;

    void SetUp() override
    {
        parent.resize(300, 400);
        // Parenting the list to parent hands its deletion to parent, and parent.posted is where
        // the tests read the list's messages.
        list = new CSerialActionList(&parent);
        list->setGeometry(0, 0, 300, 400);
        list->AddSelfMotion(1, Motion(1, 0, 1.0f, 1, 1, 1, 1, 1));
        list->AddDelay(20);
        list->AddPortOut(0x0403);
        list->AddPause();
        parent.show();
        // Rows must be laid out and visible before visualItemRect and the QTest mouse calls map to
        // real items. ASSERT_TRUE aborts the test if the window is never exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    // Returns the centre of the row's rectangle in viewport coordinates, which is the space QTest
    // mouse calls on viewport() expect.
    QPoint Center(int row) { return list->visualItemRect(list->item(row)).center(); }
    // Posted messages arrive through the event queue, so each test pumps once before reading
    // parent.posted.
    void Pump() { QCoreApplication::processEvents(); }
};

TEST_F(ActionListWidget, LeftReleasePostsTheClickedRecordAndItsKind)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Center(2));
    Pump();
    ASSERT_EQ(parent.posted.size(), 1u);
    EXPECT_EQ(parent.posted[0].message, WM_ACTION_SELECTED);
    // wParam carries the address of the clicked record, so it is checked against the element
    // reference returned by GetAt(2).
    EXPECT_EQ(parent.posted[0].wParam, reinterpret_cast<quintptr>(&list->GetAt(2)));
    EXPECT_EQ(parent.posted[0].lParam, ZORV_ITEM_PORTOUT);
    EXPECT_EQ(list->CurSel(), 2);
    EXPECT_EQ(list->Model().GetSelectedIndexes(), std::vector<int>{2});

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Center(1));
    Pump();
    ASSERT_EQ(parent.posted.size(), 2u);
    EXPECT_EQ(parent.posted[1].lParam, ZORV_ITEM_DELAY);
    // After the second click, the record that was current (row 2) becomes the previous one.
    EXPECT_EQ(list->PrevAction(), &list->GetAt(2));
}

TEST_F(ActionListWidget, LeftReleaseWithNothingSelectedPostsNothing)
{
    // A click below the last item selects nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(50, 390));
    // Even after pumping, nothing arrives, because with no selection the release is ignored.
    Pump();
    EXPECT_TRUE(parent.posted.empty());
}

TEST_F(ActionListWidget, RightReleasePostsTheScreenPositionOfTheClick)
{
    const QPoint at = Center(0);
    // Shift is held so the test can check that modifier flags travel in wParam.
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::ShiftModifier, at);
    Pump();
    ASSERT_EQ(parent.posted.size(), 1u);
    EXPECT_EQ(parent.posted[0].message, WM_ACTION_CONTEXTMENU);
    // lParam points at the list's own m_ptMenu, which the next check shows holds the click
    // position mapped to screen coordinates.
    EXPECT_EQ(parent.posted[0].lParam, reinterpret_cast<qintptr>(&list->m_ptMenu));
    EXPECT_EQ(parent.posted[0].wParam & MK_SHIFT, static_cast<quintptr>(MK_SHIFT));
    EXPECT_EQ(list->m_ptMenu, list->viewport()->mapToGlobal(at));
}

TEST_F(ActionListWidget, DeleteKeyDeletesOnReleaseOnly)
{
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    list->setFocus();
    // Pressing alone must change neither the widget rows nor the model records.
    QTest::keyPress(list, Qt::Key_Delete);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->GetCount(), 4);
    // On release, rows 1 and 3 are removed and rows 0 and 2 remain. Row 1 therefore now shows the
    // port-output item, which keeps its original name.
    QTest::keyRelease(list, Qt::Key_Delete);
    ASSERT_EQ(list->GetCount(), 2);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("序列端口输出3"));
    EXPECT_EQ(V(list->GetAt(1).portOut.value), 0x0403);
    // Deleting also clears the current-item pointer.
    EXPECT_EQ(list->CurAction(), nullptr);
}

TEST_F(ActionListWidget, DoubleClickRenamesInPlaceKeepingTheRecordAndReplacingCommas)
{
    const QPoint at = Center(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // The single click first selects row 1; the double-click then opens the in-place editor on it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    Pump();
    // The editor is a QLineEdit child of the list, and it can only be found after the event loop
    // has run.
    QLineEdit* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("等待,半秒"));
    // Return commits the edit. The ASCII comma typed here is stored as a full-width comma in both
    // the model name and the row text.
    QTest::keyClick(editor, Qt::Key_Return);
    Pump();
    EXPECT_EQ(list->Model().GetName(1), QStringLiteral("等待，半秒"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("等待，半秒"));
    // Renaming changes only the name: the kind, the delay value and the item count stay the same.
    EXPECT_EQ(list->GetAt(1).kind, ZORV_ITEM_DELAY);
    EXPECT_EQ(V(list->GetAt(1).delay.value), 20);
    EXPECT_EQ(list->GetCount(), 4);
}

// Collects the visible row texts in order so they can be compared with the model's name list.
QStringList Rows(const CSerialActionList& l)
{
    QStringList out;
    for (int i = 0; i < l.count(); ++i)
        out.append(l.item(i)->text());
    return out;
}

TEST_F(ActionListWidget, RowsFollowEveryOperation)
{
    list->item(1)->setSelected(true);
    // With row 1 selected, the pause is inserted before it, which pushes the selected delay down
    // to row 2.
    list->InsertPause();
    EXPECT_EQ(Rows(*list), list->Model().Names());
    EXPECT_TRUE(list->item(2)->isSelected());  // the selection stayed on its item
    list->AddReset();
    list->CopySelected();
    list->PasteAtEnd();
    list->AppendItem(QStringLiteral("延时0"), MakeWordAction(ZORV_ITEM_DELAY, 5));
    EXPECT_EQ(Rows(*list), list->Model().Names());
    // Start with 4 items, insert a pause and append a reset to reach 6. Copying the still-selected
    // delay and pasting it gives 7, and AppendItem gives 8. Row 6 is the pasted copy, which keeps
    // its name.
    ASSERT_EQ(list->count(), 8);
    EXPECT_EQ(list->item(6)->text(), QStringLiteral("序列延时2"));
    list->ClearAll();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ActionListWidget, AFullListShowsTheCapacityMessageWithCaptionError)
{
    // The maximum equals the current count of four, so any further append is refused.
    list->SetMaxCount(4);
    EXPECT_FALSE(list->AddDelay(1));
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_EQ(boxes.records()[0].text, QStringLiteral("数量超过限制！"));
    EXPECT_EQ(boxes.records()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(list->count(), 4);
}

TEST_F(ActionListWidget, FilesRoundTripThroughTheWidget)
{
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("t.csv"));
    list->SaveToCsv(p);
    CSerialActionList other;
    other.LoadFromCsv(p);
    ASSERT_EQ(other.count(), 4);
    EXPECT_EQ(other.item(3)->text(), list->item(3)->text());
    EXPECT_TRUE(SameItem(other.GetAt(2), list->GetAt(2)));
    // A successful save and load shows no box at all.
    EXPECT_TRUE(boxes.records().isEmpty());

    // A folder given as the file: reading fails with a cause.
    other.LoadFromCsv(dir.path());
    // A folder cannot be read as a file, so exactly one box appears and its text begins with the
    // failure-cause prefix.
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_TRUE(boxes.records()[0].text.startsWith(QStringLiteral("文件操作失败的原因是:")));
}

TEST_F(ActionListWidget, OldLayoutImportUsesTheProgramsStepsTable)
{
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("old.csv"));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // After a header line comes a single data line in the older layout, whose fields are
    // interpreted with the driver parameters set below.
    f.write("header\r\ns,0,2,3200,1,1,1,1,1,0\r\n");
    f.close();
    DriverParam param;
    std::memset(&param, 0, sizeof param);
    param.microstepMode = 2;
    param.travelPerRev = 5.0f;
    // LoadOldCsv reads the global table that Derive fills here. Reset runs right after the load so
    // later tests do not see this state.
    GlobalDrvDerive().Derive(0, param);
    list->LoadOldCsv(p);
    GlobalDrvDerive().Reset();
    ASSERT_EQ(list->count(), 1);
    // The position read from the file is converted through that table before it is stored, and the
    // stored value type is 0.
    EXPECT_EQ(V(list->GetAt(0).self.motion.targetPos), 5.0f);
    EXPECT_EQ(list->GetAt(0).self.motion.valueType, 0);
}

TEST_F(ActionListWidget, ASaveThatCannotCreateItsFileIsReported)
{
    // A folder that does not exist; one without write permission fails the
    // same way (see the writer's own tests), with cause 5.
    QTemporaryDir dir;
    // The folder named gone does not exist, so the file cannot be created and the box text ends
    // with the failure cause.
    list->SaveToCsv(dir.filePath(QStringLiteral("gone/t.csv")));
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_EQ(boxes.records()[0].text, QStringLiteral("文件操作失败的原因是:2"));
}

TEST_F(ActionListWidget, AnImportThatStopsNamesTheLineAndTheItemsRead)
{
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("part.csv"));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("header\r\nd1,3,10\r\nd2,3,20\r\nbad line\r\nd3,3,30\r\n");
    f.close();
    list->LoadFromCsv(p);
    // The rule stays: the items before the line are loaded ...
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("d2"));
    // ... and the operator is told, before saving over the file.
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_EQ(boxes.records()[0].text,
              QStringLiteral("第4行格式不正确，导入在此停止：已读取2项，该行及其后的内容未导入。"));
    // This caption differs from the "Error" caption of the capacity message.
    EXPECT_EQ(boxes.records()[0].caption, QStringLiteral("Quintara"));

    boxes.clear();
    // The older-layout reader stops on the same line and reports it with the same opening.
    list->LoadOldCsv(p);
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_TRUE(boxes.records()[0].text.startsWith(QStringLiteral("第4行格式不正确")));
}

TEST_F(ActionListWidget, AFileFarBeyondAnyTableIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("huge.csv"));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // resize extends the file to 100 MiB without writing any data, which is enough to exceed the
    // size limit in the message.
    ASSERT_TRUE(f.resize(100LL * 1024 * 1024));
    f.close();
    list->LoadFromCsv(p);
    // A refused file leaves the four existing items in place.
    EXPECT_EQ(list->count(), 4);  // unchanged
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_EQ(boxes.records()[0].text,
              QStringLiteral("文件过大，不是动作列表文件：动作列表最多65536项，文件最大32 MB。"));
}

}  // namespace

// List-box behaviours the editors rely on: a right click keeps the
// selection and the caret, the caret survives a rebuild of the rows (and
// follows its item across inserts) but not a deletion, and the change
// signals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "../customclass/actiontestutil.h"
#include "serialactionlist.h"

namespace {

class ListBehaviour : public ::testing::Test {
protected:
    QWidget parent;
    CSerialActionList* list = nullptr;

    void SetUp() override
    {
        parent.resize(300, 400);
        list = new CSerialActionList(&parent);
        list->setGeometry(0, 0, 300, 400);
        for (int i = 0; i < 6; ++i)
            list->AddDelay(static_cast<uint16_t>(10 * (i + 1)));
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    QPoint Center(int row) { return list->visualItemRect(list->item(row)).center(); }
};

TEST_F(ListBehaviour, RightClickOnAnUnselectedRowKeepsTheSelectionAndTheCaret)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Center(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, Center(4));
    ASSERT_EQ(list->Model().GetSelectedIndexes(), (std::vector<int>{2, 4}));
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, Center(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->Model().GetSelectedIndexes(), (std::vector<int>{2, 4}));
    EXPECT_TRUE(list->item(2)->isSelected());
    EXPECT_FALSE(list->item(0)->isSelected());
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_EQ(list->GetFirstSelected(), 2);
}

TEST_F(ListBehaviour, TheCaretFollowsItsItemAcrossAnInsertAndARebuildButNotADeletion)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Center(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, Center(3));
    ASSERT_EQ(list->currentRow(), 3);
    list->InsertPause();  // before item 1
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("序列延时4"));
    EXPECT_EQ(list->Model().GetSelectedIndexes(), (std::vector<int>{2, 4}));
    list->Refresh();
    EXPECT_EQ(list->currentRow(), 4);
    // A deletion leaves no caret, whether the caret's item went or stayed:
    // no item counts as clicked until the next click.
    list->Model().ClearSelection();
    list->Model().SetSelected(0, true);
    list->DeleteSelected();
    EXPECT_EQ(list->currentRow(), -1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Center(2));
    ASSERT_EQ(list->currentRow(), 2);
    list->DeleteSelected();
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(list->GetCount(), 5);
}

TEST_F(ListBehaviour, ChangeSignalsForRowsAndForTheDeleteKey)
{
    QSignalSpy changed(list, &CSerialActionList::contentsChanged);
    QSignalSpy deleted(list, &CSerialActionList::deletedByKey);
    list->AddPause();
    EXPECT_EQ(changed.count(), 1);
    list->AddPause();
    list->Model().SetSelected(0, true);
    list->InsertReset();
    EXPECT_EQ(changed.count(), 3);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(list->GetCount(), 8);
    // Delete with nothing selected: nothing removed, no signal.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(deleted.count(), 1);
}

}  // namespace

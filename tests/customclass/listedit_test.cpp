// What an undo step of an action list keeps and how it is applied, without
// a display: the recording of the model's operations, taking an edit back
// and making it again with the items' ids, and the refusal of an edit whose
// list was changed without recording.
#include <gtest/gtest.h>

#include "actiontestutil.h"
#include "listedit.h"
#include "serialactioncsv.h"

namespace {

using ItemId = CSerialActionModel::ItemId;

// Checks how a ListEdit records a CSerialActionModel's operations and how it replays them. While
// the edit is set as the model's journal with SetJournal, each operation adds parts that hold a
// kind, positions, names and actions. ApplyEdit(edit, true) takes the edit back and
// ApplyEdit(edit, false) makes it again. The journal is reset to nullptr before the edit is
// applied, so later changes are not recorded. Ids lists the model's item ids in order, and Delays
// appends delay items d0, d1, … whose value is their index.
std::vector<ItemId> Ids(const CSerialActionModel& m)
{
    std::vector<ItemId> ids;
    for (int i = 0; i < m.GetCount(); ++i)
        ids.push_back(m.IdAt(i));
    return ids;
}

// Because each value equals its starting index, a later read of delay.value shows which item sits
// at a position.
void Delays(CSerialActionModel& m, int n)
{
    for (int i = 0; i < n; ++i)
        m.AppendRaw(QStringLiteral("d%1").arg(i), MakeWordAction(ZORV_ITEM_DELAY, uint16_t(i)));
}

TEST(ListEdit, DeletingItems257KeepsThemWithTheirIdsAndPutsThemBack)
{
    CSerialActionModel m;
    Delays(m, 9);
    const QByteArray before = FormatActionsCsv(m);
    const std::vector<ItemId> ids = Ids(m);
    // The three deleted items are not adjacent, yet the single part lists all of their former
    // positions in ascending order, together with their names.
    for (int i : {2, 5, 7})
        m.SetSelected(i, true);
    ListEdit edit;
    m.SetJournal(&edit);
    m.DeleteSelected();
    m.SetJournal(nullptr);
    EXPECT_EQ(m.Names(), (QStringList{"d0", "d1", "d3", "d4", "d6", "d8"}));
    ASSERT_EQ(edit.parts.size(), 1u);
    EXPECT_EQ(edit.parts[0].positions, (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(edit.parts[0].names, (QStringList{"d2", "d5", "d7"}));

    // Taking the edit back puts d2, d5 and d7 back at 2, 5 and 7. The CSV and the ids both match
    // the state before the deletion, so the items return with their old ids rather than new ones.
    ASSERT_TRUE(m.ApplyEdit(edit, true));
    EXPECT_EQ(FormatActionsCsv(m), before);
    EXPECT_EQ(Ids(m), ids);
    std::vector<ItemId> present, gone;
    // Touched(true, …) reports the ids the undo touched: all three are present again and none is
    // gone.
    edit.Touched(true, &present, &gone);
    EXPECT_EQ(present, (std::vector<ItemId>{ids[2], ids[5], ids[7]}));
    EXPECT_TRUE(gone.empty());

    ASSERT_TRUE(m.ApplyEdit(edit, false));
    EXPECT_EQ(m.Names(), (QStringList{"d0", "d1", "d3", "d4", "d6", "d8"}));
}

TEST(ListEdit, ItemsEnteringOneAfterTheOtherAreOnePartHoldingOnlyTheirIds)
{
    CSerialActionModel m;
    Delays(m, 3);
    m.SetSelected(1, true);
    m.CopySelected();
    ListEdit edit;
    m.SetJournal(&edit);
    m.ClearAll();
    // A hundred pauses added in a row become one Insert part. The part holds only their positions
    // until the undo removes the pauses and keeps their names in the part.
    for (int i = 0; i < 100; ++i)
        m.AddPause();
    m.SetJournal(nullptr);
    ASSERT_EQ(edit.parts.size(), 2u);  // the removal, then one insertion
    EXPECT_EQ(edit.parts[1].kind, ListEditPart::Kind::Insert);
    EXPECT_EQ(edit.parts[1].positions.size(), 100u);
    EXPECT_TRUE(edit.parts[1].names.isEmpty());
    EXPECT_TRUE(edit.parts[1].actions.empty());
    const QByteArray after = FormatActionsCsv(m);

    ASSERT_TRUE(m.ApplyEdit(edit, true));
    EXPECT_EQ(m.Names(), (QStringList{"d0", "d1", "d2"}));
    EXPECT_EQ(edit.parts[1].names.size(), 100);  // now held by the edit
    ASSERT_TRUE(m.ApplyEdit(edit, false));
    EXPECT_EQ(FormatActionsCsv(m), after);
}

TEST(ListEdit, RecordsChangedInPlaceSwapWithTheirCopies)
{
    CSerialActionModel m;
    Delays(m, 4);
    std::vector<SerialAction> before = m.Records();
    m.GetAt(1).delay.value = 700;
    m.GetAt(3).delay.value = 900;
    ListEdit edit;
    // AddModified compares the model with the earlier copy of its records and records only the
    // positions that differ, here 1 and 3.
    edit.AddModified(m, before);
    ASSERT_EQ(edit.parts.size(), 1u);
    EXPECT_EQ(edit.parts[0].positions, (std::vector<int>{1, 3}));
    // Undo swaps each record with its copy, so the values return to 1 and 3 (their Delays index).
    // Redo swaps them back to 700 and 900.
    ASSERT_TRUE(m.ApplyEdit(edit, true));
    EXPECT_EQ(V(m.GetAt(1).delay.value), 1);
    EXPECT_EQ(V(m.GetAt(3).delay.value), 3);
    ASSERT_TRUE(m.ApplyEdit(edit, false));
    EXPECT_EQ(V(m.GetAt(1).delay.value), 700);
    EXPECT_EQ(V(m.GetAt(3).delay.value), 900);
}

TEST(ListEdit, AnEditIsRefusedWhenItsItemsAreNotWhereItLeftThem)
{
    CSerialActionModel m;
    Delays(m, 5);
    m.SetSelected(1, true);
    ListEdit edit;
    m.SetJournal(&edit);
    // With item 1 selected, the pause goes in at position 1, and the edit remembers it there.
    m.InsertPause();  // at 1
    m.SetJournal(nullptr);
    // Changed without recording: the inserted item is no longer at 1.
    m.AppendRaw(QStringLiteral("x"), MakeBareAction(ZORV_ITEM_RESET));
    m.ClearSelection();
    m.SetSelected(0, true);
    // Deleting item 0 moves the pause from 1 to 0. ApplyEdit must therefore refuse the edit and
    // leave the list exactly as it is now.
    m.DeleteSelected();
    const QByteArray now = FormatActionsCsv(m);
    EXPECT_FALSE(m.ApplyEdit(edit, true));
    EXPECT_EQ(FormatActionsCsv(m), now);
}

TEST(ListEdit, TheClickedItemStaysOnItsRecordAcrossAnUndo)
{
    CSerialActionModel m;
    Delays(m, 5);
    m.SetSelected(0, true);
    m.SetSelected(1, true);
    ListEdit edit;
    m.SetJournal(&edit);
    m.DeleteSelected();
    m.SetJournal(nullptr);
    m.SetSelected(1, true);
    ASSERT_TRUE(m.OnLeftButtonUp(1));  // d3, at 1 after the deletion
    // Undo puts d0 and d1 back in front of d3, so the current item must follow its record from
    // index 1 to 3; the delay value 3 confirms it is still d3.
    ASSERT_TRUE(m.ApplyEdit(edit, true));
    ASSERT_NE(m.CurAction(), nullptr);
    EXPECT_EQ(m.CurIndex(), 3);
    EXPECT_EQ(V(m.CurAction()->delay.value), 3);
}

}  // namespace

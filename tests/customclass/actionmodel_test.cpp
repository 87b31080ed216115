// The action list model: numbering, capacity, insert, delete, copy and
// paste, and the current-item pointers.
#include <gtest/gtest.h>

#include "actiontestutil.h"
#include "serialactionmodel.h"

namespace {

// Captures each text the model reports through its error reporter, so tests can count messages
// without showing any box.
struct Collector {
    QStringList texts;
    void attach(CSerialActionModel& m)
    {
        // The lambda captures this, so the Collector must stay alive while the model may still
        // report.
        m.SetErrorReporter([this](const QString& t) { texts.append(t); });
    }
};

// Maps an index to one append call per item kind, and any index above 4 appends a pause. The
// Capacity test walks indices 0 to 5.
void Append(CSerialActionModel& m, int kind)
{
    switch (kind) {
    case 0: m.AddSelfMotion(1, Motion(1, 0, 1.0f, 1, 1, 1, 1, 1)); break;
    case 1: m.AddSynMotion(ZeroSyn()); break;
    case 2: m.AddPortOut(0x0401); break;
    case 3: m.AddDelay(10); break;
    case 4: m.AddReset(); break;
    default: m.AddPause(); break;
    }
}

struct NamingCase {
    const char* lastName;  // null: empty list
    int kind;              // appended kind
    const char* expected;
};

class Naming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(Naming, NextItemIsNumberedFromTheLastName)
{
    const NamingCase& c = GetParam();
    CSerialActionModel m;
    // AppendRaw stores the given name as it is, unlike the Add calls, which generate a numbered
    // name.
    if (c.lastName)
        m.AppendRaw(QString::fromUtf8(c.lastName), MakeBareAction(ZORV_ITEM_PAUSE));
    Append(m, c.kind);
    ASSERT_EQ(m.GetCount(), c.lastName ? 2 : 1);
    EXPECT_EQ(m.GetName(m.GetCount() - 1), QString::fromUtf8(c.expected));
}

// The new number is one more than the trailing digits of the last name, or 1 when there are none.
// For example, "序列复位09" gives 10 and "x199" gives 200. "42" gives 3 because only the "2" after the
// first character is read.
INSTANTIATE_TEST_SUITE_P(AppendRule, Naming,
                         ::testing::Values(NamingCase{nullptr, 3, "序列延时1"}, NamingCase{nullptr, 0, "序列单轴运动1"},
                                           NamingCase{"abc", 3, "序列延时1"}, NamingCase{"序列复位09", 4, "序列复位10"},
                                           // numbering runs across kinds
                                           NamingCase{"序列单轴运动5", 3, "序列延时6"},
                                           NamingCase{"序列延时41", 1, "序列多轴运动42"},
                                           NamingCase{"x199", 2, "序列端口输出200"},
                                           NamingCase{"序列动作暂停7", 5, "序列动作暂停8"},
                                           // the first character is never read as a digit
                                           NamingCase{"7", 3, "序列延时1"}, NamingCase{"42", 3, "序列延时3"},
                                           // trailing digits only
                                           NamingCase{"a1b", 3, "序列延时1"}));

TEST(ActionModel, AppendStoresKindAndFields)
{
    CSerialActionModel m;
    m.AddSelfMotion(4, Motion(2, 1, -7.5f, 11, 12, 13, 14, 0));
    m.AddPortOut(0x0405);
    // 65535, the largest uint16_t value, is stored unchanged as a delay.
    m.AddDelay(65535);
    m.AddReset();
    m.AddPause();
    ASSERT_EQ(m.GetCount(), 5);
    EXPECT_EQ(m.GetAt(0).kind, ZORV_ITEM_SELF);
    EXPECT_EQ(m.GetAt(0).self.axis, 4);
    EXPECT_TRUE(SameMotion(m.GetAt(0).self.motion, Motion(2, 1, -7.5f, 11, 12, 13, 14, 0)));
    EXPECT_EQ(m.GetAt(1).kind, ZORV_ITEM_PORTOUT);
    EXPECT_EQ(V(m.GetAt(1).portOut.value), 0x0405);
    EXPECT_EQ(V(m.GetAt(2).delay.value), 65535);
    EXPECT_EQ(m.GetAt(3).kind, ZORV_ITEM_RESET);
    EXPECT_EQ(m.GetAt(4).kind, ZORV_ITEM_PAUSE);
    // The pause at index 4 is numbered 5, one more than the number in the previous item's name.
    EXPECT_EQ(m.GetName(4), QStringLiteral("序列动作暂停5"));
}

struct CapacityCase {
    uint16_t max;
};

class Capacity : public ::testing::TestWithParam<CapacityCase> {};

// The model is filled exactly to max with delays and reports nothing. Then one append of each of
// the six kinds is tried: all are refused, the count stays at max, and six messages arrive.
TEST_P(Capacity, AppendBeyondTheMaximumIsRefusedWithAMessage)
{
    CSerialActionModel m;
    Collector c;
    c.attach(m);
    m.SetMaxCount(GetParam().max);
    for (int i = 0; i < GetParam().max; ++i)
        ASSERT_TRUE(m.AddDelay(static_cast<uint16_t>(i)));
    EXPECT_TRUE(c.texts.isEmpty());
    for (int kind = 0; kind < 6; ++kind)
        Append(m, kind);
    EXPECT_EQ(m.GetCount(), GetParam().max);
    ASSERT_EQ(c.texts.size(), 6);
    EXPECT_EQ(c.texts.first(), QStringLiteral("数量超过限制！"));
}

INSTANTIATE_TEST_SUITE_P(ActionAndResetTable, Capacity, ::testing::Values(CapacityCase{1200}, CapacityCase{10}));

TEST(ActionModel, InsertGoesBeforeTheLowestSelectedAndIgnoresTheMaximum)
{
    CSerialActionModel m;
    Collector c;
    c.attach(m);
    // The maximum equals the three items added below, yet all six inserts succeed with no message,
    // so inserting ignores SetMaxCount.
    m.SetMaxCount(3);
    m.AddDelay(1);
    m.AddDelay(2);
    m.AddDelay(3);
    m.SetSelected(1, true);
    m.SetSelected(2, true);
    // Each insert lands directly before the lowest selected index, and that index moves down by
    // one each time. The six new items therefore appear in call order before the former item 1.
    EXPECT_TRUE(m.InsertSelfMotion(2, Motion(1, 0, 1, 1, 1, 1, 1, 1)));
    EXPECT_TRUE(m.InsertPortOut(0x0801));
    EXPECT_TRUE(m.InsertDelay(9));
    EXPECT_TRUE(m.InsertReset());
    EXPECT_TRUE(m.InsertPause());
    EXPECT_TRUE(m.InsertSynMotion(ZeroSyn()));
    EXPECT_TRUE(c.texts.isEmpty());
    // Inserted items get a "-" suffix instead of a number.
    const QStringList expected{
        QStringLiteral("序列延时1"),     QStringLiteral("序列分散运动-"), QStringLiteral("序列端口输出-"),
        QStringLiteral("序列延时-"),     QStringLiteral("序列复位-"),     QStringLiteral("序列动作暂停-"),
        QStringLiteral("序列多轴运动-"), QStringLiteral("序列延时2"),     QStringLiteral("序列延时3")};
    EXPECT_EQ(m.Names(), expected);
    // The selection stayed on the formerly selected items; the current item
    // is the lowest of them.
    EXPECT_EQ(m.GetSelectedIndexes(), (std::vector<int>{7, 8}));
    EXPECT_EQ(m.CurSel(), 7);
    ASSERT_NE(m.CurAction(), nullptr);
    EXPECT_EQ(V(m.CurAction()->delay.value), 2);
    // Index 2 holds the port output, the second insert, which confirms the call order.
    EXPECT_EQ(V(m.GetAt(2).portOut.value), 0x0801);
}

TEST(ActionModel, InsertWithoutSelectionDoesNothing)
{
    CSerialActionModel m;
    m.AddDelay(1);
    // With no selection there is no insert position, so the call returns false and adds nothing.
    EXPECT_FALSE(m.InsertDelay(2));
    EXPECT_FALSE(m.InsertPause());
    EXPECT_EQ(m.GetCount(), 1);
}

TEST(ActionModel, PasteStopsBeforeTheFixedBoundWithItsMessage)
{
    CSerialActionModel m;
    Collector c;
    c.attach(m);
    // The bound tested here is fixed and separate from SetMaxCount(2000). With 1197 items, two
    // pasted items fit and the third is refused, so the count stops at 1199.
    m.SetMaxCount(2000);
    for (int i = 0; i < 3; ++i)
        m.AddDelay(static_cast<uint16_t>(100 + i));
    for (int i = 0; i < 3; ++i)
        m.SetSelected(i, true);
    m.CopySelected();
    // Copying clears the selection.
    EXPECT_EQ(m.GetSelectedCount(), 0);
    for (int i = 3; i < 1197; ++i)
        m.AddPause();
    ASSERT_EQ(m.GetCount(), 1197);
    // PasteAtEnd returns how many items it added, here 2 of the 3 copied, and reports a single
    // message for the refused rest.
    EXPECT_EQ(m.PasteAtEnd(), 2);
    EXPECT_EQ(m.GetCount(), 1199);
    EXPECT_EQ(c.texts, QStringList{QStringLiteral("数量超过1000！")});
    EXPECT_EQ(V(m.GetAt(1197).delay.value), 100);
    EXPECT_EQ(V(m.GetAt(1198).delay.value), 101);

    // Inserting the copy obeys the same bound.
    c.texts.clear();
    m.SetSelected(0, true);
    // At 1199 items, no copied item fits, so InsertCopied returns 0 and reports the same message
    // once.
    EXPECT_EQ(m.InsertCopied(), 0);
    EXPECT_EQ(c.texts, QStringList{QStringLiteral("数量超过1000！")});
}

TEST(ActionModel, InsertCopiedLandsBeforeTheSelectionInCopiedOrder)
{
    CSerialActionModel m;
    for (int i = 1; i <= 5; ++i)
        m.AddDelay(static_cast<uint16_t>(i));
    m.SetSelected(3, true);
    m.SetSelected(1, true);
    m.CopySelected();
    m.SetSelected(2, true);
    // Items 1 and 3 are copied in list order (delays 2 then 4), whatever order they were selected
    // in. They are inserted before index 2, giving 1,2,2,4,3,4,5, and the copies keep their names.
    EXPECT_EQ(m.InsertCopied(), 2);
    std::vector<int> delays;
    for (const SerialAction& a : m.Records())
        delays.push_back(a.delay.value);
    EXPECT_EQ(delays, (std::vector<int>{1, 2, 2, 4, 3, 4, 5}));
    EXPECT_EQ(m.GetName(2), QStringLiteral("序列延时2"));
    EXPECT_EQ(m.GetName(3), QStringLiteral("序列延时4"));
    EXPECT_EQ(m.GetSelectedCount(), 0);

    // Nothing selected: the copy goes to the end.
    EXPECT_EQ(m.InsertCopied(), 2);
    // The copy buffer survives an insert, so the same two items are appended again at positions 7
    // and 8.
    EXPECT_EQ(V(m.GetAt(7).delay.value), 2);
    EXPECT_EQ(V(m.GetAt(8).delay.value), 4);
}

TEST(ActionModel, CopyWithNothingSelectedKeepsThePreviousCopy)
{
    CSerialActionModel m;
    m.AddDelay(1);
    m.AddDelay(2);
    m.SetSelected(1, true);
    m.CopySelected();
    ASSERT_EQ(m.GetCopiedCount(), 1);
    // Copying with nothing selected leaves the buffer unchanged.
    m.CopySelected();
    EXPECT_EQ(m.GetCopiedCount(), 1);
    EXPECT_EQ(m.CopiedNames(), QStringList{QStringLiteral("序列延时2")});
    EXPECT_EQ(V(m.CopiedActions()[0].delay.value), 2);
}

TEST(ActionModel, DeletingAScatteredSelectionKeepsNamesAndRecordsPaired)
{
    CSerialActionModel m;
    for (int i = 0; i < 9; ++i)
        m.AddDelay(static_cast<uint16_t>(i));
    for (int i : {2, 5, 7})
        m.SetSelected(i, true);
    // Clicking the selected item 5 makes it current, so the test can check that deleting clears
    // both pointers.
    ASSERT_TRUE(m.OnLeftButtonUp(5));
    // Items 2, 5 and 7 are removed together. The later items shift down, but each name stays with
    // its own record.
    m.DeleteSelected();
    ASSERT_EQ(m.GetCount(), 6);
    const std::vector<int> kept{0, 1, 3, 4, 6, 8};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(V(m.GetAt(i).delay.value), kept[static_cast<size_t>(i)]);
        // Each item was named after its position: 序列延时(n+1).
        EXPECT_EQ(m.GetName(i), QStringLiteral("序列延时%1").arg(kept[static_cast<size_t>(i)] + 1));
    }
    EXPECT_EQ(m.GetSelectedCount(), 0);
    EXPECT_EQ(m.CurAction(), nullptr);
    EXPECT_EQ(m.PrevAction(), nullptr);
}

TEST(ActionModel, ClickMovesTheCurrentItemAndKeepsThePreviousOne)
{
    CSerialActionModel m;
    for (int i = 0; i < 4; ++i)
        m.AddDelay(static_cast<uint16_t>(i));
    // No selection: the click is ignored.
    EXPECT_FALSE(m.OnLeftButtonUp(1));
    EXPECT_EQ(m.CurSel(), -1);
    m.SetSelected(1, true);
    ASSERT_TRUE(m.OnLeftButtonUp(1));
    ASSERT_TRUE(m.OnLeftButtonUp(3));
    EXPECT_EQ(m.CurSel(), 3);
    EXPECT_EQ(m.CurAction(), &m.GetAt(3));
    EXPECT_EQ(m.PrevAction(), &m.GetAt(1));

    // Appending may move the array; the pointers follow their records.
    for (int i = 0; i < 500; ++i)
        m.AddPause();
    // The pointers are rechecked against GetAt after 500 appends, so they must track records
    // rather than keep stale addresses.
    EXPECT_EQ(m.CurAction(), &m.GetAt(3));
    EXPECT_EQ(m.PrevAction(), &m.GetAt(1));
    EXPECT_EQ(V(m.PrevAction()->delay.value), 1);

    m.ClearAll();
    EXPECT_EQ(m.CurAction(), nullptr);
    EXPECT_EQ(m.PrevAction(), nullptr);
    // ClearAll drops both pointers but leaves CurSel at its last value, while GetFirstSelected
    // reports -1.
    EXPECT_EQ(m.CurSel(), 3);  // left as it was
    EXPECT_EQ(m.GetFirstSelected(), -1);
}

// Name of the item whose record p is, or "null"/"none" when p is null or
// not an element of the list.
QString NameOf(const CSerialActionModel& m, const SerialAction* p)
{
    if (!p)
        return QStringLiteral("null");
    // Compares addresses, so a pointer matches only the very record it points at, not an equal
    // copy.
    for (int i = 0; i < m.GetCount(); ++i) {
        if (&m.GetAt(i) == p)
            return m.GetName(i);
    }
    return QStringLiteral("none");
}

// Five delays a..e of 10..50 ms; d clicked last, b before it.
void FiveDelaysWithDCurrentAndBPrevious(CSerialActionModel& m)
{
    const char* const names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        m.AppendRaw(QLatin1String(names[i]), MakeWordAction(ZORV_ITEM_DELAY, static_cast<uint16_t>(10 * (i + 1))));
    m.SetSelected(0, true);  // a click counts only with a selection
    ASSERT_TRUE(m.OnLeftButtonUp(1));
    ASSERT_TRUE(m.OnLeftButtonUp(3));
    // Clearing the selection leaves both pointers set, so each test starts from d and b with
    // nothing selected.
    m.ClearSelection();
    ASSERT_EQ(NameOf(m, m.CurAction()), QStringLiteral("d"));
    ASSERT_EQ(NameOf(m, m.PrevAction()), QStringLiteral("b"));
}

TEST(ActionModel, InsertMakesTheSelectedItemCurrentAndKeepsTheOldCurrentOnItsRecord)
{
    CSerialActionModel m;
    FiveDelaysWithDCurrentAndBPrevious(m);
    m.SetSelected(2, true);  // c
    ASSERT_TRUE(m.InsertPause());
    // The pause lands before c, which moves c to index 3 and d to index 4.
    EXPECT_EQ(m.Names(), (QStringList{"a", "b", "序列动作暂停-", "c", "d", "e"}));
    // The old current item d moved to index 4 and becomes the previous one;
    // the selected item c (now index 3) becomes the current one.
    EXPECT_EQ(NameOf(m, m.PrevAction()), QStringLiteral("d"));
    EXPECT_EQ(NameOf(m, m.CurAction()), QStringLiteral("c"));
    EXPECT_EQ(m.CurSel(), 3);
    EXPECT_EQ(V(m.PrevAction()->delay.value), 40);

    // The editors write through the current item: the write lands on c.
    m.CurAction()->delay.value = 333;
    EXPECT_EQ(V(m.GetAt(3).delay.value), 333);
    // The inserted pause at index 2 is untouched by the write.
    EXPECT_EQ(V(m.GetAt(2).kind), ZORV_ITEM_PAUSE);
}

TEST(ActionModel, InsertingCopiedItemsKeepsTheCurrentAndPreviousItemsOnTheirRecords)
{
    CSerialActionModel m;
    FiveDelaysWithDCurrentAndBPrevious(m);
    m.SetSelected(4, true);  // e
    m.CopySelected();
    m.SetSelected(0, true);  // before a: both d and b move down
    ASSERT_EQ(m.InsertCopied(), 1);
    m.SetSelected(3, true);  // before c (now index 3): d moves, b does not
    ASSERT_EQ(m.InsertCopied(), 1);
    // Inserting e before a shifts everything by one, putting b at 2 and d at 4. The second insert
    // before c at index 3 moves d to 5 while b stays at 2.
    EXPECT_EQ(m.Names(), (QStringList{"e", "a", "b", "e", "c", "d", "e"}));
    EXPECT_EQ(NameOf(m, m.CurAction()), QStringLiteral("d"));
    EXPECT_EQ(NameOf(m, m.PrevAction()), QStringLiteral("b"));
    m.CurAction()->delay.value = 444;
    m.PrevAction()->delay.value = 222;
    EXPECT_EQ(V(m.GetAt(5).delay.value), 444);
    EXPECT_EQ(V(m.GetAt(2).delay.value), 222);
    EXPECT_EQ(V(m.GetAt(4).delay.value), 30);  // c untouched
}

TEST(ActionModel, RenameReplacesCommasAndLineBreaksAndRefusesAnEmptyName)
{
    CSerialActionModel m;
    m.AddDelay(7);
    EXPECT_TRUE(m.Rename(0, QStringLiteral("a,b\r\nc")));
    // The comma becomes a full-width comma, and \r and \n each become a space, which gives two
    // spaces between b and c.
    EXPECT_EQ(m.GetName(0), QStringLiteral("a，b  c"));
    // An empty name is refused, and both the old name and the record stay as they were.
    EXPECT_FALSE(m.Rename(0, QString()));
    EXPECT_EQ(m.GetName(0), QStringLiteral("a，b  c"));
    EXPECT_EQ(V(m.GetAt(0).delay.value), 7);
    // Index 1 is out of range for a one-item list, so the rename is refused.
    EXPECT_FALSE(m.Rename(1, QStringLiteral("x")));
}

TEST(ActionModel, ReadBackNamesCountPerKind)
{
    // ReadBackName joins a per-kind label for kinds 0 to 5 with the given count. Kind 6 has no
    // label and gives an empty string.
    EXPECT_EQ(ReadBackName(0, 0), QStringLiteral("单轴运动0"));
    EXPECT_EQ(ReadBackName(1, 3), QStringLiteral("多轴运动3"));
    EXPECT_EQ(ReadBackName(2, 0), QStringLiteral("端口输出0"));
    EXPECT_EQ(ReadBackName(3, 12), QStringLiteral("延时12"));
    EXPECT_EQ(ReadBackName(4, 1), QStringLiteral("复位序列1"));
    EXPECT_EQ(ReadBackName(5, 0), QStringLiteral("暂停0"));
    EXPECT_TRUE(ReadBackName(6, 0).isEmpty());
}

}  // namespace

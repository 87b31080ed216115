// Table downloads and read-backs: the loop, its progress and the stopping
// rule against a scripted link, and the bytes through the simulated
// controller.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "../customclass/actiontestutil.h"
#include "seqtransfer.h"
#include "zorvseqlink.h"
#include "zorvsim.h"

namespace {

// A controller table held in memory; queries of index failAt and later fail.
class ScriptLink : public ISequenceLink {
public:
    // Items the scripted controller holds: GetCount reports its size and GetItem returns them by
    // index.
    std::vector<SerialAction> table;
    // Only a positive result writes the count; zero or negative leaves it untouched.
    int countResult = 1;
    // First index whose query fails; -1 for none.
    int failAt = -1;
    // The write at this index returns -5; every other write returns 18.
    int failWriteAt = -1;
    // Every SetItem call in order, the failed one included.
    std::vector<std::pair<SeqTable, uint16_t>> writes;
    // Counts GetItem calls, failed ones too.
    int queries = 0;

    int SetItem(SeqTable t, uint16_t index, const SerialAction*) override
    {
        writes.emplace_back(t, index);
        return index == failWriteAt ? -5 : 18;
    }
    int GetCount(SeqTable, uint16_t* count) override
    {
        if (countResult > 0)
            *count = static_cast<uint16_t>(table.size());
        return countResult;
    }
    int GetItem(SeqTable, uint16_t index, SerialAction* a) override
    {
        ++queries;
        // Every index at or past failAt fails, not just that one.
        if (failAt >= 0 && index >= failAt)
            return 0;
        *a = table.at(index);
        return 1;
    }
    int Run(SeqTable, uint16_t) override { return 3; }
    int Stop(uint8_t) override { return 2; }
    int Continue() override { return 1; }
};

// Single-axis, synchronised, single-axis, pause: two of one kind apart, to show per-kind
// numbering.
std::vector<SerialAction> SingleMultiSinglePause()
{
    return {MakeSelfAction(0, Motion(2, 0, 1.0f, 1, 1, 1, 0, 1)), MakeSynAction(ZeroSyn()),
            MakeSelfAction(3, Motion(1, 1, 2.0f, 2, 2, 2, 0, 0)), MakeBareAction(ZORV_ITEM_PAUSE)};
}

TEST(Download, WritesEveryItemInOrderWithProgressAndGoesOnAfterAFailure)
{
    ScriptLink link;
    link.failWriteAt = 1;
    std::vector<int> progress;
    const std::vector<SerialAction> items(3, MakeWordAction(ZORV_ITEM_DELAY, 1));
    // The failed write at index 1 does not end the loop: all three are written, and 1 is expected
    // back where the successful runs return 0. Progress is an integer percent: 100×1/3 = 33,
    // 100×2/3 = 66, then 100.
    EXPECT_EQ(DownloadSequence(link, SeqTable::Reset, items, [&](int p) { progress.push_back(p); }), 1);
    ASSERT_EQ(link.writes.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(link.writes[i].first, SeqTable::Reset);
        EXPECT_EQ(link.writes[i].second, i);
    }
    EXPECT_EQ(progress, (std::vector<int>{33, 66, 100}));
}

TEST(Download, AnEmptyListWritesNothing)
{
    ScriptLink link;
    int calls = 0;
    // No items: no writes, no progress calls, 0 returned.
    EXPECT_EQ(DownloadSequence(link, SeqTable::Action, {}, [&](int) { ++calls; }), 0);
    EXPECT_TRUE(link.writes.empty());
    EXPECT_EQ(calls, 0);
}

// The loop with the count query after it: what the tool (and any caller
// that wants to know what the controller holds) uses.
TEST(DownloadTable, AsksForTheCountOnlyOnceEveryItemWasWritten)
{
    ScriptLink link;
    // Three are sent but the count says 2, so stored differs from total and complete() is false.
    link.table.assign(2, MakeWordAction(ZORV_ITEM_DELAY, 1));  // the controller says 2
    const std::vector<SerialAction> items(3, MakeWordAction(ZORV_ITEM_DELAY, 1));
    std::vector<std::pair<int, int>> progress;
    SeqDownloadOptions o;
    o.progress = [&](int d, int t) { progress.emplace_back(d, t); };
    const SeqDownload d = DownloadTable(link, SeqTable::Action, items, o);
    EXPECT_EQ(d.total, 3);
    EXPECT_EQ(d.written, 3);
    EXPECT_TRUE(d.countRead);
    EXPECT_EQ(d.stored, 2);
    EXPECT_FALSE(d.complete());
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));

    link.table.resize(3);
    // A count of 3 makes it complete; a failed count (-1) leaves countRead false and the download
    // incomplete, though every write succeeded.
    EXPECT_TRUE(DownloadTable(link, SeqTable::Action, items).complete());
    link.countResult = -1;
    const SeqDownload lost = DownloadTable(link, SeqTable::Action, items);
    EXPECT_FALSE(lost.countRead);
    EXPECT_FALSE(lost.complete());
}

TEST(DownloadTable, EndsAtAFailedWriteOrAStopWhenAsked)
{
    ScriptLink link;
    link.failWriteAt = 1;
    const std::vector<SerialAction> items(4, MakeWordAction(ZORV_ITEM_DELAY, 1));
    SeqDownloadOptions o;
    // With stopAtFailure the loop ends at index 1: two writes were attempted, one counts as
    // written, and no count is read.
    o.stopAtFailure = true;
    const SeqDownload failed = DownloadTable(link, SeqTable::Reset, items, o);
    EXPECT_EQ(failed.firstFailed, 1);
    EXPECT_EQ(failed.written, 1);
    EXPECT_FALSE(failed.countRead) << "no count after a failed write";
    EXPECT_EQ(link.writes.size(), 2u);

    link.writes.clear();
    link.failWriteAt = -1;
    int asked = 0;
    // The stop callback is asked before each item and answers true on its third call, so two items
    // are written and stopped is set.
    o.stop = [&] { return ++asked > 2; };
    const SeqDownload stopped = DownloadTable(link, SeqTable::Reset, items, o);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.written, 2);
    EXPECT_EQ(link.writes.size(), 2u);
    EXPECT_FALSE(stopped.countRead);
}

TEST(ReadBack, NamesByKindWithOneCounterPerKind)
{
    ScriptLink link;
    link.table = SingleMultiSinglePause();
    link.table.push_back(MakeWordAction(ZORV_ITEM_PORTOUT, 1));
    link.table.push_back(MakeWordAction(ZORV_ITEM_DELAY, 1));
    link.table.push_back(MakeBareAction(ZORV_ITEM_RESET));
    // Kind 9 adds to count 9 but gets no name and no action, leaving eight; each kind numbers its
    // own items from 0, so the second pause is "暂停1".
    link.table.push_back(MakeBareAction(9));  // no name: skipped
    link.table.push_back(MakeBareAction(ZORV_ITEM_PAUSE));
    const SeqReadBack r = ReadBackSequence(link, SeqTable::Action);
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(r.count, 9);
    EXPECT_EQ(r.names, (QStringList{"单轴运动0", "多轴运动0", "单轴运动1", "暂停0", "端口输出0", "延时0", "复位序列0",
                                    "暂停1"}));
    ASSERT_EQ(r.actions.size(), 8u);
    EXPECT_TRUE(SameItem(r.actions[2], link.table[2]));
}

// Comparing a table with what was sent needs it as the controller holds
// it: keepStored keeps every item, an unknown kind too, in index order.
TEST(ReadBack, KeepStoredKeepsEveryItemAsTheControllerHoldsIt)
{
    ScriptLink link;
    link.table = {MakeSelfAction(0, Motion(2, 0, 1.0f, 1, 1, 1, 0, 1)), MakeBareAction(9),
                  MakeBareAction(ZORV_ITEM_PAUSE)};
    SeqReadOptions o;
    o.keepStored = true;
    const SeqReadBack r = ReadBackTable(link, SeqTable::Action, o);
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(r.names, (QStringList{"单轴运动0", "暂停0"}));
    ASSERT_EQ(r.stored.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameItem(r.stored[i], link.table[i])) << i;

    // Without it only the named items are kept; a failed query ends the
    // stored items where the others end.
    EXPECT_TRUE(ReadBackSequence(link, SeqTable::Action).stored.empty());
    // Index 2 fails, so stored ends with the two items before it and failedIndex names 2.
    link.failAt = 2;
    const SeqReadBack cut = ReadBackTable(link, SeqTable::Action, o);
    EXPECT_EQ(cut.failedIndex, 2);
    EXPECT_EQ(cut.stored.size(), 2u);
}

TEST(ReadBack, StopsAtTheFirstFailedQueryAndKeepsTheItemsBefore)
{
    ScriptLink link;
    link.table = SingleMultiSinglePause();
    link.table.push_back(MakeBareAction(ZORV_ITEM_PAUSE));
    link.table.push_back(MakeBareAction(ZORV_ITEM_PAUSE));
    // Of six items, queries 0 to 3 are made and the fourth fails; the last progress is (3, 6),
    // three of six done.
    link.failAt = 3;
    std::vector<std::pair<int, int>> progress;
    const SeqReadBack r = ReadBackSequence(link, SeqTable::Action, [&](int d, int t) { progress.emplace_back(d, t); });
    EXPECT_FALSE(r.complete());
    EXPECT_TRUE(r.countRead);
    EXPECT_EQ(r.failedIndex, 3);
    EXPECT_EQ(r.names, (QStringList{"单轴运动0", "多轴运动0", "单轴运动1"}));
    EXPECT_EQ(link.queries, 4);  // nothing asked after the failure
    EXPECT_EQ(progress.back(), std::make_pair(3, 6));
}

TEST(ReadBack, AStopEndsItBetweenItems)
{
    ScriptLink link;
    link.table = SingleMultiSinglePause();
    int asked = 0;
    // The stop answers true on its third ask: items 0 and 1 are read and the stop comes before
    // item 2, which failedIndex reports.
    const SeqReadBack r = ReadBackSequence(link, SeqTable::Action, {}, [&] { return ++asked > 2; });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.failedIndex, 2);
    EXPECT_EQ(link.queries, 2);
    EXPECT_EQ(r.names, (QStringList{"单轴运动0", "多轴运动0"}));
}

TEST(ReadBack, AFailedCountAsksNothingElse)
{
    ScriptLink link;
    link.table = SingleMultiSinglePause();
    // A count result of 0 counts as failure: no item is queried and no name produced.
    link.countResult = 0;
    const SeqReadBack r = ReadBackSequence(link, SeqTable::Reset);
    EXPECT_FALSE(r.countRead);
    EXPECT_EQ(link.queries, 0);
    EXPECT_TRUE(r.names.isEmpty());
}

// ---- through the simulated controller -------------------------------------------

class SimTransfer : public ::testing::Test {
protected:
    CZorvSequenceLink link;
    void SetUp() override
    {
        // Each test starts from a cleared simulator with no latency, an open device and an empty
        // transfer log, so log indexes count only this test's transfers.
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        ASSERT_NE(ZORV_USB_OpenDevice(), 0);
        zorvsim_log_clear();
    }
    void TearDown() override { ZORV_USB_CloseDevice(); }
};

TEST_F(SimTransfer, DownloadSendsEachItemAtItsIndexAndReadsBackTheSame)
{
    std::vector<SerialAction> items = SingleMultiSinglePause();
    items.push_back(MakeWordAction(ZORV_ITEM_DELAY, 500));
    // 0 when every write succeeded; simulator table 0 gets the five items and table 1 none.
    EXPECT_EQ(DownloadSequence(link, SeqTable::Action, items), 0);
    EXPECT_EQ(zorvsim_table_count(0), 5);
    EXPECT_EQ(zorvsim_table_count(1), 0);
    // the delay at index 4: 0x54, index 4, kind 3, 500 little-endian
    ZorvSimTransfer t;
    // The last logged transfer is the write of the last item.
    ASSERT_TRUE(zorvsim_log_get(zorvsim_log_count() - 1, &t));
    EXPECT_EQ(std::vector<uint8_t>(t.bytes, t.bytes + t.length),
              (std::vector<uint8_t>{0x54, 0x04, 0x00, 0x03, 0xF4, 0x01}));

    const SeqReadBack r = ReadBackSequence(link, SeqTable::Action);
    ASSERT_TRUE(r.complete());
    ASSERT_EQ(r.actions.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_TRUE(SameItem(r.actions[i], items[i], false)) << i;
    EXPECT_EQ(r.names, (QStringList{"单轴运动0", "多轴运动0", "单轴运动1", "暂停0", "延时0"}));
}

// A table holds 4000 items: the 4001st is written and dropped, and only the
// count read afterwards tells.
TEST_F(SimTransfer, TheCountAfterADownloadTellsWhatTheControllerKept)
{
    const std::vector<SerialAction> items(4001, MakeWordAction(ZORV_ITEM_DELAY, 3));
    // All 4001 are written, but the count reads 4000, so the download is not complete.
    const SeqDownload d = DownloadTable(link, SeqTable::Action, items);
    EXPECT_EQ(d.written, 4001);
    EXPECT_TRUE(d.countRead);
    EXPECT_EQ(d.stored, 4000);
    EXPECT_FALSE(d.complete());
    ZorvSimTransfer t;
    ASSERT_TRUE(zorvsim_log_get(zorvsim_log_count() - 2, &t));
    EXPECT_EQ(std::vector<uint8_t>(t.bytes, t.bytes + t.length), (std::vector<uint8_t>{0x65}));
}

// Reset-table items go to simulator table 1, leave table 0 empty, and read back from the reset
// table by name.
TEST_F(SimTransfer, ResetTableGoesToItsOwnCommands)
{
    const std::vector<SerialAction> items{MakeWordAction(ZORV_ITEM_DELAY, 7), MakeWordAction(ZORV_ITEM_PORTOUT, 0x405)};
    DownloadSequence(link, SeqTable::Reset, items);
    EXPECT_EQ(zorvsim_table_count(1), 2);
    EXPECT_EQ(zorvsim_table_count(0), 0);
    const SeqReadBack r = ReadBackSequence(link, SeqTable::Reset);
    EXPECT_EQ(r.names, (QStringList{"延时0", "端口输出0"}));
}

TEST_F(SimTransfer, AReadBackWhoseFourthItemGetsNoReplyKeepsThree)
{
    DownloadSequence(link, SeqTable::Action, SingleMultiSinglePause());
    // The count takes one read, each item two: the eighth read is the first
    // half of item 3.
    uint16_t count = 0;
    // Reading the count and the first three items through the plain link shows they answer, so the
    // failure below comes only from the missing reply.
    ASSERT_EQ(link.GetCount(SeqTable::Action, &count), 1);
    ASSERT_EQ(count, 4);
    SerialAction a;
    for (uint16_t i = 0; i < 3; ++i)
        ASSERT_EQ(link.GetItem(SeqTable::Action, i, &a), 1);
    // Now the same through the read-back, with the reply to item 3 missing.
    class FailFourth : public CZorvSequenceLink {
    public:
        // Arms one failed read just before item 3 is asked, then reads through the base link.
        int GetItem(SeqTable t, uint16_t index, SerialAction* out) override
        {
            if (index == 3)
                zorvsim_fail_reads(1, 0);
            return CZorvSequenceLink::GetItem(t, index, out);
        }
    } failing;
    const SeqReadBack r = ReadBackSequence(failing, SeqTable::Action);
    EXPECT_EQ(r.failedIndex, 3);
    EXPECT_EQ(r.names, (QStringList{"单轴运动0", "多轴运动0", "单轴运动1"}));
}

}  // namespace

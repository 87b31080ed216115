/*
 * Runs the item-by-item transfers of a sequence table over an ISequenceLink. DownloadTable writes
 * the items and can then query the count. ReadBackTable queries the count first, then each item,
 * and names the known kinds. The other two functions wrap these with fixed options.
 */
#include "seqtransfer.h"

#include <cstring>

#include "serialactionmodel.h"

int DownloadSequence(ISequenceLink& link, SeqTable table, const std::vector<SerialAction>& actions,
                     const std::function<void(int percent)>& progress)
{
    SeqDownloadOptions options;
    options.readCount = false;
    if (progress)
        options.progress = [&progress](int done, int total) {
            progress(static_cast<int>(static_cast<long long>(done) * 100 / total));
        };
    return DownloadTable(link, table, actions, options).failedWrites;
}

SeqDownload DownloadTable(ISequenceLink& link, SeqTable table, const std::vector<SerialAction>& actions,
                          const SeqDownloadOptions& options)
{
    SeqDownload d;
    // Indexes are 16 bits wide, so at most 65536 items (0..65535) are sent.
    d.total = static_cast<int>(std::min<size_t>(actions.size(), 65536));
    for (int i = 0; i < d.total; ++i) {
        // A stop returns before the count query, leaving countRead false.
        if (options.stop && options.stop()) {
            d.stopped = true;
            return d;
        }
        ++d.attempted;
        if (link.SetItem(table, static_cast<uint16_t>(i), &actions[size_t(i)]) > 0) {
            ++d.written;
        } else {
            if (d.firstFailed < 0)
                d.firstFailed = i;
            ++d.failedWrites;
            // Here the loop returns before progress is reported for the failed item.
            if (options.stopAtFailure)
                return d;
        }
        if (options.progress)
            options.progress(i + 1, d.total);
    }
    // The count is only worth reading when every item was written.
    if (d.total == 0 || d.failedWrites > 0 || !options.readCount)
        return d;
    uint16_t count = 0;
    d.countRead = link.GetCount(table, &count) > 0;
    d.stored = d.countRead ? count : 0;
    return d;
}

SeqReadBack ReadBackSequence(ISequenceLink& link, SeqTable table,
                             const std::function<void(int done, int total)>& progress,
                             const std::function<bool()>& stop)
{
    SeqReadOptions options;
    options.progress = progress;
    options.stop = stop;
    return ReadBackTable(link, table, options);
}

SeqReadBack ReadBackTable(ISequenceLink& link, SeqTable table, const SeqReadOptions& options)
{
    SeqReadBack r;
    uint16_t count = 0;
    // A failed count query leaves countRead false and asks for no items.
    if (link.GetCount(table, &count) <= 0)
        return r;
    r.countRead = true;
    r.count = count;
    if (options.keepStored)
        r.stored.reserve(count);
    // One counter per kind 0..ZORV_ITEM_PAUSE numbers the names: the second pause item, for
    // example, gets counter value 1.
    int counters[ZORV_ITEM_PAUSE + 1] = {};
    for (int i = 0; i < r.count; ++i) {
        if (options.stop && options.stop()) {
            r.stopped = true;
            r.failedIndex = i;
            break;
        }
        SerialAction a;
        // The record is zeroed so that fields the link does not fill read as zero.
        std::memset(&a, 0, sizeof a);
        if (link.GetItem(table, static_cast<uint16_t>(i), &a) <= 0) {
            r.failedIndex = i;
            break;
        }
        if (options.keepStored)
            r.stored.push_back(a);
        if (options.progress)
            options.progress(i + 1, r.count);
        // Unknown kinds still reach stored and progress, but get no name and are not kept in
        // actions.
        if (a.kind > ZORV_ITEM_PAUSE)
            continue;
        r.names.append(ReadBackName(a.kind, counters[a.kind]++));
        r.actions.push_back(a);
    }
    return r;
}

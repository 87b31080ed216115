#include "seqtransfer.h"

#include <cstring>

#include "serialactionmodel.h"

int DownloadSequence(ISequenceLink& link, SeqTable table, const std::vector<SerialAction>& actions,
                     const std::function<void(int percent)>& progress)
{
    const size_t n = std::min<size_t>(actions.size(), 65536);
    int failed = 0;
    for (size_t i = 0; i < n; ++i) {
        if (link.SetItem(table, static_cast<uint16_t>(i), &actions[i]) <= 0)
            ++failed;
        if (progress)
            progress(static_cast<int>((i + 1) * 100 / n));
    }
    return failed;
}

SeqReadBack ReadBackSequence(ISequenceLink& link, SeqTable table,
                             const std::function<void(int done, int total)>& progress)
{
    SeqReadBack r;
    uint16_t count = 0;
    if (link.GetCount(table, &count) <= 0)
        return r;
    r.countRead = true;
    r.count = count;
    int counters[ZORV_ITEM_PAUSE + 1] = {};
    for (int i = 0; i < r.count; ++i) {
        SerialAction a;
        std::memset(&a, 0, sizeof a);
        if (link.GetItem(table, static_cast<uint16_t>(i), &a) <= 0) {
            r.failedIndex = i;
            break;
        }
        if (progress)
            progress(i + 1, r.count);
        if (a.kind > ZORV_ITEM_PAUSE)
            continue;
        r.names.append(ReadBackName(a.kind, counters[a.kind]++));
        r.actions.push_back(a);
    }
    return r;
}

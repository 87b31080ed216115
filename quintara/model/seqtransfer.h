// Transfers of a whole sequence table between an action list and the
// controller, without any window: the download loop of the two editors and
// the read-back that names items by kind. The editors and zorvctl share it
// (zorvctl's download, read-back and download --verify).
//
// Both run on the calling thread and block in the link's calls; the
// progress function is called after every item.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "zorvrecords.h"

// Which of the controller's two stored sequences a transfer addresses.
enum class SeqTable { Action, Reset };

// The library calls behind the two editors' tables. CZorvSequenceLink
// (zorvseqlink.h) forwards them to zorvlink's exports, the program's device
// session to its link; results are theirs (writes: bytes written, 0 or a
// negative error; queries 1 / 0 / -1).
class ISequenceLink {
public:
    virtual ~ISequenceLink() = default;
    // ZORV_USB_SetSerialAction / ZORV_USB_SetResetSerial
    virtual int SetItem(SeqTable table, uint16_t index, const SerialAction* action) = 0;
    // ZORV_USB_GetSerActCnt / ZORV_USB_GetRstSerCnt
    virtual int GetCount(SeqTable table, uint16_t* count) = 0;
    // ZORV_USB_GetSerActItem / ZORV_USB_GetRstSerItem
    virtual int GetItem(SeqTable table, uint16_t index, SerialAction* action) = 0;
    // ZORV_USB_ExcSerailAction / ZORV_USB_ExcResetSerail
    virtual int Run(SeqTable table, uint16_t firstIndex) = 0;
    // ZORV_USB_SerailActionStop: 1 terminates, 0 pauses the action table.
    virtual int Stop(uint8_t mode) = 0;
    // ZORV_USB_SerailActionContinue
    virtual int Continue() = 0;
};

// Writes actions[i] at index i for every i, in order, whatever each write
// returns (a failed write does not stop the loop). After item i of n,
// progress gets (i + 1) * 100 / n. Returns the number of writes that did not
// report a positive result. Only the first 65536 items can be addressed; a
// longer list is cut there (the 16-bit index would wrap onto earlier items).
int DownloadSequence(ISequenceLink& link, SeqTable table, const std::vector<SerialAction>& actions,
                     const std::function<void(int percent)>& progress = {});

// How DownloadTable went. The controller takes its table's length from the
// items written, and holds no more than it has room for: only the count
// read afterwards says whether it holds the table that was sent.
struct SeqDownload {
    int total = 0;           // items to send (the list, at most 65536)
    int written = 0;         // items whose write reported success
    int attempted = 0;       // items whose write was made (all, unless stopped)
    int failedWrites = 0;    // writes that did not report a positive result
    int firstFailed = -1;    // index of the first of them, -1 when none
    bool stopped = false;    // the stop function ended the loop before the last item
    bool countRead = false;  // the item count was read after the last item (readCount)
    int stored = 0;          // that count
    // Every item written and the controller holds exactly that many.
    bool complete() const { return !stopped && failedWrites == 0 && countRead && stored == total; }
};

struct SeqDownloadOptions {
    // End at the first failed write (the command-line tool) instead of going
    // on with the next item (the editors).
    bool stopAtFailure = false;
    // Asked before every item; true ends the loop there.
    std::function<bool()> stop;
    // After every item (also one whose write failed, where the loop goes
    // on): items done and the total.
    std::function<void(int done, int total)> progress;
    // Ask the controller for its item count once every item was written.
    bool readCount = true;
};

// The download loop with its options, followed, when every item was
// written, by the count query: the controller's answer is in `stored`.
// Nothing is sent for an empty list (and no count asked).
SeqDownload DownloadTable(ISequenceLink& link, SeqTable table, const std::vector<SerialAction>& actions,
                          const SeqDownloadOptions& options = {});

// What a read-back delivered.
struct SeqReadBack {
    bool countRead = false;  // false: the count query failed; nothing else was asked
    int count = 0;           // items the controller reported
    int failedIndex = -1;    // index whose query failed first (or that was not asked after a
                             // stop), or -1 when all arrived
    bool stopped = false;    // the stop function ended the read
    QStringList names;       // one per item kept, by the kind-counter rule
    std::vector<SerialAction> actions;
    // With SeqReadOptions::keepStored: every item that arrived, in index
    // order, those of unknown kinds too (the table as the controller holds
    // it, for comparing it with what was sent). Empty otherwise.
    std::vector<SerialAction> stored;
    bool complete() const { return countRead && failedIndex < 0; }
};

struct SeqReadOptions {
    // After each successful item query: items asked, and the count.
    std::function<void(int done, int total)> progress;
    // Asked before every item query; true ends the read there as `stopped`,
    // with failedIndex at the item not asked.
    std::function<bool()> stop;
    // Fill SeqReadBack::stored as well.
    bool keepStored = false;
};

// The read-back with its options; ReadBackSequence below is this without
// keepStored.
SeqReadBack ReadBackTable(ISequenceLink& link, SeqTable table, const SeqReadOptions& options);

// Reads the table: the count, then item 0 .. count-1, stopping at the first
// query whose result is not positive (the items before it are kept). Items
// are named by kind with one counter per kind from 0 ("单轴运动0", "多轴运动0",
// "端口输出0", "延时0", "复位序列0", "暂停0"); an item of a kind above 5 is
// skipped. progress gets (items asked, count) after each successful query.
// stop, when given, is asked before every item query: true ends the read
// there as `stopped`, with failedIndex at the item not asked.
SeqReadBack ReadBackSequence(ISequenceLink& link, SeqTable table,
                             const std::function<void(int done, int total)>& progress = {},
                             const std::function<bool()>& stop = {});

// zorvctl download, read-back, run, run-reset, pause, continue and
// terminate: the controller's two stored tables, moved by the editors' own
// transfer code (seqtransfer) and kept in the editors' table files.
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ctlcommand.h"
#include "ctlfiles.h"
#include "ctlsignal.h"
#include "ctlutil.h"
#include "drvderive.h"
#include "packets.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"
#include "seqtransfer.h"
#include "zorvlink.h"
#include "zorvseqlink.h"

using namespace ctl;

namespace {

// Gives the table's name for messages: the reset table when reset is true, the action table
// otherwise.
const char* TableName(bool reset)
{
    return reset ? "reset table" : "action table";
}

// FILE:LINE:COLUMN warnings on standard error for the values of a loaded
// table file that do not fit their field, with what is sent.
void WarnValues(std::ostream& err, const std::string& file, const CsvLoadResult& r)
{
    // One warning per value note that was kept. Each note names its field, the text in the file,
    // the field's range and the value that will be sent instead.
    for (const CsvValueNote& v : r.valueNotes)
        err << file << ":" << Num(v.line) << ":" << Num(v.column) << ": warning: " << Str(v.field) << " " << Str(v.text)
            << " does not fit its field (" << Str(v.range) << "); " << Str(v.sent)
            << " is sent, as the program reads it\n";
    // valueNoteCount can exceed the notes kept, so the remainder is summed on one line. For
    // example, a count of 25 with 20 notes kept prints "5 more value(s)".
    const long long more = r.valueNoteCount - static_cast<long long>(r.valueNotes.size());
    if (more > 0)
        err << file << ": warning: " << Num(more) << " more value(s) do not fit their field\n";
}

// download --verify: the table read back, every item as the controller
// holds it (unknown kinds too), compared with the file's items as they
// travel on the wire.
int Verify(CtlCommandContext& ctl, const CSerialActionModel& model, bool reset)
{
    std::ostream& err = ctl.Err();
    const char* table = TableName(reset);
    // keepStored makes the read-back fill got.stored with every item as held, which the byte
    // comparison below indexes by item.
    CZorvSequenceLink link;
    SeqReadOptions options;
    options.keepStored = true;
    options.progress = [&ctl](int done, int total) { ctl.Progress("verifying", done, total); };
    // Polled between items, so a signal ends the read at an item boundary and sets got.stopped.
    options.stop = [] { return CaughtSignal() != 0; };
    const SeqReadBack got = ReadBackTable(link, reset ? SeqTable::Reset : SeqTable::Action, options);
    // This runs inside DownloadCommand's SignalGuard scope, so the caught signal belongs to this
    // run. The download already succeeded, which the message says. The return follows the shell's
    // 128 + signal convention.
    if (got.stopped) {
        ctl.EndProgressLine();
        const int sig = CaughtSignal();
        err << "zorvctl: verify interrupted by " << SignalName(sig) << " after " << Num(got.failedIndex) << " of "
            << Num(got.count) << " items; the download itself is complete\n";
        return 128 + sig;
    }
    if (!got.countRead)
        return ctl.Lost("verifying: the item count query");
    if (!got.complete())
        return ctl.Lost("verifying: reading item " + Num(got.failedIndex));
    const int n = model.GetCount();
    // The counts are checked first because the loop below indexes got.stored up to the file's
    // count.
    if (got.count != n) {
        err << "zorvctl: verify failed: the controller's " << table << " holds " << Num(got.count)
            << " item(s), the file " << Num(n) << "\n";
        return kZorvctlVerifyFailed;
    }
    // Compared as they travel on the wire: what the file's item packs to
    // against what the controller sent back.
    int differing = 0;
    for (int i = 0; i < n; ++i) {
        // Zeroed buffers of the largest packed size; each pack call returns how many of those
        // bytes it used.
        uint8_t want[zorv::kPackedItemMax] = {}, have[zorv::kPackedItemMax] = {};
        const size_t wn = zorv::PackSerialItem(model.GetAt(i), want);
        const size_t hn = zorv::PackSerialItem(got.stored[static_cast<size_t>(i)], have);
        // Items match only when both packed lengths and all packed bytes are equal.
        if (wn == hn && std::memcmp(want, have, wn) == 0)
            continue;
        // Every differing item is counted, but only the first ten are described, to bound the
        // output.
        if (++differing <= 10) {
            err << "zorvctl: verify failed: item " << Num(i) << " (\"" << Str(model.GetName(i)) << "\") differs";
            // b stops at the first byte that differs, or at the end of the shorter packing.
            size_t b = 0;
            while (b < wn && b < hn && want[b] == have[b])
                ++b;
            char bytes[96];
            // If b lies inside both packings, the items differ at that byte. Otherwise one packing
            // is a prefix of the other and the lengths are reported. For example, with wn 12 and
            // hn 10 and the first 10 bytes equal, b ends at 10 and the length message is printed.
            if (b < wn && b < hn)
                std::snprintf(bytes, sizeof bytes, ": byte %zu is 0x%02X on the controller, 0x%02X in the file", b,
                              have[b], want[b]);
            else
                std::snprintf(bytes, sizeof bytes, ": %zu packed bytes on the controller, %zu in the file", hn, wn);
            err << bytes << "\n";
        }
    }
    if (differing) {
        err << "zorvctl: " << Num(differing) << " of " << Num(n) << " item(s) differ\n";
        return kZorvctlVerifyFailed;
    }
    ctl.Out() << "verified " << Num(n) << " item(s): the controller's " << table << " matches the file\n";
    return kZorvctlOk;
}

int RunTable(CtlCommandContext& ctl, bool reset, uint16_t from)
{
    // The wait timeout is parsed before Open, so a bad option is refused without contacting the
    // controller.
    long long timeoutMs = -1;
    if (const int rc = ParseWaitTimeout(ctl, true, &timeoutMs))
        return rc;
    if (const int rc = ctl.Open())
        return rc;
    // The controller ignores a start beyond its table: say so instead of
    // "sent" for a run that never starts.
    uint16_t count = 0;
    const char* table = TableName(reset);
    // A return below 1 from the count query counts as a lost controller.
    if ((reset ? ZORV_USB_GetRstSerCnt(&count) : ZORV_USB_GetSerActCnt(&count)) < 1)
        return ctl.Lost(std::string("the ") + table + "'s item count query");
    // With count 0 every start fails. With count 5 and --from 5 the message reads "holds 5 item(s)
    // (0-4); item 5 is beyond it". When the start is 0 (the reset table, or no --from), this
    // branch means the table is empty, hence "nothing to run".
    if (from >= count) {
        ctl.Err() << "zorvctl: the controller's " << table << " holds " << Num(count) << " item(s)"
                  << (count ? " (0-" + Num(count - 1) + ")" : std::string()) << "; "
                  << (reset || !ctl.Flag("--from") ? std::string("nothing to run")
                                                   : "item " + Num(from) + " is beyond it")
                  << "\n";
        return kZorvctlTableCount;
    }
    // The reset table is always run from item 0; the action table from the start given.
    const int rc = reset ? ctl.Sent("run reset table", ZORV_USB_ExcResetSerail(0))
                         : ctl.Sent("run action table from item " + Num(from), ZORV_USB_ExcSerailAction(from));
    // The wait runs only after a successful send and only when --wait was given.
    if (rc || !ctl.Flag("--wait"))
        return rc;
    return WaitUntil(ctl, 0, true, timeoutMs, true);
}

}  // namespace

int DownloadCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    // Assumes the caller supplied the file as the first positional argument.
    const std::string& file = pos[0];
    std::ostream& err = ctl.Err();
    const bool reset = ctl.Flag("--reset");
    // Supplies the verb forms the loader uses in its messages.
    const TableFileUse use{"download", "downloaded", "downloads"};
    CSerialActionModel model;
    CsvLoadResult r;
    // With --params, the parameter file is loaded first, and its derived scaling goes to the table
    // loader for converting step counts.
    if (ctl.Flag("--params")) {
        // The old layout holds step counts; the parameter file says how many
        // steps make a millimetre on each axis.
        CDrvParamRecords records;
        CDrvDerive derive;
        if (const int rc = LoadParamFile(err, ctl.Opt("--params"), records, &derive))
            return rc;
        if (const int rc = LoadTableFile(err, file, use, ctl.Flag("--partial"), model, &r, &derive))
            return rc;
    } else if (const int rc = LoadTableFile(err, file, use, ctl.Flag("--partial"), model, &r)) {
        return rc;
    }
    // A nonzero stopLine means loading stopped early; the items read before that line are still
    // downloaded.
    if (r.stopLine && model.GetCount() > 0)
        err << "zorvctl: downloading the " << Num(model.GetCount()) << " item(s) read before it\n";
    const int n = model.GetCount();
    const char* table = TableName(reset);
    if (n == 0) {
        // A download cannot empty a table: the controller takes the length
        // from the items written, and zero items write nothing.
        err << "zorvctl: " << file << " holds no items; nothing was downloaded and the controller's " << table
            << " was left as it is\n";
        return kZorvctlBadFile;
    }
    // Item numbers run 0-65535, the same range --from accepts, so at most 65536 items fit.
    if (n > 65536) {
        err << "zorvctl: " << file << " holds " << Num(n) << " items; a table has at most 65536\n";
        return kZorvctlBadFile;
    }
    // Reset-table kinds are checked before the controller is opened, so a bad item means nothing
    // is sent.
    if (reset) {
        for (int i = 0; i < n; ++i)
            if (model.GetAt(i).kind > ZORV_ITEM_DELAY) {
                err << "zorvctl: item " << Num(i) << " (\"" << Str(model.GetName(i)) << "\") is of kind "
                    << Num(model.GetAt(i).kind) << "; the reset table holds kinds 0-3 only; nothing was downloaded\n";
                return kZorvctlBadFile;
            }
    }
    // Value warnings are printed only once the file has passed every rejection above.
    WarnValues(err, file, r);
    if (const int rc = ctl.Open())
        return rc;
    // A signal ends the download between two items; what reached the
    // controller is said, as for a lost controller.
    SignalGuard guard;
    // The guard stays in scope through the Verify call at the end, so a signal during verification
    // is also caught.
    CZorvSequenceLink link;
    SeqDownloadOptions options;
    // The download ends at the first failed write instead of going on with later items.
    options.stopAtFailure = true;
    options.stop = [] { return CaughtSignal() != 0; };
    options.progress = [&ctl](int done, int total) { ctl.Progress("downloading", done, total); };
    const SeqDownload d = DownloadTable(link, reset ? SeqTable::Reset : SeqTable::Action, model.Records(), options);
    // Describes how much arrived. For example, 3 gives "3 item(s) (0-2) reached…", and 0 gives "0
    // item(s) reached…" with no range.
    const auto arrived = [&](int items) {
        return Num(items) + " item(s)" + (items ? " (0-" + Num(items - 1) + ")" : std::string()) +
               " reached the controller's " + table;
    };
    // A failed write is reported ahead of a stop by signal.
    if (d.failedWrites) {
        ctl.EndProgressLine();
        err << "zorvctl: controller lost: writing item " << Num(d.firstFailed) << " of " << Num(n) << " failed; "
            << arrived(d.written) << "\n";
        return kZorvctlLost;
    }
    if (d.stopped) {
        ctl.EndProgressLine();
        const int sig = CaughtSignal();
        err << "zorvctl: download interrupted by " << SignalName(sig) << " after " << Num(d.written) << " of " << Num(n)
            << " items; " << arrived(d.written) << "\n";
        return 128 + sig;
    }
    if (!d.countRead)
        return ctl.Lost("reading the " + std::string(table) + "'s item count after the download (" + Num(n) +
                        " items were written)");
    // A shorter stored count means the controller ran out of room.
    if (d.stored != n) {
        err << "zorvctl: the controller's " << table << " holds " << Num(d.stored) << " item(s), but " << Num(n)
            << " were sent" << (d.stored < n ? " (it has no room for more)" : "") << "\n";
        return kZorvctlTableCount;
    }
    // Flushed so this line appears before verification's progress output starts.
    ctl.Out() << "downloaded " << Num(n) << " item(s) to the " << table << "\n" << std::flush;
    if (ctl.Flag("--verify"))
        return Verify(ctl, model, reset);
    return kZorvctlOk;
}

int ReadBackCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    const std::string& file = pos[0];
    std::ostream& err = ctl.Err();
    const bool reset = ctl.Flag("--reset");
    // A folder name is refused before the controller is opened, so nothing is read for a file that
    // cannot be written.
    if (NamesFolder(file)) {
        err << "zorvctl: " << FileWriteProblem(file, EISDIR, "a table file") << "; nothing was read\n";
        return kZorvctlBadFile;
    }
    if (const int rc = ctl.Open())
        return rc;
    // The editors' read-back: the same names and the same stopping rule;
    // a signal ends it between two items like a lost controller.
    SignalGuard guard;
    CZorvSequenceLink link;
    // The read-back polls the caught signal between items and reports progress as it goes.
    const SeqReadBack got = ReadBackSequence(
        link, reset ? SeqTable::Reset : SeqTable::Action,
        [&ctl](int done, int total) { ctl.Progress("reading", done, total); }, [] { return CaughtSignal() != 0; });
    if (!got.countRead)
        return ctl.Lost("item count query");
    const bool partial = ctl.Flag("--partial");
    // The signal is taken only when the read was stopped. An incomplete read without a stop is
    // treated as a lost controller.
    const int sig = got.stopped ? CaughtSignal() : 0;
    if (!got.complete()) {
        ctl.EndProgressLine();
        if (sig)
            err << "zorvctl: read-back interrupted by " << SignalName(sig) << " after " << Num(got.failedIndex)
                << " of " << Num(got.count) << " items; ";
        else
            err << "zorvctl: controller lost: reading item " << Num(got.failedIndex) << " of " << Num(got.count)
                << " failed; ";
        // Without --partial, an incomplete read leaves any existing file untouched.
        if (!partial) {
            err << file << " was not written\n";
            return sig ? 128 + sig : kZorvctlLost;
        }
        err << "saving the " << Num(int(got.actions.size())) << " item(s) read before it\n";
    }
    CSerialActionModel model;
    // names and actions are parallel, one name per item read.
    for (size_t i = 0; i < got.actions.size(); ++i)
        model.AppendRaw(got.names[qsizetype(i)], got.actions[i]);
    const CsvSaveResult s = SaveActionsCsv(model, QString::fromLocal8Bit(file.c_str()));
    // opened false means the file could not be created. cause set means writing failed after
    // opening, and the message states that the old file is unchanged.
    if (!s.opened) {
        err << "zorvctl: cannot create " << file << ": " << ErrorText(s.sysError) << "\n";
        return kZorvctlBadFile;
    }
    if (s.cause) {
        err << "zorvctl: writing " << file << " failed: " << ErrorText(s.sysError) << "; the old file is unchanged\n";
        return kZorvctlBadFile;
    }
    // A partial save still ends with the failure code, so scripts can tell it from a full
    // read-back.
    if (!got.complete())
        return sig ? 128 + sig : kZorvctlLost;
    ctl.Out() << "read " << Num(model.GetCount()) << " item(s) from the " << TableName(reset) << " into " << file
              << "\n";
    return kZorvctlOk;
}

int RunCommand(CtlCommandContext& ctl, const std::vector<std::string>&)
{
    unsigned long from = 0;
    // The 65535 bound keeps the value within uint16_t for the cast below.
    if (ctl.Flag("--from") && !ParseUnsigned(ctl.Opt("--from"), 65535, from))
        return ctl.Usage("--from needs an item number 0-65535");
    return RunTable(ctl, false, static_cast<uint16_t>(from));
}

int RunResetCommand(CtlCommandContext& ctl, const std::vector<std::string>&)
{
    return RunTable(ctl, true, 0);
}

int PauseCommand(CtlCommandContext& ctl, const std::vector<std::string>&)
{
    if (const int rc = ctl.Open())
        return rc;
    // Pause and terminate use the same call; argument 0 pauses here and 1 terminates in
    // TerminateCommand.
    return ctl.Sent("pause", ZORV_USB_SerailActionStop(0));
}

int ContinueCommand(CtlCommandContext& ctl, const std::vector<std::string>&)
{
    if (const int rc = ctl.Open())
        return rc;
    return ctl.Sent("continue", ZORV_USB_SerailActionContinue());
}

int TerminateCommand(CtlCommandContext& ctl, const std::vector<std::string>&)
{
    if (const int rc = ctl.Open())
        return rc;
    return ctl.Sent("terminate", ZORV_USB_SerailActionStop(1));
}

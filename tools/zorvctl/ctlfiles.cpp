/*
 * Turns the results of the table-file and driver-parameter-file loaders into zorvctl's messages
 * and exit codes. Each function runs its loader, writes the explanation to err and returns
 * kZorvctlBadFile or kZorvctlOk. LoadTableFile checks the outcomes in a fixed order: unreadable,
 * oversized, wrong layout, malformed line. The TableFileUse words fill in what was not done.
 */
#include "ctlfiles.h"

#include "ctlutil.h"
#include "platform/profile.h"
#include "serialactionmodel.h"
#include "zorvctl.h"

namespace ctl {

int LoadTableFile(std::ostream& err, const std::string& file, const TableFileUse& use, bool partial,
                  CSerialActionModel& model, CsvLoadResult* r, const CDrvDerive* oldLayout)
{
    const QString path = QString::fromLocal8Bit(file.c_str());
    *r = oldLayout ? LoadOldActionsCsv(model, path, *oldLayout) : LoadActionsCsv(model, path);
    // A too-large file can also carry a cause, so it is left out here and gets its own message
    // below.
    if (!r->opened || (r->cause && !r->tooLarge)) {
        plat::BoundedRead read;
        // The loader's result is recast as a BoundedRead so that FileReadProblem words it like any
        // other unreadable file. An opened file with a cause counts as a failed read.
        read.status = r->opened ? plat::BoundedRead::ReadFailed : plat::BoundedRead::OpenFailed;
        read.error = r->sysError;
        err << "zorvctl: " << FileReadProblem(file, read, "a table file", kCsvMaxFileBytes) << "\n";
        return kZorvctlBadFile;
    }
    if (r->tooLarge) {
        err << "zorvctl: " << file << " is far larger than any table file (" << Num(r->fileBytes)
            << " bytes; a table holds at most " << Num(kCsvMaxItems) << " items, a table file at most "
            << Num(kCsvMaxFileBytes) << " bytes); nothing was " << use.done << "\n";
        return kZorvctlBadFile;
    }
    if (oldLayout && r->currentHeader) {
        // Read as the old layout, a current file's value types would be
        // taken as targets and every later field shifted by one.
        err << "zorvctl: " << file << " has the current layout (its header names the value types), not the "
            << "old one; --params is for old-layout files: " << use.verb << " it without --params; nothing was "
            << use.done << "\n";
        return kZorvctlBadFile;
    }
    // The malformed line is reported with its file and line number whether or not partial is set.
    // With partial the load still returns kZorvctlOk, and the items before it stay in model.
    if (r->stopLine) {
        err << file << ":" << Num(r->stopLine) << ": malformed line: " << Str(r->stopReason) << "\n";
        // Gives the count read before the bad line, e.g. "--partial downloads the 12 item(s) read
        // before it".
        if (!partial) {
            err << "zorvctl: nothing was " << use.done << " (--partial " << use.does << " the " << Num(r->items)
                << " item(s) read before it)\n";
            return kZorvctlBadFile;
        }
    }
    return kZorvctlOk;
}

int LoadParamFile(std::ostream& err, const std::string& file, CDrvParamRecords& records, CDrvDerive* derive)
{
    const DrvParamFileRead r = LoadDrvParamFileReporting(QString::fromLocal8Bit(file.c_str()), &records, derive);
    if (r.ok())
        return kZorvctlOk;
    // A file that reads fine but has no valid key in its section gets a different message from a
    // file that cannot be read.
    if (!r.file.ok())
        err << "zorvctl: "
            << FileReadProblem(file, r.file, "a driver parameter file",
                               static_cast<unsigned long long>(plat::kProfileMaxBytes))
            << "\n";
    else
        err << "zorvctl: " << file << " holds no driver parameters (no valid " << Str(DrvParamKey())
            << " value in section " << Str(DrvParamSection()) << ")\n";
    return kZorvctlBadFile;
}

}  // namespace ctl

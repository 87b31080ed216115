// zorvctl params get | set: the six drivers' parameters, read and written
// as the program's driver parameter editor does, and its .zqddp files.
#include <QString>

#include <cerrno>
#include <string>
#include <vector>

#include "ctlcommand.h"
#include "ctlfiles.h"
#include "ctlformat.h"
#include "ctlutil.h"
#include "drvparamfile.h"
#include "zorvlink.h"

using namespace ctl;

namespace {

// The -o target and its name are checked before the controller is opened. All six axes are then
// read, and the parameters are printed before the file is written, so a failed save has still
// shown them.
int ParamsGet(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    std::ostream& err = ctl.Err();
    if (pos.size() != 1)
        return ctl.Usage("params get takes no file argument; -o FILE.zqddp saves");
    const bool save = ctl.Flag("-o");
    // A folder fails here as a write error (EISDIR) instead of as a bad name, and the message says
    // that nothing was read.
    if (save && NamesFolder(ctl.Opt("-o"))) {
        err << "zorvctl: " << FileWriteProblem(ctl.Opt("-o"), EISDIR, "a driver parameter file (.zqddp)")
            << "; nothing was read\n";
        return kZorvctlBadFile;
    }
    if (save && !IsDrvParamFileName(QString::fromLocal8Bit(ctl.Opt("-o").c_str())))
        return ctl.Usage("a driver parameter file must end in .zqddp");
    if (const int rc = ctl.Open())
        return rc;
    CDrvParamRecords records;
    // The first axis that cannot be read ends the command, before anything is printed or saved, so
    // a file never holds only some of the axes.
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a)
        if (ZORV_USB_GetDriverParam(static_cast<uint8_t>(a), &records[a]) < 1)
            return ctl.Lost("reading the driver parameters of axis " + Num(a + 1));
    const bool json = ctl.Flag("--json");
    // The JSON text gets its closing newline added here.
    ctl.Out() << (json ? ParamsJson(records.data()) + "\n" : ParamsText(records.data()));
    if (save) {
        const std::string& file = ctl.Opt("-o");
        int error = 0;
        if (!WriteDrvParamFile(QString::fromLocal8Bit(file.c_str()), records, &error)) {
            err << "zorvctl: " << FileWriteProblem(file, error, "a driver parameter file") << "\n";
            return kZorvctlBadFile;
        }
        // With --json this confirmation line is left out, so standard output holds the JSON alone.
        if (!json)
            ctl.Out() << "saved to " << file << "\n";
    }
    return kZorvctlOk;
}

// The file is loaded and checked before the controller is opened, so a bad file leaves every
// driver as it was.
int ParamsSet(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    if (pos.size() != 2 || ctl.Flag("-o") || ctl.Flag("--json"))
        return ctl.Usage("params set takes one driver parameter file and no options");
    const std::string& file = pos[1];
    CDrvParamRecords records;
    if (const int rc = LoadParamFile(ctl.Err(), file, records, nullptr))
        return rc;
    if (const int rc = ctl.Open())
        return rc;
    // The axes are written in order and the first failure stops the loop. For example, a failure
    // at a = 2 (axis 3) reports that "axes 1-2 have the file's parameters".
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a)
        if (ZORV_USB_SetDriverParam(static_cast<uint8_t>(a), &records[a]) <= 0) {
            ctl.Err() << "zorvctl: controller lost: writing the driver parameters of axis " << Num(a + 1) << " failed; "
                      << (a ? "axes 1-" + Num(a) + " have the file's parameters" : "nothing was written") << "\n";
            return kZorvctlLost;
        }
    ctl.Out() << "driver parameters of axes 1-6 written from " << file << "\n";
    return kZorvctlOk;
}

}  // namespace

// The first positional word picks the subcommand, and both subcommands receive the whole list; any
// other word is a usage error.
int ParamsCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    if (pos[0] == "get")
        return ParamsGet(ctl, pos);
    if (pos[0] == "set")
        return ParamsSet(ctl, pos);
    return ctl.Usage("params needs get or set");
}

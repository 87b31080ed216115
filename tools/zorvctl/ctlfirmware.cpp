// zorvctl firmware: the program's firmware update engine (softupdate) with
// the dialog's image reader, from the command line.
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

#include "ctlcommand.h"
#include "ctlsignal.h"
#include "ctlutil.h"
#include "firmwareimage.h"
#include "softupdate.h"
#include "zorvfirmwarelink.h"

using namespace ctl;

// Reads and checks the image before the controller is opened, so a bad file never reaches it. It
// then runs the update engine with progress and sleep callbacks that also look for a caught
// signal. Finally it turns the engine's outcome into a message and an exit code.
int FirmwareCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    const std::string& file = pos[0];
    std::ostream& err = ctl.Err();
    std::ostream& out = ctl.Out();
    // The dialog's reader: bounded by the largest image the loader takes.
    const FirmwareImageFile f = LoadFirmwareImage(QString::fromLocal8Bit(file.c_str()));
    // The size is checked first, so a too-large image is refused with its size in bytes rather
    // than as a read error.
    if (f.status == FirmwareImageFile::TooLarge) {
        err << "zorvctl: " << file << " is " << Num(static_cast<long long>(f.size))
            << " bytes; the controller's loader takes at most " << Num(static_cast<long long>(kMaxFirmwareImageBytes))
            << " bytes; nothing was sent\n";
        return kZorvctlBadFile;
    }
    if (f.status != FirmwareImageFile::Loaded) {
        plat::BoundedRead r;
        r.status =
            f.status == FirmwareImageFile::OpenFailed ? plat::BoundedRead::OpenFailed : plat::BoundedRead::ReadFailed;
        r.error = f.error;
        err << "zorvctl: " << FileReadProblem(file, r, "a firmware image", kMaxFirmwareImageBytes) << "\n";
        return kZorvctlBadFile;
    }
    const QByteArray& image = f.image;
    // An image that loaded but holds no bytes reaches this point with status Loaded, so it needs
    // its own check.
    if (image.isEmpty()) {
        err << "zorvctl: " << file << " is empty\n";
        return kZorvctlBadFile;
    }
    // A nonzero code from Open has already been reported and is returned as it is.
    if (const int rc = ctl.Open())
        return rc;

    CZorvFirmwareLink link;
    CSoftUpdateEngine engine(link);
    engine.SetImage(image);
    SignalGuard guard;
    // A signal only sets a flag; pass it on to the engine between its steps:
    // at its waits and after every data frame.
    engine.SetProgress([&](int p) {
        if (CaughtSignal())
            engine.RequestStop();
        ctl.Progress("firmware", p, 100);
    });
    // A signal seen before a wait is passed to the engine as a stop request. The wait itself still
    // goes through the tool's sleep hook.
    engine.SetSleep([&](int ms) {
        if (CaughtSignal())
            engine.RequestStop();
        ctl.Hooks().sleep(ms);
    });
    char sum[16];
    // The checksum is computed from the image alone and printed in hex before any stage runs.
    // snprintf keeps the text within the 16-byte buffer.
    std::snprintf(sum, sizeof sum, "0x%X", CSoftUpdateEngine::ImageChecksum(image));
    out << "updating firmware with " << file << " (" << Num(image.size()) << " bytes, checksum " << sum << ")\n"
        << std::flush;
    const SoftUpdOutcome outcome = engine.Run();
    ctl.EndProgressLine();
    // Read after Run, so that the messages can tell an interrupted update from a failed one.
    const int sig = CaughtSignal();
    // The engine closed and reopened the link itself; whatever is open now
    // is closed at the end as usual.
    switch (outcome) {
    case SoftUpdOutcome::Done: out << "firmware updated\n"; return kZorvctlOk;
    // The image was written and only the reconnection failed. With a signal, the message therefore
    // says that the wait for USB was interrupted, not the update.
    case SoftUpdOutcome::DoneNoUsb:
        if (sig)
            err << "zorvctl: firmware written; interrupted by " << SignalName(sig)
                << " while waiting for the controller to come back on USB\n";
        else
            err << "zorvctl: firmware written, but the controller did not come back on USB\n";
        return kZorvctlFirmwareNoUsb;
    case SoftUpdOutcome::Aborted:
    default: {
        // Index 0 is the blank fallback: a stage outside 1-5, e.g. 0, is printed with its number
        // and empty parentheses.
        static const char* const kStage[] = {"", "prepare", "begin", "data", "verify", "finish"};
        const int s = engine.EndStage();
        err << "zorvctl: firmware update " << (sig ? std::string("interrupted by ") + SignalName(sig) : "failed")
            << " in stage " << Num(s) << " (" << kStage[s >= 1 && s <= 5 ? s : 0] << ")";
        // Only the data stage reports how far the transfer got, as bytes sent of the image size.
        if (s == 3)
            err << " after " << Num(engine.BytesSent()) << " of " << Num(image.size()) << " bytes";
        // A cause is added only without a signal. A refusal names the stage, and stage 5 adds that
        // the controller stays in its loader. A stage 1 failure without a refusal means it did not
        // reconnect. Anything else is reported as no reply.
        if (!sig) {
            if (engine.EndReply() == CSoftUpdateEngine::Reply::Refused)
                err << ": the controller refused the stage" << (s == 5 ? "; it stays in its loader" : "");
            else if (s == 1)
                err << ": the controller did not come back on USB after the prepare stage";
            else
                err << ": no reply from the controller";
        }
        err << "\n";
        return kZorvctlFirmwareFailed;
    }
    }
}

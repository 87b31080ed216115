// zorvctl status, version, progress and wait: what the controller reports,
// once or polled, and the wait that other commands end with (--wait).
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "ctlcommand.h"
#include "ctlformat.h"
#include "ctlsignal.h"
#include "ctlutil.h"
#include "zorvlink.h"

using namespace ctl;

namespace {

// Polling period of wait and --watch: the program's status polling rate.
constexpr int kPollMs = 100;

// Runs sample once, or with watch every poll period until a signal or a
// closed output.
int Watch(CtlCommandContext& ctl, bool watch, const std::function<int()>& sample)
{
    // The guard lives for the whole loop, so Ctrl+C ends a watch instead of killing it. sample
    // runs at least once, and any nonzero code it returns ends the loop at once.
    SignalGuard guard;
    // first forces one pass without --watch. After that, a stream that stops being good, such as a
    // closed output, ends the watch.
    for (bool first = true; first || (watch && !CaughtSignal() && ctl.Out().good()); first = false) {
        if (const int rc = sample())
            return rc;
        ctl.Out() << std::flush;
        if (watch)
            ctl.Hooks().sleep(kPollMs);  // a signal ends the loop at the next step
    }
    return kZorvctlOk;
}

}  // namespace

// Sets *ms to -1 (no limit) or to the seconds rounded to milliseconds, so "1.5" gives 1500 and the
// ceiling of 1e6 s gives 1e9 ms. needsWait is for commands where --timeout only makes sense
// together with --wait.
int ParseWaitTimeout(CtlCommandContext& ctl, bool needsWait, long long* ms)
{
    *ms = -1;
    if (ctl.Flag("--timeout")) {
        double s = 0;
        // Up to about eleven days.
        if (!ParseDecimal(ctl.Opt("--timeout"), s) || s < 0 || s > 1e6)
            return ctl.Usage("--timeout needs a number of seconds, 0-1000000");
        *ms = std::llround(s * 1000.0);
    }
    // This runs after the number is parsed, so a malformed value is reported first.
    if (needsWait && ctl.Flag("--timeout") && !ctl.Flag("--wait"))
        return ctl.Usage("--timeout goes with --wait");
    return kZorvctlOk;
}

// Polls every kPollMs until every axis in mask reports motionState 0 and, with runDone, no
// sequence runs. It ends with kZorvctlOk, 128 plus the signal, kZorvctlTimeout or a lost
// controller.
int WaitUntil(CtlCommandContext& ctl, unsigned mask, bool runDone, long long timeoutMs, bool settle)
{
    std::ostream& out = ctl.Out();
    const ZorvctlHooks& hooks = ctl.Hooks();
    SignalGuard guard;
    // start is taken before the settle pause, so the pause counts against the timeout.
    const int64_t start = hooks.nowMs();
    if (settle)
        hooks.sleep(static_cast<int>(timeoutMs >= 0 && timeoutMs < kPollMs ? timeoutMs : kPollMs));
    for (;;) {
        std::string moving;
        // A mask of 0 skips the status query altogether, as in wait --run-done.
        if (mask) {
            DevStatus st;
            if (ZORV_USB_GetAllStatus(&st) < 1)
                return ctl.Lost("status query");
            for (int a = 0; a < ZORV_AXIS_COUNT; ++a)
                if ((mask >> a) & 1 && st.axis[a].motionState != 0)
                    moving += (moving.empty() ? "" : ", ") + Num(a + 1);
        }
        SerMotStatus seq;
        std::memset(&seq, 0, sizeof seq);
        // seq is zeroed first, so without runDone its running field reads 0.
        if (runDone && ZORV_USB_GetCurSerMotStatus(&seq) < 1)
            return ctl.Lost("sequence progress query");
        const bool running = runDone && seq.running != 0;
        if (moving.empty() && !running) {
            // 0x3F has the bits of all six axes (bits 0-5).
            if (mask == 0x3F) {
                out << "every axis stopped";
            } else if (mask) {
                std::string axes;
                for (int a = 0; a < ZORV_AXIS_COUNT; ++a)
                    if ((mask >> a) & 1)
                        axes += (axes.empty() ? "" : ", ") + Num(a + 1);
                out << "axis " << axes << " stopped";
            }
            if (runDone)
                out << (mask ? "; " : "") << "no sequence running";
            out << "\n" << std::flush;
            return kZorvctlOk;
        }
        auto still = [&] {
            std::string s;
            if (!moving.empty())
                s = "still moving: axis " + moving;
            if (running)
                s += (s.empty() ? "" : "; ") + std::string("the sequence still runs (item ") + Num(seq.currentItem) +
                     ")";
            return s;
        };
        // The signal is checked only after a query, so motion that stopped during the last period
        // is still reported as done rather than as interrupted. SIGINT (2) gives exit code 130.
        if (const int sig = CaughtSignal()) {
            ctl.Err() << "zorvctl: wait interrupted by " << SignalName(sig) << "; " << still()
                      << " (the controller goes on)\n";
            return 128 + sig;
        }
        const int64_t elapsed = hooks.nowMs() - start;
        // With a 250 ms timeout and no settle pause, the queries come at about 0, 100 and 200 ms,
        // then a 50 ms step, then a timeout at 250 ms.
        if (timeoutMs >= 0 && elapsed >= timeoutMs) {
            ctl.Err() << "zorvctl: timed out after " << Seconds(timeoutMs) << " s; " << still() << "\n";
            return kZorvctlTimeout;
        }
        // The last step is shortened so that the check lands on the deadline instead of up to one
        // period past it.
        int64_t step = kPollMs;
        if (timeoutMs >= 0 && timeoutMs - elapsed < step)
            step = timeoutMs - elapsed;
        hooks.sleep(static_cast<int>(step));
    }
}

namespace {

// status and progress: one record read and printed, or a stream of them
// with --watch.
template <typename Record>
int Report(CtlCommandContext& ctl, int (*query)(Record*), const char* what,
           std::string (*json)(const Record&, const std::string&), std::string (*text)(const Record&))
{
    // The controller is opened once, before the first sample. In text mode, first puts a blank
    // line between successive records; in JSON mode each record is one line stamped with NowIso().
    if (const int rc = ctl.Open())
        return rc;
    const bool asJson = ctl.Flag("--json");
    bool first = true;
    return Watch(ctl, ctl.Flag("--watch"), [&] {
        Record r;
        if (query(&r) < 1)
            return ctl.Lost(what);
        if (asJson) {
            ctl.Out() << json(r, NowIso()) << "\n";
        } else {
            if (!first)
                ctl.Out() << "\n";
            ctl.Out() << text(r);
        }
        first = false;
        // The cast makes both returns of the lambda int, so its return type can be deduced.
        return int(kZorvctlOk);
    });
}

}  // namespace

int StatusCommand(CtlCommandContext& ctl, const std::vector<std::string>&)
{
    return Report<DevStatus>(ctl, ZORV_USB_GetAllStatus, "status query", StatusJson, StatusText);
}

int ProgressCommand(CtlCommandContext& ctl, const std::vector<std::string>&)
{
    return Report<SerMotStatus>(ctl, ZORV_USB_GetCurSerMotStatus, "sequence progress query", ProgressJson,
                                ProgressText);
}

int VersionCommand(CtlCommandContext& ctl, const std::vector<std::string>&)
{
    if (const int rc = ctl.Open())
        return rc;
    DevVersion v;
    if (ZORV_USB_GetDevVersion(&v) < 1)
        return ctl.Lost("version query");
    // Only the JSON text gets its newline added here.
    ctl.Out() << (ctl.Flag("--json") ? VersionJson(v) + "\n" : VersionTextTable(v));
    return kZorvctlOk;
}

int WaitCommand(CtlCommandContext& ctl, const std::vector<std::string>&)
{
    long long timeoutMs = -1;
    if (const int rc = ParseWaitTimeout(ctl, false, &timeoutMs))
        return rc;
    // Giving neither flag means waiting for both.
    bool idle = ctl.Flag("--idle"), runDone = ctl.Flag("--run-done");
    if (!idle && !runDone)
        idle = runDone = true;
    if (const int rc = ctl.Open())
        return rc;
    return WaitUntil(ctl, idle ? 0x3Fu : 0u, runDone, timeoutMs);
}

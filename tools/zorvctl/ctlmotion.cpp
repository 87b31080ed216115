// zorvctl move, home, jog, stop, reset and outputs: immediate commands of
// the controller. The jog is the jog panel's: the same motion record
// (joglogic), the same speed range and ceiling rule.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ctlcommand.h"
#include "ctlformat.h"
#include "ctlsignal.h"
#include "ctlutil.h"
#include "drvderive.h"
#include "joglogic.h"
#include "zorvlink.h"

using namespace ctl;

namespace {

// Reads the driver parameters of axis (0-5) and refuses a speed that the
// jog panel's ceiling rule would lower: above 500 and above the ceiling the
// axis's subdivision gives (500 for an unknown code). Returns kZorvctlOk or
// the exit code.
int CheckSpeed(CtlCommandContext& ctl, int axis, unsigned speed, DriverParam* param = nullptr)
{
    DriverParam p;
    std::memset(&p, 0, sizeof p);
    if (ZORV_USB_GetDriverParam(static_cast<uint8_t>(axis), &p) < 1)
        return ctl.Lost("reading the driver parameters of axis " + Num(axis + 1));
    if (param)
        *param = p;
    CDrvDerive derive;
    derive.Derive(axis, p);
    const uint16_t ceiling = derive.SpeedCeiling(axis);
    int limited = static_cast<int>(speed);
    if (!jog::ApplySpeedCeiling(&limited, ceiling))
        return kZorvctlOk;
    std::ostream& err = ctl.Err();
    err << "zorvctl: speed " << Num(speed) << " is above the ceiling of axis " << Num(axis + 1) << ": " << Num(ceiling);
    if (p.microstepMode < ZORV_MICROSTEP_MODES)
        err << " for " << Num(CDrvDerive::PulsesPerRev(p.microstepMode)) << " steps per revolution";
    err << "; use at most " << Num(std::max<int>(ceiling, jog::kCeilingFloor)) << "\n";
    return kZorvctlSpeedRefused;
}

// Blocks until a signal or the end of standard input (the dead-man input of
// a jog). Returns what ended it, for the operator.
std::string WaitForRelease(const SignalGuard& guard, int in)
{
    for (;;) {
        if (const int sig = CaughtSignal())
            return SignalName(sig);
        struct pollfd fds[2] = {{in, POLLIN, 0}, {guard.WakeFd(), POLLIN, 0}};
        const int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return "an error while waiting";
        }
        if (fds[1].revents)
            continue;  // the signal is picked up at the top
        if (fds[0].revents & (POLLNVAL | POLLERR))
            return "the end of standard input";
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buf[256];
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return "the end of standard input";
        }
    }
}

}  // namespace

int MoveCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    int axis = 0;
    if (!ParseAxis(pos[0], axis))
        return ctl.Usage("AXIS must be 1-6");
    if (ctl.Flag("--by") == ctl.Flag("--to"))
        return ctl.Usage("move needs exactly one of --by MM and --to MM");
    double mm = 0;
    const bool by = ctl.Flag("--by");
    if (!ParseDecimal(ctl.Opt(by ? "--by" : "--to"), mm) || std::fabs(mm) > 1e9)
        return ctl.Usage(std::string(by ? "--by" : "--to") + " needs millimetres (a decimal number with '.')");
    unsigned long speed = 100, acc = 100, dec = 100;
    if (ctl.Flag("--speed") && (!ParseUnsigned(ctl.Opt("--speed"), 65535, speed) || speed < 1))
        return ctl.Usage("--speed must be 1-65535");
    if (ctl.Flag("--acc") && !ParseUnsigned(ctl.Opt("--acc"), 65535, acc))
        return ctl.Usage("--acc must be 0-65535");
    if (ctl.Flag("--dec") && !ParseUnsigned(ctl.Opt("--dec"), 65535, dec))
        return ctl.Usage("--dec must be 0-65535");
    long long timeoutMs = -1;
    if (const int rc = ParseWaitTimeout(ctl, true, &timeoutMs))
        return rc;

    if (const int rc = ctl.Open())
        return rc;
    // Speeds the ceiling rule never lowers need no look at the parameters.
    if (speed > unsigned(jog::kCeilingFloor))
        if (const int rc = CheckSpeed(ctl, axis, static_cast<unsigned>(speed)))
            return rc;
    SelfMotion m;
    std::memset(&m, 0, sizeof m);
    m.mode = by ? ZORV_SELF_MOVE_BY : ZORV_SELF_MOVE_TO;
    m.valueType = 0;  // millimetres
    // "Move by" carries the distance; its sign is the direction.
    m.targetPos = static_cast<float>(by ? std::fabs(mm) : mm);
    m.direction = by && mm < 0 ? 0 : 1;
    m.acc = static_cast<uint16_t>(acc);
    m.dec = static_cast<uint16_t>(dec);
    m.speed = static_cast<uint16_t>(speed);
    const std::string what = "move axis " + Num(axis + 1) + (by ? " by " : " to ") + FixedText(mm, 3) + " mm";
    if (const int rc = ctl.Sent(what, ZORV_USB_ExcSelfMotion(static_cast<uint8_t>(axis), &m)))
        return rc;
    return ctl.Flag("--wait") ? WaitUntil(ctl, 1u << axis, false, timeoutMs, true) : kZorvctlOk;
}

int HomeCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    int axis = 0;
    const bool all = pos[0] == "all";
    if (!all && !ParseAxis(pos[0], axis))
        return ctl.Usage("AXIS must be 1-6 or all");
    unsigned long speed = 0;
    if (ctl.Flag("--speed") && (!ParseUnsigned(ctl.Opt("--speed"), 65535, speed) || speed < 1))
        return ctl.Usage("--speed must be 1-65535");
    long long timeoutMs = -1;
    if (const int rc = ParseWaitTimeout(ctl, true, &timeoutMs))
        return rc;

    if (const int rc = ctl.Open())
        return rc;
    const int first = all ? 0 : axis, last = all ? ZORV_AXIS_COUNT - 1 : axis;
    // Check every axis before the first one moves.
    DriverParam params[ZORV_AXIS_COUNT];
    for (int a = first; a <= last; ++a)
        if (const int rc = CheckSpeed(ctl, a, static_cast<unsigned>(speed), &params[a]))
            return rc;
    unsigned mask = 0;
    for (int a = first; a <= last; ++a) {
        SelfMotion m;
        std::memset(&m, 0, sizeof m);
        m.mode = ZORV_SELF_RESET;
        m.acc = 100;
        m.dec = 100;
        m.direction = 1;
        // The power-on reset speed of the axis, unless given.
        unsigned s = static_cast<unsigned>(speed);
        if (s == 0)
            s = params[a].resetSpeed ? params[a].resetSpeed : 100;
        m.speed = static_cast<uint16_t>(s);
        if (const int rc = ctl.Sent("home axis " + Num(a + 1) + " at speed " + Num(s),
                                    ZORV_USB_ExcSelfMotion(static_cast<uint8_t>(a), &m)))
            return rc;
        mask |= 1u << a;
    }
    return ctl.Flag("--wait") ? WaitUntil(ctl, mask, false, timeoutMs, true) : kZorvctlOk;
}

int JogCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    int axis = 0;
    if (!ParseAxis(pos[0], axis))
        return ctl.Usage("AXIS must be 1-6");
    const std::string& dirText = pos[1];
    if (dirText != "+" && dirText != "-")
        return ctl.Usage("the direction must be + or -");
    unsigned long speed = jog::kInitialSpeed;
    if (ctl.Flag("--speed") &&
        (!ParseUnsigned(ctl.Opt("--speed"), jog::kMaxSpeed, speed) || speed < unsigned(jog::kMinSpeed)))
        return ctl.Usage("--speed must be " + Num(jog::kMinSpeed) + "-" + Num(jog::kMaxSpeed));
    const bool hard = ctl.Flag("--hard");

    if (const int rc = ctl.Open())
        return rc;
    // Speeds the ceiling rule never lowers need no look at the parameters.
    if (speed > unsigned(jog::kCeilingFloor))
        if (const int rc = CheckSpeed(ctl, axis, static_cast<unsigned>(speed)))
            return rc;

    // From here on every way out stops the axis: the handlers are in place
    // before the motion starts, so a signal in between is not lost.
    SignalGuard guard(true);
    // The record the jog panel sends for a press of this axis's button.
    const SelfMotion m = jog::JogMotion(static_cast<uint16_t>(speed), dirText == "+" ? 1 : 0);
    const uint8_t a = static_cast<uint8_t>(axis);
    std::string why;
    int rc = kZorvctlOk;
    if (ZORV_USB_ExcImmedMotion(a, &m) <= 0) {
        why = "the motion command failed";
        rc = kZorvctlLost;
    } else {
        ctl.Out() << "jogging axis " << Num(axis + 1) << (m.direction ? " forward" : " in reverse") << " at speed "
                  << Num(speed) << "; Ctrl+C or the end of standard input stops it\n"
                  << std::flush;
        why = WaitForRelease(guard, ctl.Hooks().stdinFd);
    }
    int res = hard ? ZORV_USB_ImmedStop(a) : ZORV_USB_ImmedSoftStop(a);
    if (res <= 0 && !hard)
        res = ZORV_USB_ImmedStop(a);  // the soft stop did not go out: try the hard one
    if (res <= 0) {
        ctl.Err() << "zorvctl: controller lost: the stop of axis " << Num(axis + 1)
                  << " failed; the axis may still be moving\n";
        return kZorvctlLost;
    }
    if (rc) {
        ctl.Err() << "zorvctl: controller lost: " << why << "; stop sent to axis " << Num(axis + 1) << "\n";
        return rc;
    }
    ctl.Out() << "axis " << Num(axis + 1) << (hard ? " stopped" : " braking to a stop") << " after " << why << "\n";
    return kZorvctlOk;
}

int StopCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    int axis = -1;
    if (!pos.empty() && !ParseAxis(pos[0], axis))
        return ctl.Usage("AXIS must be 1-6");
    if (const int rc = ctl.Open())
        return rc;
    const bool soft = ctl.Flag("--soft");
    const std::string what =
        std::string(soft ? "soft stop " : "stop ") + (axis < 0 ? std::string("all axes") : "axis " + Num(axis + 1));
    const uint8_t target = static_cast<uint8_t>(axis < 0 ? ZORV_AXIS_COUNT : axis);
    return ctl.Sent(what, soft ? ZORV_USB_SoftStopMotion(target) : ZORV_USB_StopMotion(target));
}

int ResetCommand(CtlCommandContext& ctl, const std::vector<std::string>&)
{
    if (const int rc = ctl.Open())
        return rc;
    return ctl.Sent("controller reset", ZORV_USB_ResetDevice());
}

int OutputsCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    unsigned long word = 0;
    if (!ParseUnsigned(pos[0], 0xFFFF, word))
        return ctl.Usage("WORD must be 0-65535 (0x..., 0b... or decimal)");
    if (const int rc = ctl.Open())
        return rc;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04lX", word);
    return ctl.Sent(std::string("outputs ") + hex, ZORV_USB_SetPortOut(static_cast<uint16_t>(word)));
}

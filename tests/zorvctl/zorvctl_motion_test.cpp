// zorvctl move, home and jog against the simulated controller: the speed
// ceiling, and the jog panel's bytes from the tool.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <sys/resource.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "../support/germanlocale.h"
#include "actiontestutil.h"
#include "drvparamfile.h"
#include "joglogic.h"
#include "serialactioncsv.h"
#include "trigsettings.h"
#include "zorvctltest.h"
#include "zorvlink.h"

using namespace zorvctltest;

namespace {

using Zorvctl = ZorvctlTest;

// ---- motion -------------------------------------------------------------------------

TEST_F(Zorvctl, HomeUsesEachAxisResetSpeedAndReturnsToZero)
{
    zorvsim_use_manual_clock(1);
    DriverParam p;
    zorvsim_get_driver_param(0, &p);
    p.resetSpeed = 0;  // none set: 100
    zorvsim_set_driver_param(0, &p);
    zorvsim_get_driver_param(3, &p);
    p.resetSpeed = 1234;
    zorvsim_set_driver_param(3, &p);
    ASSERT_EQ(Ctl({"move", "1", "--to", "5", "--wait"}, SimClock()).code, kZorvctlOk);
    ASSERT_EQ(Ctl({"move", "4", "--to", "-3", "--wait"}, SimClock()).code, kZorvctlOk);

    zorvsim_log_clear();
    const Result r = Ctl({"home", "all", "--wait"}, SimClock());
    ASSERT_EQ(r.code, kZorvctlOk) << r.err;
    const std::vector<Packet> moves = OutPackets({0x52});
    ASSERT_EQ(moves.size(), 6u);
    const uint16_t speeds[6] = {100, 100, 100, 1234, 100, 100};
    for (uint8_t a = 0; a < 6; ++a) {
        const Packet want{0x52,
                          a,
                          0x43,
                          0,
                          0,
                          0,
                          0,
                          0x64,
                          0,
                          0x64,
                          0,
                          static_cast<uint8_t>(speeds[a] & 0xFF),
                          static_cast<uint8_t>(speeds[a] >> 8),
                          0,
                          0};
        EXPECT_EQ(moves[a], want) << "axis " << int(a + 1);
    }
    DevStatus st;
    zorvsim_get_dev_status(&st);
    for (int a = 0; a < 6; ++a) {
        EXPECT_EQ(st.axis[a].stepPosition, 0) << a;
        EXPECT_EQ(st.axis[a].motionState, 0) << a;
    }
}

struct CeilingCase {
    uint8_t code;  // microstep code of axis 3
    unsigned speed;
    bool refused;
    const char* says;  // part of the refusal
};

void PrintTo(const CeilingCase& c, std::ostream* os)
{
    *os << "code " << int(c.code) << ", speed " << c.speed;
}

class SpeedCeiling : public Zorvctl, public ::testing::WithParamInterface<CeilingCase> {};

// The jog panel's rule: a speed above 500 must not exceed the ceiling that
// the axis's subdivision gives (6.28318 / steps * 10e6 / 5).
TEST_P(SpeedCeiling, IsCheckedBeforeAnyMotion)
{
    const CeilingCase& c = GetParam();
    DriverParam p;
    zorvsim_get_driver_param(2, &p);
    p.microstepMode = c.code;
    zorvsim_set_driver_param(2, &p);
    const std::string speed = std::to_string(c.speed);
    int rd[2];
    ASSERT_EQ(pipe(rd), 0);
    close(rd[1]);  // jog sees the end of its input at once
    ZorvctlHooks h;
    h.stdinFd = rd[0];
    const std::vector<std::vector<std::string>> commands{{"move", "3", "--by", "1", "--speed", speed},
                                                         {"jog", "3", "+", "--speed", speed},
                                                         {"home", "3", "--speed", speed}};
    for (const std::vector<std::string>& args : commands) {
        if (args[0] == "jog" && c.speed > 8192)
            continue;
        SCOPED_TRACE(args[0]);
        zorvsim_log_clear();
        const Result r = Ctl(args, h);
        const bool moved = !OutPackets({0x52, 0x60}).empty();
        if (c.refused) {
            EXPECT_EQ(r.code, kZorvctlSpeedRefused) << r.err;
            EXPECT_TRUE(Has(r.err, c.says)) << r.err;
            EXPECT_FALSE(moved);
        } else {
            EXPECT_EQ(r.code, kZorvctlOk) << r.err;
            EXPECT_TRUE(moved);
        }
    }
    close(rd[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, SpeedCeiling,
    ::testing::Values(CeilingCase{9, 6000, true, "speed 6000 is above the ceiling of axis 3: 3141 for 4000 steps"},
                      CeilingCase{9, 3142, true, "use at most 3141"}, CeilingCase{9, 3141, false, ""},
                      CeilingCase{14, 500, false, ""}, CeilingCase{14, 501, true, "ceiling of axis 3: 314"},
                      CeilingCase{0, 8192, false, ""}, CeilingCase{0, 15708, true, "15707"},
                      CeilingCase{0, 15707, false, ""},
                      // An unknown code leaves the initial ceiling 500.
                      CeilingCase{20, 501, true, "ceiling of axis 3: 500"}, CeilingCase{20, 500, false, ""}));

// zorvctl with a standard input that has ended already: a jog stops at
// once, after its motion.
Result CtlWithClosedInput(const std::vector<std::string>& args)
{
    int rd[2];
    if (pipe(rd) != 0) {
        ADD_FAILURE() << "no pipe";
        return {-1, "", ""};
    }
    close(rd[1]);
    ZorvctlHooks h;
    h.stdinFd = rd[0];
    const Result r = Ctl(args, h);
    close(rd[0]);
    return r;
}

// The in-process jog, its input already closed: the motion, then the stop.
// The motion is the jog panel's record: acceleration, deceleration and
// speed all the jog speed.
TEST_F(Zorvctl, JogSendsTheImmediateMotionThenItsStop)
{
    struct Case {
        std::vector<std::string> args;
        Packet motion, stop;
    };
    const Case cases[] = {
        {{"jog", "1", "+"},
         {0x60, 0x00, 0x40, 0, 0, 0, 0, 0xF4, 0x01, 0xF4, 0x01, 0xF4, 0x01, 0, 0},
         {0x61, 0x00, 0x01}},
        {{"jog", "4", "-", "--speed", "300", "--hard"},
         {0x60, 0x03, 0x00, 0, 0, 0, 0, 0x2C, 0x01, 0x2C, 0x01, 0x2C, 0x01, 0, 0},
         {0x61, 0x03, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        zorvsim_log_clear();
        const Result r = CtlWithClosedInput(c.args);
        EXPECT_EQ(r.code, kZorvctlOk) << r.err;
        EXPECT_TRUE(Has(r.out, "after the end of standard input")) << r.out;
        EXPECT_EQ(OutPackets({0x60, 0x61}), (std::vector<Packet>{c.motion, c.stop}));
    }
}

// The same operator action sends the same bytes from the tool and from the
// jog panel: zorvctl jog AXIS DIR --speed N against the panel's record for
// that axis, direction and speed, sent as the panel sends it.
TEST_F(Zorvctl, AJogFromTheToolSendsWhatTheJogPanelSends)
{
    // Subdivision code 0 (400 steps per revolution): a ceiling of 15707, so
    // every jog speed is allowed.
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
        DriverParam p;
        zorvsim_get_driver_param(a, &p);
        p.microstepMode = 0;
        zorvsim_set_driver_param(a, &p);
    }
    struct Case {
        const char* axis;
        const char* dir;
        int speed;
        Packet wire;  // command 0x60, axis, mode | direction << 6, target, acc, dec, speed, minimum speed
    };
    const Case cases[] = {
        {"3", "+", 1200, {0x60, 0x02, 0x40, 0, 0, 0, 0, 0xB0, 0x04, 0xB0, 0x04, 0xB0, 0x04, 0, 0}},
        {"6", "-", 8192, {0x60, 0x05, 0x00, 0, 0, 0, 0, 0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0, 0}},
        {"1", "+", 1, {0x60, 0x00, 0x40, 0, 0, 0, 0, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + c.dir + std::to_string(c.speed));
        zorvsim_log_clear();
        const Result r = CtlWithClosedInput({"jog", c.axis, c.dir, "--speed", std::to_string(c.speed)});
        ASSERT_EQ(r.code, kZorvctlOk) << r.err;
        const std::vector<Packet> tool = OutPackets({0x60});

        zorvsim_log_clear();
        ASSERT_NE(ZORV_USB_OpenDevice(), 0);
        const SelfMotion m = jog::JogMotion(static_cast<uint16_t>(c.speed), std::string(c.dir) == "+" ? 1 : 0);
        EXPECT_GT(ZORV_USB_ExcImmedMotion(static_cast<uint8_t>(c.axis[0] - '1'), &m), 0);
        ZORV_USB_CloseDevice();
        const std::vector<Packet> panel = OutPackets({0x60});

        EXPECT_EQ(tool, std::vector<Packet>{c.wire});
        EXPECT_EQ(panel, std::vector<Packet>{c.wire});
    }
}

TEST_F(Zorvctl, AJogWhoseMotionFailsStillSendsTheStop)
{
    int rd[2];
    ASSERT_EQ(pipe(rd), 0);
    ZorvctlHooks h;
    h.stdinFd = rd[0];
    zorvsim_fail_writes(1, -5);
    const Result r = Ctl({"jog", "2", "+"}, h);
    close(rd[0]);
    close(rd[1]);
    EXPECT_EQ(r.code, kZorvctlLost);
    const std::vector<Packet> sent = OutPackets({0x60, 0x61});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Packet{0x61, 0x01, 0x01}));
}

}  // namespace

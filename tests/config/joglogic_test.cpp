// Jog rules without widgets: button ids, the motion record, the ceiling
// rule, the stored "RTOPInfo" value and the one-stop-per-jog bookkeeping.
#include <gtest/gtest.h>

#include <cstring>

#include <QFile>
#include <QTemporaryDir>

#include "../support/filebytes.h"
#include "../support/qtprinters.h"
#include "joglogic.h"

// Negative buttons are 1000 and 1002 to 1006, positive ones 1001 and 1007 to 1011, so the ids do
// not pair up in order: axis 0 takes 1000 and 1001, axis 1 takes 1002 and 1007.
TEST(JogButtons, EveryIdMapsToItsAxisAndDirection)
{
    const struct {
        int id;
        int axis;
        int direction;
    } cases[] = {
        {1000, 0, 0}, {1001, 0, 1}, {1002, 1, 0}, {1007, 1, 1}, {1003, 2, 0}, {1008, 2, 1},
        {1004, 3, 0}, {1009, 3, 1}, {1005, 4, 0}, {1010, 4, 1}, {1006, 5, 0}, {1011, 5, 1},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows whether the mapping wrote both fields.
        jog::Button b{-1, -1};
        ASSERT_TRUE(jog::ButtonFromId(c.id, &b)) << c.id;
        EXPECT_EQ(b.axis, c.axis) << c.id;
        EXPECT_EQ(b.direction, c.direction) << c.id;
    }
    // Ids outside the twelve return false, and the null out pointer shows that a rejected id
    // writes nothing through it.
    for (int id : {999, 1012, 1026, 1050, 0, -1})
        EXPECT_FALSE(jog::ButtonFromId(id, nullptr)) << id;
}

TEST(JogMotion, EveryFieldIsDefined)
{
    // Poison what a leftover record would hold; the jog record must not
    // depend on it.
    SelfMotion m;
    std::memset(&m, 0xCD, sizeof m);
    m = jog::JogMotion(1200, 1);
    // Six zero bytes, then 1200 (0x04B0, stored B0 04) three times for acc, dec and speed, two
    // zero bytes, and direction 1 as the last byte.
    const unsigned char expected[15] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB0, 0x04,
                                        0xB0, 0x04, 0xB0, 0x04, 0x00, 0x00, 0x01};
    EXPECT_EQ(std::memcmp(&m, expected, sizeof expected), 0);
    // Acc and dec follow the speed, here 1.
    const SelfMotion reverse = jog::JogMotion(1, 0);
    EXPECT_EQ(reverse.direction, 0);
    EXPECT_EQ(V(reverse.acc), 1);
    EXPECT_EQ(V(reverse.dec), 1);
}

TEST(JogSpeedCeiling, OnlySpeedsAbove500AndAboveTheCeilingAreLowered)
{
    const struct {
        int speed;
        uint16_t ceiling;
        int result;
    } cases[] = {
        {6000, 3141, 3141}, {400, 314, 400},    {500, 314, 500},     {501, 314, 314},
        {3141, 3141, 3141}, {3142, 3141, 3141}, {8192, 15707, 8192}, {600, 500, 500},
    };
    for (const auto& c : cases) {
        int speed = c.speed;
        // The return says whether the speed was lowered: 400 stays above ceiling 314 because
        // speeds up to 500 are never lowered, 501 drops to 314, and 8192 stays under ceiling
        // 15707.
        EXPECT_EQ(jog::ApplySpeedCeiling(&speed, c.ceiling), c.result != c.speed) << c.speed;
        EXPECT_EQ(speed, c.result) << c.speed << " / " << c.ceiling;
    }
}

TEST(JogSettings, LoadKeepsTheInitialValuesWhenTheValueIsMissingOrDamaged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("SetInfo.ini"));
    // A default Settings holds speed 500 on every axis and soft stop 1; each failed load below
    // must leave exactly that.
    jog::Settings s;
    EXPECT_FALSE(jog::LoadSettings(path, &s));  // no file
    // 16 bytes of zeros, but a checksum of 01.
    WriteAll(path, "[MotionInfo]\r\nRTOPInfo=0000000000000000000000000000000001\r\n");
    EXPECT_FALSE(jog::LoadSettings(path, &s));
    // 15 bytes.
    WriteAll(path, "[MotionInfo]\r\nRTOPInfo=00000000000000000000000000000000\r\n");
    EXPECT_FALSE(jog::LoadSettings(path, &s));
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(s.speeds[axis], 500);
    EXPECT_EQ(s.softStop, 1);
}

TEST(JogSettings, LoadReplacesSpeedsAbove8192AndSoftStopAbove1)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("SetInfo.ini"));
    // Speeds 9000, 1200, 1, 8192, 8193, 500; soft stop 2. Byte sum 568 = 0x238.
    WriteAll(path, "[MotionInfo]\r\nRTOPInfo=2823B00401000020012"
                   "0F4010200000038\r\n");
    jog::Settings s;
    ASSERT_TRUE(jog::LoadSettings(path, &s));
    // Out-of-range values get the default 500 rather than being lowered to 8192, so 9000 and 8193
    // both become 500 and soft stop 2 becomes 1. The value is six little-endian speeds, a
    // four-byte soft stop, then the low byte of their sum.
    const int expected[6] = {500, 1200, 1, 8192, 500, 500};
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(s.speeds[axis], expected[axis]) << axis;
    EXPECT_EQ(s.softStop, 1);
}

TEST(JogSettings, SaveWritesSixSpeedsAndTheFlag)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("SetInfo.ini"));
    // The existing key in the section is kept and RTOPInfo is added after it.
    WriteAll(path, "[MotionInfo]\r\nOther=1\r\n");
    jog::Settings s;
    s.speeds[0] = 1200;
    s.speeds[5] = 8192;
    s.softStop = 0;
    ASSERT_TRUE(jog::SaveSettings(path, s));
    // B0 04, four times F4 01, 00 20, 00 00 00 00: sum 0xB4 + 4*0xF5 + 0x20 = 0x4A8.
    EXPECT_EQ(ReadAll(path), QByteArray("[MotionInfo]\r\nOther=1\r\nRTOPInfo="
                                        "B004F401F401F401F401002000000000A8\r\n"));
    jog::Settings back;
    ASSERT_TRUE(jog::LoadSettings(path, &back));
    EXPECT_EQ(back.speeds[0], 1200);
    EXPECT_EQ(back.speeds[5], 8192);
    EXPECT_EQ(back.softStop, 0);
}

TEST(JogSession, EachJogEndsWithExactlyOneStop)
{
    jog::CJogSession session;
    jog::CJogSession::Stop stop{-1, false};
    // Started(id, axis, soft) records a jog; Released gives that jog's stop once and then forgets
    // the id.
    EXPECT_FALSE(session.Released(1001, &stop));  // nothing started

    session.Started(1008, 2, true);
    session.Started(1004, 3, false);
    EXPECT_TRUE(session.IsHeld(1008));
    ASSERT_TRUE(session.Released(1008, &stop));
    EXPECT_EQ(stop, (jog::CJogSession::Stop{2, true}));
    EXPECT_FALSE(session.Released(1008, &stop));  // a second release owes nothing

    // The rest ends at once (a lost release), then nothing is owed any more.
    session.Started(1011, 5, true);
    // TakeAll hands over every stop still owed, here axis 3 hard then axis 5 soft, and empties the
    // session.
    const std::vector<jog::CJogSession::Stop> all = session.TakeAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (jog::CJogSession::Stop{3, false}));
    EXPECT_EQ(all[1], (jog::CJogSession::Stop{5, true}));
    EXPECT_TRUE(session.IsEmpty());
    EXPECT_TRUE(session.TakeAll().empty());
    EXPECT_FALSE(session.Released(1004, &stop));
}

TEST(JogSession, ARepeatedPressKeepsOneJogWithTheNewKind)
{
    jog::CJogSession session;
    session.Started(1001, 0, true);
    // The second Started for 1001 replaces the first instead of adding a jog, so one stop is owed
    // and its kind is the later one, hard.
    session.Started(1001, 0, false);
    const std::vector<jog::CJogSession::Stop> all = session.TakeAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FALSE(all[0].soft);
}

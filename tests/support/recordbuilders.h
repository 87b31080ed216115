// Builders of device records shared by the test suites.
#pragma once

#include <cstdint>
#include <cstring>

#include "zorvrecords.h"

// A SelfMotion with every field given, in record order.
inline SelfMotion Motion(uint8_t mode, uint8_t valueType, float target, uint16_t acc, uint16_t dec, uint16_t speed,
                         uint16_t minSpeed, uint8_t direction)
{
    SelfMotion m;
    m.mode = mode;
    m.valueType = valueType;
    m.targetPos = target;
    m.acc = acc;
    m.dec = dec;
    m.speed = speed;
    m.minSpeed = minSpeed;
    m.direction = direction;
    return m;
}

// Driver parameters with distinct values in every packed field; dirReversed
// holds 2, whose bit 0 is clear, so it goes out as 0.
inline DriverParam SampleDriverParam()
{
    DriverParam p;
    std::memset(&p, 0, sizeof p);
    p.microstepMode = 3;
    p.maxTravel = 100.0f;
    p.spareValue = 0.5f;
    p.travelPerRev = 5.0f;
    p.resetSpeed = 0x1234;
    p.resetBuffer = 9;
    p.driveEnable = 1;
    p.dirReversed = 2;
    p.stopAtNegLimit = 1;
    p.posLimitInverted = 1;
    p.autoRepeatTable = 1;
    return p;
}

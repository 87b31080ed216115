// Builders of table items for the path planner's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "../support/recordbuilders.h"
#include "zorvrecords.h"

namespace pathtest {

// A single-axis item (kind 0): axis 0-5 (6 or more: every axis).
inline SerialAction Self(uint8_t axis, uint8_t mode, float target, uint8_t direction = 1, uint8_t valueType = 0,
                         uint16_t speed = 100)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.kind = ZORV_ITEM_SELF;
    a.self.axis = axis;
    a.self.motion = Motion(mode, valueType, target, 100, 100, speed, 0, direction);
    return a;
}

struct SynAxis {
    int axis;
    uint8_t mode;
    float target;
    uint8_t direction = 1;
    uint8_t valueType = 0;
    uint16_t speed = 100;
};

// A synchronized item (kind 1); axes not listed take no part.
inline SerialAction Syn(std::initializer_list<SynAxis> axes, float thirdX = 0.0f, float thirdY = 0.0f,
                        uint8_t thirdType = 0, uint8_t syncX = 0, uint8_t syncY = 1)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.kind = ZORV_ITEM_SYN;
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        a.syn.motion.axis[i] = Motion(ZORV_SYN_NONE, 0, 0.0f, 100, 100, 100, 0, 1);
    for (const SynAxis& x : axes)
        a.syn.motion.axis[x.axis] = Motion(x.mode, x.valueType, x.target, 100, 100, x.speed, 0, x.direction);
    a.syn.motion.thirdPointX = thirdX;
    a.syn.motion.thirdPointY = thirdY;
    a.syn.motion.thirdPointType = thirdType;
    a.syn.motion.syncAxisX = syncX;
    a.syn.motion.syncAxisY = syncY;
    return a;
}

// Kinds 2-5: port output (word), delay (ms), reset-table call, pause.
inline SerialAction Word(uint8_t kind, uint16_t value = 0)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.kind = kind;
    if (kind == ZORV_ITEM_PORTOUT || kind == ZORV_ITEM_DELAY)
        a.portOut.value = value;
    return a;
}

// Driver parameters: drive on, the microstep code and travel per revolution.
inline DriverParam Drive(uint8_t code, float travel, uint8_t driveOn = 1, uint16_t resetSpeed = 100)
{
    DriverParam p;
    std::memset(&p, 0, sizeof p);
    p.microstepMode = code;
    p.travelPerRev = travel;
    p.maxTravel = 1800.0f;
    p.driveEnable = driveOn;
    p.resetSpeed = resetSpeed;
    p.resetBuffer = 2;
    p.stopAtNegLimit = 1;
    p.stopAtPosLimit = 1;
    return p;
}

}  // namespace pathtest

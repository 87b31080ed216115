// Builders of device records shared by the test suites.
#pragma once

#include <cstdint>

#include "zorvrecords.h"

// A SelfMotion with every field given, in record order.
inline SelfMotion Motion(uint8_t mode, uint8_t valueType, float target, uint16_t acc, uint16_t dec,
                         uint16_t speed, uint16_t minSpeed, uint8_t direction)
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

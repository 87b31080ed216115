// A full action table for the path benchmarks: 1200 items of mixed moves
// (single-axis moves, lines, arcs by centre and by a third point, delays and
// outputs), the same for every benchmark that plans or draws one.
#pragma once

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "zorvrecords.h"

namespace pathbench {

inline SelfMotion Move(uint8_t mode, float target, uint8_t direction = 1)
{
    SelfMotion m;
    std::memset(&m, 0, sizeof m);
    m.mode = mode;
    m.targetPos = target;
    m.acc = m.dec = 1000;
    m.speed = 3000;
    m.direction = direction;
    return m;
}

inline SerialAction Syn(std::initializer_list<std::pair<int, SelfMotion>> axes, float tx, float ty, uint8_t type)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.kind = ZORV_ITEM_SYN;
    for (const auto& [axis, m] : axes)
        a.syn.motion.axis[axis] = m;
    a.syn.motion.thirdPointX = tx;
    a.syn.motion.thirdPointY = ty;
    a.syn.motion.thirdPointType = type;
    a.syn.motion.syncAxisY = 1;
    return a;
}

inline std::vector<SerialAction> Table(int n = 1200)
{
    std::vector<SerialAction> t;
    for (int i = 0; i < n; ++i) {
        const float f = static_cast<float>(i % 37) - 18.0f;
        SerialAction a;
        std::memset(&a, 0, sizeof a);
        switch (i % 10) {
        case 0:
        case 1:
            a.kind = ZORV_ITEM_SELF;
            a.self.axis = static_cast<uint8_t>(i % 6);
            a.self.motion = Move(ZORV_SELF_MOVE_BY, f, static_cast<uint8_t>(i & 1));
            break;
        case 2:
            a.kind = ZORV_ITEM_SELF;
            a.self.axis = static_cast<uint8_t>(i % 6);
            a.self.motion = Move(ZORV_SELF_MOVE_TO, 2 * f);
            break;
        case 3:
        case 4:
            a = Syn({{0, Move(ZORV_SYN_LINE_TO, 3 * f)},
                     {1, Move(ZORV_SYN_LINE_TO, -2 * f)},
                     {2, Move(ZORV_SYN_LINE_BY, 1.0f)}},
                    0, 0, 0);
            break;
        case 5:
        case 6:
            // A half circle by its centre, relative to the start.
            a = Syn({{0, Move(ZORV_SYN_ARC_BY, 20.0f, static_cast<uint8_t>(i & 1))}, {1, Move(ZORV_SYN_ARC_BY, 0.0f)}},
                    10.0f, 0.0f, 0);
            break;
        case 7:
            // Through a third point.
            a = Syn({{0, Move(ZORV_SYN_ARC_BY, -15.0f)}, {1, Move(ZORV_SYN_ARC_BY, 5.0f)}}, -7.0f, 9.0f, 1);
            break;
        case 8:
            a.kind = ZORV_ITEM_DELAY;
            a.delay.value = 50;
            break;
        default:
            a.kind = ZORV_ITEM_PORTOUT;
            a.portOut.value = 0x0401;
            break;
        }
        t.push_back(a);
    }
    return t;
}

}  // namespace pathbench

// Builders and comparisons shared by the action tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstring>
#include <string>

#include "../support/filebytes.h"
#include "../support/qtprinters.h"
#include "../support/recordbuilders.h"
#include "serialactionmodel.h"
#include "zorvrecords.h"

// Builds fixture items for the action tests and compares them. ZeroSyn gives a multi-axis motion
// with every byte zero, and FillEveryKind appends one item of each kind to a model. SameItem
// compares two items only on the fields their kind defines, and uses SameMotion for each motion it
// compares. Bytes copies a std::string into a QByteArray by length, so embedded zero bytes are
// kept.
inline SynMotion ZeroSyn()
{
    SynMotion s;
    // Clearing the whole struct with memset also clears its padding, so every axis and field that
    // FillEveryKind leaves unset holds zero.
    std::memset(&s, 0, sizeof s);
    return s;
}

// One item of every kind, with the names used by the file tests.
inline void FillEveryKind(CSerialActionModel& m)
{
    m.AppendRaw(QStringLiteral("a"), MakeSelfAction(2, Motion(1, 0, 12.5f, 100, 200, 300, 10, 1)));
    SynMotion s = ZeroSyn();
    s.axis[0] = Motion(2, 1, -3.25f, 1, 2, 3, 4, 0);
    s.axis[5] = Motion(8, 0, 0.125f, 65535, 7, 8, 9, 1);
    s.thirdPointX = -1.5f;
    s.thirdPointY = 2.0f;
    s.syncAxisX = 0;
    s.syncAxisY = 1;
    s.thirdPointType = 1;
    m.AppendRaw(QStringLiteral("b"), MakeSynAction(s));
    m.AppendRaw(QStringLiteral("c"), MakeWordAction(ZORV_ITEM_PORTOUT, 0x0405));
    // A name with non-ASCII characters lets the file tests check that names keep their characters.
    m.AppendRaw(QStringLiteral("序列延时1"), MakeWordAction(ZORV_ITEM_DELAY, 500));
    m.AppendRaw(QStringLiteral("e"), MakeBareAction(ZORV_ITEM_RESET));
    m.AppendRaw(QStringLiteral("f"), MakeBareAction(ZORV_ITEM_PAUSE));
}

inline bool SameMotion(const SelfMotion& a, const SelfMotion& b)
{
    return a.mode == b.mode && a.valueType == b.valueType && a.targetPos == b.targetPos && a.acc == b.acc &&
           a.dec == b.dec && a.speed == b.speed && a.minSpeed == b.minSpeed && a.direction == b.direction;
}

// Equal in every field that the item's kind defines. withSyncAxes: compare
// syncAxisX/Y too (they live in files but never travel to the controller).
inline bool SameItem(const SerialAction& a, const SerialAction& b, bool withSyncAxes = true)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    // Single-axis items also compare which axis they drive.
    case ZORV_ITEM_SELF: return a.self.axis == b.self.axis && SameMotion(a.self.motion, b.self.motion);
    case ZORV_ITEM_SYN: {
        for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
            if (!SameMotion(a.syn.motion.axis[i], b.syn.motion.axis[i]))
                return false;
        const SynMotion& x = a.syn.motion;
        const SynMotion& y = b.syn.motion;
        // With withSyncAxes false, items that differ only in syncAxisX or syncAxisY still count as
        // equal.
        if (withSyncAxes && (x.syncAxisX != y.syncAxisX || x.syncAxisY != y.syncAxisY))
            return false;
        return x.thirdPointX == y.thirdPointX && x.thirdPointY == y.thirdPointY && x.thirdPointType == y.thirdPointType;
    }
    case ZORV_ITEM_PORTOUT:
    // Port-out and delay items are both compared through portOut.value. Reset, pause and any other
    // kind carry no compared field, so any two items of the same such kind are equal.
    case ZORV_ITEM_DELAY: return a.portOut.value == b.portOut.value;
    default: return true;
    }
}

inline QByteArray Bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Widget-free conversions of the main frame: controller records into the
// texts the operator sees, the command enabling rule and the placement of the
// modeless windows.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "zorvrecords.h"

// "软件版本V2.1.5 主板版本V... 驱动板版本V... 通信板版本V..." from a version
// record; each number v reads as V(v/1000).((v%1000)/10).(v%10).
QString FormatVersionText(const DevVersion& version);

// Texts of the status tables. Codes outside the tables (the library never
// produces them) show as "未知(<code>)" so that a bad record is visible.
QString MotionStateText(unsigned state);
QString DirectionText(unsigned direction);

// The display fields of the device status view. Position texts are kept in a
// fixed buffer so that the polling thread allocates nothing per cycle.
struct AxisDisplayFields {
    QString stateText = MotionStateText(0);
    QString directionText = DirectionText(1);
    unsigned speed = 0;
    char positionText[48] = "0.0";  // room for any float with "%.03f"
    int stepPosition = 0;
};

struct DevStatusFields {
    AxisDisplayFields axis[ZORV_AXIS_COUNT];
    bool inputPort[ZORV_PORT_COUNT] = {};  // [k-1] = input port k
};

// Converts a status record into the display fields. Called with the status
// lock held.
void SetDevStatus(const DevStatus& status, DevStatusFields* fields);

// The frame's enabling rule: 32771 only when disconnected; 32772 and
// 32781-32810 only when connected; everything else (33100-33139 included)
// always.
bool IsCommandEnabled(int commandId, bool connected);

// Top-left corner of a window of size dialog shown centred over the frame:
// the frame's window rectangle, moved once more by the screen position of
// its client area's origin, then (Wf - Wd) / 2 and (Hf - Hd) / 2 added
// (divisions truncating toward zero).
QPoint CentredTopLeft(const QRect& frameWindowRect, const QPoint& clientOriginOnScreen, const QSize& dialog);

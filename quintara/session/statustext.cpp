/*
 * Turns controller records into the texts of the main frame. Version numbers become dotted
 * strings, and motion and direction codes become translated table entries. A status record is
 * copied axis by axis into display fields, with its input bits unpacked. Beside these conversions
 * sit the rule that enables menu commands by connection state and the arithmetic that centres a
 * modeless window over the frame.
 */
#include "session/statustext.h"

#include <QCoreApplication>

#include "platform/ddx.h"
#include "resource.h"

namespace {

// "a.b.c" of a board's version number v: a = v / 1000, b = (v mod 1000) / 10,
// c = v mod 10.
QString VersionDigits(unsigned v)
{
    // Example: v = 2015 gives 2015/1000 = 2, 15/10 = 1 and 2015 mod 10 = 5, so "2.1.5". The middle
    // field can take two digits, so 1999 reads "1.99.9".
    return QString::asprintf("%d.%d.%d", int(v / 1000), int((v % 1000) / 10), int(v % 10));
}

}  // namespace

QString FormatVersionText(const DevVersion& version)
{
    // The four labelled parts are joined in a fixed order. Each part ends in a space except the
    // last, so the result has no trailing blank.
    return QCoreApplication::translate("statustext", "软件版本V%1 ").arg(VersionDigits(version.software)) +
           QCoreApplication::translate("statustext", "主板版本V%1 ").arg(VersionDigits(version.mainBoard)) +
           QCoreApplication::translate("statustext", "驱动板版本V%1 ").arg(VersionDigits(version.driverBoard)) +
           QCoreApplication::translate("statustext", "通信板版本V%1").arg(VersionDigits(version.commBoard));
}

QString MotionStateText(unsigned state)
{
    const QString table[] = {
        QCoreApplication::translate("statustext", "停止"), QCoreApplication::translate("statustext", "加速"),
        QCoreApplication::translate("statustext", "减速"), QCoreApplication::translate("statustext", "匀速")};
    // Codes 0 to 3 index the table. Any other value keeps its number in the fallback text.
    if (state < 4)
        return table[state];
    return QCoreApplication::translate("statustext", "未知(%1)").arg(state);
}

QString DirectionText(unsigned direction)
{
    const QString table[] = {QCoreApplication::translate("statustext", "反向"),
                             QCoreApplication::translate("statustext", "正向")};
    if (direction < 2)
        return table[direction];
    return QCoreApplication::translate("statustext", "未知(%1)").arg(direction);
}

void SetDevStatus(const DevStatus& status, DevStatusFields* fields)
{
    // Every axis is overwritten on each call, so fields from an earlier record never linger.
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i) {
        const AxisStatus& a = status.axis[i];
        AxisDisplayFields& f = fields->axis[i];
        f.stateText = MotionStateText(a.motionState);
        f.directionText = DirectionText(a.direction);
        f.speed = a.speed;
        // Not snprintf: that follows the C library's numeric locale, which
        // the application sets from the environment, so a German operator
        // would read "1,235".
        plat::FloatToChars(double(a.position), f.positionText, sizeof f.positionText);
        f.stepPosition = a.stepPosition;
    }
    // Bit k of the input word lands at index k. For example, inputPorts = 5 (binary 101) sets
    // ports 0 and 2 and clears port 1.
    for (int k = 0; k < ZORV_PORT_COUNT; ++k)
        fields->inputPort[k] = (status.inputPorts >> k) & 1u;
}

bool IsCommandEnabled(int commandId, bool connected)
{
    // The connect command is tested first, so it gets the inverse of the connected rule. The
    // connected range is inclusive at both ends.
    if (commandId == res::ID_CONNECT_DEVICE)
        return !connected;
    if (commandId == res::ID_DISCONNECT_DEVICE ||
        (commandId >= res::ID_CONNECTED_FIRST && commandId <= res::ID_CONNECTED_LAST))
        return connected;
    return true;
}

QPoint CentredTopLeft(const QRect& frameWindowRect, const QPoint& clientOriginOnScreen, const QSize& dialog)
{
    const int left = frameWindowRect.left() + clientOriginOnScreen.x();
    const int top = frameWindowRect.top() + clientOriginOnScreen.y();
    // Example: a frame with left 100, top 50, size 800 by 600, client origin (8, 30) and a 640 by
    // 420 dialog gives left 108 + 80 = 188 and top 80 + 90 = 170. A dialog wider than the frame
    // gives a negative offset, (400 - 640) / 2 = -120.
    return QPoint(left + (frameWindowRect.width() - dialog.width()) / 2,
                  top + (frameWindowRect.height() - dialog.height()) / 2);
}

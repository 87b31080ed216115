#include "session/statustext.h"

#include "platform/ddx.h"
#include "resource.h"

namespace {

QString BoardVersion(const char* format, unsigned v)
{
    return QString::asprintf(format, int(v / 1000), int((v % 1000) / 10), int(v % 10));
}

}  // namespace

QString FormatVersionText(const DevVersion& version)
{
    return BoardVersion("软件版本V%d.%d.%d ", version.software)
           + BoardVersion("主板版本V%d.%d.%d ", version.mainBoard)
           + BoardVersion("驱动板版本V%d.%d.%d ", version.driverBoard)
           + BoardVersion("通信板版本V%d.%d.%d", version.commBoard);
}

QString MotionStateText(unsigned state)
{
    static const QString table[] = {QStringLiteral("停止"), QStringLiteral("加速"),
                                    QStringLiteral("减速"), QStringLiteral("匀速")};
    if (state < 4)
        return table[state];
    return QStringLiteral("未知(%1)").arg(state);
}

QString DirectionText(unsigned direction)
{
    static const QString table[] = {QStringLiteral("反向"), QStringLiteral("正向")};
    if (direction < 2)
        return table[direction];
    return QStringLiteral("未知(%1)").arg(direction);
}

void SetDevStatus(const DevStatus& status, DevStatusFields* fields)
{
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
    for (int k = 0; k < ZORV_PORT_COUNT; ++k)
        fields->inputPort[k] = (status.inputPorts >> k) & 1u;
}

bool IsCommandEnabled(int commandId, bool connected)
{
    if (commandId == res::ID_CONNECT_DEVICE)
        return !connected;
    if (commandId == res::ID_DISCONNECT_DEVICE
        || (commandId >= res::ID_CONNECTED_FIRST && commandId <= res::ID_CONNECTED_LAST))
        return connected;
    return true;
}

QPoint CentredTopLeft(const QRect& frameWindowRect, const QPoint& clientOriginOnScreen,
                      const QSize& dialog)
{
    const int left = frameWindowRect.left() + clientOriginOnScreen.x();
    const int top = frameWindowRect.top() + clientOriginOnScreen.y();
    return QPoint(left + (frameWindowRect.width() - dialog.width()) / 2,
                  top + (frameWindowRect.height() - dialog.height()) / 2);
}

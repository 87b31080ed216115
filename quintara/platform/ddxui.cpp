// The data exchange checks that tell the operator what is wrong.
#include "platform/ddx.h"
#include "platform/ddx_p.h"
#include "platform/msgbox.h"

namespace plat {

bool DdxInt(QWidget* parent, const QString& text, long long min, long long max,
            long long* out)
{
    long long v = 0;
    if (!detail::ParseWholeInt(text, &v)) {
        MessageBox(parent, DdxNumberPrompt(), QString(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (v < min || v > max) {
        MessageBox(parent, DdxRangePrompt(QString::number(min), QString::number(max)),
                   QString(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (out)
        *out = v;
    return true;
}

bool DdxDouble(QWidget* parent, const QString& text, double min, double max,
               double* out)
{
    double v = 0;
    if (!detail::ParseWholeDouble(text, &v)) {
        MessageBox(parent, DdxNumberPrompt(), QString(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (v < min || v > max) {
        MessageBox(parent,
                   DdxRangePrompt(QString::number(min, 'g', 15), QString::number(max, 'g', 15)),
                   QString(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (out)
        *out = v;
    return true;
}

}  // namespace plat

// The data exchange checks that tell the operator what is wrong, unless
// nobody is there to answer (the unattended mode).
#include "platform/ddx.h"
#include "platform/ddx_p.h"
#include "platform/msgbox.h"

namespace plat {

namespace {

int g_unattended = 0;  // live CDdxUnattended objects (user-interface thread)

}  // namespace

CDdxUnattended::CDdxUnattended()
{
    ++g_unattended;
}

CDdxUnattended::~CDdxUnattended()
{
    --g_unattended;
}

bool DdxUnattended()
{
    return g_unattended > 0;
}

bool DdxPrompt(QWidget* parent, const QString& text)
{
    if (DdxUnattended())
        return false;
    MessageBox(parent, text, QString(), MB_OK | MB_ICONWARNING);
    return true;
}

bool DdxInt(QWidget* parent, const QString& text, long long min, long long max, long long* out)
{
    long long v = 0;
    if (!detail::ParseWholeInt(text, &v)) {
        DdxPrompt(parent, DdxNumberPrompt());
        return false;
    }
    if (v < min || v > max) {
        DdxPrompt(parent, DdxRangePrompt(QString::number(min), QString::number(max)));
        return false;
    }
    if (out)
        *out = v;
    return true;
}

bool DdxDouble(QWidget* parent, const QString& text, double min, double max, double* out)
{
    double v = 0;
    if (!detail::ParseWholeDouble(text, &v)) {
        DdxPrompt(parent, DdxNumberPrompt());
        return false;
    }
    if (v < min || v > max) {
        DdxPrompt(parent, DdxRangePrompt(QString::number(min, 'g', 15), QString::number(max, 'g', 15)));
        return false;
    }
    if (out)
        *out = v;
    return true;
}

}  // namespace plat

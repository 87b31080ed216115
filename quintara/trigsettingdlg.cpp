/*
 * Builds the hidden, modeless trigger dialog, tagged with its resource id and sized 640 by 420.
 */
#include "trigsettingdlg.h"

#include "resource.h"

CTrigSettingDlg::CTrigSettingDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CTrigSettingDlg"));
    setProperty("dialogId", res::IDD_TRIGSETTING);
    setWindowTitle(QStringLiteral("输入触发设置"));
    setModal(false);
    resize(640, 420);
}

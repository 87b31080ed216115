/*
 * Sets the jog panel's object name, dialog number and accessible name.
 */
#include "realtimeopdlg.h"

#include "resource.h"

CRealTimeOpDlg::CRealTimeOpDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RealTimeOpDlg"));
    setProperty("dialogId", res::IDD_REALTIMEOP);
    setAccessibleName(QStringLiteral("即时操作"));
}

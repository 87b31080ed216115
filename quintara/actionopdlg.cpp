/*
 * Sets up the modeless action operation dialog: its object name, resource id property, title and
 * starting size.
 */
#include "actionopdlg.h"

#include "resource.h"

CActionOpDlg::CActionOpDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CActionOpDlg"));
    setProperty("dialogId", res::IDD_ACTIONOP);
    setWindowTitle(QStringLiteral("动作操作"));
    setModal(false);
    resize(640, 420);
}

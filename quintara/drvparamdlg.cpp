/*
 * Builds an empty modeless driver parameter dialog with its name, resource id property, title and
 * starting size.
 */
#include "drvparamdlg.h"

#include "resource.h"

CDrvParamDlg::CDrvParamDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDrvParamDlg"));
    setProperty("dialogId", res::IDD_DRVPARAM);
    setWindowTitle(QStringLiteral("驱动参数设置"));
    setModal(false);
    resize(640, 420);
}

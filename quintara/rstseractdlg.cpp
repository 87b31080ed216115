/*
 * Creates the reset-table page. It holds one action list that fills the page through a vertical
 * layout, is named for lookup and is capped at kMaxItems entries.
 */
#include "rstseractdlg.h"

#include <QVBoxLayout>

#include "resource.h"
#include "serialactionlist.h"

CRstSerActDlg::CRstSerActDlg(CActionOpDlg* owner, QWidget* parent)
    : QWidget(parent), m_pOwner(owner), m_pList(new CSerialActionList(this))
{
    setObjectName(QStringLiteral("CRstSerActDlg"));
    setProperty("dialogId", res::IDD_RSTSERACT);
    setAccessibleName(QStringLiteral("复位列表"));
    m_pList->setObjectName(QStringLiteral("ctl1114"));
    m_pList->setAccessibleName(QStringLiteral("复位列表"));
    m_pList->SetMaxCount(kMaxItems);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
}

/*
 * Creates the action-table page. It holds one action list that fills the page through a vertical
 * layout and gets an object name and an accessible name for lookup.
 */
#include "seractiondlg.h"

#include <QVBoxLayout>

#include "resource.h"
#include "serialactionlist.h"

CSerActionDlg::CSerActionDlg(CActionOpDlg* owner, QWidget* parent)
    : QWidget(parent), m_pOwner(owner), m_pList(new CSerialActionList(this))
{
    setObjectName(QStringLiteral("CSerActionDlg"));
    setProperty("dialogId", res::IDD_SERACTION);
    setAccessibleName(QStringLiteral("动作列表"));
    m_pList->setObjectName(QStringLiteral("ctl1114"));
    m_pList->setAccessibleName(QStringLiteral("动作列表"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
}

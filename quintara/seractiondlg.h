// The action table editor, page 4 ("动作列表", dialog 352) of the action
// operation window. For now it shows the action table as its list of names;
// the motion pages append to the list through ActionList().
#pragma once

#include <QWidget>

class CActionOpDlg;
class CSerialActionList;

class CSerActionDlg : public QWidget {
    Q_OBJECT
public:
    // owner is the action operation window (link, status positions, the
    // motion pages); parent is its tab control.
    CSerActionDlg(CActionOpDlg* owner, QWidget* parent);

    // The action table: 1200 items at most for the append operations.
    CSerialActionList* ActionList() const { return m_pList; }

private:
    CActionOpDlg* m_pOwner;
    CSerialActionList* m_pList;
};

// The reset table editor, page 5 ("复位列表", dialog 353) of the action
// operation window. For now it shows the reset table as its list of names;
// the motion pages append to the list through ActionList().
#pragma once

#include <QWidget>

class CActionOpDlg;
class CSerialActionList;

class CRstSerActDlg : public QWidget {
    Q_OBJECT
public:
    // The controller's reset table holds at most this many items.
    static constexpr int kMaxItems = 10;

    // owner is the action operation window (link, status positions, the
    // motion pages); parent is its tab control.
    CRstSerActDlg(CActionOpDlg* owner, QWidget* parent);

    // The reset table: 10 items at most for the append operations.
    CSerialActionList* ActionList() const { return m_pList; }

private:
    CActionOpDlg* m_pOwner;
    CSerialActionList* m_pList;
};

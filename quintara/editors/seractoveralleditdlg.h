// The batch edit dialog "系列动作整体编辑" (dialog 327): lists the motion
// actions of the action table and shifts or sets the target of one axis in
// every selected row at once ("整体减", "整体加", "整体设置" per axis). A
// modeless pop-up owned by the action table editor, created hidden; the
// close box or Esc hides it.
//
// The rows are rebuilt when the dialog is shown and whenever the table's
// items change while it is open, and every row keeps its action's id, so an
// operation never addresses an action that moved or left the table. Hiding
// the dialog empties its rows, so a reopened dialog has nothing selected.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

#include "batcheditlogic.h"

class CSerialActionList;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plat {
class CReportGrid;
}

class CSerActOverallEditDlg : public QDialog {
    Q_OBJECT
public:
    // list is the action table editor's list; parent its page.
    CSerActOverallEditDlg(CSerialActionList* list, QWidget* parent);
    ~CSerActOverallEditDlg() override;

    // Called around every batch operation that passed the entry check:
    // before it (the editor commits its item panel) and after it with the
    // number of targets changed (the editor shows the changed values).
    void SetBatchHooks(std::function<void()> before, std::function<void(int changed)> after);

    // A batch operation for axis (1-6): reads the six boxes (a box that holds
    // no number 0-4194303 gets the standard prompt and nothing changes),
    // then applies op to the selected rows. Returns the number of targets
    // changed, or -1 when a box was refused.
    int RunBatch(int axis, BatchOp op);

    // The rows anew from the table (the selection follows the actions).
    void RebuildRows();

    plat::CReportGrid* ListView() const { return m_pGrid; }
    QLineEdit* ValueEdit(int axis) const { return m_edits[static_cast<size_t>(axis - 1)]; }
    QPushButton* Button(int axis, BatchOp op) const;
    const std::array<float, 6>& Values() const { return m_values; }
    const std::vector<BatchRow>& Rows() const { return m_rows; }
    // The rows marked while the list view lacks the focus.
    const QList<int>& HighlightSet() const { return m_highlight; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceListView();
    void FillRow(int row);
    void OnFocusLeft();
    void OnFocusEntered();

    CSerialActionList* m_pList;
    plat::CReportGrid* m_pGrid = nullptr;
    std::array<QLineEdit*, 6> m_edits{};
    std::array<std::array<QPushButton*, 3>, 6> m_buttons{};
    std::array<float, 6> m_values{};
    std::vector<BatchRow> m_rows;
    QList<int> m_highlight;
    std::function<void()> m_before;
    std::function<void(int)> m_after;
    bool m_bShownOnce = false;
};

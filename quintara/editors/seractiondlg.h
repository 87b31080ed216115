// The action table editor, page 4 ("动作列表", dialog 352) of the action
// operation window: the action table as a list of names, the item panel of
// the action last clicked, the button row (保存数据, 导入数据, 导入旧版数据,
// 添加暂停, 批量编辑, 下载, 执行, 终止, 暂停, 继续, 获取读取的位置) and the
// context menu "运动系列操作". It owns the download progress dialog and the
// batch edit dialog, and keeps the table in AppInfo/SerMotInfo.csv between
// runs. The motion pages append to ActionList().
#pragma once

#include "editors/seqeditorpage.h"

class CSerActOverallEditDlg;

class CSerActionDlg : public CSeqEditorPage {
    Q_OBJECT
public:
    // host: what the editor reaches beyond itself (in the program the action
    // operation window's, motion/actionophost.h); parent: the window's tab
    // control.
    CSerActionDlg(std::unique_ptr<ISeqEditorHost> host, QWidget* parent);

    CSerActOverallEditDlg* BatchEditDlg() const { return m_pBatchDlg; }

    void OnCommand(int id) override;

    // "执行选择项": the displayed action runs at once.
    void RunDisplayedAction();
    // "从选择项开始执行": the stored table from the list's focus item.
    void RunFromSelection();
    // "批量编辑": shows the batch edit dialog centred over the main window.
    void ShowBatchEdit();

private:
    CSerActOverallEditDlg* m_pBatchDlg = nullptr;
};

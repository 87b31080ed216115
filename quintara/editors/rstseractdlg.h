// The reset table editor, page 5 ("复位列表", dialog 353) of the action
// operation window: the smaller twin of the action table editor. The list
// takes at most 10 items through the append operations; the button row is
// 保存数据, 导入数据, 导入旧版数据, 下载, 执行, 添加到动作表 and
// 获取读取的位置; the context menu "复位系列操作" has no copy, paste, pause,
// reset-sequence or run commands. The table survives a restart in
// AppInfo/RstSerInfo.csv. The motion pages append to ActionList().
#pragma once

#include "editors/seqeditorpage.h"

class CRstSerActDlg : public CSeqEditorPage {
    Q_OBJECT
public:
    // The append operations' capacity of the reset table.
    static constexpr int kMaxItems = 10;

    // host: what the editor reaches beyond itself (in the program the action
    // operation window's, motion/actionophost.h); parent: the window's tab
    // control.
    CRstSerActDlg(std::unique_ptr<ISeqEditorHost> host, QWidget* parent);

    void OnCommand(int id) override;
};

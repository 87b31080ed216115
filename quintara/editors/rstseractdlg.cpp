/*
 * Builds the reset table editor on the shared sequence editor page: each button and context-menu
 * entry carries a command id, and every click or menu choice comes back through OnCommand, which
 * hands it to the page's shared commands or to the controller link. The constructor adds its
 * buttons and menu entries first and calls FinishInit last, since FinishInit sets the fonts of the
 * buttons made so far, appends the undo controls after them and loads the auto-save file.
 */
#include "editors/rstseractdlg.h"

#include <QMenu>

#include "editors/actionitempanel.h"
#include "serialactionlist.h"

namespace {

// Button ids of dialog 353.
enum {
    kSave = 1120,
    kLoad = 1119,
    kLoadOld = 1123,
    kDownload = 1121,
    kRun = 1122,
    kAddToActions = 1118,
    kReadPositions = 1124
};
// Commands of the popup "复位系列操作" (menu 324, popup 1).
enum {
    kReadBack = 32789,
    kInsertAxis1 = 33122,
    kInsertAxis6 = 33127,
    kInsertSyn = 33118,
    kInsertPortOut = 33120,
    kInsertDelay = 33121,
    kClear = 32791,
    kDelete = 33119
};

}  // namespace

CRstSerActDlg::CRstSerActDlg(std::unique_ptr<ISeqEditorHost> host, QWidget* parent)
    : CSeqEditorPage(std::move(host), SeqTable::Reset, kReadPositions, parent)
{
    setObjectName(QStringLiteral("CRstSerActDlg"));
    setProperty("dialogId", 353);
    setAccessibleName(tr("复位列表"));

    AddButton(kSave, tr("保存数据"), 0);
    AddButton(kLoad, tr("导入数据"), 1);
    // Icon index -1 lies outside ButtonIcon's table, so this button gets an empty icon.
    AddButton(kLoadOld, tr("导入旧版数据"), -1);
    AddButton(kDownload, tr("下载"), 4);
    AddButton(kRun, tr("执行"), 5);
    AddButton(kAddToActions, tr("添加到动作表"), 10);

    QMenu* menu = ContextMenu();
    menu->setTitle(tr("复位系列操作"));
    AddMenuCommand(kReadBack, tr("从设备读取"));
    // The ids from kInsertAxis1 to kInsertAxis6 must stay consecutive: k = 6 gives 33122 + 5 =
    // 33127, the last one, and OnCommand's range test relies on the same run.
    for (int k = 1; k <= 6; ++k)
        AddMenuCommand(kInsertAxis1 + k - 1, tr("插入轴%1运动").arg(k));
    AddMenuCommand(kInsertSyn, tr("插入多轴运动"));
    AddMenuCommand(kInsertPortOut, tr("插入端口输出"));
    AddMenuCommand(kInsertDelay, tr("插入延时"));
    AddMenuCommand(kClear, tr("清除列表"));
    AddMenuCommand(kDelete, tr("删除项"));

    // The limit applies to the append operations only; ReadBack fills the model without it.
    ActionList()->SetMaxCount(kMaxItems);
    FinishInit();
}

void CRstSerActDlg::OnCommand(int id)
{
    if (id >= kInsertAxis1 && id <= kInsertAxis6) {
        // Every axis entry inserts as the action table's menu does: a move
        // of that axis with the single-axis page's record for it.
        InsertSelf(id - kInsertAxis1);
        return;
    }
    switch (id) {
    case kSave: SaveData(); break;
    case kLoad: LoadData(false); break;
    case kLoadOld: LoadData(true); break;
    case kDownload: Download(); break;
    // The panel is committed first so that an edit still pending in it reaches the list; the run
    // starts at item 0 of the reset table.
    case kRun:
        ItemPanel()->CommitItem();
        Host().SequenceLink().Run(SeqTable::Reset, 0);
        break;
    case kAddToActions:
        ItemPanel()->CommitItem();
        // With no action table list from the host, nothing is added.
        if (CSerialActionList* actions = Host().ActionTableList())
            actions->AddReset();
        break;
    case kReadPositions: ItemPanel()->TakeReadPositions(); break;
    case kReadBack: ReadBack(); break;
    case kInsertSyn: InsertSyn(); break;
    case kInsertPortOut: InsertPortOut(); break;
    case kInsertDelay: InsertDelay(); break;
    case kClear: ClearList(); break;
    case kDelete: DeleteItems(); break;
    // Ids this editor does not know are ignored.
    default: break;
    }
}

/*
 * Builds the action table editor, the fuller of the two sequence editors: besides the shared
 * commands it pauses, stops and continues the controller, copies and pastes items, runs the single
 * action shown in the item panel, runs the table from the focus item and opens a batch edit
 * window. Every button and menu entry carries a command id that OnCommand routes. The batch window
 * is made once in the constructor, owned by the page, and only shown and brought to the front by
 * ShowBatchEdit.
 */
#include "editors/seractiondlg.h"

#include <QMenu>
#include <QPushButton>

#include "editors/actionitempanel.h"
#include "editors/seractoveralleditdlg.h"
#include "serialactionlist.h"
#include "session/devlink.h"

namespace {

// Button ids of dialog 352.
enum {
    kSave = 1112,
    kLoad = 1113,
    kLoadOld = 1122,
    kAddPause = 1114,
    kBatch = 1121,
    kDownload = 1115,
    kRun = 1116,
    kTerminate = 1118,
    kPause = 1119,
    kContinue = 1120,
    kReadPositions = 1123
};
// Commands of the popup "运动系列操作" (menu 324, popup 0).
enum {
    kReadBack = 32788,
    // kInsertAxis1 to kInsertAxis6 must stay consecutive (33111 to 33116) for the constructor's
    // loop and OnCommand's range test.
    kInsertAxis1 = 33111,
    kInsertAxis6 = 33116,
    kInsertSyn = 33100,
    kInsertPortOut = 33102,
    kInsertDelay = 33103,
    kInsertReset = 33117,
    kInsertPause = 33141,
    kClear = 32790,
    kDelete = 33101,
    kCopy = 33108,
    kPasteAtEnd = 33109,
    kInsertCopied = 33110,
    kRunSelected = 33140,
    kRunFromSelection = 33128
};

}  // namespace

CSerActionDlg::CSerActionDlg(std::unique_ptr<ISeqEditorHost> host, QWidget* parent)
    : CSeqEditorPage(std::move(host), SeqTable::Action, kReadPositions, parent)
{
    setObjectName(QStringLiteral("CSerActionDlg"));
    setProperty("dialogId", 352);
    setAccessibleName(tr("动作列表"));

    AddButton(kSave, tr("保存数据"), 0);
    AddButton(kLoad, tr("导入数据"), 1);
    AddButton(kLoadOld, tr("导入旧版数据"), -1);
    AddButton(kAddPause, tr("添加暂停"), 2);
    AddButton(kBatch, tr("批量编辑"), 3);
    AddButton(kDownload, tr("下载"), 4);
    AddButton(kRun, tr("执行"), 5);
    AddButton(kTerminate, tr("终止"), 6);
    AddButton(kPause, tr("暂停"), 7);
    AddButton(kContinue, tr("继续"), 8);

    QMenu* menu = ContextMenu();
    menu->setTitle(tr("运动系列操作"));
    AddMenuCommand(kReadBack, tr("从设备读取"));
    for (int k = 1; k <= 6; ++k)
        AddMenuCommand(kInsertAxis1 + k - 1, tr("插入轴%1运动").arg(k));
    AddMenuCommand(kInsertSyn, tr("插入多轴运动"));
    AddMenuCommand(kInsertPortOut, tr("插入端口输出"));
    AddMenuCommand(kInsertDelay, tr("插入延时"));
    AddMenuCommand(kInsertReset, tr("插入复位序列"));
    AddMenuCommand(kInsertPause, tr("插入暂停"));
    AddMenuCommand(kClear, tr("清除列表"));
    AddMenuCommand(kDelete, tr("删除项"));
    AddMenuCommand(kCopy, tr("复制选项"));
    AddMenuCommand(kPasteAtEnd, tr("粘贴到末尾"));
    AddMenuCommand(kInsertCopied, tr("插入复制的选项"));
    AddMenuCommand(kRunSelected, tr("执行选择项"));
    AddMenuCommand(kRunFromSelection, tr("从选择项开始执行"));

    // The Qt::Window flag makes the batch dialog a window of its own while the page still owns and
    // destroys it.
    m_pBatchDlg = new CSerActOverallEditDlg(ActionList(), this);
    m_pBatchDlg->setWindowFlag(Qt::Window, true);
    // The batch result is never overwritten by the panel: the panel is
    // written into the table first, and shows the table's values after.
    m_pBatchDlg->SetBatchHooks([this] { ItemPanel()->CommitItem(); },
                               [this](int changed) {
                                   // The panel is refreshed only when the batch changed at least
                                   // one item.
                                   if (changed > 0)
                                       ItemPanel()->Refresh();
                               });
    // After the batch dialog exists, so the auto-save load and undo controls come last as for the
    // reset editor.
    FinishInit();
}

void CSerActionDlg::OnCommand(int id)
{
    CSerialActionList* list = ActionList();
    CActionItemPanel* panel = ItemPanel();
    ISequenceLink& link = Host().SequenceLink();
    if (id >= kInsertAxis1 && id <= kInsertAxis6) {
        // "插入轴6运动" inserts a move of the sixth axis (index 5) with the
        // page's record for axis 6, as its text says.
        InsertSelf(id - kInsertAxis1);
        return;
    }
    switch (id) {
    case kSave: SaveData(); break;
    case kLoad: LoadData(false); break;
    case kLoadOld: LoadData(true); break;
    case kAddPause: list->AddPause(); break;
    case kBatch: ShowBatchEdit(); break;
    case kDownload: Download(); break;
    case kRun:
        panel->CommitItem();
        link.Run(SeqTable::Action, 0);
        break;
    // Stop(1) serves the terminate button and Stop(0) the pause button.
    case kTerminate: link.Stop(1); break;
    case kPause: link.Stop(0); break;
    case kContinue: link.Continue(); break;
    case kReadPositions: panel->TakeReadPositions(); break;
    case kReadBack: ReadBack(); break;
    case kInsertSyn: InsertSyn(); break;
    case kInsertPortOut: InsertPortOut(); break;
    case kInsertDelay: InsertDelay(); break;
    case kInsertReset: list->InsertReset(); break;
    case kInsertPause: list->InsertPause(); break;
    case kClear: ClearList(); break;
    case kDelete: DeleteItems(); break;
    case kCopy:
        // Commit first so the copied items carry the panel's pending edits.
        panel->CommitItem();
        list->CopySelected();
        break;
    case kPasteAtEnd: list->PasteAtEnd(); break;
    case kInsertCopied: list->InsertCopied(); break;
    case kRunSelected: RunDisplayedAction(); break;
    case kRunFromSelection: RunFromSelection(); break;
    default: break;
    }
}

// Runs the action bound in the item panel, not the list's selection, straight through the device
// link rather than as a table; delays, pauses, resets and any other kind send nothing.
void CSerActionDlg::RunDisplayedAction()
{
    CActionItemPanel* panel = ItemPanel();
    panel->CommitItem();
    const int index = panel->BoundIndex();
    // A negative index means the panel shows no item, so nothing is sent.
    if (index < 0)
        return;
    const SerialAction& a = ActionList()->Model().GetAt(index);
    IZorvLink& link = Host().Link();
    switch (a.kind) {
    case ZORV_ITEM_SYN: link.ExcSynMotion(&a.syn.motion); break;
    case ZORV_ITEM_SELF: link.ExcSelfMotion(a.self.axis, &a.self.motion); break;
    case ZORV_ITEM_PORTOUT: link.SetPortOut(a.portOut.value); break;
    default: break;
    }
}

void CSerActionDlg::RunFromSelection()
{
    ItemPanel()->CommitItem();
    CSerialActionList* list = ActionList();
    // An empty list sends no run at all.
    if (list->GetCount() == 0)
        return;
    // The focus item: the item last clicked, the first if none was.
    const int focus = std::max(0, list->currentRow());
    Host().SequenceLink().Run(SeqTable::Action, static_cast<uint16_t>(focus));
}

void CSerActionDlg::ShowBatchEdit()
{
    // Centres the window's current size on the main window's frame: a frame centred at (600, 400)
    // and a 400 by 300 dialog put its top-left at (400, 250). Without a main window the dialog
    // keeps its last position.
    const QSize size = m_pBatchDlg->size();
    if (QWidget* main = Host().MainWindow()) {
        const QRect r = main->frameGeometry();
        m_pBatchDlg->move(r.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    // Not modal; if the window is already open, raise and activateWindow bring it to the front.
    m_pBatchDlg->show();
    m_pBatchDlg->raise();
    m_pBatchDlg->activateWindow();
}

// What the two sequence editors (CSerActionDlg for the action table,
// CRstSerActDlg for the reset table) have in common: the action list, the
// item panel with its axis grid and "获取读取的位置", the download progress
// dialog, the auto-save file, the file buttons, download and read-back, the
// insert commands built from the motion pages, clear and delete, and the
// layout. Each editor adds its own buttons and context menu.
//
// An editor reaches the rest of the program through ISeqEditorHost: the
// device session's connection, polling pause, status positions and links,
// the motion pages' current values and the action table's list. The action
// operation window provides it (motion/actionophost.h); tests give their
// own.
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "autosave.h"
#include "serialactionmodel.h"
#include "seqtransfer.h"
#include "zorvrecords.h"

class CActionItemPanel;
class CDownloadProgressDlg;
class IZorvLink;
class CSerialActionList;
class QAction;
class QIcon;
class QMenu;
class QPushButton;

class ISeqEditorHost {
public:
    virtual ~ISeqEditorHost() = default;
    // The session's m_bDevConnected.
    virtual bool IsConnected() const = 0;
    // Sets the session's m_bPauseReadStatus (1 while a table downloads);
    // setting 1 returns once no status read is under way.
    virtual void SetPauseReadStatus(int pause) = 0;
    // The six axis positions of the status snapshot, copied under the lock.
    virtual std::array<float, ZORV_AXIS_COUNT> ReadPositions() const = 0;
    // The motion pages' current values, each after the page's CollectInput:
    // the single-axis page's record index (0-6), the multi-axis page's record,
    // the port output page's word.
    virtual SelfMotion CurrentSelfMotion(int index) = 0;
    virtual SynMotion CurrentSynMotion() = 0;
    virtual uint16_t CurrentPortOut() = 0;
    // Reads the delay page's box; false when the reading failed (its prompt
    // has been shown).
    virtual bool CurrentDelay(uint16_t* ms) = 0;
    // The action table editor's list ("添加到动作表" of the reset table).
    virtual CSerialActionList* ActionTableList() = 0;
    // The window the batch edit dialog is centred over.
    virtual QWidget* MainWindow() const = 0;
    // The controller calls of the editors: the tables, and the moves and
    // output word of "执行选择项".
    virtual ISequenceLink& SequenceLink() = 0;
    virtual IZorvLink& Link() = 0;
};

class CSeqEditorPage : public QWidget {
    Q_OBJECT
public:
    ~CSeqEditorPage() override;

    CSerialActionList* ActionList() const { return m_pList; }
    CActionItemPanel* ItemPanel() const { return m_pPanel; }
    CDownloadProgressDlg* ProgressDlg() const { return m_pProgressDlg; }
    SeqTable Table() const { return m_table; }
    ISeqEditorHost& Host() const { return *m_pHost; }
    // The context menu, built once; its actions carry their command id in
    // the property "commandId".
    QMenu* ContextMenu() const { return m_pMenu; }
    // The button with a command id (nullptr for none).
    QPushButton* Button(int id) const;

    // Runs a button or menu command by its id.
    virtual void OnCommand(int id) = 0;

    // ---- the commands both editors have ------------------------------------------
    void SaveData();                // CommitItem, save dialog, "csv" check, spreadsheet check, write
    void LoadData(bool oldLayout);  // open dialog, reader, selection cleared, panel hidden
    void Download();
    void ReadBack();
    // The insert commands: kind 0 with the single-axis page's record index
    // (axis index = index), kind 1 the multi-axis page's record, 2 the port
    // word, 3 the delay page's delay.
    void InsertSelf(int axis);
    void InsertSyn();
    void InsertPortOut();
    void InsertDelay();
    void ClearList();
    void DeleteItems();

    // Selects item `index` and shows it in the item panel, as a click on its
    // row does (another window points at an item: the path preview). False
    // for an index outside the list.
    bool SelectItem(int index);

    // ---- undo and redo (the list's history) -----------------------------------
    // Both first write the item panel into its action (a step of its own
    // when it changed something, which Undo then takes back), then take
    // back or make again the last step. The items the step touched are then
    // selected and the first of them shown in the panel; an action the step
    // removed is never left in the panel. Nothing is sent to the controller.
    void Undo();
    void Redo();
    // "撤销 …" / "重做 …": in the context menu after its commands, behind a
    // separator, and as the shortcuts Ctrl+Z and Ctrl+Shift+Z / Ctrl+Y
    // while the page has the focus. Disabled when there is nothing to undo
    // or redo.
    QAction* UndoAction() const { return m_pUndoAction; }
    QAction* RedoAction() const { return m_pRedoAction; }
    // "撤销" and "重做" at the end of the button row.
    QPushButton* UndoButton() const { return m_pUndoButton; }
    QPushButton* RedoButton() const { return m_pRedoButton; }

signals:
    // The item shown in the item panel (the one last clicked) is now item
    // `index` of the list, or -1 for none: after a click, SelectItem, and
    // whenever items enter, leave or move in the list.
    void shownItemChanged(int index);

protected:
    // table: which sequence; autoSave: loaded now, written when the page is
    // destroyed; readButtonId: "获取读取的位置"; firstButtonId: the button
    // whose height fixes the list's top.
    CSeqEditorPage(std::unique_ptr<ISeqEditorHost> host, SeqTable table, int readButtonId, QWidget* parent);

    // Second half of the construction, after the derived editor made its
    // buttons: fonts, the auto-save file (a file that did not load whole
    // has been set aside, and the operator is told so).
    void FinishInit();

    QPushButton* AddButton(int id, const QString& text, int icon);
    QPushButton* AddRowButton(const QString& name, const QString& text, const QIcon& icon);
    QAction* AddMenuCommand(int id, const QString& text);

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The button row's first button (its height puts the list's top).
    QPushButton* m_pFirstButton = nullptr;

private:
    void OnActionSelected();
    void OnContextMenu(const QPoint& at);
    void LayoutControls();
    void AddUndoControls();
    void UpdateUndoControls();
    void OnHistoryApplied(const std::vector<CSerialActionModel::ItemId>& present);

    std::unique_ptr<ISeqEditorHost> m_pHost;
    SeqTable m_table;
    CAutoSaveFile m_autoSave;
    CSerialActionList* m_pList = nullptr;
    CActionItemPanel* m_pPanel = nullptr;
    CDownloadProgressDlg* m_pProgressDlg = nullptr;
    QMenu* m_pMenu = nullptr;
    QList<QPushButton*> m_buttons;
    QAction* m_pUndoAction = nullptr;
    QAction* m_pRedoAction = nullptr;
    QPushButton* m_pUndoButton = nullptr;
    QPushButton* m_pRedoButton = nullptr;
    int m_nButtonLeft = 10;
    bool m_bShownOnce = false;
};

// CSerialActionList: the list widget of an action table or reset table. It
// shows one name per item of its CSerialActionModel, keeps the selection in
// step with it, renames in place on a double click, deletes on the Delete
// key, and posts WM_ACTION_SELECTED / WM_ACTION_CONTEXTMENU to its parent.
// Everything else (numbering, capacity, copy and paste, the files) is the
// model's; the members here delegate and then refresh the view.
#pragma once

#include <QListWidget>
#include <QPoint>

#include "actionhistory.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"

// Posted to the parent; wParam = the clicked item's SerialAction*, lParam =
// its kind.
constexpr int WM_ACTION_SELECTED = 11025;
// Posted to the parent; wParam = the mouse-key flags (MK_…), lParam =
// pointer to m_ptMenu (screen coordinates of the click).
constexpr int WM_ACTION_CONTEXTMENU = 11026;

// Mouse-key flags of WM_ACTION_CONTEXTMENU's wParam.
enum { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010 };

class CSerialActionList : public QListWidget {
    Q_OBJECT
public:
    explicit CSerialActionList(QWidget* parent = nullptr);

    CSerialActionModel& Model() { return m_model; }
    const CSerialActionModel& Model() const { return m_model; }
    // The list's undo history. Every operation below that changes the list
    // is one step of it; code that changes Model() directly makes its
    // change a step with a CActionHistory::Step. After an undo or a redo the
    // items the step touched are selected and the caret is on the first.
    CActionHistory& History() { return m_history; }

    // Rebuilds the rows from the model (names and selection). Call after
    // changing the model directly. The caret stays on the item it was on
    // (followed by its id across inserts); when that item is gone (deleted,
    // the list cleared or replaced) there is no caret until the next click.
    void Refresh();

    // ---- delegating operations (see CSerialActionModel) ----
    int GetCount() const { return m_model.GetCount(); }
    SerialAction& GetAt(int i) { return m_model.GetAt(i); }
    bool AddSelfMotion(uint8_t axis, const SelfMotion& motion);
    bool AddSynMotion(const SynMotion& motion);
    bool AddPortOut(uint16_t portOut);
    bool AddDelay(uint16_t ms);
    bool AddReset();
    bool AddPause();
    bool InsertSelfMotion(uint8_t axis, const SelfMotion& motion);
    bool InsertSynMotion(const SynMotion& motion);
    bool InsertPortOut(uint16_t portOut);
    bool InsertDelay(uint16_t ms);
    bool InsertReset();
    bool InsertPause();
    // Leaves no caret: after a deletion no item counts as clicked.
    void DeleteSelected();
    void ClearAll();
    void CopySelected();
    void PasteAtEnd();
    void InsertCopied();
    void SetMaxCount(uint16_t count) { m_model.SetMaxCount(count); }
    int GetFirstSelected() const { return m_model.GetFirstSelected(); }
    // Appends a named item without numbering or capacity (read-back).
    void AppendItem(const QString& name, const SerialAction& action);

    SerialAction* CurAction() { return m_model.CurAction(); }
    SerialAction* PrevAction() { return m_model.PrevAction(); }
    int CurSel() const { return m_model.CurSel(); }

    // ---- files: a load that cannot open its file is silent; every other
    // file error shows "文件操作失败的原因是:%d", a save that cannot create
    // its file included; a load that ends at a malformed line names the line
    // and the items read; a file far beyond any table is refused with a
    // message ----
    void SaveToCsv(const QString& path);
    void LoadFromCsv(const QString& path);
    // Step counts become millimetres with the program's steps-per-millimetre
    // table (GlobalDrvDerive()).
    void LoadOldCsv(const QString& path);
    static bool IsOpenInExcel(const QString& path);

    QPoint m_ptMenu;

signals:
    // Items entered or left the list or moved (after the rows were updated).
    void contentsChanged();
    // The Delete key removed the selected items. Only this signal tells the
    // editor; its item panel then stops writing to the list.
    void deletedByKey();

protected:
    // A right-button press neither selects nor moves the caret, as in a
    // list box: the context menu acts on the selection the operator made.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void OnSelectionChanged();
    void OnHistoryApplied(const std::vector<CSerialActionModel::ItemId>& present);
    template <class F>
    auto Recorded(const QString& text, F&& change);
    void OnItemChanged(QListWidgetItem* item);
    void AddNewRows();
    void SyncRows();
    // Refresh; forgetCaret: no caret afterwards even when its item stayed.
    void RefreshRows(bool forgetCaret);
    QListWidgetItem* NewRow(int i);
    bool After(bool changed);
    bool AfterInsert(bool changed);
    void ShowFileError(int cause);
    void ReportLoad(const CsvLoadResult& r);

    CSerialActionModel m_model;
    CActionHistory m_history{m_model};
    bool m_refreshing = false;
};

// The named list of sequence items behind CSerialActionList, without any
// widget: names and records in step, the selection, the copy buffers and the
// "current item" pointers. The list widget and the CSV functions work on it;
// tests drive it directly.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "zorvrecords.h"

struct ListEdit;

// Texts of the two capacity messages (caption "Error").
QString SerialActionFullText();       // "数量超过限制！"
QString SerialActionPasteFullText();  // "数量超过1000！"

class CSerialActionModel {
public:
    // Bound of the paste operations: an item is pasted only while the count
    // after it stays below this value, whatever m_nMaxCount says.
    static constexpr int kPasteBound = 1200;
    static constexpr uint16_t kDefaultMaxCount = 1200;

    // Receives the text of a capacity message; the widget shows it in a box
    // with caption "Error". Without a reporter the message is dropped.
    using ErrorReporter = std::function<void(const QString& text)>;

    CSerialActionModel() = default;
    CSerialActionModel(const CSerialActionModel&) = delete;
    CSerialActionModel& operator=(const CSerialActionModel&) = delete;

    void SetErrorReporter(ErrorReporter reporter) { m_reporter = std::move(reporter); }

    // ---- contents ----------------------------------------------------------
    int GetCount() const { return static_cast<int>(m_arySerialAction.size()); }
    const QString& GetName(int i) const { return m_aryName[static_cast<size_t>(i)]; }
    const QStringList& Names() const { return m_aryName; }
    // The stored record itself (not a copy). Valid until the count changes.
    SerialAction& GetAt(int i) { return m_arySerialAction[static_cast<size_t>(i)]; }
    const SerialAction& GetAt(int i) const { return m_arySerialAction[static_cast<size_t>(i)]; }
    const std::vector<SerialAction>& Records() const { return m_arySerialAction; }

    // Renames item i. Commas become the full-width comma "，" and line breaks
    // blanks (see SanitizeName); an empty result keeps the old name.
    // Returns false when i is out of range or the name was refused.
    bool Rename(int i, const QString& name);

    // Appends without capacity check or numbering (file import, read-back).
    void AppendRaw(const QString& name, const SerialAction& action);

    // ---- identity --------------------------------------------------------------
    // Every item gets an id when it enters the list (append, insert, paste,
    // import); the id stays with the item while other items are inserted or
    // removed around it and is never given to another item of this list. A
    // window that must refer to one item across edits of the list (the item
    // panel, the batch edit dialog) keeps the id, not the index or a pointer.
    using ItemId = uint64_t;
    static constexpr ItemId kNoItem = 0;
    ItemId IdAt(int i) const { return m_aryId[static_cast<size_t>(i)]; }
    // Position of the item with the id, or -1 when it is no longer listed.
    int IndexOfId(ItemId id) const;
    // The item's record, or null when it is no longer listed. Valid until
    // the count changes.
    SerialAction* FindById(ItemId id);
    // Increases whenever items enter or leave the list or change position
    // (not on a rename or a change of a record in place).
    uint64_t Revision() const { return m_nRevision; }
    // Reserves room for n items (file import).
    void Reserve(int n);

    // ---- capacity ------------------------------------------------------------
    void SetMaxCount(uint16_t count) { m_nMaxCount = count; }
    uint16_t GetMaxCount() const { return m_nMaxCount; }

    // ---- append operations (numbered names) -----------------------------------
    // Each returns false and reports "数量超过限制！" when the list already holds
    // m_nMaxCount items.
    bool AddSelfMotion(uint8_t axis, const SelfMotion& motion);
    bool AddSynMotion(const SynMotion& motion);
    bool AddPortOut(uint16_t portOut);
    bool AddDelay(uint16_t ms);
    bool AddReset();
    bool AddPause();

    // Name the next appended item gets with the given prefix: the prefix and
    // the number after the last item's trailing digits (1 for an empty list
    // or a last name without trailing digits; the first character never
    // counts as a digit).
    QString NextName(const QString& prefix) const;

    // ---- insert operations (fixed names, before the lowest selected item) ------
    // Each returns false when nothing is selected. Inserting ignores the
    // capacity.
    bool InsertSelfMotion(uint8_t axis, const SelfMotion& motion);
    bool InsertSynMotion(const SynMotion& motion);
    bool InsertPortOut(uint16_t portOut);
    bool InsertDelay(uint16_t ms);
    bool InsertReset();
    bool InsertPause();

    // ---- other operations ------------------------------------------------------
    void DeleteSelected();
    void ClearAll();
    void CopySelected();
    // Both return the number of items added; they stop with "数量超过1000！"
    // when the next item would make the count reach kPasteBound.
    int PasteAtEnd();
    int InsertCopied();
    int GetFirstSelected() const;
    int GetCopiedCount() const { return static_cast<int>(m_aryCopyAction.size()); }
    const QStringList& CopiedNames() const { return m_aryCopyName; }
    const std::vector<SerialAction>& CopiedActions() const { return m_aryCopyAction; }

    // ---- selection -------------------------------------------------------------
    bool IsSelected(int i) const;
    void SetSelected(int i, bool selected);
    void ClearSelection();
    int GetSelectedCount() const;
    std::vector<int> GetSelectedIndexes() const;

    // ---- the clicked item ------------------------------------------------------
    // A left-button release over the list with caret index `caret`. Returns
    // true when the click counts (at least one item selected and the caret on
    // an item): m_nCurSel becomes the caret, the previous current item
    // becomes the previous one.
    bool OnLeftButtonUp(int caret);
    // The item last clicked and the one before it, or null. Both are
    // computed from indexes that every operation keeps in step with the
    // array, so they never point at a moved or removed element.
    SerialAction* CurAction();
    SerialAction* PrevAction();
    int CurIndex() const { return m_curIndex; }
    int PrevIndex() const { return m_prevIndex; }
    int CurSel() const { return m_nCurSel; }
    // Forgets both pointers (the file import does this).
    void ResetPointers() { m_curIndex = m_prevIndex = -1; }

    // ---- recording changes (listedit.h) -----------------------------------------
    // While a journal is set, every item that enters or leaves the list and
    // every rename is written into it, so that the change can be taken back
    // (ApplyEdit). Records changed in place through GetAt are not seen; the
    // caller compares them (ListEdit::AddModified). nullptr stops recording.
    void SetJournal(ListEdit* journal) { m_journal = journal; }
    ListEdit* Journal() const { return m_journal; }
    // Takes back (reverse) or makes again an edit recorded on this list in
    // the state it left or found. Items come back with their ids, so what
    // refers to them by id (the item panel, the batch edit rows) finds them
    // again. Returns false and changes nothing when the list is not in the
    // state the edit expects (the list was changed without recording).
    bool ApplyEdit(ListEdit& edit, bool reverse);

private:
    // Recording into m_journal (listedit.cpp): item pos has just entered the
    // list, or is about to take a new name; the items at the selected
    // positions are about to leave it.
    void RecordInsert(int pos);
    void RecordRename(int pos);
    void RemoveMarked(const std::vector<uint8_t>& marked);
    bool Append(const QString& prefix, const SerialAction& action);
    bool Insert(const QString& name, const SerialAction& action);
    void InsertAt(int pos, const QString& name, const SerialAction& action);
    void Report(const QString& text) const;

    QStringList m_aryName;
    std::vector<SerialAction> m_arySerialAction;
    std::vector<ItemId> m_aryId;
    ItemId m_nNextId = 1;
    uint64_t m_nRevision = 0;
    std::vector<uint8_t> m_arySelected;
    std::vector<SerialAction> m_aryCopyAction;
    QStringList m_aryCopyName;
    int m_curIndex = -1;   // element behind m_pCurAction, or -1 for null
    int m_prevIndex = -1;  // element behind m_pPrevAction, or -1 for null
    int m_nCurSel = -1;
    uint16_t m_nMaxCount = kDefaultMaxCount;
    ErrorReporter m_reporter;
    ListEdit* m_journal = nullptr;
};

// Makes a name safe for the one-line, comma-separated file: each ','
// becomes the full-width comma "，", CR and LF become blanks.
QString SanitizeName(const QString& name);

// Name of an item read back from the controller: by kind, with the count of
// earlier items of the same kind ("单轴运动0", "多轴运动0", "端口输出0",
// "延时0", "复位序列0", "暂停0"). Empty for a kind above 5, which gets no name.
QString ReadBackName(uint8_t kind, int counter);

// Records of each kind, as the append and insert operations build them.
SerialAction MakeSelfAction(uint8_t axis, const SelfMotion& motion);
SerialAction MakeSynAction(const SynMotion& motion);
SerialAction MakeWordAction(uint8_t kind, uint16_t value);
SerialAction MakeBareAction(uint8_t kind);

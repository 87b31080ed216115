// The undo history of one action list (the action table's or the reset
// table's): a QUndoStack whose steps are the changes of the list's model,
// each kept as what it changed (ListEdit), not as a copy of the table.
//
// A change becomes a step by running inside a Step: everything the model
// records between the Step's start and its end (items entering or leaving,
// renames, and the records that differ from before) is one step with the
// Step's text. Steps inside a Step join it. A Step that changed nothing
// leaves no step. The history never changes the model by itself, except
// through Undo and Redo, and starts empty.
#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <vector>

#include "listedit.h"

class QUndoStack;

class CActionHistory : public QObject {
    Q_OBJECT
public:
    using ItemId = CSerialActionModel::ItemId;
    // Steps kept; the oldest is dropped beyond this.
    static constexpr int kUndoLimit = 200;

    explicit CActionHistory(CSerialActionModel& model, QObject* parent = nullptr);
    ~CActionHistory() override;

    class Step {
    public:
        Step(CActionHistory& history, const QString& text);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        CActionHistory& m_history;
    };

    QUndoStack* Stack() const { return m_stack; }
    bool CanUndo() const;
    bool CanRedo() const;
    QString UndoText() const;
    QString RedoText() const;
    // Takes back the last step / makes the last step taken back again.
    // Returns false when there was none, or when the list no longer was as
    // the step left it (it was changed outside the history): then the whole
    // history is dropped and the list stays as it is.
    bool Undo();
    bool Redo();
    // Bytes held by the steps.
    size_t MemoryBytes() const;

signals:
    // After Undo or Redo changed the model: the items the step touched that
    // are in the list (in the order the step met them) and those it took
    // out of the list.
    void applied(const std::vector<CSerialActionModel::ItemId>& present,
                 const std::vector<CSerialActionModel::ItemId>& gone);

private:
    friend class CListEditCommand;
    void Begin(const QString& text);
    void End();
    bool Apply(ListEdit& edit, bool reverse);
    // Undo (back) or Redo.
    bool Move(bool back);
    // The list changed since the history last saw it: its steps no longer fit.
    void DropIfStale();

    CSerialActionModel& m_model;
    QUndoStack* m_stack = nullptr;
    int m_depth = 0;
    QString m_text;
    ListEdit m_open;
    std::vector<SerialAction> m_before;
    uint64_t m_beforeRevision = 0;
    uint64_t m_knownRevision = 0;
    bool m_applying = false;
    bool m_failed = false;
};

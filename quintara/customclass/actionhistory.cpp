/*
 * Turns each outermost Step into one undo command. Begin takes a snapshot of the records and turns
 * the model's journal on. End turns it off, adds the records changed in place, and pushes the
 * collected ListEdit as a CListEditCommand. Undo and redo reach the model through Apply, which
 * calls ApplyEdit on the command's own ListEdit. m_knownRevision follows every model revision the
 * history produced or accepted; a revision that differs from it means a change made outside, and
 * the stack is then cleared.
 */
#include "actionhistory.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <QtDebug>

// One step on the stack. QUndoStack::push runs redo() at once; the change
// has already happened then, so the first call does nothing.
class CListEditCommand : public QUndoCommand {
public:
    CListEditCommand(CActionHistory* history, const QString& text, ListEdit edit)
        : QUndoCommand(text), m_history(history), m_edit(std::move(edit))
    {}
    // ApplyEdit swaps data between the edit and the list, so each later undo and redo applies this
    // same object, alternately reversed and forward.
    void undo() override { m_history->Apply(m_edit, true); }
    void redo() override
    {
        if (m_pushed)
            m_history->Apply(m_edit, false);
        m_pushed = true;
    }
    size_t MemoryBytes() const { return sizeof *this + m_edit.MemoryBytes(); }

private:
    CActionHistory* m_history;
    ListEdit m_edit;
    bool m_pushed = false;
};

CActionHistory::CActionHistory(CSerialActionModel& model, QObject* parent)
    : QObject(parent), m_model(model), m_stack(new QUndoStack(this)), m_knownRevision(model.Revision())
{
    m_stack->setUndoLimit(kUndoLimit);
}

CActionHistory::~CActionHistory()
{
    // The journal is cleared only if it still points at this history's open edit; a journal that
    // belongs to anyone else is left alone.
    if (m_model.Journal() == &m_open)
        m_model.SetJournal(nullptr);
}

CActionHistory::Step::Step(CActionHistory& history, const QString& text) : m_history(history)
{
    m_history.Begin(text);
}

CActionHistory::Step::~Step()
{
    m_history.End();
}

void CActionHistory::DropIfStale()
{
    if (m_model.Revision() == m_knownRevision)
        return;
    if (m_stack->count() > 0)
        qWarning("The action list changed outside its undo history; the history is dropped.");
    m_stack->clear();
    m_knownRevision = m_model.Revision();
}

void CActionHistory::Begin(const QString& text)
{
    // Nested Steps only count depth. Steps opened while Apply runs are ignored, so an undo or redo
    // never records itself.
    if (m_depth++ > 0 || m_applying)
        return;
    // Changes made outside the history since it last looked clear the stack before the new step
    // starts.
    DropIfStale();
    m_text = text;
    m_open = ListEdit();
    m_before = m_model.Records();
    m_beforeRevision = m_model.Revision();
    m_model.SetJournal(&m_open);
}

void CActionHistory::End()
{
    if (--m_depth > 0 || m_applying)
        return;
    m_model.SetJournal(nullptr);
    // Records changed in place are found by comparing; a step that moved
    // items changes records only through them.
    if (m_model.Revision() == m_beforeRevision)
        m_open.AddModified(m_model, m_before);
    m_before.clear();
    m_before.shrink_to_fit();
    // Taking the revision now marks the step's own changes as seen, so DropIfStale keeps the stack
    // on the next call.
    m_knownRevision = m_model.Revision();
    if (m_open.IsEmpty())
        return;
    // The arrays grew item by item; a step keeps only what it holds.
    for (ListEditPart& p : m_open.parts) {
        p.positions.shrink_to_fit();
        p.ids.shrink_to_fit();
        p.actions.shrink_to_fit();
        p.names.squeeze();
    }
    m_stack->push(new CListEditCommand(this, m_text, std::move(m_open)));
    m_open = ListEdit();
}

bool CActionHistory::Apply(ListEdit& edit, bool reverse)
{
    m_applying = true;
    const bool ok = m_model.ApplyEdit(edit, reverse);
    m_applying = false;
    m_knownRevision = m_model.Revision();
    if (!ok) {
        // QUndoStack::undo and redo return nothing, so the failure reaches Move through m_failed.
        m_failed = true;
        return false;
    }
    std::vector<ItemId> present, gone;
    edit.Touched(reverse, &present, &gone);
    emit applied(present, gone);
    return true;
}

bool CActionHistory::CanUndo() const
{
    return m_stack->canUndo();
}
bool CActionHistory::CanRedo() const
{
    return m_stack->canRedo();
}
QString CActionHistory::UndoText() const
{
    return m_stack->undoText();
}
QString CActionHistory::RedoText() const
{
    return m_stack->redoText();
}

bool CActionHistory::Undo()
{
    return Move(true);
}

bool CActionHistory::Redo()
{
    return Move(false);
}

bool CActionHistory::Move(bool back)
{
    DropIfStale();
    // Refused while a Step is open, as well as when there is nothing to take back or redo.
    if (!(back ? m_stack->canUndo() : m_stack->canRedo()) || m_depth > 0)
        return false;
    m_failed = false;
    if (back)
        m_stack->undo();
    else
        m_stack->redo();
    if (m_failed) {
        qWarning("The action list is not as the step left or found it; the undo history is dropped.");
        m_stack->clear();
        return false;
    }
    return true;
}

size_t CActionHistory::MemoryBytes() const
{
    size_t bytes = 0;
    for (int i = 0; i < m_stack->count(); ++i)
        bytes += static_cast<const CListEditCommand*>(m_stack->command(i))->MemoryBytes();
    return bytes;
}

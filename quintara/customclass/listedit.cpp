/*
 * Keeps a list change as parts. Each part has a kind, ascending positions and the ids of the items
 * at them, plus names or records where its kind needs them. While the model's m_journal is set,
 * its recording functions append parts to it; AddModified adds the records changed in place by
 * comparing them with a snapshot. ApplyEdit first checks every part against the list and only then
 * changes it, swapping stored names and records with the list's. As a result, the same edit
 * applied forward and then reversed, or the other way round, restores the list. Touched and
 * MemoryBytes only read an edit.
 */
#include "listedit.h"

#include <algorithm>
#include <cstring>
#include <utility>

using ItemId = CSerialActionModel::ItemId;

void ListEdit::AddModified(const CSerialActionModel& model, const std::vector<SerialAction>& before)
{
    // A count that differs from the snapshot means positions no longer match, and nothing is
    // added.
    if (before.size() != static_cast<size_t>(model.GetCount()))
        return;
    ListEditPart part;
    part.kind = ListEditPart::Kind::Modify;
    for (int i = 0; i < model.GetCount(); ++i) {
        const SerialAction& old = before[static_cast<size_t>(i)];
        // Records are compared byte by byte. For example, with three items where only item 1
        // changed, the part gets positions {1}, ids {id of item 1} and actions {the old record}.
        if (std::memcmp(&old, &model.GetAt(i), sizeof old) == 0)
            continue;
        part.positions.push_back(i);
        part.ids.push_back(model.IdAt(i));
        part.actions.push_back(old);
    }
    if (!part.positions.empty())
        parts.push_back(std::move(part));
}

void ListEdit::Touched(bool reverse, std::vector<ItemId>* present, std::vector<ItemId>* gone) const
{
    // Parts are walked forward even when reverse is set. An id that enters is taken out of gone,
    // and an id that leaves is taken out of present. For example, undoing an insertion of ids
    // {7,8} gives gone {7,8} and leaves present without them.
    for (const ListEditPart& p : parts) {
        const bool entered =
            (p.kind == ListEditPart::Kind::Insert && !reverse) || (p.kind == ListEditPart::Kind::Remove && reverse);
        const bool left =
            (p.kind == ListEditPart::Kind::Insert && reverse) || (p.kind == ListEditPart::Kind::Remove && !reverse);
        for (ItemId id : p.ids) {
            if (left) {
                gone->push_back(id);
                present->erase(std::remove(present->begin(), present->end(), id), present->end());
            } else {
                if (entered)
                    gone->erase(std::remove(gone->begin(), gone->end(), id), gone->end());
                if (std::find(present->begin(), present->end(), id) == present->end())
                    present->push_back(id);
            }
        }
    }
}

size_t ListEdit::MemoryBytes() const
{
    // An estimate from capacities: the part and element arrays, the QString objects and their
    // characters; shared string data is counted once for each string that refers to it.
    size_t bytes = sizeof *this + parts.capacity() * sizeof(ListEditPart);
    for (const ListEditPart& p : parts) {
        bytes += p.positions.capacity() * sizeof(int) + p.ids.capacity() * sizeof(ItemId) +
                 p.actions.capacity() * sizeof(SerialAction) +
                 static_cast<size_t>(p.names.capacity()) * sizeof(QString);
        for (const QString& n : p.names)
            bytes += static_cast<size_t>(n.capacity()) * sizeof(QChar);
    }
    return bytes;
}

// ---- recording ------------------------------------------------------------------

void CSerialActionModel::RecordInsert(int pos)
{
    if (!m_journal)
        return;
    std::vector<ListEditPart>& parts = m_journal->parts;
    // Items entering one after the other (a paste, a file, a read-back) make
    // one part: an item right after the last one recorded moves none of them.
    if (parts.empty() || parts.back().kind != ListEditPart::Kind::Insert || parts.back().positions.back() + 1 != pos) {
        parts.emplace_back();
        parts.back().kind = ListEditPart::Kind::Insert;
    }
    parts.back().positions.push_back(pos);
    // The id is read from m_aryId at pos, so the item must already be in the arrays when this
    // runs.
    parts.back().ids.push_back(m_aryId[static_cast<size_t>(pos)]);
}

void CSerialActionModel::RecordRename(int pos)
{
    if (!m_journal)
        return;
    ListEditPart part;
    part.kind = ListEditPart::Kind::Rename;
    part.positions.push_back(pos);
    part.ids.push_back(m_aryId[static_cast<size_t>(pos)]);
    // The part keeps the name in the list at the moment of the call; applying the edit swaps it
    // with the list's name.
    part.names.append(m_aryName[pos]);
    m_journal->parts.push_back(std::move(part));
}

void CSerialActionModel::RemoveMarked(const std::vector<uint8_t>& markedIn)
{
    // The selection is a member that the removal rewrites.
    const std::vector<uint8_t> marked = markedIn;
    ListEditPart part;
    part.kind = ListEditPart::Kind::Remove;
    // One pass that keeps the unmarked items in order: removing them one by
    // one from the back would move the tail once per removed item.
    size_t kept = 0;
    // Example: marked {0,1,0,1,0} moves items 2 and 4 down to 1 and 2, and records positions
    // {1,3}. Positions are indexes from before the removal, so they stay ascending.
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i]) {
            if (m_journal) {
                part.positions.push_back(static_cast<int>(i));
                part.ids.push_back(m_aryId[i]);
                // Names are moved into the part only while journalling; otherwise the resize below
                // drops them.
                part.names.append(std::move(m_aryName[static_cast<qsizetype>(i)]));
                part.actions.push_back(m_arySerialAction[i]);
            }
            continue;
        }
        if (kept != i) {
            m_aryName[static_cast<qsizetype>(kept)] = std::move(m_aryName[static_cast<qsizetype>(i)]);
            m_arySerialAction[kept] = m_arySerialAction[i];
            m_arySelected[kept] = m_arySelected[i];
            m_aryId[kept] = m_aryId[i];
        }
        ++kept;
    }
    m_aryName.resize(static_cast<qsizetype>(kept));
    m_arySerialAction.resize(kept);
    m_arySelected.resize(kept);
    m_aryId.resize(kept);
    // The selection is cleared, and the revision rises even when nothing was marked.
    std::fill(m_arySelected.begin(), m_arySelected.end(), 0);
    ++m_nRevision;
    if (m_journal && !part.positions.empty())
        m_journal->parts.push_back(std::move(part));
}

// ---- applying -----------------------------------------------------------------------

namespace {

bool Ascending(const std::vector<int>& v)
{
    // Strictly increasing: a repeated or falling position fails, and an empty vector passes.
    return std::adjacent_find(v.begin(), v.end(), [](int a, int b) { return a >= b; }) == v.end();
}

}  // namespace

bool CSerialActionModel::ApplyEdit(ListEdit& edit, bool reverse)
{
    // Every part is checked against the list before the first changes it;
    // the parts of one edit are either an insertion, a removal and an
    // insertion after it, or changes in place, so the check of a later part
    // needs the count the earlier ones leave.
    const int count = GetCount();
    // n follows the count the parts leave, in the order they will be applied, so each part is
    // checked against the list as it will be at that point.
    int n = count;
    const size_t np = edit.parts.size();
    for (size_t k = 0; k < np; ++k) {
        const ListEditPart& p = edit.parts[reverse ? np - 1 - k : k];
        if (p.positions.size() != p.ids.size() || !Ascending(p.positions))
            return false;
        const bool entering = (p.kind == ListEditPart::Kind::Insert) != reverse;
        if (p.kind == ListEditPart::Kind::Insert || p.kind == ListEditPart::Kind::Remove) {
            const int k2 = static_cast<int>(p.positions.size());
            if (entering) {
                // Entering positions are indexes in the grown list, so the last one must be below
                // n + k2; for k2 = 2 on a list of 5, it must be at most 6.
                if (p.names.size() != qsizetype(k2) || p.actions.size() != size_t(k2) ||
                    (k2 > 0 && p.positions.back() >= n + k2))
                    return false;
                n += k2;
            } else {
                // Example: reversing an insertion at {1,2} on a list of 5 leaves positions 1 and 2
                // (2 < 5), whose ids must match; n then becomes 3.
                if (k2 > 0 && p.positions.back() >= n)
                    return false;
                // Only the first part leaving sees the list as it is now.
                if (n == count)
                    for (size_t j = 0; j < p.ids.size(); ++j)
                        if (m_aryId[size_t(p.positions[j])] != p.ids[j])
                            return false;
                n -= k2;
            }
        } else {
            // In-place parts are accepted only while the count is unchanged, and then each id is
            // checked against the current list.
            if (n != count)
                return false;
            for (size_t j = 0; j < p.ids.size(); ++j)
                if (p.positions[j] >= n || m_aryId[size_t(p.positions[j])] != p.ids[j])
                    return false;
            if (p.kind == ListEditPart::Kind::Rename ? p.names.size() != qsizetype(p.ids.size())
                                                     : p.actions.size() != p.ids.size())
                return false;
        }
    }

    // The clicked items are kept by id across the change.
    const ItemId cur = m_curIndex >= 0 && m_curIndex < count ? m_aryId[size_t(m_curIndex)] : kNoItem;
    const ItemId prev = m_prevIndex >= 0 && m_prevIndex < count ? m_aryId[size_t(m_prevIndex)] : kNoItem;
    bool moved = false;
    for (size_t k = 0; k < np; ++k) {
        ListEditPart& p = edit.parts[reverse ? np - 1 - k : k];
        const bool entering = (p.kind == ListEditPart::Kind::Insert) != reverse;
        switch (p.kind) {
        case ListEditPart::Kind::Rename:
            for (size_t j = 0; j < p.ids.size(); ++j)
                std::swap(m_aryName[p.positions[j]], p.names[qsizetype(j)]);
            break;
        case ListEditPart::Kind::Modify:
            for (size_t j = 0; j < p.ids.size(); ++j)
                std::swap(m_arySerialAction[size_t(p.positions[j])], p.actions[j]);
            break;
        case ListEditPart::Kind::Insert:
        case ListEditPart::Kind::Remove:
            moved = true;
            if (entering) {
                // Merge the old items and the entering ones into new arrays
                // in one pass.
                const size_t total = m_arySerialAction.size() + p.ids.size();
                QStringList names;
                std::vector<SerialAction> actions;
                std::vector<ItemId> ids;
                names.reserve(qsizetype(total));
                actions.reserve(total);
                ids.reserve(total);
                size_t next = 0, old = 0;
                for (size_t i = 0; i < total; ++i) {
                    if (next < p.positions.size() && size_t(p.positions[next]) == i) {
                        names.append(std::move(p.names[qsizetype(next)]));
                        actions.push_back(p.actions[next]);
                        ids.push_back(p.ids[next]);
                        ++next;
                    } else {
                        names.append(std::move(m_aryName[qsizetype(old)]));
                        actions.push_back(m_arySerialAction[old]);
                        ids.push_back(m_aryId[old]);
                        ++old;
                    }
                }
                m_aryName = std::move(names);
                m_arySerialAction = std::move(actions);
                m_aryId = std::move(ids);
                m_arySelected.assign(total, 0);
                // The entering names and records now live in the list, so the part drops them; the
                // leaving branch fills them in again.
                p.names.clear();
                p.actions.clear();
                p.actions.shrink_to_fit();
            } else {
                std::vector<uint8_t> marked(m_arySerialAction.size(), 0);
                for (int pos : p.positions)
                    marked[size_t(pos)] = 1;
                // RemoveMarked records into a journal of its own here, so the history's journal
                // stays untouched; the names and records it removed go back into the part.
                ListEdit* journal = m_journal;
                ListEdit out;
                m_journal = &out;
                RemoveMarked(marked);
                m_journal = journal;
                if (!out.parts.empty()) {
                    p.names = std::move(out.parts.front().names);
                    p.actions = std::move(out.parts.front().actions);
                }
            }
            break;
        }
    }
    // The revision rises only when items entered or left; changes in place leave it as it is.
    if (moved) {
        ++m_nRevision;
        m_curIndex = IndexOfId(cur);
        m_prevIndex = IndexOfId(prev);
    }
    return true;
}

// One change of a CSerialActionModel as an undo step keeps it: the items
// that entered or left the list with their positions, and the items renamed
// or changed in place with their other name or record. Nothing else of the
// table is kept, so a step that adds one item to a long table costs a few
// bytes.
//
// Whatever is in the list is not kept twice: an applied insertion holds only
// the positions and ids of its items (the list holds the items), a taken-back
// insertion holds the items themselves; a rename or a change in place holds
// the name or record that the list does not show at the moment, and each
// application swaps the two.
#pragma once

#include <QStringList>

#include <cstddef>
#include <vector>

#include "serialactionmodel.h"

struct ListEditPart {
    enum class Kind { Insert, Remove, Rename, Modify };
    Kind kind = Kind::Insert;
    // Ascending. Insert: the items' positions once inserted; Remove: their
    // positions before removal; Rename, Modify: the items' positions.
    std::vector<int> positions;
    std::vector<CSerialActionModel::ItemId> ids;
    // The items' names and records while they are out of the list (Insert
    // taken back, Remove applied); the other names (Rename) or the other
    // records (Modify). Empty where the list holds them.
    QStringList names;
    std::vector<SerialAction> actions;
};

struct ListEdit {
    // In the order they happened.
    std::vector<ListEditPart> parts;

    bool IsEmpty() const { return parts.empty(); }
    // Adds the records that differ from their copy in before (the records of
    // the same items, same positions, taken before the change).
    void AddModified(const CSerialActionModel& model, const std::vector<SerialAction>& before);
    // After applying it (reverse: taking it back): the items it touched that
    // are in the list, and those it took out of the list.
    void Touched(bool reverse, std::vector<CSerialActionModel::ItemId>* present,
                 std::vector<CSerialActionModel::ItemId>* gone) const;
    // Bytes held by the edit (heap included), for the history's bound.
    size_t MemoryBytes() const;
};

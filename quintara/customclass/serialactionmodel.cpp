/*
 * Keeps a sequence's items as parallel arrays of names, records, selection flags and ids, which
 * every adding method grows together at the same position. Appends go through Append and
 * AppendRaw, inserts through Insert and InsertAt, and the two paste operations reuse both; adding
 * an item bumps the revision and calls RecordInsert, renames call RecordRename, and removals go
 * through RemoveMarked. The current and previous items are held as indexes, shifted by inserts and
 * set to -1 by removals, so CurAction and PrevAction derive their pointers on demand. The
 * selection flags and the copy buffers are shared by the copy, paste and insert paths.
 */
#include "serialactionmodel.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

QString SerialActionFullText()
{
    // Looked up under the CSerialActionModel context, so a translation file can supply the text
    // that is shown.
    return QCoreApplication::translate("CSerialActionModel", "数量超过限制！");
}

QString SerialActionPasteFullText()
{
    return QCoreApplication::translate("CSerialActionModel", "数量超过1000！");
}

QString SanitizeName(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char(','), QChar(0xFF0C));
    // CR and LF are replaced one by one, so a CRLF pair becomes two blanks.
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString ReadBackName(uint8_t kind, int counter)
{
    static const char* const kNames[] = {"单轴运动", "多轴运动", "端口输出", "延时", "复位序列", "暂停"};
    // The table is indexed by kind, so kinds 0 through ZORV_ITEM_PAUSE must follow the table's
    // order; the counter is appended in decimal after the looked-up name.
    if (kind > ZORV_ITEM_PAUSE)
        return QString();
    return QString::fromUtf8(kNames[kind]) + QString::number(counter);
}

SerialAction MakeSelfAction(uint8_t axis, const SelfMotion& motion)
{
    SerialAction a;
    // Zeroing the whole record first leaves at zero every byte that the chosen member does not
    // set, so two records built from the same inputs are equal byte for byte.
    std::memset(&a, 0, sizeof a);
    a.self.kind = ZORV_ITEM_SELF;
    a.self.axis = axis;
    a.self.motion = motion;
    return a;
}

SerialAction MakeSynAction(const SynMotion& motion)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.syn.kind = ZORV_ITEM_SYN;
    a.syn.motion = motion;
    return a;
}

SerialAction MakeWordAction(uint8_t kind, uint16_t value)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    // Port output and delay share this builder and are both written through the portOut member, as
    // a kind and a 16-bit value.
    a.portOut.kind = kind;
    a.portOut.value = value;
    return a;
}

SerialAction MakeBareAction(uint8_t kind)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    // Only the kind is set; every other byte stays zero from the memset.
    a.kind = kind;
    return a;
}

// ---------------------------------------------------------------------------

void CSerialActionModel::Report(const QString& text) const
{
    // The reporter runs synchronously, before the refused operation returns false.
    if (m_reporter)
        m_reporter(text);
}

bool CSerialActionModel::Rename(int i, const QString& name)
{
    if (i < 0 || i >= GetCount())
        return false;
    const QString clean = SanitizeName(name);
    // Sanitising only replaces characters and never removes any, so only an empty input is refused
    // here.
    if (clean.isEmpty())
        return false;
    // An unchanged name returns true without a journal entry, so there is nothing to take back.
    if (clean == m_aryName[i])
        return true;
    // Recorded before the assignment, while the old name is still in place.
    RecordRename(i);
    m_aryName[i] = clean;
    return true;
}

void CSerialActionModel::AppendRaw(const QString& name, const SerialAction& action)
{
    // The four arrays grow together, so an item has the same index in each of them.
    m_aryName.append(name);
    m_arySerialAction.push_back(action);
    m_arySelected.push_back(0);
    // Ids come from a counter that starts at 1 and are never reused, so kNoItem is never handed
    // out.
    m_aryId.push_back(m_nNextId++);
    ++m_nRevision;
    // Recorded last, once every array already holds the new item at GetCount() - 1.
    RecordInsert(GetCount() - 1);
}

int CSerialActionModel::IndexOfId(ItemId id) const
{
    // No item carries kNoItem, so it is answered without a scan.
    if (id == kNoItem)
        return -1;
    // Ids grow with the position in most lists (appends), so a lookup of a
    // recent item ends early when scanning from the back.
    for (size_t i = m_aryId.size(); i-- > 0;)
        if (m_aryId[i] == id)
            return static_cast<int>(i);
    return -1;
}

SerialAction* CSerialActionModel::FindById(ItemId id)
{
    const int i = IndexOfId(id);
    // The pointer refers into the vector and stays valid only until the count changes.
    return i < 0 ? nullptr : &m_arySerialAction[static_cast<size_t>(i)];
}

void CSerialActionModel::Reserve(int n)
{
    m_aryName.reserve(n);
    m_arySerialAction.reserve(static_cast<size_t>(n));
    m_arySelected.reserve(static_cast<size_t>(n));
    m_aryId.reserve(static_cast<size_t>(n));
}

QString CSerialActionModel::NextName(const QString& prefix) const
{
    qulonglong number = 1;
    if (!m_aryName.isEmpty()) {
        const QString& last = m_aryName.last();
        qsizetype j = last.size();
        // The first character is never read as a digit.
        while (j > 1 && last.at(j - 1) >= QLatin1Char('0') && last.at(j - 1) <= QLatin1Char('9'))
            --j;
        if (j < last.size()) {
            bool ok = false;
            const qulonglong value = QStringView(last).mid(j).toULongLong(&ok);
            // Parsing fails for a digit run too long for qulonglong, and the numbering then
            // restarts at 1.
            number = ok ? value + 1 : 1;
        }
    }
    return prefix + QString::number(number);
}

bool CSerialActionModel::Append(const QString& prefix, const SerialAction& action)
{
    // With the default limit of 1200 the 1201st append is refused; the live m_nMaxCount is used,
    // so lowering it below the current count blocks every append.
    if (GetCount() >= m_nMaxCount) {
        Report(SerialActionFullText());
        return false;
    }
    AppendRaw(NextName(prefix), action);
    // Indexes are unchanged by an append, so the current and previous items
    // stay valid without a refresh.
    return true;
}

bool CSerialActionModel::AddSelfMotion(uint8_t axis, const SelfMotion& motion)
{
    return Append(QStringLiteral("序列单轴运动"), MakeSelfAction(axis, motion));
}

bool CSerialActionModel::AddSynMotion(const SynMotion& motion)
{
    return Append(QStringLiteral("序列多轴运动"), MakeSynAction(motion));
}

bool CSerialActionModel::AddPortOut(uint16_t portOut)
{
    return Append(QStringLiteral("序列端口输出"), MakeWordAction(ZORV_ITEM_PORTOUT, portOut));
}

bool CSerialActionModel::AddDelay(uint16_t ms)
{
    return Append(QStringLiteral("序列延时"), MakeWordAction(ZORV_ITEM_DELAY, ms));
}

bool CSerialActionModel::AddReset()
{
    return Append(QStringLiteral("序列复位"), MakeBareAction(ZORV_ITEM_RESET));
}

bool CSerialActionModel::AddPause()
{
    return Append(QStringLiteral("序列动作暂停"), MakeBareAction(ZORV_ITEM_PAUSE));
}

// ---------------------------------------------------------------------------

void CSerialActionModel::InsertAt(int pos, const QString& name, const SerialAction& action)
{
    // pos must lie in 0..GetCount(); the new item enters unselected, so the selected items at and
    // after pos move down together with their flags.
    m_aryName.insert(pos, name);
    m_arySerialAction.insert(m_arySerialAction.begin() + pos, action);
    m_arySelected.insert(m_arySelected.begin() + pos, 0);
    m_aryId.insert(m_aryId.begin() + pos, m_nNextId++);
    ++m_nRevision;
    RecordInsert(pos);
    // The elements at and after pos moved down by one; keep the indexes
    // behind the two pointers on the same records.
    if (m_curIndex >= pos)
        ++m_curIndex;
    if (m_prevIndex >= pos)
        ++m_prevIndex;
}

bool CSerialActionModel::Insert(const QString& name, const SerialAction& action)
{
    // The new item goes before the lowest selected item and takes its index.
    const int p = GetFirstSelected();
    if (p < 0)
        return false;
    InsertAt(p, name, action);
    // InsertAt left the new item unselected, so this finds the item that was selected, now one
    // lower: with index 3 selected, the new item takes 3 and the current index becomes 4.
    const int first = GetFirstSelected();
    if (first >= 0) {
        m_nCurSel = first;
        // The old current index was already shifted by InsertAt, so the previous item is still the
        // same record.
        m_prevIndex = m_curIndex;
        m_curIndex = first;
    }
    return true;
}

bool CSerialActionModel::InsertSelfMotion(uint8_t axis, const SelfMotion& motion)
{
    return Insert(QStringLiteral("序列分散运动-"), MakeSelfAction(axis, motion));
}

bool CSerialActionModel::InsertSynMotion(const SynMotion& motion)
{
    return Insert(QStringLiteral("序列多轴运动-"), MakeSynAction(motion));
}

bool CSerialActionModel::InsertPortOut(uint16_t portOut)
{
    return Insert(QStringLiteral("序列端口输出-"), MakeWordAction(ZORV_ITEM_PORTOUT, portOut));
}

bool CSerialActionModel::InsertDelay(uint16_t ms)
{
    return Insert(QStringLiteral("序列延时-"), MakeWordAction(ZORV_ITEM_DELAY, ms));
}

bool CSerialActionModel::InsertReset()
{
    return Insert(QStringLiteral("序列复位-"), MakeBareAction(ZORV_ITEM_RESET));
}

bool CSerialActionModel::InsertPause()
{
    return Insert(QStringLiteral("序列动作暂停-"), MakeBareAction(ZORV_ITEM_PAUSE));
}

// ---------------------------------------------------------------------------

void CSerialActionModel::DeleteSelected()
{
    // With nothing selected the list and both pointers stay untouched.
    if (GetFirstSelected() < 0)
        return;
    RemoveMarked(m_arySelected);
    // Removal shifts indexes in ways that are not tracked here, so both pointers are forgotten
    // rather than adjusted.
    m_curIndex = m_prevIndex = -1;
}

void CSerialActionModel::ClearAll()
{
    // Marking every item sends a full clear through the same removal and journal path as a delete;
    // on an empty list nothing is marked.
    RemoveMarked(std::vector<uint8_t>(m_arySelected.size(), 1));
    m_curIndex = m_prevIndex = -1;
}

void CSerialActionModel::CopySelected()
{
    // With nothing selected the earlier copy buffers are kept as they are.
    if (GetFirstSelected() < 0)
        return;
    m_aryCopyName.clear();
    m_aryCopyAction.clear();
    // Copied in list order, so a paste keeps the items' relative order.
    for (int i = 0; i < GetCount(); ++i) {
        if (!m_arySelected[static_cast<size_t>(i)])
            continue;
        m_aryCopyName.append(m_aryName[i]);
        m_aryCopyAction.push_back(m_arySerialAction[static_cast<size_t>(i)]);
    }
    ClearSelection();
}

int CSerialActionModel::PasteAtEnd()
{
    // The old selection is dropped, and the pasted items also enter unselected.
    ClearSelection();
    int added = 0;
    // The buffers may be pasted into the list they came from; iterate over
    // copies so that nothing refers into a growing array.
    const QStringList names = m_aryCopyName;
    const std::vector<SerialAction> actions = m_aryCopyAction;
    for (size_t k = 0; k < actions.size(); ++k) {
        // Example: with 1198 items the next copy brings the count to 1199; at 1199 the check 1200
        // >= 1200 stops, so a paste never reaches kPasteBound items, and m_nMaxCount is not
        // consulted.
        if (GetCount() + 1 >= kPasteBound) {
            Report(SerialActionPasteFullText());
            break;
        }
        // Copied names are kept as they are, with no renumbering like Append does.
        AppendRaw(names[static_cast<qsizetype>(k)], actions[k]);
        ++added;
    }
    return added;
}

int CSerialActionModel::InsertCopied()
{
    // Without a selection the copies are appended instead.
    int p = GetFirstSelected();
    if (p < 0)
        return PasteAtEnd();
    ClearSelection();
    int added = 0;
    const QStringList names = m_aryCopyName;
    const std::vector<SerialAction> actions = m_aryCopyAction;
    for (size_t k = 0; k < actions.size(); ++k) {
        if (GetCount() + 1 >= kPasteBound) {
            Report(SerialActionPasteFullText());
            break;
        }
        // Each copy goes after the previous one, keeping buffer order: with index 2 selected,
        // copies A and B give A at 2, B at 3 and the former item 2 at 4, and InsertAt shifts the
        // pointer indexes each time.
        InsertAt(p, names[static_cast<qsizetype>(k)], actions[k]);
        ++p;
        ++added;
    }
    return added;
}

int CSerialActionModel::GetFirstSelected() const
{
    // SetSelected and the add and insert paths store only 0 or 1, so a search for 1 finds any
    // selected item.
    const auto it = std::find(m_arySelected.begin(), m_arySelected.end(), 1);
    return it == m_arySelected.end() ? -1 : static_cast<int>(it - m_arySelected.begin());
}

// ---------------------------------------------------------------------------

bool CSerialActionModel::IsSelected(int i) const
{
    return i >= 0 && i < GetCount() && m_arySelected[static_cast<size_t>(i)];
}

void CSerialActionModel::SetSelected(int i, bool selected)
{
    // An index outside the list is ignored without a report.
    if (i >= 0 && i < GetCount())
        m_arySelected[static_cast<size_t>(i)] = selected ? 1 : 0;
}

void CSerialActionModel::ClearSelection()
{
    std::fill(m_arySelected.begin(), m_arySelected.end(), 0);
}

int CSerialActionModel::GetSelectedCount() const
{
    return static_cast<int>(std::count(m_arySelected.begin(), m_arySelected.end(), 1));
}

std::vector<int> CSerialActionModel::GetSelectedIndexes() const
{
    std::vector<int> out;
    for (int i = 0; i < GetCount(); ++i)
        if (m_arySelected[static_cast<size_t>(i)])
            out.push_back(i);
    return out;
}

bool CSerialActionModel::OnLeftButtonUp(int caret)
{
    // A release with no selected item does not count, even over a valid caret; neither refusal
    // touches the pointers.
    if (GetFirstSelected() < 0)
        return false;
    if (caret < 0 || caret >= GetCount())
        return false;
    m_nCurSel = caret;
    m_prevIndex = m_curIndex;
    m_curIndex = caret;
    return true;
}

SerialAction* CSerialActionModel::CurAction()
{
    // An index outside the current count gives null rather than an element past the end.
    return m_curIndex >= 0 && m_curIndex < GetCount() ? &m_arySerialAction[static_cast<size_t>(m_curIndex)] : nullptr;
}

SerialAction* CSerialActionModel::PrevAction()
{
    return m_prevIndex >= 0 && m_prevIndex < GetCount() ? &m_arySerialAction[static_cast<size_t>(m_prevIndex)]
                                                        : nullptr;
}

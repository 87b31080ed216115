/*
 * Builds the input trigger editor and moves its state between the controls, the controller link
 * and the settings file. The standard rows' selections are turned by trig::BuildNor into one
 * record, which OnSetNor sends and SaveSettings writes. The extended controls are read into m_adv,
 * and trig::BuildAdv turns that into an entry. AppendRow adds each entry to both the tree and
 * m_entries, so row r of the tree matches entry r; OnDeleteSelected and OnDownloadAdv rely on
 * that. LoadSettings runs at the end of construction and SaveSettings in the destructor.
 */
#include "config/trigsettingdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ddx.h"
#include "resource.h"
#include "session/devlink.h"

namespace {

// The control ids of each rule's port list and edge list. They follow the same rule order as
// kNorLabels and the rows of m_pNorPorts/m_pNorEdges, so Combo can map an id back to its list by
// searching these arrays.
const int kNorPortIds[trig::kRuleCount] = {CTrigSettingDlg::IDC_START_PORT, CTrigSettingDlg::IDC_AND_PORT,
                                           CTrigSettingDlg::IDC_PAUSE_PORT, CTrigSettingDlg::IDC_STOP_PORT,
                                           CTrigSettingDlg::IDC_RESET_PORT};
const int kNorEdgeIds[trig::kRuleCount] = {CTrigSettingDlg::IDC_START_EDGE, CTrigSettingDlg::IDC_AND_EDGE,
                                           CTrigSettingDlg::IDC_PAUSE_EDGE, CTrigSettingDlg::IDC_STOP_EDGE,
                                           CTrigSettingDlg::IDC_RESET_EDGE};
// QT_TRANSLATE_NOOP keeps the source text here and marks it under the class's own context, so the
// tr() call in the constructor finds the translation at run time.
const char* const kNorLabels[trig::kRuleCount] = {
    QT_TRANSLATE_NOOP("CTrigSettingDlg", "启动PI端口"), QT_TRANSLATE_NOOP("CTrigSettingDlg", "且PI端口"),
    QT_TRANSLATE_NOOP("CTrigSettingDlg", "暂停PI端口"), QT_TRANSLATE_NOOP("CTrigSettingDlg", "终止PI端口"),
    QT_TRANSLATE_NOOP("CTrigSettingDlg", "复位PI端口")};

// Creates a list with its items, its initial index and its accessible name. The object name is
// "ctl" followed by the id, the same pattern every control of the editor gets.
QComboBox* NewList(QWidget* parent, int id, const QStringList& texts, int initial, const QString& name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("ctl%1").arg(id));
    combo->addItems(texts);
    combo->setCurrentIndex(initial);
    combo->setAccessibleName(name);
    return combo;
}

// With the buddy set, a mnemonic in the label's text moves the focus to the control beside it.
QLabel* NewLabel(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The editor's number fields as the operator typed them: the whole text as
// an integer, or false.
bool TypedInt(const QString& text, long long* out)
{
    bool ok = false;
    // Surrounding blanks are dropped. An empty text, or one with other characters, fails and
    // leaves *out untouched, so the caller keeps its previous value. For example, " 42 " gives 42
    // and "4x" gives false.
    const long long v = text.trimmed().toLongLong(&ok);
    if (ok)
        *out = v;
    return ok;
}

}  // namespace

CTrigSettingDlg::CTrigSettingDlg(IZorvLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setObjectName(QStringLiteral("CTrigSettingDlg"));
    setProperty("dialogId", res::IDD_TRIGSETTING);
    setWindowTitle(tr("输入触发设置"));
    setModal(false);

    // ---- standard rules ----
    auto* norBox = new QGroupBox(tr("标准输入触发"), this);
    auto* norGrid = new QGridLayout(norBox);
    // Each rule row holds a label, a port list that starts at trig::kPortNone, the "equals" text
    // and an edge list at index 0. The edge list's accessible name joins the rule's label with
    // that text, so the two lists of a row can be told apart.
    for (int r = 0; r < trig::kRuleCount; ++r) {
        const QString label = tr(kNorLabels[r]);
        m_pNorPorts[r] = NewList(norBox, kNorPortIds[r], trig::PortTexts(), trig::kPortNone, label);
        m_pNorEdges[r] = NewList(norBox, kNorEdgeIds[r], trig::EdgeTexts(), 0, tr("%1等于").arg(label));
        norGrid->addWidget(NewLabel(norBox, label, m_pNorPorts[r]), r, 0);
        norGrid->addWidget(m_pNorPorts[r], r, 1);
        norGrid->addWidget(NewLabel(norBox, tr("等于"), m_pNorEdges[r]), r, 2);
        norGrid->addWidget(m_pNorEdges[r], r, 3);
    }
    m_pSetNor = new QPushButton(QIcon(QStringLiteral(":/icons/trigger.svg")), tr("设置标准触发"), norBox);
    m_pSetNor->setObjectName(QStringLiteral("ctl%1").arg(IDC_SET_NOR));
    m_pSetNor->setIconSize(QSize(32, 32));
    // In a QDialog an auto-default button becomes the one Enter presses while it has the focus.
    // Turning that off keeps a key press from sending the standard record.
    m_pSetNor->setAutoDefault(false);
    // The button sits below the last rule row (row kRuleCount) and spans all four columns.
    norGrid->addWidget(m_pSetNor, trig::kRuleCount, 0, 1, 4);
    connect(m_pSetNor, &QPushButton::clicked, this, &CTrigSettingDlg::OnSetNor);

    // ---- extended entry ----
    auto* advBox = new QGroupBox(tr("扩展输入触发"), this);
    auto* advGrid = new QGridLayout(advBox);
    m_pAdvPort = NewList(advBox, IDC_ADV_PORT, trig::PortTexts(), trig::kPortNone, tr("PI端口"));
    m_pAdvEdge = NewList(advBox, IDC_ADV_EDGE, trig::EdgeTexts(), 0, tr("PI端口等于"));
    m_pAdvType = NewList(advBox, IDC_ADV_TYPE, trig::ActionTypeTexts(), 0, tr("触发动作"));
    m_pPortOp = NewList(advBox, IDC_PORT_OP, trig::PortOpTexts(), 0, tr("端口输出操作"));
    advGrid->addWidget(NewLabel(advBox, tr("PI端口"), m_pAdvPort), 0, 0);
    advGrid->addWidget(m_pAdvPort, 0, 1);
    advGrid->addWidget(NewLabel(advBox, tr("等于"), m_pAdvEdge), 0, 2);
    advGrid->addWidget(m_pAdvEdge, 0, 3);
    advGrid->addWidget(NewLabel(advBox, tr("触发动作"), m_pAdvType), 1, 0);
    advGrid->addWidget(m_pAdvType, 1, 1, 1, 3);
    advGrid->addWidget(NewLabel(advBox, tr("端口输出操作: "), m_pPortOp), 2, 0);
    advGrid->addWidget(m_pPortOp, 2, 1, 1, 3);
    auto* poGrid = new QGridLayout;
    // Ten boxes, PO1 to PO10, in two rows of five (row k/5, column k%5). Box k gets the id
    // IDC_PO_FIRST + k and stands for bit k of m_adv.poBits.
    for (int k = 0; k < 10; ++k) {
        m_pPo[k] = new QCheckBox(QStringLiteral("PO%1").arg(k + 1), advBox);
        m_pPo[k]->setObjectName(QStringLiteral("ctl%1").arg(IDC_PO_FIRST + k));
        m_pPo[k]->setAccessibleName(m_pPo[k]->text());
        poGrid->addWidget(m_pPo[k], k / 5, k % 5);
    }
    advGrid->addLayout(poGrid, 3, 0, 1, 4);
    m_pOffset = new QLineEdit(advBox);
    m_pOffset->setObjectName(QStringLiteral("ctl%1").arg(IDC_OFFSET));
    m_pOffset->setAccessibleName(tr("偏移数值"));
    m_pJump = new QLineEdit(advBox);
    m_pJump->setObjectName(QStringLiteral("ctl%1").arg(IDC_JUMP));
    m_pJump->setAccessibleName(tr("跳转数值"));
    advGrid->addWidget(NewLabel(advBox, tr("偏移数值:"), m_pOffset), 4, 0);
    advGrid->addWidget(m_pOffset, 4, 1, 1, 3);
    advGrid->addWidget(NewLabel(advBox, tr("跳转数值:"), m_pJump), 5, 0);
    advGrid->addWidget(m_pJump, 5, 1, 1, 3);
    m_pAddAdv = new QPushButton(tr("添加到列表->"), advBox);
    m_pAddAdv->setObjectName(QStringLiteral("ctl%1").arg(IDC_ADD_ADV));
    m_pAddAdv->setAutoDefault(false);
    advGrid->addWidget(m_pAddAdv, 6, 0, 1, 4);
    connect(m_pAddAdv, &QPushButton::clicked, this, &CTrigSettingDlg::OnAddAdv);

    // ---- the list of extended entries ----
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("ctl%1").arg(IDC_ADV_LIST));
    m_pList->setAccessibleName(tr("扩展触发列表"));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels({tr("PI值"), tr("掩码值"), tr("动作类型"), tr("动作值")});
    m_pList->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    m_pList->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    m_pList->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    m_pList->headerItem()->setTextAlignment(3, Qt::AlignCenter);
    // The minimum width is the sum of the columns plus 8: 90+90+110+180+8 = 478 pixels, so every
    // column fits when the editor opens; the last column stretches beyond that.
    const int widths[4] = {90, 90, 110, 180};
    for (int c = 0; c < 4; ++c)
        m_pList->setColumnWidth(c, widths[c]);
    m_pList->header()->setStretchLastSection(true);
    m_pList->setMinimumWidth(widths[0] + widths[1] + widths[2] + widths[3] + 8);
    // On a scroll area such as the tree, the request's position is in viewport coordinates, which
    // is what OpenContextMenu expects.
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { OpenContextMenu(pos); });
    m_pDownloadAdv = new QPushButton(tr("下载扩展触发列表"), this);
    m_pDownloadAdv->setObjectName(QStringLiteral("ctl%1").arg(IDC_DOWNLOAD_ADV));
    m_pDownloadAdv->setAutoDefault(false);
    connect(m_pDownloadAdv, &QPushButton::clicked, this, &CTrigSettingDlg::OnDownloadAdv);

    auto* left = new QVBoxLayout;
    left->addWidget(norBox);
    left->addWidget(advBox);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_pList, 1);
    right->addWidget(m_pDownloadAdv);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    // The order matters. ReadAdvFields(false) takes the unchecked boxes (poBits 0), and the empty
    // number edits fail TypedInt, so m_adv keeps its starting numbers. ShowAdvControls then fills
    // every control from m_adv. LoadSettings last replaces that with the file's state where the
    // file can be read.
    ReadAdvFields(false);
    ShowAdvControls();
    LoadSettings();
}

CTrigSettingDlg::~CTrigSettingDlg()
{
    SaveSettings();
}

// Searches the standard rule lists first, then the four extended lists. Any other id gives
// nullptr, including the buttons, the edits and the PO boxes.
QComboBox* CTrigSettingDlg::Combo(int id) const
{
    for (int r = 0; r < trig::kRuleCount; ++r) {
        if (id == kNorPortIds[r])
            return m_pNorPorts[r];
        if (id == kNorEdgeIds[r])
            return m_pNorEdges[r];
    }
    switch (id) {
    case IDC_ADV_PORT: return m_pAdvPort;
    case IDC_ADV_EDGE: return m_pAdvEdge;
    case IDC_ADV_TYPE: return m_pAdvType;
    case IDC_PORT_OP: return m_pPortOp;
    default: return nullptr;
    }
}

QPushButton* CTrigSettingDlg::Button(int id) const
{
    switch (id) {
    case IDC_SET_NOR: return m_pSetNor;
    case IDC_ADD_ADV: return m_pAddAdv;
    case IDC_DOWNLOAD_ADV: return m_pDownloadAdv;
    default: return nullptr;
    }
}

trig::NorSelection CTrigSettingDlg::NorSelectionFromLists() const
{
    trig::NorSelection sel;
    for (int r = 0; r < trig::kRuleCount; ++r) {
        // The stored values are list indexes, that is, positions within trig::PortTexts and
        // trig::EdgeTexts, not port or edge values.
        sel.port[r] = m_pNorPorts[r]->currentIndex();
        sel.edge[r] = m_pNorEdges[r]->currentIndex();
    }
    return sel;
}

void CTrigSettingDlg::ShowNorSelection(const trig::NorSelection& sel)
{
    for (int r = 0; r < trig::kRuleCount; ++r) {
        m_pNorPorts[r]->setCurrentIndex(sel.port[r]);
        m_pNorEdges[r]->setCurrentIndex(sel.edge[r]);
    }
}

// Box k sets bit k; for example, PO1 and PO3 checked give bits 0 and 2, so poBits is 5. With
// prompt, the offset is stored before the jump is checked, so a good offset and a bad jump leave
// m_adv.offset updated even though false is returned.
bool CTrigSettingDlg::ReadAdvFields(bool prompt)
{
    uint16_t po = 0;
    for (int k = 0; k < 10; ++k) {
        if (m_pPo[k]->isChecked())
            po |= static_cast<uint16_t>(1u << k);
    }
    m_adv.poBits = po;
    long long v = 0;
    if (prompt) {
        if (!plat::DdxInt(this, m_pOffset->text(), trig::kMinOffset, trig::kMaxOffset, &v))
            return false;
        m_adv.offset = static_cast<int>(v);
        if (!plat::DdxInt(this, m_pJump->text(), trig::kMinJump, trig::kMaxJump, &v))
            return false;
        m_adv.jump = static_cast<int>(v);
        return true;
    }
    // Both numbers are tried even when the first fails. No range is checked here, and ok only
    // tells whether both texts were numbers.
    bool ok = true;
    if (TypedInt(m_pOffset->text(), &v))
        m_adv.offset = static_cast<int16_t>(v);
    else
        ok = false;
    if (TypedInt(m_pJump->text(), &v))
        m_adv.jump = static_cast<int16_t>(v);
    else
        ok = false;
    return ok;
}

void CTrigSettingDlg::ShowAdvControls()
{
    // The reverse of the reads: the list indexes go back to the lists, poBits bit by bit to the
    // boxes, and the numbers back to the edits as decimal text.
    m_pAdvPort->setCurrentIndex(m_adv.port);
    m_pAdvEdge->setCurrentIndex(m_adv.edge);
    m_pAdvType->setCurrentIndex(m_adv.type);
    m_pPortOp->setCurrentIndex(m_adv.op);
    for (int k = 0; k < 10; ++k)
        m_pPo[k]->setChecked((m_adv.poBits >> k) & 1u);
    m_pOffset->setText(QString::number(m_adv.offset));
    m_pJump->setText(QString::number(m_adv.jump));
}

void CTrigSettingDlg::AppendRow(const PortInTrigAdv& entry)
{
    // The row's four texts come from trig::RowTexts and are centred. The same call appends the
    // entry to m_entries, which keeps the row index equal to the entry index.
    const trig::AdvRowTexts texts = trig::RowTexts(entry);
    auto* item = new QTreeWidgetItem(QStringList{texts.level, texts.mask, texts.type, texts.value});
    for (int c = 0; c < 4; ++c)
        item->setTextAlignment(c, Qt::AlignCenter);
    m_pList->addTopLevelItem(item);
    m_entries.push_back(entry);
}

void CTrigSettingDlg::OnSetNor()
{
    const PortInTrigNor nor = trig::BuildNor(NorSelectionFromLists());
    m_link.SetPortInTrigNor(&nor);
}

void CTrigSettingDlg::OnAddAdv()
{
    // A full list refuses the entry before anything is read, so no message appears.
    if (static_cast<int>(m_entries.size()) >= trig::kMaxAdvEntries)
        return;
    if (!ReadAdvFields(true))
        return;  // the framework's prompt has been shown
    // The lists are read only after both numbers pass. A rejected add leaves m_adv's list indexes
    // as they were, although the PO bits, and possibly the offset, have already been read.
    m_adv.port = m_pAdvPort->currentIndex();
    m_adv.edge = m_pAdvEdge->currentIndex();
    m_adv.type = m_pAdvType->currentIndex();
    m_adv.op = m_pPortOp->currentIndex();
    AppendRow(trig::BuildAdv(m_adv));
}

void CTrigSettingDlg::OnDownloadAdv()
{
    // Sends one call per entry, in list order, with the entry's position as its index. An empty
    // list sends nothing.
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_link.SetPortInTrigAdv(static_cast<uint8_t>(i), &m_entries[i]);
}

void CTrigSettingDlg::OnDeleteSelected()
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    // With single selection the first selected item is the only one. The bound check keeps the
    // tree and m_entries in step: the tree item taken back at that row is deleted, and so is the
    // entry at the same index.
    const int row = m_pList->indexOfTopLevelItem(selected.first());
    if (row < 0 || row >= static_cast<int>(m_entries.size()))
        return;
    delete m_pList->takeTopLevelItem(row);
    m_entries.erase(m_entries.begin() + row);
}

void CTrigSettingDlg::OnClearList()
{
    m_pList->clear();
    m_entries.clear();
}

bool CTrigSettingDlg::OpenContextMenu(const QPoint& pos)
{
    // A position outside the viewport's rectangle opens nothing and returns false.
    if (!m_pList->viewport()->rect().contains(pos))
        return false;
    // A menu that is still open is closed first. With WA_DeleteOnClose it then deletes itself, and
    // the QPointer clears once it is gone.
    if (m_pMenu)
        m_pMenu->close();
    // popup() rather than exec(): the menu never runs a loop of its own.
    m_pMenu = new QMenu(tr("输入触发列表操作"), this);
    m_pMenu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = m_pMenu->addAction(tr("删除选中"));
    // Each action carries its command id as data, next to its direct connection to the slot.
    remove->setData(int(ID_DELETE_SELECTED));
    connect(remove, &QAction::triggered, this, &CTrigSettingDlg::OnDeleteSelected);
    QAction* clear = m_pMenu->addAction(tr("清除"));
    clear->setData(int(ID_CLEAR_LIST));
    connect(clear, &QAction::triggered, this, &CTrigSettingDlg::OnClearList);
    // popup() maps the viewport position to screen coordinates and returns at once.
    m_pMenu->popup(m_pList->viewport()->mapToGlobal(pos));
    return true;
}

void CTrigSettingDlg::LoadSettings()
{
    const QString file = trig::SettingsFile();
    PortInTrigNor nor;
    if (trig::ReadNor(file, &nor)) {
        // sel starts from the lists' current selections. It is then given to trig::ShowNor
        // together with the record that trig::CheckNor returns.
        trig::NorSelection sel = NorSelectionFromLists();
        trig::ShowNor(trig::CheckNor(nor), &sel);
        ShowNorSelection(sel);
    }
    // m_adv's list indexes are set from the lists before ReadAdvInfo fills m_adv from the file.
    // ShowAdvControls at the end puts all of m_adv back into the controls.
    m_adv.port = m_pAdvPort->currentIndex();
    m_adv.edge = m_pAdvEdge->currentIndex();
    m_adv.type = m_pAdvType->currentIndex();
    m_adv.op = m_pPortOp->currentIndex();
    trig::ReadAdvInfo(file, &m_adv);
    std::vector<PortInTrigAdv> entries;
    // The shown list is replaced only when the file's list could be read; otherwise the current
    // rows stay.
    if (trig::ReadAdvList(file, &entries)) {
        OnClearList();
        for (const PortInTrigAdv& entry : entries)
            AppendRow(entry);
    }
    ShowAdvControls();
}

void CTrigSettingDlg::SaveSettings()
{
    // Also at program exit, where nobody may be asked anything: the numbers
    // are taken as typed (the next load puts out-of-range ones back to 0).
    ReadAdvFields(false);
    // Unlike OnAddAdv, the list indexes are taken whatever the numbers gave.
    m_adv.port = m_pAdvPort->currentIndex();
    m_adv.edge = m_pAdvEdge->currentIndex();
    m_adv.type = m_pAdvType->currentIndex();
    m_adv.op = m_pPortOp->currentIndex();
    const QString file = trig::SettingsFile();
    // The standard record written is built from the lists as they are now, which can differ from
    // the last one sent with OnSetNor.
    trig::WriteNor(file, trig::BuildNor(NorSelectionFromLists()));
    trig::WriteAdvInfo(file, m_adv);
    trig::WriteAdvList(file, m_entries);
}

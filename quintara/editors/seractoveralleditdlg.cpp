#include "editors/seractoveralleditdlg.h"

#include <algorithm>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHideEvent>
#include <QShowEvent>

#include "platform/ddx.h"
#include "platform/reportgrid.h"
#include "serialactionlist.h"

namespace {

constexpr int kRowTop = 16;
constexpr int kRowStep = 36;
constexpr int kLabelLeft = 10;
constexpr int kEditLeft = 46;
constexpr int kEditWidth = 90;
constexpr int kButtonLeft = 144;
constexpr int kButtonWidth = 76;
// Room beside a column heading for the header's margins.
constexpr int kHeaderPadding = 16;
constexpr int kButtonGap = 4;
constexpr int kControlHeight = 26;

const char* const kOpTexts[3] = {QT_TRANSLATE_NOOP("CSerActOverallEditDlg", "整体减"),
                                 QT_TRANSLATE_NOOP("CSerActOverallEditDlg", "整体加"),
                                 QT_TRANSLATE_NOOP("CSerActOverallEditDlg", "整体设置")};

// The platform's default format for a float in an edit box: six significant
// digits.
QString FloatBoxText(float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}

}  // namespace

CSerActOverallEditDlg::CSerActOverallEditDlg(CSerialActionList* list, QWidget* parent) : QDialog(parent), m_pList(list)
{
    setObjectName(QStringLiteral("CSerActOverallEditDlg"));
    setProperty("dialogId", 327);
    const QString title = tr("系列动作整体编辑");
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    for (int k = 1; k <= 6; ++k) {
        const int y = kRowTop + (k - 1) * kRowStep;
        auto* label = new QLabel(tr("轴%1").arg(k), this);
        label->setGeometry(kLabelLeft, y, kEditLeft - kLabelLeft - 4, kControlHeight);
        auto* edit = new QLineEdit(FloatBoxText(0.0f), this);
        edit->setObjectName(QStringLiteral("ctl%1").arg(1055 + k - 1));
        edit->setAccessibleName(label->text());
        edit->setGeometry(kEditLeft, y, kEditWidth, kControlHeight);
        label->setBuddy(edit);
        m_edits[size_t(k - 1)] = edit;
        for (int op = 0; op < 3; ++op) {
            const QString text = tr(kOpTexts[op]);
            auto* b = new QPushButton(text, this);
            b->setObjectName(QStringLiteral("ctl%1").arg(1061 + op * 6 + k - 1));
            b->setAccessibleName(text);
            b->setAutoDefault(false);
            // Left to right "整体设置", "整体减", "整体加": the list view
            // starts right of the first "整体加", so that button is the
            // rightmost of its row.
            static const int kSlot[3] = {1, 2, 0};
            b->setGeometry(kButtonLeft + kSlot[op] * (kButtonWidth + kButtonGap), y, kButtonWidth, kControlHeight);
            const BatchOp which = static_cast<BatchOp>(op);
            connect(b, &QPushButton::clicked, this, [this, k, which] { RunBatch(k, which); });
            m_buttons[size_t(k - 1)][size_t(op)] = b;
        }
    }

    m_pGrid = new plat::CReportGrid(this);
    m_pGrid->setObjectName(QStringLiteral("ctl1054"));
    m_pGrid->setAccessibleName(tr("序列动作"));
    QList<plat::GridColumn> columns;
    const QStringList headers = batchedit::Headers();
    const std::vector<int> widths = batchedit::Widths();
    const QFontMetrics headerMetrics(m_pGrid->horizontalHeader()->font());
    for (int c = 0; c < batchedit::kColumns; ++c) {
        plat::GridColumn col;
        col.header = headers.at(c);
        // Wide enough for its heading, whose length depends on the language.
        col.width = std::max(widths[size_t(c)], headerMetrics.horizontalAdvance(col.header) + kHeaderPadding);
        col.kind = plat::GridCellKind::ReadOnlyText;
        col.alignment = Qt::AlignCenter;
        columns.append(col);
    }
    m_pGrid->setColumns(columns);
    m_pGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The marks below stand in for the selection while the focus is in the
    // boxes and buttons.
    m_pGrid->setSelectionHiddenWithoutFocus(true);
    connect(m_pGrid, &plat::CReportGrid::focusLeft, this, &CSerActOverallEditDlg::OnFocusLeft);
    connect(m_pGrid, &plat::CReportGrid::focusEntered, this, &CSerActOverallEditDlg::OnFocusEntered);

    // A table that changes while the dialog is open gets its rows anew, so
    // the rows never show or address an action that moved or vanished.
    connect(m_pList, &CSerialActionList::contentsChanged, this, [this] {
        if (isVisible())
            RebuildRows();
    });

    resize(1400, 420);
}

CSerActOverallEditDlg::~CSerActOverallEditDlg()
{
    // The grid is destroyed after this object's members, and the focus
    // leaving it on the way would reach OnFocusLeft on a half-destroyed
    // dialog.
    disconnect(m_pGrid, nullptr, this, nullptr);
}

QPushButton* CSerActOverallEditDlg::Button(int axis, BatchOp op) const
{
    if (axis < 1 || axis > 6)
        return nullptr;
    return m_buttons[size_t(axis - 1)][size_t(op)];
}

void CSerActOverallEditDlg::SetBatchHooks(std::function<void()> before, std::function<void(int)> after)
{
    m_before = std::move(before);
    m_after = std::move(after);
}

void CSerActOverallEditDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    m_bShownOnce = true;
    PlaceListView();
    RebuildRows();
}

void CSerActOverallEditDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Minimising is no closing: the rows stay.
    if (event->spontaneous())
        return;
    // A closed dialog keeps no rows: reopened, it starts without a selection,
    // so no operation reaches rows the operator chose before.
    m_rows.clear();
    m_highlight.clear();
    m_pGrid->clearRowHighlights();
    m_pGrid->clearRows();
}

void CSerActOverallEditDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_bShownOnce && width() > 0 && height() > 0)
        PlaceListView();
}

void CSerActOverallEditDlg::PlaceListView()
{
    // 10 pixels right of the first "整体加" button, 2 pixels inside the
    // client area on the other sides.
    const QPushButton* add = m_buttons[0][size_t(BatchOp::Add)];
    const int left = add->geometry().right() + 1 + 10;
    const QRect r = rect().adjusted(0, 2, -2, -2);
    m_pGrid->setGeometry(left, r.top(), std::max(0, r.right() - left + 1), r.height());
}

void CSerActOverallEditDlg::RebuildRows()
{
    // The selection and the marks follow their actions through a rebuild.
    QList<CSerialActionModel::ItemId> selected, marked;
    for (int r : m_pGrid->selectedRows())
        if (r >= 0 && r < int(m_rows.size()))
            selected.append(m_rows[size_t(r)].id);
    for (int r : m_highlight)
        if (r >= 0 && r < int(m_rows.size()))
            marked.append(m_rows[size_t(r)].id);

    m_rows = BuildBatchRows(m_pList->Model());
    m_pGrid->clearRowHighlights();
    m_pGrid->setRowCount(0);
    m_pGrid->setRowCount(int(m_rows.size()));
    QList<int> reselect;
    m_highlight.clear();
    for (int r = 0; r < int(m_rows.size()); ++r) {
        FillRow(r);
        if (selected.contains(m_rows[size_t(r)].id))
            reselect.append(r);
        if (marked.contains(m_rows[size_t(r)].id)) {
            m_highlight.append(r);
            m_pGrid->setRowHighlighted(r, true);
        }
    }
    m_pGrid->selectRows(reselect);
}

void CSerActOverallEditDlg::FillRow(int row)
{
    const QStringList& cells = m_rows[size_t(row)].cells;
    for (int c = 0; c < batchedit::kColumns; ++c)
        m_pGrid->setText(row, c, cells.at(c));
}

int CSerActOverallEditDlg::RunBatch(int axis, BatchOp op)
{
    if (axis < 1 || axis > 6)
        return 0;
    // All six boxes are read, as one data exchange of the dialog; the first
    // that fails gets the prompt and the focus, and nothing changes.
    std::array<float, 6> values = m_values;
    for (int k = 0; k < 6; ++k) {
        double v = 0.0;
        if (!plat::DdxDouble(this, m_edits[size_t(k)]->text(), 0.0, batchedit::kMaxValue, &v)) {
            m_edits[size_t(k)]->setFocus();
            m_edits[size_t(k)]->selectAll();
            return -1;
        }
        values[size_t(k)] = static_cast<float>(v);
    }
    m_values = values;

    const QList<int> selected = m_pGrid->selectedRows();
    if (selected.isEmpty())
        return 0;
    if (m_before)
        m_before();
    // The hook may have written the panel into the table; the rows keep ids,
    // so they still address the same actions.
    const std::vector<int> rows(selected.begin(), selected.end());
    int changed = 0;
    {
        static const char* const kOps[] = {QT_TR_NOOP("轴%1整体减"), QT_TR_NOOP("轴%1整体加"),
                                           QT_TR_NOOP("轴%1整体设置")};
        const CActionHistory::Step step(m_pList->History(), tr(kOps[int(op)]).arg(axis));
        changed = ApplyBatch(m_pList->Model(), m_rows, rows, axis, op, m_values[size_t(axis - 1)]);
    }
    // Only targets change; cells are set where their text did.
    for (int r : rows) {
        if (r < 0 || r >= int(m_rows.size()))
            continue;
        for (int k = 1; k <= 6; ++k) {
            const int c = batchedit::TargetColumn(k);
            const QString& text = m_rows[size_t(r)].cells.at(c);
            if (m_pGrid->text(r, c) != text)
                m_pGrid->setText(r, c, text);
        }
    }
    if (m_after)
        m_after(changed);
    return changed;
}

void CSerActOverallEditDlg::OnFocusLeft()
{
    for (int r : m_pGrid->selectedRows()) {
        if (!m_highlight.contains(r))
            m_highlight.append(r);
        m_pGrid->setRowHighlighted(r, true);
    }
}

void CSerActOverallEditDlg::OnFocusEntered()
{
    for (int r : m_highlight)
        m_pGrid->setRowHighlighted(r, false);
    m_highlight.clear();
}

/*
 * Builds the single-axis page: a read-positions button above a report grid whose first seven
 * columns edit an axis's motion fields and whose last five are per-row buttons. The data lives in
 * m_records. The constructor loads them from the settings file, ShowData writes the kAxisRows rows
 * and sets m_bFilled, and CollectInput reads the grid back, but only after that first fill. Every
 * handler and getter collects before it uses a record, so running, stopping or appending acts on
 * what the grid shows. Layout is manual: LayoutControls places the button and stretches the grid
 * below it.
 */
#include "motion/selfmotopdlg.h"

#include <QPushButton>
#include <QResizeEvent>

#include "motionparamfile.h"
#include "platform/iconbutton.h"
#include "platform/reportgrid.h"
#include "resource.h"
#include "serialactionlist.h"
#include "session/devicesession.h"

using motionpage::kAxisRows;

namespace {

// Gap between button 1081 and the grid.
constexpr int kGridGap = 20;
// Distance of button 1081 from the page's left and top edges.
constexpr int kMargin = 4;

}  // namespace

CSelfMotOpDlg::CSelfMotOpDlg(CDeviceSession& session, CSerialActionList* actionTable, CSerialActionList* resetTable,
                             QWidget* parent)
    : QWidget(parent), m_session(session), m_pActionTable(actionTable), m_pResetTable(resetTable),
      m_records(motionpage::InitialSelfMotions())
{
    setObjectName(QStringLiteral("CSelfMotOpDlg"));
    setProperty("dialogId", res::IDD_SELFMOTOP);
    setAccessibleName(tr("单轴运动"));

    m_pReadPos = plat::NewIconButton(this, res::IDC_SELF_READ_POS, tr("获取读取的位置"), "readpos");
    connect(m_pReadPos, &QPushButton::clicked, this, &CSelfMotOpDlg::OnReadPositions);

    m_pGrid = new plat::CReportGrid(this);
    m_pGrid->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_SELF_GRID));
    m_pGrid->setAccessibleName(tr("单轴运动参数"));
    // Helpers that build column descriptions. Data columns are 116 px wide, the add buttons 120
    // px.
    auto choice = [](const char* header, const QStringList& list) {
        plat::GridColumn column;
        column.header = tr(header);
        column.width = 116;
        column.kind = plat::GridCellKind::Choice;
        column.choices = list;
        return column;
    };
    auto text = [](const char* header) {
        plat::GridColumn column;
        column.header = tr(header);
        column.width = 116;
        column.kind = plat::GridCellKind::Text;
        return column;
    };
    // Only the two add columns pass an accessible name; the others keep the empty default.
    auto button = [](const char* header, const char* caption, int width, const char* accessibleName = "") {
        plat::GridColumn column;
        column.header = tr(header);
        column.width = width;
        column.kind = plat::GridCellKind::Button;
        column.buttonCaption = tr(caption);
        column.buttonAccessibleName = tr(accessibleName);
        return column;
    };
    // The seven data columns must come first, in the order of the motionpage column constants,
    // because ButtonColumn numbers the button columns from motionpage::kAxisColumns and
    // OnGridButton switches on those numbers.
    m_pGrid->setColumns({
        choice(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "运动模式"), motionpage::SelfModeTexts()),
        choice(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "数值类型"), motionpage::ValueTypeTexts()),
        text(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "目标位置")),
        text(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "加速度")),
        text(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "减速度")),
        text(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "速度")),
        choice(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "运动方向"), motionpage::DirectionTexts()),
        button(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "执行运动"), QT_TRANSLATE_NOOP("CSelfMotOpDlg", "执行轴%d"), 116),
        button(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "停止"), QT_TRANSLATE_NOOP("CSelfMotOpDlg", "停止轴%d"), 116),
        button(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "软停止"), QT_TRANSLATE_NOOP("CSelfMotOpDlg", "软停止轴%d"), 116),
        // The two "添加轴%d" of a row differ only by their column: assistive
        // technology names each with its table.
        button(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "添加到动作表"), QT_TRANSLATE_NOOP("CSelfMotOpDlg", "添加轴%d"), 120,
               QT_TRANSLATE_NOOP("CSelfMotOpDlg", "添加轴%d到动作表")),
        button(QT_TRANSLATE_NOOP("CSelfMotOpDlg", "添加到复位表"), QT_TRANSLATE_NOOP("CSelfMotOpDlg", "添加轴%d"), 120,
               QT_TRANSLATE_NOOP("CSelfMotOpDlg", "添加轴%d到复位表")),
    });
    // Every button cell of every row reports here with its row and column.
    connect(m_pGrid, &plat::CReportGrid::buttonPressed, this, &CSelfMotOpDlg::OnGridButton);

    // ShowData must come after the load so the rows show the file's values, and it also sets
    // m_bFilled, which CollectInput needs before it reads anything.
    LoadSettings();
    ShowData();
    LayoutControls();
}

CSelfMotOpDlg::~CSelfMotOpDlg() = default;

void CSelfMotOpDlg::CollectInput()
{
    // Until ShowData has run the grid has no rows, so the records are left as loaded.
    if (!m_bFilled)
        return;
    // Commits a cell editor that is still open, so its value is read along with the rest of the
    // row.
    m_pGrid->endEdit();
    for (int row = 0; row < kAxisRows; ++row) {
        motionpage::AxisRow cells;
        cells.mode = m_pGrid->index(row, motionpage::kColMode);
        cells.valueType = m_pGrid->index(row, motionpage::kColValueType);
        cells.target = m_pGrid->text(row, motionpage::kColTarget);
        cells.acc = m_pGrid->text(row, motionpage::kColAcc);
        cells.dec = m_pGrid->text(row, motionpage::kColDec);
        cells.speed = m_pGrid->text(row, motionpage::kColSpeed);
        cells.direction = m_pGrid->index(row, motionpage::kColDirection);
        // Only records 0 to kAxisRows-1 are written; the record after them is never touched here.
        motionpage::ReadAxisRow(cells, &Record(row));
    }
}

void CSelfMotOpDlg::ShowData()
{
    // Rows are cleared and recreated, so every cell is rebuilt from the records rather than
    // updated in place.
    m_pGrid->clearRows();
    m_pGrid->setRowCount(kAxisRows);
    for (int row = 0; row < kAxisRows; ++row) {
        const motionpage::AxisRow cells = motionpage::AxisRowOf(Record(row));
        m_pGrid->setIndex(row, motionpage::kColMode, cells.mode);
        m_pGrid->setIndex(row, motionpage::kColValueType, cells.valueType);
        m_pGrid->setText(row, motionpage::kColTarget, cells.target);
        m_pGrid->setText(row, motionpage::kColAcc, cells.acc);
        m_pGrid->setText(row, motionpage::kColDec, cells.dec);
        m_pGrid->setText(row, motionpage::kColSpeed, cells.speed);
        m_pGrid->setIndex(row, motionpage::kColDirection, cells.direction);
    }
    m_bFilled = true;
}

bool CSelfMotOpDlg::LoadSettings()
{
    return motionfile::ReadSelfMotionInfo(motionfile::SettingsFile(), &m_records);
}

bool CSelfMotOpDlg::SaveSettings()
{
    CollectInput();
    return motionfile::WriteSelfMotionInfo(motionfile::SettingsFile(), m_records);
}

SelfMotion CSelfMotOpDlg::CurrentMotion(int index)
{
    CollectInput();
    return Record(index);
}

void CSelfMotOpDlg::OnGridButton(int row, int col)
{
    // The grid is collected even for a row that is then ignored, so the records always match the
    // grid after a press.
    CollectInput();
    // Rows outside the axis rows are ignored, so the record beyond them can never be run or
    // appended from the grid.
    if (row < 0 || row >= kAxisRows)
        return;
    // The zero-based row is passed as the axis, e.g. row 0 goes to the link and the lists as axis
    // 0.
    const auto axis = static_cast<uint8_t>(row);
    switch (col) {
    case kColExec: m_session.Link().ExcSelfMotion(axis, &Record(row)); break;
    case kColStop: m_session.Link().StopMotion(axis); break;
    case kColSoftStop: m_session.Link().SoftStopMotion(axis); break;
    case kColAddAction: m_pActionTable->AddSelfMotion(axis, Record(row)); break;
    case kColAddReset: m_pResetTable->AddSelfMotion(axis, Record(row)); break;
    // Columns 0-6 are data cells; a press reported there does nothing.
    default: break;
    }
}

void CSelfMotOpDlg::OnReadPositions()
{
    CollectInput();
    const std::array<float, 6> positions = m_session.ReadPositions();
    // Positions are indexed by axis, so kAxisRows must not exceed the six snapshot values.
    for (int axis = 0; axis < kAxisRows; ++axis)
        Record(axis).targetPos = positions[static_cast<size_t>(axis)];
    // The grid was collected first, so rebuilding it keeps the operator's other edits and shows
    // the new targets.
    ShowData();
}

// ---- layout ---------------------------------------------------------------------------

void CSelfMotOpDlg::LayoutControls()
{
    // Button 1081 is at least 44 px tall; its width comes from its size hint.
    const QSize button = m_pReadPos->sizeHint().expandedTo(QSize(0, 44));
    m_pReadPos->setGeometry(kMargin, kMargin, button.width(), button.height());
    // Example: a 30 px hint is raised to 44, so top = 4 + 44 + 20 = 68, and the grid fills the
    // full width from y = 68 down. Its height is clamped to 0 on a page shorter than that.
    const int top = kMargin + button.height() + kGridGap;
    m_pGrid->setGeometry(0, top, width(), qMax(0, height() - top));
}

void CSelfMotOpDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // From now on resizes lay out too; before the first show only the constructor's layout
    // applies.
    m_bShown = true;
    LayoutControls();
}

void CSelfMotOpDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Skips resizes before the first show and resizes to an empty size.
    if (!m_bShown || (event->size().width() == 0 && event->size().height() == 0))
        return;
    LayoutControls();
}

/*
 * Edits one synchronous motion record, m_record, through two sync-axis lists, a third-point group
 * and a seven-column grid with one row per axis. CollectInput copies the controls into m_record,
 * and ShowData with FillRows copies it back; every operation that uses the record collects first,
 * so it acts on what is on screen. Edits to the mode column and picks in the sync lists are
 * checked against motionpage's rules as they happen. The controls are placed by hand from the
 * constructor, on show and on later resizes.
 */
#include "motion/multmotopdlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cfloat>

#include "motionparamfile.h"
#include "platform/ddx.h"
#include "platform/iconbutton.h"
#include "platform/reportgrid.h"
#include "resource.h"
#include "serialactionlist.h"
#include "session/devicesession.h"

using motionpage::kAxisRows;

namespace {

constexpr int kGridGap = 20;   // below the button row
constexpr int kGroupGap = 25;  // between the groups and the grid
constexpr int kMargin = 4;

}  // namespace

CMultMotOpDlg::CMultMotOpDlg(CDeviceSession& session, CSerialActionList* actionTable, CSerialActionList* resetTable,
                             QWidget* parent)
    : QWidget(parent), m_session(session), m_pActionTable(actionTable), m_pResetTable(resetTable),
      m_record(motionpage::InitialSynMotion())
{
    setObjectName(QStringLiteral("CMultMotOpDlg"));
    setProperty("dialogId", res::IDD_MULTMOTOP);
    setAccessibleName(tr("多轴运动"));

    // Buttons above the grid.
    const struct {
        int id;
        const char* text;
        const char* icon;
    } buttons[] = {
        {res::IDC_MULT_EXEC, QT_TRANSLATE_NOOP("CMultMotOpDlg", "执行多轴运动"), "runmotion"},
        {res::IDC_MULT_ADD_ACTION, QT_TRANSLATE_NOOP("CMultMotOpDlg", "添加到动作表"), "addaction"},
        {res::IDC_MULT_ADD_RESET, QT_TRANSLATE_NOOP("CMultMotOpDlg", "添加到复位表"), "addreset"},
        {res::IDC_MULT_RESET_ALL, QT_TRANSLATE_NOOP("CMultMotOpDlg", "所有轴复位"), "reset"},
        {res::IDC_MULT_READ_POS, QT_TRANSLATE_NOOP("CMultMotOpDlg", "获取读取的位置"), "readpos"},
    };
    // The buttons keep this order in m_topButtons, which is both the layout's left-to-right order
    // and where Button looks them up.
    for (const auto& b : buttons)
        m_topButtons << plat::NewIconButton(this, b.id, tr(b.text), b.icon);
    connect(Button(res::IDC_MULT_EXEC), &QPushButton::clicked, this, &CMultMotOpDlg::OnExecute);
    // Both add buttons share OnAddTo; the flag picks the reset list.
    connect(Button(res::IDC_MULT_ADD_ACTION), &QPushButton::clicked, this, [this] { OnAddTo(false); });
    connect(Button(res::IDC_MULT_ADD_RESET), &QPushButton::clicked, this, [this] { OnAddTo(true); });
    connect(Button(res::IDC_MULT_RESET_ALL), &QPushButton::clicked, this, &CMultMotOpDlg::OnResetAll);
    connect(Button(res::IDC_MULT_READ_POS), &QPushButton::clicked, this, &CMultMotOpDlg::OnReadPositions);

    // "同步轴": the X and Y axes of the interpolation plane.
    m_pSyncGroup = new QGroupBox(tr("同步轴"), this);
    m_pSyncGroup->setAccessibleName(tr("同步轴"));
    auto* syncLayout = new QGridLayout(m_pSyncGroup);
    // Makes a captioned combo box in the given row of a group's grid layout, named by its resource
    // id.
    auto addList = [](QWidget* group, QGridLayout* layout, int row, int id, const char* label,
                      const QStringList& entries) {
        auto* caption = new QLabel(tr(label), group);
        auto* list = new QComboBox(group);
        list->setObjectName(QStringLiteral("ctl%1").arg(id));
        list->setAccessibleName(tr(label));
        list->addItems(entries);
        caption->setBuddy(list);
        layout->addWidget(caption, row, 0);
        layout->addWidget(list, row, 1);
        return list;
    };
    m_pSyncX = addList(m_pSyncGroup, syncLayout, 0, res::IDC_MULT_SYNC_X, QT_TRANSLATE_NOOP("CMultMotOpDlg", "X轴"),
                       motionpage::SyncAxisTexts());
    m_pSyncY = addList(m_pSyncGroup, syncLayout, 1, res::IDC_MULT_SYNC_Y, QT_TRANSLATE_NOOP("CMultMotOpDlg", "Y轴"),
                       motionpage::SyncAxisTexts());
    // Only the operator's picks move the other list; ShowData sets them as
    // loaded.
    connect(m_pSyncX, &QComboBox::activated, this, &CMultMotOpDlg::OnSyncXPicked);
    // setCurrentIndex does not emit activated, so the handlers can set a list without calling
    // themselves again.
    connect(m_pSyncY, &QComboBox::activated, this, &CMultMotOpDlg::OnSyncYPicked);

    // "圆弧第三点": the arc's third point.
    m_pPointGroup = new QGroupBox(tr("圆弧第三点"), this);
    m_pPointGroup->setAccessibleName(tr("圆弧第三点"));
    auto* pointLayout = new QGridLayout(m_pPointGroup);
    auto addEdit = [this, pointLayout](int row, int id, const char* label) {
        auto* caption = new QLabel(tr(label), m_pPointGroup);
        auto* edit = new QLineEdit(m_pPointGroup);
        edit->setObjectName(QStringLiteral("ctl%1").arg(id));
        edit->setAccessibleName(tr(label));
        caption->setBuddy(edit);
        pointLayout->addWidget(caption, row, 0);
        pointLayout->addWidget(edit, row, 1);
        return edit;
    };
    m_pPointX = addEdit(0, res::IDC_MULT_POINT_X, QT_TRANSLATE_NOOP("CMultMotOpDlg", "X坐标"));
    m_pPointY = addEdit(1, res::IDC_MULT_POINT_Y, QT_TRANSLATE_NOOP("CMultMotOpDlg", "Y坐标"));
    m_pPointType = addList(m_pPointGroup, pointLayout, 2, res::IDC_MULT_POINT_TYPE,
                           QT_TRANSLATE_NOOP("CMultMotOpDlg", "类型"), motionpage::ThirdPointTypeTexts());
    // This button lives in the point group, not in m_topButtons, which is why Button checks its id
    // on its own.
    m_pReadPoint = new QPushButton(tr("获取读取的位置"), m_pPointGroup);
    m_pReadPoint->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_MULT_READ_POINT));
    m_pReadPoint->setAccessibleName(tr("获取读取的位置"));
    m_pReadPoint->setAutoDefault(false);
    pointLayout->addWidget(m_pReadPoint, 3, 0, 1, 2);
    connect(m_pReadPoint, &QPushButton::clicked, this, &CMultMotOpDlg::OnReadPointPositions);

    m_pGrid = new plat::CReportGrid(this);
    m_pGrid->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_MULT_GRID));
    m_pGrid->setAccessibleName(tr("多轴运动参数"));
    // Every column is 116 wide; only choice columns get a list of entries.
    auto column = [](const char* header, plat::GridCellKind kind, const QStringList& list = {}) {
        plat::GridColumn c;
        c.header = tr(header);
        c.width = 116;
        c.kind = kind;
        c.choices = list;
        return c;
    };
    // The motionpage::kCol constants index these columns, so their order here must stay in step
    // with them.
    m_pGrid->setColumns({
        column(QT_TRANSLATE_NOOP("CMultMotOpDlg", "运动模式"), plat::GridCellKind::Choice, motionpage::SynModeTexts()),
        column(QT_TRANSLATE_NOOP("CMultMotOpDlg", "数值类型"), plat::GridCellKind::Choice,
               motionpage::ValueTypeTexts()),
        column(QT_TRANSLATE_NOOP("CMultMotOpDlg", "目标位置"), plat::GridCellKind::Text),
        column(QT_TRANSLATE_NOOP("CMultMotOpDlg", "加速度"), plat::GridCellKind::Text),
        column(QT_TRANSLATE_NOOP("CMultMotOpDlg", "减速度"), plat::GridCellKind::Text),
        column(QT_TRANSLATE_NOOP("CMultMotOpDlg", "速度"), plat::GridCellKind::Text),
        column(QT_TRANSLATE_NOOP("CMultMotOpDlg", "运动方向"), plat::GridCellKind::Choice,
               motionpage::DirectionTexts()),
    });
    connect(m_pGrid, &plat::CReportGrid::cellEdited, this, &CMultMotOpDlg::OnCellEdited);

    // m_record starts from InitialSynMotion before the settings are read; ShowData then fills
    // every control, and FillRows sets m_bFilled.
    LoadSettings();
    ShowData();
    LayoutControls();
}

CMultMotOpDlg::~CMultMotOpDlg() = default;

QPushButton* CMultMotOpDlg::Button(int id) const
{
    // Matches the object name "ctl<id>" given at creation; an id that belongs to no button returns
    // nullptr.
    if (id == res::IDC_MULT_READ_POINT)
        return m_pReadPoint;
    for (QPushButton* button : m_topButtons) {
        if (button->objectName() == QStringLiteral("ctl%1").arg(id))
            return button;
    }
    return nullptr;
}

// ---- page operations ------------------------------------------------------------------

bool CMultMotOpDlg::ReadPointBox(QLineEdit* edit, float* value)
{
    double read = 0.0;
    // Limited to ±FLT_MAX so the double fits a float; on a failed reading the function returns
    // before assigning, and *value keeps its old value.
    if (!plat::DdxDouble(this, edit->text(), -FLT_MAX, FLT_MAX, &read))
        return false;
    *value = static_cast<float>(read);
    return true;
}

void CMultMotOpDlg::CollectInput()
{
    // Until FillRows has filled the grid, the controls hold nothing to read, so m_record is left
    // as it is.
    if (!m_bFilled)
        return;
    m_pGrid->endEdit();
    // A box that holds no number has shown its prompt and keeps its old
    // value; the rest is still taken.
    ReadPointBox(m_pPointX, &m_fPointX);
    ReadPointBox(m_pPointY, &m_fPointY);
    m_record.syncAxisX = motionpage::SelectionCode(m_pSyncX->currentIndex());
    m_record.syncAxisY = motionpage::SelectionCode(m_pSyncY->currentIndex());
    m_record.thirdPointX = m_fPointX;
    m_record.thirdPointY = m_fPointY;
    m_record.thirdPointType = motionpage::SelectionCode(m_pPointType->currentIndex());
    // Each grid row is read into the axis of the same index; the cell texts and choice indices are
    // turned into values by ReadAxisRow.
    for (int row = 0; row < kAxisRows; ++row) {
        motionpage::AxisRow cells;
        cells.mode = m_pGrid->index(row, motionpage::kColMode);
        cells.valueType = m_pGrid->index(row, motionpage::kColValueType);
        cells.target = m_pGrid->text(row, motionpage::kColTarget);
        cells.acc = m_pGrid->text(row, motionpage::kColAcc);
        cells.dec = m_pGrid->text(row, motionpage::kColDec);
        cells.speed = m_pGrid->text(row, motionpage::kColSpeed);
        cells.direction = m_pGrid->index(row, motionpage::kColDirection);
        motionpage::ReadAxisRow(cells, &m_record.axis[row]);
    }
}

void CMultMotOpDlg::ShowData()
{
    m_pSyncX->setCurrentIndex(motionpage::CodeSelection(m_record.syncAxisX, m_pSyncX->count()));
    m_pSyncY->setCurrentIndex(motionpage::CodeSelection(m_record.syncAxisY, m_pSyncY->count()));
    // The point coordinates are copied from the record first, since ShowPoint prints m_fPointX and
    // m_fPointY.
    m_fPointX = m_record.thirdPointX;
    m_fPointY = m_record.thirdPointY;
    m_pPointType->setCurrentIndex(motionpage::CodeSelection(m_record.thirdPointType, m_pPointType->count()));
    ShowPoint();
    FillRows();
}

void CMultMotOpDlg::ShowPoint()
{
    // The dialog format of floats: six significant digits.
    m_pPointX->setText(QString::number(static_cast<double>(m_fPointX), 'g', 6));
    m_pPointY->setText(QString::number(static_cast<double>(m_fPointY), 'g', 6));
}

void CMultMotOpDlg::FillRows()
{
    // The rows are rebuilt from m_record each time, so anything typed in the grid but not yet
    // collected is lost.
    m_pGrid->clearRows();
    m_pGrid->setRowCount(kAxisRows);
    for (int row = 0; row < kAxisRows; ++row) {
        const motionpage::AxisRow cells = motionpage::AxisRowOf(m_record.axis[row]);
        m_pGrid->setIndex(row, motionpage::kColMode, cells.mode);
        m_pGrid->setIndex(row, motionpage::kColValueType, cells.valueType);
        m_pGrid->setText(row, motionpage::kColTarget, cells.target);
        m_pGrid->setText(row, motionpage::kColAcc, cells.acc);
        m_pGrid->setText(row, motionpage::kColDec, cells.dec);
        m_pGrid->setText(row, motionpage::kColSpeed, cells.speed);
        m_pGrid->setIndex(row, motionpage::kColDirection, cells.direction);
    }
    // From here on CollectInput reads the controls.
    m_bFilled = true;
}

bool CMultMotOpDlg::LoadSettings()
{
    return motionfile::ReadSynMotionInfo(motionfile::SettingsFile(), motionfile::FileKind::Settings, &m_record);
}

bool CMultMotOpDlg::SaveSettings()
{
    // Collected first so the settings file holds the on-screen values.
    CollectInput();
    return motionfile::WriteSynMotionInfo(motionfile::SettingsFile(), m_record);
}

SynMotion CMultMotOpDlg::CurrentMotion()
{
    // Returns a copy of the record after collecting; the sequence editors' host calls this for the
    // values they insert.
    CollectInput();
    return m_record;
}

// ---- rules ---------------------------------------------------------------------------------

void CMultMotOpDlg::OnCellEdited(int row, int col)
{
    // Only the mode column is checked. The rule uses the sync lists' current indices, not
    // m_record, so it sees picks not yet collected; a mode the rule refuses falls back to entry 0.
    if (col != motionpage::kColMode)
        return;
    const int mode = m_pGrid->index(row, col);
    if (!motionpage::IsSynModeAllowed(mode, row, m_pSyncX->currentIndex(), m_pSyncY->currentIndex()))
        m_pGrid->setIndex(row, col, 0);  // "无运动"
}

void CMultMotOpDlg::OnSyncXPicked(int index)
{
    // The picked index is reconciled with the other list's current pick, so the list may end up on
    // an entry other than the one the operator chose.
    m_pSyncX->setCurrentIndex(motionpage::SyncXAfterPick(index, m_pSyncY->currentIndex()));
}

void CMultMotOpDlg::OnSyncYPicked(int index)
{
    m_pSyncY->setCurrentIndex(motionpage::SyncYAfterPick(index, m_pSyncX->currentIndex()));
}

// ---- buttons --------------------------------------------------------------------------------

void CMultMotOpDlg::OnExecute()
{
    CollectInput();
    // The controller gets the record just collected from the page.
    m_session.Link().ExcSynMotion(&m_record);
}

void CMultMotOpDlg::OnAddTo(bool resetTable)
{
    CollectInput();
    CSerialActionList* list = resetTable ? m_pResetTable : m_pActionTable;
    list->AddSynMotion(m_record);
}

void CMultMotOpDlg::OnResetAll()
{
    CollectInput();
    // The reset motion is a separate value derived from the record, so m_record and the page keep
    // the operator's entries.
    const SynMotion reset = motionpage::ResetAllMotion(m_record);
    m_session.Link().ExcSynMotion(&reset);
}

void CMultMotOpDlg::OnReadPositions()
{
    // Collected first because FillRows rebuilds the grid from m_record; without it, unsaved cell
    // edits in other columns would be lost.
    CollectInput();
    const std::array<float, 6> positions = m_session.ReadPositions();
    // Only each axis's target position is replaced, by the position the session reports for that
    // axis.
    for (int axis = 0; axis < kAxisRows; ++axis)
        m_record.axis[axis].targetPos = positions[static_cast<size_t>(axis)];
    FillRows();
}

void CMultMotOpDlg::OnReadPointPositions()
{
    // No collection here, because only the third point changes. The sync lists choose which axis
    // positions it takes: with X on entry 2 and Y on entry 0, point X gets positions[2] and point
    // Y gets positions[0]. An index outside the axis rows leaves that coordinate as it was.
    const std::array<float, 6> positions = m_session.ReadPositions();
    const int x = m_pSyncX->currentIndex();
    const int y = m_pSyncY->currentIndex();
    if (x >= 0 && x < kAxisRows)
        m_fPointX = positions[static_cast<size_t>(x)];
    if (y >= 0 && y < kAxisRows)
        m_fPointY = positions[static_cast<size_t>(y)];
    ShowPoint();
}

// ---- layout -----------------------------------------------------------------------------------

void CMultMotOpDlg::LayoutControls()
{
    // The groups stand at the left, as wide as the third point's button
    // allows; the button row and the grid to their right.
    const int groupWidth = qMax(m_pSyncGroup->sizeHint().width(), m_pPointGroup->sizeHint().width());
    // Example: groups 180 wide put the grid and the buttons at x 4 + 180 + 25 = 209.
    const int gridLeft = kMargin + groupWidth + kGroupGap;
    int x = gridLeft;
    int buttonHeight = 0;
    for (QPushButton* button : m_topButtons) {
        const QSize size = button->sizeHint().expandedTo(QSize(0, 44));
        button->setGeometry(x, kMargin, size.width(), size.height());
        x += size.width() + 6;
        buttonHeight = qMax(buttonHeight, size.height());
    }
    // The groups and the grid start below the tallest button plus kGridGap; the groups stack 12
    // pixels apart, and the grid takes the rest of the width and height with no right or bottom
    // margin.
    const int top = kMargin + buttonHeight + kGridGap;
    m_pSyncGroup->setGeometry(kMargin, top, groupWidth, m_pSyncGroup->sizeHint().height());
    m_pPointGroup->setGeometry(kMargin, top + m_pSyncGroup->height() + 12, groupWidth,
                               m_pPointGroup->sizeHint().height());
    m_pGrid->setGeometry(gridLeft, top, qMax(0, width() - gridLeft), qMax(0, height() - top));
}

void CMultMotOpDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // From here on resizeEvent lays the controls out too.
    m_bShown = true;
    LayoutControls();
}

void CMultMotOpDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizes before the first show, or to an empty size, are skipped; the constructor has already
    // laid the controls out once.
    if (!m_bShown || (event->size().width() == 0 && event->size().height() == 0))
        return;
    LayoutControls();
}

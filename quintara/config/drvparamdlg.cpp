/*
 * Builds the driver parameter editor and moves driver records between the grid, the controller
 * link, parameter files and the settings file. The records in m_records are the hub. LoadSettings,
 * ImportFile and OnReadParams fill them, and ShowData copies them into the grid and the two check
 * boxes. CollectInput copies the grid back before anything is sent to the controller or stored in
 * the settings file. CollectInput and OnReadParams pass each record they change to
 * GlobalDrvDerive().Derive for its axis, and the file loads are handed the same object. Column
 * widths are refitted on every resize of the grid's viewport.
 */
#include "config/drvparamdlg.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

#include "drvderive.h"
#include "platform/filedialog.h"
#include "platform/iconbutton.h"
#include "platform/reportgrid.h"
#include "resource.h"
#include "session/devlink.h"

namespace {

// Only marked for translation under this class's context; each use passes it through tr(), so the
// translated filter is looked up at run time.
const char* const kFileFilter = QT_TRANSLATE_NOOP("CDrvParamDlg", "多轴运动参数文件(*.zqddp)|*.zqddp||");
const QString kFileSuffix = QStringLiteral("zqddp");

// The object name is "ctl" followed by the control id (1125 gives "ctl1125"), and the accessible
// name repeats the caption.
QCheckBox* NewCheck(QWidget* parent, int id, const QString& text)
{
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QStringLiteral("ctl%1").arg(id));
    check->setAccessibleName(text);
    return check;
}

}  // namespace

CDrvParamDlg::CDrvParamDlg(IZorvLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setObjectName(QStringLiteral("CDrvParamDlg"));
    setProperty("dialogId", res::IDD_DRVPARAM);
    setWindowTitle(tr("驱动参数"));
    setModal(false);
    // 宋体 where it is installed; Qt falls back to another CJK face elsewhere.
    QFont font(QStringLiteral("宋体"), 10);
    // The families are tried in order; setFamilies replaces the single family given to the
    // constructor.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
    setFont(font);

    m_pRead = plat::NewIconButton(this, IDC_READ, tr("读取参数"), "readstatus");
    m_pSetAll = plat::NewIconButton(this, IDC_SET_ALL, tr("设置所有参数"), "driverparam");
    m_pSave = plat::NewIconButton(this, IDC_SAVE, tr("保存数据"), "filesave");
    m_pImport = plat::NewIconButton(this, IDC_IMPORT, tr("导入数据"), "fileopen");
    m_pAutoReset = NewCheck(this, IDC_AUTO_RESET, tr("开机自动复位"));
    m_pAutoRepeat = NewCheck(this, IDC_AUTO_REPEAT, tr("自动重复执行动作表"));
    connect(m_pRead, &QPushButton::clicked, this, &CDrvParamDlg::OnReadParams);
    connect(m_pSetAll, &QPushButton::clicked, this, &CDrvParamDlg::OnSetAllParams);
    connect(m_pSave, &QPushButton::clicked, this, &CDrvParamDlg::OnSaveFile);
    connect(m_pImport, &QPushButton::clicked, this, &CDrvParamDlg::OnImportFile);

    m_pGrid = new plat::CReportGrid(this);
    m_pGrid->setObjectName(QStringLiteral("ctl%1").arg(IDC_GRID));
    m_pGrid->setAccessibleName(tr("驱动参数"));
    QList<plat::GridColumn> columns;
    const QStringList headers = DrvParamHeaders();
    for (int c = 0; c < kDrvParamColumnCount; ++c) {
        plat::GridColumn column;
        column.header = headers.at(c);
        column.width = DrvParamColumnWidth(c);
        // The order of the tests matters. The button column is tested first, so any other index up
        // to kColPosLimitInverted becomes a check cell. The microstep column is a choice, and
        // every other column is free text.
        if (c == kColAxisButton) {
            column.kind = plat::GridCellKind::Button;
            column.buttonCaption = tr("轴%d设置");
        } else if (c <= kColPosLimitInverted) {
            column.kind = plat::GridCellKind::Check;
        } else if (c == kColMicrostep) {
            column.kind = plat::GridCellKind::Choice;
            column.choices = MicrostepChoices();
            // Codes 7-14 (valid, not offered) show their steps and are kept.
            column.outsideText = [](int, int code) { return MicrostepCellText(code); };
        } else {
            column.kind = plat::GridCellKind::Text;
        }
        columns << column;
    }
    m_pGrid->setColumns(columns);
    // Only the axis button column reacts; the grid row is passed on as the axis index, which
    // OnSetAxis bounds-checks.
    connect(m_pGrid, &plat::CReportGrid::buttonPressed, this, [this](int row, int col) {
        if (col == kColAxisButton)
            OnSetAxis(row);
    });

    // Top row: the four action buttons, a 20-pixel gap, the two check boxes, then a stretch that
    // keeps them packed at the left.
    auto* top = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_pRead), static_cast<QWidget*>(m_pSetAll), static_cast<QWidget*>(m_pSave),
                       static_cast<QWidget*>(m_pImport)})
        top->addWidget(w);
    top->addSpacing(20);
    top->addWidget(m_pAutoReset);
    top->addWidget(m_pAutoRepeat);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The inner layout gives the button row 8-pixel side margins while the outer one keeps none,
    // so the grid runs edge to edge.
    auto* topMargins = new QVBoxLayout;
    topMargins->setContentsMargins(8, 0, 8, 0);
    topMargins->addLayout(top);
    layout->addLayout(topMargins);
    // The grid starts 20 pixels below the buttons and fills the rest.
    layout->addSpacing(20);
    layout->addWidget(m_pGrid, 1);

    // The twelve columns' widths add up to 1,941 pixels, more than most
    // screens hold: like the report control the editor was designed on, the
    // grid shares its width out to the columns in proportion to them, so
    // every column stays in view (FitColumns).
    m_pGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Filtering the viewport rather than the grid catches the size changes that alter the width
    // the columns share.
    m_pGrid->viewport()->installEventFilter(this);
    resize(1240, 400);

    // The records must be loaded before ShowData builds the rows from them.
    LoadSettings();
    ShowData();
}

bool CDrvParamDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The event is handed on to the base filter rather than consumed here.
    if (watched == m_pGrid->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QDialog::eventFilter(watched, event);
}

void CDrvParamDlg::FitColumns()
{
    const int available = m_pGrid->viewport()->width();
    int total = 0;
    for (int c = 0; c < kDrvParamColumnCount; ++c)
        total += DrvParamColumnWidth(c);
    // A viewport not yet laid out may report zero width; the column widths are then left as they
    // are.
    if (available <= 0 || total <= 0)
        return;
    // Cumulative rounding, so the widths add up to the viewport exactly.
    int used = 0;
    int sum = 0;
    for (int c = 0; c < kDrvParamColumnCount; ++c) {
        sum += DrvParamColumnWidth(c);
        // Each column ends at its share of the running total, computed in 64 bits. For example,
        // three designed widths of 100 in a 200-pixel viewport give right edges 66, 133 and 200.
        // The widths are then 66, 67 and 67, which add to exactly 200.
        const int right = static_cast<int>(static_cast<long long>(sum) * available / total);
        m_pGrid->setColumnWidth(c, right - used);
        used = right;
    }
}

CDrvParamDlg::~CDrvParamDlg()
{
    // The rows are removed in the destructor body, before the grid itself is deleted with its
    // parent.
    m_pGrid->clearRows();
}

QPushButton* CDrvParamDlg::Button(int id) const
{
    // Only the four push buttons are looked up by id; the grid and check box ids, and any other
    // id, give nullptr.
    switch (id) {
    case IDC_READ: return m_pRead;
    case IDC_SET_ALL: return m_pSetAll;
    case IDC_SAVE: return m_pSave;
    case IDC_IMPORT: return m_pImport;
    default: return nullptr;
    }
}

void CDrvParamDlg::CollectInput()
{
    if (m_pGrid->rowCount() == 0)
        return;
    // Closes any open cell editor first, so its text is committed and read below.
    m_pGrid->endEdit();
    const bool autoReset = m_pAutoReset->isChecked();
    const bool autoRepeat = m_pAutoRepeat->isChecked();
    // Capped at kAxisCount so a grid with extra rows cannot index past m_records.
    const int rows = qMin(m_pGrid->rowCount(), CDrvParamRecords::kAxisCount);
    for (int r = 0; r < rows; ++r) {
        DrvParamRow row;
        // The six check columns are taken to be consecutive from kColDriveEnable.
        for (int i = 0; i < 6; ++i)
            row.checks[i] = m_pGrid->isChecked(r, kColDriveEnable + i);
        row.microstep = m_pGrid->index(r, kColMicrostep);
        row.maxTravel = m_pGrid->text(r, kColMaxTravel);
        row.travelPerRev = m_pGrid->text(r, kColTravelPerRev);
        row.resetSpeed = m_pGrid->text(r, kColResetSpeed);
        row.resetBuffer = m_pGrid->text(r, kColResetBuffer);
        // The two dialog-wide check boxes are written into every collected record. The row is then
        // derived, so GlobalDrvDerive matches what will be sent or saved.
        DrvParamRowToRecord(row, autoReset, autoRepeat, &m_records[r]);
        GlobalDrvDerive().Derive(r, m_records[r]);
    }
}

void CDrvParamDlg::ShowData()
{
    // Clearing first drops all previous cell state before the rows are recreated.
    m_pGrid->clearRows();
    m_pGrid->setRowCount(CDrvParamRecords::kAxisCount);
    for (int r = 0; r < CDrvParamRecords::kAxisCount; ++r) {
        const DrvParamRow row = DrvParamRowFromRecord(m_records[r]);
        for (int i = 0; i < 6; ++i)
            m_pGrid->setChecked(r, kColDriveEnable + i, row.checks[i]);
        m_pGrid->setIndex(r, kColMicrostep, row.microstep);
        m_pGrid->setText(r, kColMaxTravel, row.maxTravel);
        m_pGrid->setText(r, kColTravelPerRev, row.travelPerRev);
        m_pGrid->setText(r, kColResetSpeed, row.resetSpeed);
        m_pGrid->setText(r, kColResetBuffer, row.resetBuffer);
    }
    // The dialog-wide options are shown from the first record only.
    m_pAutoReset->setChecked(m_records[0].autoResetOnPower != 0);
    m_pAutoRepeat->setChecked(m_records[0].autoRepeatTable != 0);
}

void CDrvParamDlg::LoadSettings()
{
    // The result is ignored; the constructor shows whatever the records hold afterwards.
    LoadDrvParamFile(DriverInfoFile(), &m_records, &GlobalDrvDerive());
}

void CDrvParamDlg::SaveSettings()
{
    // Grid edits are taken in first, so the file gets what is on screen.
    CollectInput();
    WriteDrvParamFile(DriverInfoFile(), m_records);
}

void CDrvParamDlg::OnReadParams()
{
    // GetDriverParam's result is ignored, so an axis without a complete reply keeps its previous
    // record, which is derived and shown again.
    for (int a = 0; a < CDrvParamRecords::kAxisCount; ++a) {
        // The library fills the record only from a complete reply.
        m_link.GetDriverParam(static_cast<uint8_t>(a), &m_records[a]);
        GlobalDrvDerive().Derive(a, m_records[a]);
    }
    ShowData();
}

void CDrvParamDlg::OnSetAllParams()
{
    // Takes in the grid so on-screen edits are what is sent, then sends one record per axis in
    // axis order.
    CollectInput();
    for (int a = 0; a < CDrvParamRecords::kAxisCount; ++a)
        m_link.SetDriverParam(static_cast<uint8_t>(a), &m_records[a]);
}

void CDrvParamDlg::OnSetAxis(int row)
{
    // The row comes from the grid's button signal; anything outside the axis range is ignored.
    if (row < 0 || row >= CDrvParamRecords::kAxisCount)
        return;
    // The whole grid is taken in, but only this axis's record is sent.
    CollectInput();
    m_link.SetDriverParam(static_cast<uint8_t>(row), &m_records[row]);
}

void CDrvParamDlg::OnSaveFile()
{
    const QString path = plat::GetSaveFileName(this, tr("另存为"), tr(kFileFilter), QString(), kFileSuffix);
    // A cancelled dialog gives an empty path. A name that IsDrvParamFileName rejects is also
    // dropped without writing.
    if (path.isEmpty() || !IsDrvParamFileName(path))
        return;
    // The records as they stand: edits not yet taken in are not saved.
    WriteDrvParamFile(path, m_records);
}

void CDrvParamDlg::OnImportFile()
{
    const QString path = plat::GetOpenFileName(this, tr("打开"), tr(kFileFilter), QString(), kFileSuffix);
    if (!path.isEmpty())
        ImportFile(path);
}

bool CDrvParamDlg::ImportFile(const QString& path)
{
    if (!LoadDrvParamFile(path, &m_records, &GlobalDrvDerive()))
        return false;
    // The grid is rebuilt only after a successful load.
    ShowData();
    return true;
}

void CDrvParamDlg::done(int result)
{
    // Runs for every result code, accept or reject, before the base hides the window.
    SaveSettings();
    QDialog::done(result);
}

/*
 * Builds the device status view as a row of two group boxes. The first holds one grid row per
 * axis, made of five label and read-only edit pairs; the second holds ten disabled check boxes for
 * the input ports. The edits are kept in a map keyed by control id and the check boxes in an array
 * indexed by port. ShowFields writes a DevStatusFields into them, and the constructor calls it
 * once so the controls start with the texts of default-constructed fields.
 */
#include "frame/devstatusdlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "resource.h"

// Indexed by axis 0-5. Each id keys m_edits and names its edit "ctl<id>", so the ids need not be
// consecutive.
const int CDevStatusDlg::kStateIds[ZORV_AXIS_COUNT] = {1035, 1036, 1037, 1038, 1039, 1040};
const int CDevStatusDlg::kDirectionIds[ZORV_AXIS_COUNT] = {1041, 1042, 1043, 1044, 1045, 1046};
const int CDevStatusDlg::kSpeedIds[ZORV_AXIS_COUNT] = {1026, 1047, 1048, 1049, 1051, 1052};
const int CDevStatusDlg::kPositionIds[ZORV_AXIS_COUNT] = {1012, 1014, 1016, 1018, 1020, 1022};
const int CDevStatusDlg::kStepPositionIds[ZORV_AXIS_COUNT] = {1013, 1015, 1017, 1019, 1021, 1023};
const int CDevStatusDlg::kPortIds[ZORV_PORT_COUNT] = {1024, 1025, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034};

CDevStatusDlg::CDevStatusDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DevStatusDlg"));
    setProperty("dialogId", res::IDD_DEVSTATUS);
    setAccessibleName(tr("设备状态"));

    auto* axes = new QGroupBox(tr("轴状态"), this);
    auto* axisGrid = new QGridLayout(axes);
    axisGrid->setHorizontalSpacing(6);
    axisGrid->setVerticalSpacing(3);
    // Shown after all controls exist, so the view starts with the texts of default-constructed
    // fields rather than empty edits.
    const DevStatusFields initial;
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i) {
        const int n = i + 1;
        const struct {
            int id;
            QString label;
            int width;
        } cells[] = {
            {kStateIds[i], tr("轴%1运动状态").arg(n), 48},
            {kDirectionIds[i], tr("轴%1运动方向").arg(n), 48},
            {kSpeedIds[i], tr("轴%1速度").arg(n), 56},
            {kPositionIds[i], tr("轴%1位置").arg(n), 90},
            {kStepPositionIds[i], tr("轴%1步进位置").arg(n), 90},
        };
        // Counts a label and then its edit, so the five pairs of axis i fill columns 0-9 of row i.
        int column = 0;
        for (const auto& cell : cells) {
            auto* label = new QLabel(cell.label, axes);
            QLineEdit* edit = AddEdit(cell.id, cell.label);
            // AddEdit parented the edit to the view; it moves into the group box whose grid lays
            // it out, while m_edits keeps the pointer.
            edit->setParent(axes);
            edit->setMinimumWidth(cell.width);
            label->setBuddy(edit);
            axisGrid->addWidget(label, i, column++, Qt::AlignRight);
            axisGrid->addWidget(edit, i, column++);
        }
    }

    auto* ports = new QGroupBox(tr("输入端口"), this);
    auto* portGrid = new QGridLayout(ports);
    for (int k = 0; k < ZORV_PORT_COUNT; ++k) {
        const QString caption = tr("输入端口%1").arg(k + 1);
        auto* check = new QCheckBox(caption, ports);
        check->setObjectName(QStringLiteral("ctl%1").arg(kPortIds[k]));
        check->setAccessibleName(caption);
        check->setEnabled(false);
        m_ports[k] = check;
        // Ports 1-3, 4-6, 7-9 in rows of three; port 10 alone below them.
        portGrid->addWidget(check, k / 3, k % 3);
    }
    // Rows 0-3 hold the ports, so the empty row 4 takes any spare height and keeps the boxes at
    // the top.
    portGrid->setRowStretch(4, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(axes);
    layout->addWidget(ports);
    // The trailing stretch keeps both group boxes at the left with their preferred widths.
    layout->addStretch(1);

    ShowFields(initial);
}

QLineEdit* CDevStatusDlg::AddEdit(int controlId, const QString& label)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("ctl%1").arg(controlId));
    // The operator can focus the edit by clicking and select its text, but Tab passes it by and
    // the text cannot be changed.
    edit->setReadOnly(true);
    edit->setAccessibleName(label);
    edit->setFocusPolicy(Qt::ClickFocus);
    // A second registration of the same id would replace the earlier map entry.
    m_edits.insert(controlId, edit);
    return edit;
}

QCheckBox* CDevStatusDlg::PortCheck(int k) const
{
    // Port numbers are 1-based: k = 1 gives m_ports[0], while 0 or 11 gives nullptr.
    return (k >= 1 && k <= ZORV_PORT_COUNT) ? m_ports[k - 1] : nullptr;
}

void CDevStatusDlg::ShowFields(const DevStatusFields& fields)
{
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i) {
        const AxisDisplayFields& a = fields.axis[i];
        // The constructor registered every id in these arrays, so each lookup finds its edit.
        m_edits[kStateIds[i]]->setText(a.stateText);
        m_edits[kDirectionIds[i]]->setText(a.directionText);
        m_edits[kSpeedIds[i]]->setText(QString::number(a.speed));
        // positionText is a Latin-1 byte string; speed and stepPosition are numbers, shown in
        // decimal.
        m_edits[kPositionIds[i]]->setText(QString::fromLatin1(a.positionText));
        m_edits[kStepPositionIds[i]]->setText(QString::number(a.stepPosition));
    }
    for (int k = 0; k < ZORV_PORT_COUNT; ++k)
        m_ports[k]->setChecked(fields.inputPort[k]);
}

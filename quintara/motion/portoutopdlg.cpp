/*
 * Builds the port output page: a checkable list with one item per port text, an operation
 * drop-down and three buttons in a fixed grid. The page's whole state is the word m_wPortOut. The
 * constructor loads it from the settings file and shows it, and ShowData puts it into the
 * controls. Every use of the word first runs CollectInput so it matches the controls at that
 * moment: sending it, appending it to a table, handing it to a sequence editor, and saving it from
 * the destructor.
 */
#include "motion/portoutopdlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <array>

#include "motionpages.h"
#include "motionparamfile.h"
#include "platform/iconbutton.h"
#include "resource.h"
#include "serialactionlist.h"
#include "session/devlink.h"

CPortOutOpDlg::CPortOutOpDlg(IZorvLink& link, CSerialActionList* actionTable, CSerialActionList* resetTable,
                             QWidget* parent)
    : QWidget(parent), m_link(link), m_pActionTable(actionTable), m_pResetTable(resetTable),
      m_wPortOut(motionpage::kInitialPortOut)
{
    setObjectName(QStringLiteral("CPortOutOpDlg"));
    setProperty("dialogId", res::IDD_PORTOUTOP);
    setAccessibleName(tr("端口输出"));
    setFont(QFont(QStringLiteral("宋体"), 10));

    auto* portsLabel = new QLabel(tr("输出端口"), this);
    m_pPorts = new QListWidget(this);
    m_pPorts->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_PORT_LIST));
    m_pPorts->setAccessibleName(tr("输出端口"));
    for (const QString& port : motionpage::PortTexts()) {
        auto* item = new QListWidgetItem(port, m_pPorts);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    // The list is sized to show ten rows without scrolling: ten row heights plus both frame edges
    // plus 4 pixels, e.g. rows of 20 px with a 1 px frame give 10*20 + 2 + 4 = 206 px.
    m_pPorts->setFixedSize(140, 10 * m_pPorts->sizeHintForRow(0) + 2 * m_pPorts->frameWidth() + 4);
    portsLabel->setBuddy(m_pPorts);

    auto* opLabel = new QLabel(tr("输出操作"), this);
    m_pOperation = new QComboBox(this);
    m_pOperation->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_PORT_OPERATION));
    m_pOperation->setAccessibleName(tr("输出操作"));
    m_pOperation->addItems(motionpage::PortOpTexts());
    m_pOperation->setMinimumWidth(140);
    opLabel->setBuddy(m_pOperation);

    m_pPortOut = plat::NewIconButton(this, res::IDC_PORT_OUT, tr("端口输出"), "portout");
    m_pAddAction = plat::NewIconButton(this, res::IDC_PORT_ADD_ACTION, tr("添加到动作表"), "addaction");
    m_pAddReset = plat::NewIconButton(this, res::IDC_PORT_ADD_RESET, tr("添加到复位表"), "addreset");
    connect(m_pPortOut, &QPushButton::clicked, this, &CPortOutOpDlg::OnPortOut);
    // Both add buttons share AddTo; the flag picks the table, false for the action table and true
    // for the reset table.
    connect(m_pAddAction, &QPushButton::clicked, this, [this] { AddTo(false); });
    connect(m_pAddReset, &QPushButton::clicked, this, [this] { AddTo(true); });

    // The controls keep their places when the page is resized.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    grid->addWidget(portsLabel, 0, 0);
    grid->addWidget(m_pPorts, 1, 0, 5, 1, Qt::AlignTop);
    grid->addWidget(opLabel, 0, 1);
    grid->addWidget(m_pOperation, 1, 1);
    grid->addWidget(m_pPortOut, 2, 1);
    grid->addWidget(m_pAddAction, 3, 1);
    grid->addWidget(m_pAddReset, 4, 1);
    // Column 2 and row 6 hold no widget, so all extra space goes there.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(6, 1);

    // Load comes before ShowData because ShowData only shows the word. Without a readable key the
    // word keeps kInitialPortOut from the initializer list.
    LoadSettings();
    ShowData();
}

CPortOutOpDlg::~CPortOutOpDlg()
{
    // The child controls are still alive here, since QWidget deletes its children only after this
    // body has run, so CollectInput can still read them.
    SaveSettings();
}

void CPortOutOpDlg::CollectInput()
{
    // Value-initialized, so every port starts unchecked before the list is read.
    std::array<bool, motionpage::kPortCount> ports{};
    for (int k = 0; k < motionpage::kPortCount; ++k)
        ports[static_cast<size_t>(k)] = m_pPorts->item(k)->checkState() == Qt::Checked;
    // The old word is passed in as the base the new one is composed on. A list with no selection
    // passes index -1 as it is.
    m_wPortOut = motionpage::ComposePortOut(m_wPortOut, m_pOperation->currentIndex(), ports);
}

void CPortOutOpDlg::ShowData()
{
    // The operation code is narrowed to a byte and matched against the entry count, so a code the
    // list has no entry for is left to CodeSelection.
    m_pOperation->setCurrentIndex(motionpage::CodeSelection(
        static_cast<uint8_t>(motionpage::PortOutOperation(m_wPortOut)), m_pOperation->count()));
    for (int k = 0; k < motionpage::kPortCount; ++k)
        m_pPorts->item(k)->setCheckState(motionpage::PortBit(m_wPortOut, k) ? Qt::Checked : Qt::Unchecked);
}

bool CPortOutOpDlg::LoadSettings()
{
    return motionfile::ReadPortOutInfo(motionfile::SettingsFile(), motionfile::FileKind::Settings, &m_wPortOut);
}

bool CPortOutOpDlg::SaveSettings()
{
    CollectInput();
    return motionfile::WritePortOutInfo(motionfile::SettingsFile(), m_wPortOut);
}

uint16_t CPortOutOpDlg::CurrentPortOut()
{
    CollectInput();
    return m_wPortOut;
}

void CPortOutOpDlg::OnPortOut()
{
    CollectInput();
    m_link.SetPortOut(m_wPortOut);
}

void CPortOutOpDlg::AddTo(bool resetTable)
{
    CollectInput();
    // Any AddTo call dereferences the chosen pointer, so both tables must have been given to the
    // constructor.
    CSerialActionList* list = resetTable ? m_pResetTable : m_pActionTable;
    list->AddPortOut(m_wPortOut);
}

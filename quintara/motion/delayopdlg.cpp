/*
 * Keeps one delay in milliseconds, read from a single edit box before every use, which the two
 * buttons append as a delay action to the action list or the reset list. ReadDelayBox is the one
 * reading path: CurrentDelay, SaveSettings and the window's parameter file all go through it. The
 * settings file is read in the constructor and written in the destructor.
 */
#include "motion/delayopdlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "motionpages.h"
#include "motionparamfile.h"
#include "platform/ddx.h"
#include "platform/iconbutton.h"
#include "resource.h"
#include "serialactionlist.h"

CDelayOpDlg::CDelayOpDlg(CSerialActionList* actionTable, CSerialActionList* resetTable, QWidget* parent)
    : QWidget(parent), m_pActionTable(actionTable), m_pResetTable(resetTable), m_nDelay(motionpage::kInitialDelay)
{
    setObjectName(QStringLiteral("CDelayOpDlg"));
    setProperty("dialogId", res::IDD_DELAYOP);
    setAccessibleName(tr("延时"));
    setFont(QFont(QStringLiteral("宋体"), 10));

    auto* label = new QLabel(tr("延时时间(ms)"), this);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("ctl%1").arg(res::IDC_DELAY_EDIT));
    m_pEdit->setAccessibleName(tr("延时时间(ms)"));
    m_pEdit->setFixedWidth(140);
    label->setBuddy(m_pEdit);
    m_pAddAction = plat::NewIconButton(this, res::IDC_DELAY_ADD_ACTION, tr("添加到动作表"), "addaction");
    m_pAddReset = plat::NewIconButton(this, res::IDC_DELAY_ADD_RESET, tr("添加到复位表"), "addreset");
    connect(m_pAddAction, &QPushButton::clicked, this, &CDelayOpDlg::OnAddToActionTable);
    connect(m_pAddReset, &QPushButton::clicked, this, &CDelayOpDlg::OnAddToResetTable);

    // The controls keep their places when the page is resized.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(16);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_pEdit, 0, 1);
    grid->addWidget(m_pAddAction, 1, 0);
    grid->addWidget(m_pAddReset, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);

    // m_nDelay already holds kInitialDelay before the settings are read; LoadSettings also puts
    // the value in the edit box.
    LoadSettings();
}

CDelayOpDlg::~CDelayOpDlg()
{
    // The windows are going: a box nobody answers would hold up the end of
    // the program.
    plat::CDdxUnattended unattended;
    // Runs inside the unattended scope above, so a failed reading in SaveSettings shows no box.
    SaveSettings();
}

bool CDelayOpDlg::ReadDelayBox()
{
    const motionpage::DelayReading reading = motionpage::ReadDelayText(m_pEdit->text(), &m_nDelay);
    if (reading == motionpage::DelayReading::Ok)
        return true;
    // The prompt names the failure: a text that is no number gets the number prompt, a number out
    // of range the range prompt with kMinDelay and kMaxDelay.
    const QString prompt =
        reading == motionpage::DelayReading::NotANumber
            ? plat::DdxNumberPrompt()
            : plat::DdxRangePrompt(QString::number(motionpage::kMinDelay), QString::number(motionpage::kMaxDelay));
    // Focus goes back to the box only when DdxPrompt returns true.
    if (plat::DdxPrompt(this, prompt)) {
        m_pEdit->setFocus();
        m_pEdit->selectAll();
    }
    return false;
}

void CDelayOpDlg::ShowDelay()
{
    m_pEdit->setText(QString::number(m_nDelay));
}

bool CDelayOpDlg::CurrentDelay(uint16_t* ms)
{
    if (!ReadDelayBox())
        return false;
    *ms = static_cast<uint16_t>(m_nDelay);
    return true;
}

bool CDelayOpDlg::LoadSettings()
{
    const bool read = motionfile::ReadDelayInfo(motionfile::SettingsFile(), motionfile::FileKind::Settings, &m_nDelay);
    ShowDelay();
    return read;
}

bool CDelayOpDlg::SaveSettings()
{
    // Its result is not checked: the delay as read is written either way.
    ReadDelayBox();
    return motionfile::WriteDelayInfo(motionfile::SettingsFile(), motionfile::FileKind::Settings, m_nDelay);
}

void CDelayOpDlg::OnAddToActionTable()
{
    AddTo(false);
}

void CDelayOpDlg::OnAddToResetTable()
{
    AddTo(true);
}

void CDelayOpDlg::AddTo(bool resetTable)
{
    uint16_t ms = 0;
    // A failed reading has shown its prompt and appends nothing.
    if (!CurrentDelay(&ms))
        return;
    CSerialActionList* list = resetTable ? m_pResetTable : m_pActionTable;
    list->AddDelay(ms);
}

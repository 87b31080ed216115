// The sequence editors' host over the action operation window: the frame's
// flags, the status positions and the motion pages, and the library's
// exports for the controller calls. Also the editors' constructors that the
// window calls.
#include "motion/actionopdlg.h"
#include "motion/delayopdlg.h"
#include "frame/mainfrm.h"
#include "motion/multmotopdlg.h"
#include "motion/portoutopdlg.h"
#include "editors/rstseractdlg.h"
#include "motion/selfmotopdlg.h"
#include "editors/seractiondlg.h"
#include "zorvseqlink.h"

namespace {

class CActionOpHost : public ISeqEditorHost {
public:
    explicit CActionOpHost(CActionOpDlg* owner) : m_pOwner(owner) {}

    bool IsConnected() const override
    {
        const CMainFrame* frame = m_pOwner->Frame();
        return frame && frame->m_bDevConnected != 0;
    }
    void SetPauseReadStatus(int pause) override
    {
        if (CMainFrame* frame = m_pOwner->Frame())
            frame->m_bPauseReadStatus = pause;
    }
    std::array<float, ZORV_AXIS_COUNT> ReadPositions() const override { return m_pOwner->ReadPositions(); }
    SelfMotion CurrentSelfMotion(int index) override { return m_pOwner->SelfMotOpDlg()->CurrentMotion(index); }
    SynMotion CurrentSynMotion() override { return m_pOwner->MultMotOpDlg()->CurrentMotion(); }
    uint16_t CurrentPortOut() override { return m_pOwner->PortOutOpDlg()->CurrentPortOut(); }
    bool CurrentDelay(uint16_t* ms) override { return m_pOwner->DelayOpDlg()->CurrentDelay(ms); }
    CSerialActionList* ActionTableList() override { return m_pOwner->ActionList(); }
    QWidget* MainWindow() const override { return m_pOwner->Frame(); }
    ISequenceLink& SequenceLink() override { return m_link; }

private:
    CActionOpDlg* m_pOwner;
    CZorvSequenceLink m_link;
};

}  // namespace

std::unique_ptr<ISeqEditorHost> MakeActionOpHost(CActionOpDlg* owner)
{
    return std::make_unique<CActionOpHost>(owner);
}

CSerActionDlg::CSerActionDlg(CActionOpDlg* owner, QWidget* parent) : CSerActionDlg(MakeActionOpHost(owner), parent)
{
}

CRstSerActDlg::CRstSerActDlg(CActionOpDlg* owner, QWidget* parent) : CRstSerActDlg(MakeActionOpHost(owner), parent)
{
}

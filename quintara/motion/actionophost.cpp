#include "motion/actionophost.h"

#include "motion/delayopdlg.h"
#include "motion/multmotopdlg.h"
#include "motion/portoutopdlg.h"
#include "motion/selfmotopdlg.h"
#include "session/devicesession.h"

namespace {

class CActionOpHost : public ISeqEditorHost {
public:
    CActionOpHost(CDeviceSession& session, const ActionOpParts& parts) : m_session(session), m_parts(parts) {}

    bool IsConnected() const override { return m_session.IsConnected(); }
    void SetPauseReadStatus(int pause) override
    {
        // Should the read thread still be inside a transfer when the wait
        // runs out (a controller that no longer answers in time), the
        // download goes ahead: its items are serialized with that read by
        // the library, and the operator sees the result.
        (void)m_session.SetPauseReadStatus(pause);
    }
    std::array<float, ZORV_AXIS_COUNT> ReadPositions() const override { return m_session.ReadPositions(); }
    SelfMotion CurrentSelfMotion(int index) override { return m_parts.selfMot->CurrentMotion(index); }
    SynMotion CurrentSynMotion() override { return m_parts.multMot->CurrentMotion(); }
    uint16_t CurrentPortOut() override { return m_parts.portOut->CurrentPortOut(); }
    bool CurrentDelay(uint16_t* ms) override { return m_parts.delay->CurrentDelay(ms); }
    CSerialActionList* ActionTableList() override { return m_parts.actionTable; }
    QWidget* MainWindow() const override { return m_parts.mainWindow; }
    ISequenceLink& SequenceLink() override { return m_session.SequenceLink(); }
    IZorvLink& Link() override { return m_session.Link(); }

private:
    CDeviceSession& m_session;
    const ActionOpParts& m_parts;
};

}  // namespace

std::unique_ptr<ISeqEditorHost> MakeActionOpHost(CDeviceSession& session, const ActionOpParts& parts)
{
    return std::make_unique<CActionOpHost>(session, parts);
}

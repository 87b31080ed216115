// The sequence tables' link on zorvlink's exports, for the command-line tool,
// benchmarks and tests that drive the library without the program's device
// session (which builds its own on its link). Header-only, so that the
// widget-free model does not depend on the link library; users link
// zorv::zorvlink themselves.
#pragma once

#include "seqtransfer.h"
#include "zorvlink.h"

class CZorvSequenceLink : public ISequenceLink {
public:
    int SetItem(SeqTable table, uint16_t index, const SerialAction* action) override
    {
        return table == SeqTable::Reset ? ZORV_USB_SetResetSerial(index, action)
                                        : ZORV_USB_SetSerialAction(index, action);
    }
    int GetCount(SeqTable table, uint16_t* count) override
    {
        return table == SeqTable::Reset ? ZORV_USB_GetRstSerCnt(count) : ZORV_USB_GetSerActCnt(count);
    }
    int GetItem(SeqTable table, uint16_t index, SerialAction* action) override
    {
        return table == SeqTable::Reset ? ZORV_USB_GetRstSerItem(index, action) : ZORV_USB_GetSerActItem(index, action);
    }
    int Run(SeqTable table, uint16_t firstIndex) override
    {
        return table == SeqTable::Reset ? ZORV_USB_ExcResetSerail(firstIndex) : ZORV_USB_ExcSerailAction(firstIndex);
    }
    int Stop(uint8_t mode) override { return ZORV_USB_SerailActionStop(mode); }
    int Continue() override { return ZORV_USB_SerailActionContinue(); }
};

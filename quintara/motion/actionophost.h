// The sequence editors' host in the program (ISeqEditorHost): the device
// session for the connection, the polling pause, the status positions and
// the controller calls, and the action operation window's motion pages for
// the values the editors insert.
#pragma once

#include <memory>

#include "editors/seqeditorpage.h"

class CDelayOpDlg;
class CDeviceSession;
class CMultMotOpDlg;
class CPortOutOpDlg;
class CSelfMotOpDlg;
class CSerialActionList;
class QWidget;

// What the editors reach in the action operation window. The window fills
// it in as it makes its pages, after the editors; the editors read it only
// when the operator runs a command.
struct ActionOpParts {
    CSelfMotOpDlg* selfMot = nullptr;
    CMultMotOpDlg* multMot = nullptr;
    CPortOutOpDlg* portOut = nullptr;
    CDelayOpDlg* delay = nullptr;
    // The action table editor's list (the reset table's "添加到动作表").
    CSerialActionList* actionTable = nullptr;
    // The window the batch edit dialog is centred over.
    QWidget* mainWindow = nullptr;
};

// session and parts must outlive the host.
std::unique_ptr<ISeqEditorHost> MakeActionOpHost(CDeviceSession& session, const ActionOpParts& parts);

// The port output page, page 2 ("端口输出", dialog 350) of the action
// operation window. It composes one PortOut word: the check list 1084 sets
// the ten port bits (PO1 = bit 0 ... PO10 = bit 9), the drop-down list 1108
// "输出操作" the operation in bits 10-12. 1109 "端口输出" sends the word to
// the controller, 1106 "添加到动作表" / 1107 "添加到复位表" append it as a
// port-output action to the action table or the reset table.
#pragma once

#include <QWidget>

#include <cstdint>

class CSerialActionList;
class IZorvLink;
class QComboBox;
class QListWidget;
class QPushButton;

class CPortOutOpDlg : public QWidget {
    Q_OBJECT
public:
    // link: the controller; actionTable and resetTable: the two editors'
    // lists 1106 and 1107 append to; all three must outlive the page.
    // parent is the window's tab control. Reads the settings file
    // (LoadSettings) and shows the word.
    CPortOutOpDlg(IZorvLink& link, CSerialActionList* actionTable, CSerialActionList* resetTable, QWidget* parent);
    // Writes the settings file (SaveSettings).
    ~CPortOutOpDlg() override;

    // Controls into the word: operation = the list's selection AND 7 (no
    // selection gives 7), bit k = item k checked; bits 13-15 keep their value.
    void CollectInput();
    // The word into the controls: the operation's entry is selected (code 7
    // leaves the list without a selection), item k checked when bit k is 1.
    void ShowData();
    // Reads "PortOutInfo" (2 bytes) of the settings file; operation 7 becomes
    // 1 ("设置操作"). Returns whether the key was read. Does not show it.
    bool LoadSettings();
    // CollectInput, then writes "PortOutInfo". Returns whether the file was
    // written.
    bool SaveSettings();

    // The word itself (the parameter file reads and writes it directly).
    uint16_t& PortOut() { return m_wPortOut; }
    // The word for an action of the sequence editors: CollectInput, then the
    // word.
    uint16_t CurrentPortOut();

    QListWidget* PortList() const { return m_pPorts; }
    QComboBox* OperationList() const { return m_pOperation; }
    QPushButton* PortOutButton() const { return m_pPortOut; }
    QPushButton* AddActionButton() const { return m_pAddAction; }
    QPushButton* AddResetButton() const { return m_pAddReset; }

private:
    void OnPortOut();
    void AddTo(bool resetTable);

    IZorvLink& m_link;
    CSerialActionList* m_pActionTable;
    CSerialActionList* m_pResetTable;
    uint16_t m_wPortOut;
    QListWidget* m_pPorts = nullptr;
    QComboBox* m_pOperation = nullptr;
    QPushButton* m_pPortOut = nullptr;
    QPushButton* m_pAddAction = nullptr;
    QPushButton* m_pAddReset = nullptr;
};

// The delay page, page 3 ("延时", dialog 351) of the action operation window:
// one delay in milliseconds (1-20000, initially 10) in edit box 1103, and
// the buttons 1104 "添加到动作表" / 1105 "添加到复位表" that append it as a
// delay action to the action table or the reset table.
//
// The delay is kept as a 32-bit value: the settings file holds all four
// bytes, a parameter file the low two. It is read from the edit box with the
// dialog data exchange rule (ReadDelayBox) before every use.
#pragma once

#include <QWidget>

#include <cstdint>

class CSerialActionList;
class QLineEdit;
class QPushButton;

class CDelayOpDlg : public QWidget {
    Q_OBJECT
public:
    // actionTable and resetTable: the two editors' lists 1104 and 1105
    // append to, which must outlive the page; parent is the window's tab
    // control. Reads the settings file (LoadSettings).
    CDelayOpDlg(CSerialActionList* actionTable, CSerialActionList* resetTable, QWidget* parent);
    // Writes the settings file (SaveSettings in the data exchange's
    // unattended mode: the windows are gone by then, and a box nobody
    // answers would hold up the end of the program, on SIGTERM too).
    ~CDelayOpDlg() override;

    // Reads the edit box into the delay. A whole number 1-20000 is taken and
    // true returned. Otherwise the standard prompt is shown (not in the
    // unattended mode, plat::CDdxUnattended) and false returned: a number
    // outside the range is taken as typed (truncated to 32 bits), a text
    // that is no number leaves the delay as it was.
    bool ReadDelayBox();
    // Shows the delay in the edit box (decimal).
    void ShowDelay();

    // The delay for an action of the sequence editors: reads the edit box;
    // on a failed reading returns false (the prompt has been shown),
    // otherwise stores the delay in *ms and returns true.
    bool CurrentDelay(uint16_t* ms);

    // Reads "DelayInfo" (4 bytes) of the settings file; 0 or above 20000
    // becomes 10. Shows the delay either way. Returns whether the key was
    // read.
    bool LoadSettings();
    // Reads the edit box (a failed reading shows its prompt, and saving goes
    // on with the value as read), then writes "DelayInfo" (4 bytes).
    // Returns whether the file was written.
    bool SaveSettings();

    // The delay itself (the parameter file reads and writes it directly).
    uint32_t& Delay() { return m_nDelay; }

    QLineEdit* DelayEdit() const { return m_pEdit; }
    QPushButton* AddActionButton() const { return m_pAddAction; }
    QPushButton* AddResetButton() const { return m_pAddReset; }

private:
    void OnAddToActionTable();
    void OnAddToResetTable();
    void AddTo(bool resetTable);

    CSerialActionList* m_pActionTable;
    CSerialActionList* m_pResetTable;
    uint32_t m_nDelay;
    QLineEdit* m_pEdit = nullptr;
    QPushButton* m_pAddAction = nullptr;
    QPushButton* m_pAddReset = nullptr;
};

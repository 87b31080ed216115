// The input trigger editor (dialog 335, "输入触发设置"): a modeless window
// created hidden with the frame and shown centred by "设置触发". The standard
// rules (start with a second port, pause, stop, reset) go to the controller
// as one record; the extended entries (up to ten) are collected in a list
// and downloaded entry by entry. The last state is kept in
// AppInfo/PITrgInfo.ini (read at creation, written at destruction).
#pragma once

#include <vector>

#include <QDialog>
#include <QMenu>
#include <QPointer>

#include "trigsettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class IZorvLink;

class CTrigSettingDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids.
    enum {
        IDC_START_PORT = 33129,
        IDC_START_EDGE = 33130,
        IDC_AND_PORT = 33131,
        IDC_AND_EDGE = 33132,
        IDC_PAUSE_PORT = 33133,
        IDC_PAUSE_EDGE = 33134,
        IDC_STOP_PORT = 33135,
        IDC_STOP_EDGE = 33136,
        IDC_RESET_PORT = 33137,
        IDC_RESET_EDGE = 33139,
        IDC_SET_NOR = 1080,
        IDC_DOWNLOAD_ADV = 1081,
        IDC_ADV_PORT = 1082,
        IDC_ADV_EDGE = 1083,
        IDC_ADV_TYPE = 1084,
        IDC_OFFSET = 1085,
        IDC_JUMP = 1087,
        IDC_PO_FIRST = 1088,  // 1088-1097: PO1-PO10
        IDC_ADD_ADV = 1098,
        IDC_ADV_LIST = 1099,
        IDC_PORT_OP = 1100,
        ID_DELETE_SELECTED = 33149,
        ID_CLEAR_LIST = 33150
    };

    explicit CTrigSettingDlg(IZorvLink& link, QWidget* parent = nullptr);
    // Writes the settings file.
    ~CTrigSettingDlg() override;

    // The buttons' actions.
    void OnSetNor();          // 1080 "设置标准触发"
    void OnAddAdv();          // 1098 "添加到列表->"
    void OnDownloadAdv();     // 1081 "下载扩展触发列表"
    void OnDeleteSelected();  // 33149 "删除选中"
    void OnClearList();       // 33150 "清除"

    void LoadSettings();
    void SaveSettings();

    // The selections of the standard lists and the record they make.
    trig::NorSelection NorSelectionFromLists() const;
    const std::vector<PortInTrigAdv>& Entries() const { return m_entries; }

    QComboBox* Combo(int id) const;
    QCheckBox* PoCheck(int k) const { return m_pPo[k]; }  // k = 0-9
    QLineEdit* OffsetEdit() const { return m_pOffset; }
    QLineEdit* JumpEdit() const { return m_pJump; }
    QPushButton* Button(int id) const;
    QTreeWidget* List() const { return m_pList; }
    // The context menu of the list while it is open (else nullptr).
    QMenu* ContextMenu() const { return m_pMenu.data(); }
    // Opens the context menu when pos (list viewport coordinates) lies
    // inside the list; returns whether it did.
    bool OpenContextMenu(const QPoint& pos);

private:
    void ShowNorSelection(const trig::NorSelection& sel);
    // Reads the PO check boxes and the two numbers into m_adv. With prompt,
    // a bad number shows the framework's message and the reading stops
    // there (false). Without, a number is taken as typed and a text that is
    // no number keeps the last value.
    bool ReadAdvFields(bool prompt);
    void ShowAdvControls();
    void AppendRow(const PortInTrigAdv& entry);

    IZorvLink& m_link;
    QComboBox* m_pNorPorts[trig::kRuleCount] = {};
    QComboBox* m_pNorEdges[trig::kRuleCount] = {};
    QComboBox* m_pAdvPort = nullptr;
    QComboBox* m_pAdvEdge = nullptr;
    QComboBox* m_pAdvType = nullptr;
    QComboBox* m_pPortOp = nullptr;
    QCheckBox* m_pPo[10] = {};
    QLineEdit* m_pOffset = nullptr;
    QLineEdit* m_pJump = nullptr;
    QPushButton* m_pSetNor = nullptr;
    QPushButton* m_pAddAdv = nullptr;
    QPushButton* m_pDownloadAdv = nullptr;
    QTreeWidget* m_pList = nullptr;
    QPointer<QMenu> m_pMenu;  // deleted when it closes
    trig::AdvControls m_adv;  // the numbers as last read from the edits
    std::vector<PortInTrigAdv> m_entries;
};

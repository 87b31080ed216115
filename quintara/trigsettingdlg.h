// The input trigger editor (dialog 335): a modeless window created hidden with the frame and shown centred by "设置触发". Its pages are still to come.
#pragma once

#include <QDialog>

class CTrigSettingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTrigSettingDlg(QWidget* parent = nullptr);
};

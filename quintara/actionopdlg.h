// The action operation window (dialog 347): a modeless window created hidden with the frame and shown centred by "动作操作". Its pages are still to come.
#pragma once

#include <QDialog>

class CActionOpDlg : public QDialog {
    Q_OBJECT
public:
    explicit CActionOpDlg(QWidget* parent = nullptr);
};

// The driver parameter editor (dialog 345): a modeless window created hidden with the frame and shown centred by "设置驱动参数". Its grid is still to come.
#pragma once

#include <QDialog>

class CDrvParamDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDrvParamDlg(QWidget* parent = nullptr);
};

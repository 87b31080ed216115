// The jog panel (dialog 319), the client of pane 40002 "即时操作". Its
// buttons are still to come; for now it is an empty panel.
#pragma once

#include <QWidget>

class CRealTimeOpDlg : public QWidget {
    Q_OBJECT
public:
    explicit CRealTimeOpDlg(QWidget* parent = nullptr);
};

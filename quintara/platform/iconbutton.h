// The push button with an icon that the program's windows place beside
// their grids and lists: icon from the resources (":/icons/NAME.svg") at
// 32 x 32, object name "ctlID" for the window's control number, named for
// assistive technology by its text, never the dialog's default button.
#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace plat {

QPushButton* NewIconButton(QWidget* parent, int id, const QString& text, const char* icon);

}  // namespace plat

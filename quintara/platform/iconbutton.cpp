/*
 * Builds one icon push button; icon is the resource base name without path or extension.
 */
#include "iconbutton.h"

#include <QIcon>
#include <QPushButton>

namespace plat {

QPushButton* NewIconButton(QWidget* parent, int id, const QString& text, const char* icon)
{
    auto* button = new QPushButton(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))), text, parent);
    button->setObjectName(QStringLiteral("ctl%1").arg(id));
    button->setAccessibleName(text);
    button->setIconSize(QSize(32, 32));
    // Keeps a focused button from taking the Enter key inside a dialog.
    button->setAutoDefault(false);
    return button;
}

}  // namespace plat

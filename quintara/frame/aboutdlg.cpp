/*
 * Builds the About box: the program icon at the top left beside three fixed lines of text, with
 * one default "确定" button below them that accepts the dialog. Every widget is a child of the
 * dialog, so the dialog frees them all.
 */
#include "frame/aboutdlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "resource.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDlg"));
    setProperty("dialogId", res::IDD_ABOUTBOX);
    setWindowTitle(tr("关于 Velmora-步进电机"));

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/app.svg")).pixmap(48, 48));
    icon->setAccessibleName(tr("程序图标"));

    auto* lines = new QVBoxLayout;
    for (const QString& text : {tr("Velmora-外部驱动器V2.0.1"), tr("版权所有 (C) 2026"), tr("Velmora 运动控制")}) {
        auto* label = new QLabel(text, this);
        label->setAccessibleName(text);
        lines->addWidget(label);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(lines, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    ok->setAccessibleName(tr("确定"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // With this constraint the dialog takes its layout's size hint and cannot be resized by the
    // user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

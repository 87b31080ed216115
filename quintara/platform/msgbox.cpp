#include "platform/msgbox.h"

#include <QMessageBox>
#include <QPushButton>

namespace plat {

namespace {

MessageBoxHook& hook()
{
    static MessageBoxHook h;
    return h;
}

QMessageBox::Icon iconOf(int type)
{
    switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

QString ApplicationTitle()
{
    return QStringLiteral("Quintara");
}

void SetMessageBoxHook(MessageBoxHook h)
{
    hook() = std::move(h);
}

MessageBoxHook CurrentMessageBoxHook()
{
    return hook();
}

int MessageBox(QWidget* parent, const QString& text, const QString& caption,
               int type)
{
    MessageBoxRecord record{text, caption.isEmpty() ? ApplicationTitle() : caption,
                            type};
    if (hook()) {
        // Copy first: the hook may replace itself while it runs.
        MessageBoxHook h = hook();
        return h(record);
    }

    QMessageBox box(iconOf(type), record.caption, text, QMessageBox::NoButton,
                    parent);
    box.setAccessibleName(text);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    struct Choice {
        const char* label;
        QMessageBox::ButtonRole role;
        int answer;
    };
    QList<Choice> choices;
    int escapeAnswer = IDOK;
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        choices = {{"确定", QMessageBox::AcceptRole, IDOK},
                   {"取消", QMessageBox::RejectRole, IDCANCEL}};
        escapeAnswer = IDCANCEL;
        break;
    case MB_YESNOCANCEL:
        choices = {{"是", QMessageBox::YesRole, IDYES},
                   {"否", QMessageBox::NoRole, IDNO},
                   {"取消", QMessageBox::RejectRole, IDCANCEL}};
        escapeAnswer = IDCANCEL;
        break;
    case MB_YESNO:
        choices = {{"是", QMessageBox::YesRole, IDYES},
                   {"否", QMessageBox::NoRole, IDNO}};
        escapeAnswer = IDNO;
        break;
    default:
        choices = {{"确定", QMessageBox::AcceptRole, IDOK}};
        escapeAnswer = IDOK;
        break;
    }
    QList<QPair<QAbstractButton*, int>> buttons;
    QAbstractButton* escapeButton = nullptr;
    for (const Choice& c : choices) {
        QPushButton* b = box.addButton(QString::fromUtf8(c.label), c.role);
        buttons.append({b, c.answer});
        if (c.answer == escapeAnswer)
            escapeButton = b;
    }
    box.setDefaultButton(static_cast<QPushButton*>(buttons.first().first));
    box.setEscapeButton(escapeButton);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& b : buttons)
        if (b.first == clicked)
            return b.second;
    return escapeAnswer;
}

}  // namespace plat

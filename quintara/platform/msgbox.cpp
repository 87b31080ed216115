/*
 * Shows Windows-style message boxes through QMessageBox. MessageBox builds a record and hands it
 * to the installed hook if there is one. Otherwise it builds the box with BuildMessageBox, skips
 * running it on the offscreen platform, and maps the clicked button to an ID with AnswerOf.
 */
#include "platform/msgbox.h"
#include "platform/msgbox_p.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace plat {

namespace {

// The one process-wide hook, shared by SetMessageBoxHook, CurrentMessageBoxHook and MessageBox; it
// is empty until set.
MessageBoxHook& hook()
{
    static MessageBoxHook h;
    return h;
}

QMessageBox::Icon iconOf(int type)
{
    // Only the icon nibble counts: 0x31 (MB_ICONWARNING plus MB_OKCANCEL) masks to 0x30 and gives
    // Warning; any other nibble gives no icon.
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

int MessageBox(QWidget* parent, const QString& text, const QString& caption, int type)
{
    MessageBoxRecord record{text, caption.isEmpty() ? ApplicationTitle() : caption, type};
    if (hook()) {
        // Copy first: the hook may replace itself while it runs.
        MessageBoxHook h = hook();
        return h(record);
    }

    // The box is built before the offscreen check, so the close answer for this type is known and
    // can be returned.
    detail::BuiltMessageBox built = detail::BuildMessageBox(parent, text, record.caption, type);
    if (detail::NobodyCanAnswer()) {
        qWarning("plat::MessageBox: no operator on the offscreen platform, box "
                 "closed unanswered: %s",
                 qPrintable(text));
        return built.escapeAnswer;
    }
    built.box->exec();
    // A close with no button in answers, such as a null clicked button, yields escapeAnswer.
    return detail::AnswerOf(built, built.box->clickedButton());
}

namespace detail {

bool NobodyCanAnswer()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

BuiltMessageBox BuildMessageBox(QWidget* parent, const QString& text, const QString& caption, int type)
{
    BuiltMessageBox built;
    built.box = std::make_unique<QMessageBox>(iconOf(type), caption.isEmpty() ? ApplicationTitle() : caption, text,
                                              QMessageBox::NoButton, parent);
    QMessageBox& box = *built.box;
    box.setAccessibleName(text);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    struct Choice {
        const char* label;
        QMessageBox::ButtonRole role;
        int answer;
    };
    QList<Choice> choices;
    // The low nibble picks the buttons; MB_OK (0) and any unlisted value such as 2 fall to the
    // single OK button.
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        choices = {{QT_TRANSLATE_NOOP("plat::MessageBox", "确定"), QMessageBox::AcceptRole, IDOK},
                   {QT_TRANSLATE_NOOP("plat::MessageBox", "取消"), QMessageBox::RejectRole, IDCANCEL}};
        built.escapeAnswer = IDCANCEL;
        break;
    case MB_YESNOCANCEL:
        choices = {{QT_TRANSLATE_NOOP("plat::MessageBox", "是"), QMessageBox::YesRole, IDYES},
                   {QT_TRANSLATE_NOOP("plat::MessageBox", "否"), QMessageBox::NoRole, IDNO},
                   {QT_TRANSLATE_NOOP("plat::MessageBox", "取消"), QMessageBox::RejectRole, IDCANCEL}};
        built.escapeAnswer = IDCANCEL;
        break;
    case MB_YESNO:
        choices = {{QT_TRANSLATE_NOOP("plat::MessageBox", "是"), QMessageBox::YesRole, IDYES},
                   {QT_TRANSLATE_NOOP("plat::MessageBox", "否"), QMessageBox::NoRole, IDNO}};
        built.escapeAnswer = IDNO;
        break;
    default:
        choices = {{QT_TRANSLATE_NOOP("plat::MessageBox", "确定"), QMessageBox::AcceptRole, IDOK}};
        built.escapeAnswer = IDOK;
        break;
    }
    QAbstractButton* escapeButton = nullptr;
    for (const Choice& c : choices) {
        // Labels marked with QT_TRANSLATE_NOOP are translated here in the same context, so a
        // loaded translation can replace the Chinese texts.
        QPushButton* b = box.addButton(QCoreApplication::translate("plat::MessageBox", c.label), c.role);
        b->setAccessibleName(b->text());
        built.answers.append({b, c.answer});
        // Every branch's escapeAnswer matches one of its choices, so Escape always has a target;
        // for MB_YESNO it is 否.
        if (c.answer == built.escapeAnswer)
            escapeButton = b;
    }
    // The first button (确定 or 是) is the default; the cast holds because addButton returned a
    // QPushButton.
    box.setDefaultButton(static_cast<QPushButton*>(built.answers.first().first));
    box.setEscapeButton(escapeButton);
    return built;
}

int AnswerOf(const BuiltMessageBox& built, QAbstractButton* clicked)
{
    // A linear search over at most three pairs.
    for (const auto& b : built.answers)
        if (b.first == clicked)
            return b.second;
    return built.escapeAnswer;
}

}  // namespace detail

}  // namespace plat

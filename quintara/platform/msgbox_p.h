// Internal to the platform layer: the real message box, built apart from
// showing it so that its buttons and texts can be checked without a modal
// loop.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace plat {
namespace detail {

struct BuiltMessageBox {
    std::unique_ptr<QMessageBox> box;
    QList<QPair<QAbstractButton*, int>> answers;  // button, IDOK/IDCANCEL/...
    int escapeAnswer = 1;                         // IDOK; the answer when the box is closed without a button
};

BuiltMessageBox BuildMessageBox(QWidget* parent, const QString& text, const QString& caption, int type);

// True on the offscreen platform (tests, headless runs): a modal box or file
// dialog there could never be answered, so it is not run and counts as
// closed without an answer.
bool NobodyCanAnswer();

// Returns the answer for the button clicked (nullptr: closed otherwise).
int AnswerOf(const BuiltMessageBox& built, QAbstractButton* clicked);

}  // namespace detail
}  // namespace plat

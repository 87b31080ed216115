// Message boxes with the Windows flags and answers. A test installs a hook
// (see testhooks.h) so that no box is ever shown and every box is recorded.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace plat {

enum {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40
};

enum { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The application title, used as the caption of a box without one.
QString ApplicationTitle();  // "Quintara"

// Shows a modal box with text, caption (empty: the application title) and
// the buttons and icon of type; the buttons read "确定", "取消", "是", "否".
// Returns the answer (IDOK, IDCANCEL, IDYES or IDNO). Closing the box with
// Escape or the title bar gives IDCANCEL, or IDNO for MB_YESNO, or IDOK for
// MB_OK. With a hook installed nothing is shown and the hook's answer is
// returned. On the offscreen platform, where nobody could answer, no box is
// run either: a warning is logged and the close answer is returned.
int MessageBox(QWidget* parent, const QString& text, const QString& caption = QString(), int type = MB_OK);

struct MessageBoxRecord {
    QString text;
    QString caption;  // as shown: the application title when none was given
    int type;
};

using MessageBoxHook = std::function<int(const MessageBoxRecord&)>;

// Installs hook for every later MessageBox call (an empty hook restores the
// real box). Called from the user-interface thread only.
void SetMessageBoxHook(MessageBoxHook hook);

// Returns the hook now installed (empty when real boxes are shown).
MessageBoxHook CurrentMessageBoxHook();

}  // namespace plat

// Walks every window of the program and collects what an operator can read
// in it: window titles, labels, buttons, menus and actions, tab texts,
// column and row headers, list, tree and grid texts, combo box choices,
// tooltips, accessible names, status-bar texts, and the texts of the message
// boxes and file dialogs that the walk brings up. The language tests compare
// the result with the stored list of the Chinese interface and look for
// Chinese characters in the English one.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class CMainFrame;
class QWidget;

namespace plat {
class FileDialogSpy;
class MessageBoxSpy;
}  // namespace plat

namespace i18ntest {

// One collected text: the window it was read in (the class of the nearest
// program window around the widget, "MessageBox" or "FileDialog") and the
// text itself.
struct WindowText {
    QString window;
    QString text;
};

// Texts of widget and every widget inside it, hidden ones included (a
// page that is not current today is shown tomorrow).
QList<WindowText> WidgetTexts(const QWidget* widget);

// Opens every window of the program over frame, one after the other: the
// frame with its ribbon, application menu, panes and status bar; the action
// operation window with each of its pages, both editors with an item of each
// kind selected in turn, the item panel, the batch edit dialog and the
// download progress; the jog panel, the driver parameters, the triggers,
// the device status view; the firmware update dialog and the about box; the
// file dialogs of the frame and the editors (answered "cancel") and the
// message boxes of connecting, reading and disconnecting (answered by
// boxes, whose real boxes are built to read their buttons too). The frame's
// session must reach the simulated controller.
//
// The actions added to the two tables for the walk are data; their names
// are returned in dataTexts.
QList<WindowText> WalkProgram(CMainFrame* frame, plat::MessageBoxSpy& boxes, plat::FileDialogSpy& files,
                              QSet<QString>* dataTexts);

// "window<TAB>text" per text, newlines and tabs inside a text written as
// \n and \t, sorted (by code points) and without repeats: the form of the
// stored list.
QStringList ToSortedLines(const QList<WindowText>& texts);

}  // namespace i18ntest

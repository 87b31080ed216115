/*
 * Collects every text the program's windows show, each tagged with the window class that shows it,
 * for the language tests. Collector reads the texts of each kind of widget and skips blank ones,
 * and WidgetTexts runs it over a widget and all its descendants. WalkProgram drives a frame
 * through its pages, item editors, dialogs, a connection and a lost controller, taking texts after
 * each step; the names of the items it adds go into dataTexts. It then adds the message boxes and
 * file dialogs the spies recorded. ToSortedLines turns the result into escaped, sorted, unique
 * "window<TAB>text" lines.
 */
#include "windowtexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>

#include "config/drvparamdlg.h"
#include "config/realtimeopdlg.h"
#include "config/trigsettingdlg.h"
#include "editors/actionitempanel.h"
#include "editors/downloadprogressdlg.h"
#include "editors/rstseractdlg.h"
#include "editors/seractiondlg.h"
#include "editors/seractoveralleditdlg.h"
#include "firmware/softupgradedlg.h"
#include "frame/aboutdlg.h"
#include "frame/devstatusdlg.h"
#include "frame/mainfrm.h"
#include "frame/sermotstatpane.h"
#include "motion/actionopdlg.h"
#include "motion/delayopdlg.h"
#include "platform/dockpane.h"
#include "platform/msgbox_p.h"
#include "resource.h"
#include "serialactionlist.h"
#include "zorvsim.h"
#include "../support/testhooks.h"
#include "../support/waituntil.h"

namespace i18ntest {
namespace {

// The program's own window classes carry a C and a capital letter
// (CMainFrame, CSelfMotOpDlg); the platform layer's widgets (plat::…) are
// parts of the window that holds them.
QString WindowOf(const QWidget* widget)
{
    // className() gives the qualified name, so a platform widget such as "plat::CReportGrid" does
    // not match and the search goes on to its holder, e.g. "CSelfMotOpDlg".
    static const QRegularExpression programClass(QStringLiteral("^C[A-Z]"));
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString name = QString::fromLatin1(w->metaObject()->className());
        if (programClass.match(name).hasMatch())
            return name;
    }
    // No ancestor is a program class, so the top-level window's own class names it, e.g. a plain
    // QMenu.
    return QString::fromLatin1(widget->window()->metaObject()->className());
}

class Collector {
public:
    explicit Collector(QList<WindowText>* out) : m_out(out) {}

    void Widget(const QWidget* w)
    {
        // Set before any Add, so every text found below is filed under this widget's window.
        m_window = WindowOf(w);
        // Only windows and dock widgets show a title; an inner widget's windowTitle is not on
        // screen.
        if (w->isWindow() || qobject_cast<const QDockWidget*>(w))
            Add(w->windowTitle());
        Add(w->toolTip());
        Add(w->statusTip());
        Add(w->accessibleName());
        Add(w->accessibleDescription());
        if (auto* label = qobject_cast<const QLabel*>(w))
            Add(label->text());
        if (auto* button = qobject_cast<const QAbstractButton*>(w))
            Add(button->text());
        if (auto* box = qobject_cast<const QGroupBox*>(w))
            Add(box->title());
        if (auto* tabs = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                Add(tabs->tabText(i));
                Add(tabs->tabToolTip(i));
            }
        }
        // A QTabWidget's tab texts also come through its QTabBar child; ToSortedLines drops the
        // duplicate lines.
        if (auto* tabs = qobject_cast<const QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                Add(tabs->tabText(i));
        }
        if (auto* combo = qobject_cast<const QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                Add(combo->itemText(i));
        }
        // An editable line edit's text is the operator's input, so only its placeholder counts
        // unless it is read-only.
        if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
            Add(edit->placeholderText());
            if (edit->isReadOnly())
                Add(edit->text());
        }
        if (auto* text = qobject_cast<const QTextEdit*>(w); text && text->isReadOnly())
            Add(text->toPlainText());
        if (auto* text = qobject_cast<const QPlainTextEdit*>(w); text && text->isReadOnly())
            Add(text->toPlainText());
        if (auto* menu = qobject_cast<const QMenu*>(w))
            Add(menu->title());
        // The widget's actions, such as a menu's entries, with their tips and submenu titles.
        for (const QAction* a : w->actions())
            Action(a);
        // The view's model is walked from its root, with headers and cells.
        if (auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model())
            Model(view->model(), QModelIndex());
    }

private:
    void Add(const QString& text)
    {
        // Empty and whitespace-only texts, such as unset tool tips, are not recorded.
        if (!text.trimmed().isEmpty())
            m_out->append({m_window, text});
    }

    void Action(const QAction* a)
    {
        Add(a->text());
        Add(a->toolTip());
        Add(a->statusTip());
        if (a->menu())
            Add(a->menu()->title());
    }

    // Header texts are read only at the root. Children are followed only from column 0, so a
    // tree's nested rows are read once each.
    void Model(const QAbstractItemModel* model, const QModelIndex& parent)
    {
        const int rows = model->rowCount(parent);
        const int columns = model->columnCount(parent);
        if (!parent.isValid()) {
            for (int c = 0; c < columns; ++c) {
                Add(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
                Add(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
            }
            for (int r = 0; r < rows; ++r)
                Add(model->headerData(r, Qt::Vertical, Qt::DisplayRole).toString());
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = model->index(r, c, parent);
                Add(model->data(index, Qt::DisplayRole).toString());
                Add(model->data(index, Qt::ToolTipRole).toString());
                Add(model->data(index, Qt::AccessibleTextRole).toString());
                if (c == 0 && model->hasChildren(index))
                    Model(model, index);
            }
        }
    }

    QList<WindowText>* m_out;
    QString m_window;
};

void Settle()
{
    // Several passes let events posted while handling earlier events, such as layouts after a page
    // change, run before texts are read.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

}  // namespace

QList<WindowText> WidgetTexts(const QWidget* widget)
{
    QList<WindowText> out;
    Collector collector(&out);
    collector.Widget(widget);
    // findChildren is recursive and does not filter on visibility, so hidden widgets' texts are
    // collected too.
    for (const QWidget* child : widget->findChildren<QWidget*>())
        collector.Widget(child);
    return out;
}

QList<WindowText> WalkProgram(CMainFrame* frame, plat::MessageBoxSpy& boxes, plat::FileDialogSpy& files,
                              QSet<QString>* dataTexts)
{
    QList<WindowText> out;
    const auto take = [&out](const QWidget* widget) { out += WidgetTexts(widget); };

    frame->show();
    for (plat::CDockPane* pane : frame->PaneManager()->panes()) {
        // Auto-hidden panes are expanded before the frame's texts are taken.
        if (pane->isAutoHide())
            frame->PaneManager()->expand(pane);
    }
    Settle();
    take(frame);

    // Every kind of item in both tables, so the item panel shows each kind's
    // properties. Their names are data.
    CActionOpDlg* op = frame->ActionOpDlg();
    SelfMotion self{};
    SynMotion syn{};
    // Both tables get one item of each kind. Their names are data, so the English test skips them.
    for (CSerialActionList* list : {op->ActionList(), op->ResetList()}) {
        list->AddSelfMotion(1, self);
        list->AddSynMotion(syn);
        list->AddPortOut(0x0003);
        list->AddDelay(100);
        list->AddPause();
        // Only the action table gets a reset item.
        if (list == op->ActionList())
            list->AddReset();
        for (int i = 0; i < list->GetCount(); ++i)
            dataTexts->insert(list->Model().GetName(i));
    }

    op->show();
    for (int page = 0; page < CActionOpDlg::kPageCount; ++page) {
        op->TabCtrl()->setCurrentIndex(page);
        Settle();
        take(op);
    }
    // Each editor page is made current and each of its items is shown in turn, so the item panel's
    // properties for every kind are read. The progress dialog is shown at 0 of 10 and then hidden.
    for (CSeqEditorPage* editor :
         {static_cast<CSeqEditorPage*>(op->SerActionDlg()), static_cast<CSeqEditorPage*>(op->RstSerActDlg())}) {
        op->TabCtrl()->setCurrentWidget(editor);
        for (int i = 0; i < editor->ActionList()->GetCount(); ++i) {
            editor->ItemPanel()->ShowItem(i);
            Settle();
            take(editor);
        }
        editor->ProgressDlg()->ShowProgress(0, 10);
        Settle();
        take(editor->ProgressDlg());
        editor->ProgressDlg()->HideProgress();
        take(editor->ContextMenu());
        // Save, load and load-old-layout bring up their file dialogs,
        // answered "cancel".
        for (int id : {1112, 1113, 1122})
            editor->OnCommand(id);
    }
    // A delay that is no number: the number prompt.
    op->DelayOpDlg()->DelayEdit()->setText(QStringLiteral("x"));
    op->SerActionDlg()->OnCommand(33103);
    // The edit is set back to a number so that the batch edit and later steps see a valid delay.
    op->DelayOpDlg()->DelayEdit()->setText(QStringLiteral("100"));
    op->SerActionDlg()->OnCommand(1121);  // the batch edit dialog
    Settle();
    take(op->SerActionDlg()->BatchEditDlg());
    op->SerActionDlg()->BatchEditDlg()->hide();
    op->hide();

    // Both dialogs are opened first and their texts read after.
    for (int id : {res::ID_SET_DRIVER_PARAM, res::ID_SET_TRIGGER}) {
        frame->OnCommand(id);
        Settle();
    }
    take(frame->DrvParamDlg());
    take(frame->TrigSettingDlg());
    frame->DrvParamDlg()->hide();
    frame->TrigSettingDlg()->hide();

    {
        // The About and firmware dialogs live only in these scopes and are destroyed once their
        // texts are taken.
        CAboutDlg about(frame);
        about.show();
        Settle();
        take(&about);
    }
    {
        CSoftUpgradeDlg firmware(frame->Session(), frame);
        firmware.show();
        Settle();
        take(&firmware);
    }

    // The frame's document dialogs.
    frame->OnCommand(res::ID_FILE_OPEN);

    // Connected: the messages, the status view, the versions, the sequence
    // motion list; then the controller lost and the status pane's note.
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    for (int id : {res::ID_READ_ALL_STATUS, res::ID_READ_VERSION, res::ID_READ_SERMOT_INFO})
        frame->OnCommand(id);
    Settle();
    take(frame);
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    // The simulated controller is unplugged. WaitUntil waits until disconnect is disabled; its
    // result is ignored and the texts are taken either way.
    zorvsim_set_plugged(0);
    (void)zorvtest::WaitUntil([frame] { return !frame->IsCommandEnabled(res::ID_DISCONNECT_DEVICE); },
                              zorvtest::Events::Process);
    Settle();
    take(frame);
    // Plugged back in, so the simulator is left connected after the walk.
    zorvsim_set_plugged(1);

    // Like Collector::Add, but under a fixed window name for texts that come from the spies.
    const auto add = [&out](const char* window, const QString& text) {
        if (!text.trimmed().isEmpty())
            out.append({QString::fromLatin1(window), text});
    };
    for (const plat::MessageBoxRecord& r : boxes.records()) {
        add("MessageBox", r.text);
        add("MessageBox", r.caption);
        // A record holds only the text, caption and type, so the box is built again from them to
        // read its button texts.
        const plat::detail::BuiltMessageBox built = plat::detail::BuildMessageBox(frame, r.text, r.caption, r.type);
        for (const auto& answer : built.answers)
            add("MessageBox", answer.first->text());
    }
    for (const plat::FileDialogRecord& r : files.records()) {
        add("FileDialog", r.title);
        add("FileDialog", r.filter);
    }
    return out;
}

// Each text becomes one line: a backslash is doubled before newlines and tabs are escaped. A real
// newline in "a⏎b" then gives `a\nb`, while a literal backslash-n gives `a\\nb`, so the two never
// merge.
QStringList ToSortedLines(const QList<WindowText>& texts)
{
    QStringList lines;
    for (const WindowText& t : texts) {
        QString text = t.text;
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
            .replace(QLatin1Char('\t'), QStringLiteral("\\t"));
        lines.append(t.window + QLatin1Char('\t') + text);
    }
    std::sort(lines.begin(), lines.end());
    // Texts found more than once, by repeated takes of the frame or by a tab bar and its tab
    // widget, are kept once.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

}  // namespace i18ntest

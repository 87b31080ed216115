// Not a test: shows both editors with 1200 actions, the batch edit dialog,
// the button row and the context menu with undo and redo, and saves a picture of each into the folder given (default: the
// current one), to look at them as an operator would.
//   xvfb-run -s "-screen 0 1280x800x24" build/tests/editors/editors_look /tmp/looks
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>

#include "editors/actionitempanel.h"
#include "editors/rstseractdlg.h"
#include "editors/seractiondlg.h"
#include "editors/seractoveralleditdlg.h"
#include "platform/appfolder.h"
#include "platform/propertygrid.h"
#include "platform/reportgrid.h"
#include "serialactionlist.h"
#include "session/devlink.h"
#include "zorvseqlink.h"

namespace {

class LookHost : public ISeqEditorHost {
public:
    CSerialActionList* actions = nullptr;
    QWidget* main = nullptr;
    CZorvSequenceLink link;
    bool IsConnected() const override { return false; }
    void SetPauseReadStatus(int) override {}
    std::array<float, ZORV_AXIS_COUNT> ReadPositions() const override { return {}; }
    SelfMotion CurrentSelfMotion(int) override { return SelfMotion{2, 0, 0.0f, 100, 100, 100, 0, 1}; }
    SynMotion CurrentSynMotion() override
    {
        SynMotion s;
        std::memset(&s, 0, sizeof s);
        return s;
    }
    uint16_t CurrentPortOut() override { return 0; }
    bool CurrentDelay(uint16_t* ms) override
    {
        *ms = 10;
        return true;
    }
    CSerialActionList* ActionTableList() override { return actions; }
    QWidget* MainWindow() const override { return main; }
    ISequenceLink& SequenceLink() override { return link; }
    IZorvLink& Link() override { return ZorvLink(); }
};

SynMotion Syn(int i)
{
    SynMotion s;
    std::memset(&s, 0, sizeof s);
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a)
        s.axis[a] = SelfMotion{
            uint8_t(a < 2 ? ZORV_SYN_LINE_TO : ZORV_SYN_MOVE_TO), 0, float(i) + a * 0.25f, 100, 100, 200, 0, 1};
    s.syncAxisY = 1;
    s.thirdPointX = 12.5f;
    return s;
}

void Save(QWidget* w, const QString& dir, const QString& name)
{
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    QTemporaryDir appFolder;  // auto-save files go nowhere of the operator's
    QDir(appFolder.path()).mkdir(QStringLiteral("AppInfo"));
    plat::SetAppFolderForTesting(appFolder.path());

    QTabWidget window;
    window.setWindowTitle(QStringLiteral("动作设置"));
    window.resize(1250, 620);
    auto h1 = std::make_unique<LookHost>();
    auto h2 = std::make_unique<LookHost>();
    LookHost* host1 = h1.get();
    LookHost* host2 = h2.get();
    auto* editor = new CSerActionDlg(std::move(h1), &window);
    auto* reset = new CRstSerActDlg(std::move(h2), &window);
    window.addTab(editor, QStringLiteral("动作列表"));
    window.addTab(reset, QStringLiteral("复位列表"));
    host1->actions = host2->actions = editor->ActionList();
    host1->main = host2->main = &window;

    CSerialActionModel& m = editor->ActionList()->Model();
    for (int i = 0; i < 1200; ++i) {
        switch (i % 5) {
        case 0: m.AppendRaw(QStringLiteral("序列多轴运动%1").arg(i + 1), MakeSynAction(Syn(i))); break;
        case 1:
            m.AppendRaw(QStringLiteral("序列单轴运动%1").arg(i + 1),
                        MakeSelfAction(uint8_t(i % 6), SelfMotion{2, 0, float(i), 100, 100, 300, 0, 1}));
            break;
        case 2:
            m.AppendRaw(QStringLiteral("序列端口输出%1").arg(i + 1), MakeWordAction(ZORV_ITEM_PORTOUT, 0x0A01));
            break;
        case 3: m.AppendRaw(QStringLiteral("序列延时%1").arg(i + 1), MakeWordAction(ZORV_ITEM_DELAY, 500)); break;
        default: m.AppendRaw(QStringLiteral("序列动作暂停%1").arg(i + 1), MakeBareAction(ZORV_ITEM_PAUSE)); break;
        }
    }
    editor->ActionList()->Refresh();
    CSerialActionModel& r = reset->ActionList()->Model();
    for (int i = 0; i < 10; ++i)
        r.AppendRaw(QStringLiteral("序列单轴运动%1").arg(i + 1),
                    MakeSelfAction(uint8_t(i % 6), SelfMotion{3, 0, 0.0f, 100, 100, 100, 0, 0}));
    reset->ActionList()->Refresh();

    window.show();
    QApplication::processEvents();
    // The operator clicked a multi-axis action far down the list.
    editor->ActionList()->Model().SetSelected(1100, true);
    editor->ActionList()->Refresh();
    editor->ActionList()->setCurrentRow(1100, QItemSelectionModel::NoUpdate);
    editor->ActionList()->scrollToItem(editor->ActionList()->item(1100));
    editor->ItemPanel()->ShowItem(1100);
    Save(&window, out, QStringLiteral("seraction-multi.png"));
    editor->ItemPanel()->ShowItem(1101);
    Save(&window, out, QStringLiteral("seraction-single.png"));
    editor->ItemPanel()->ShowItem(1102);
    Save(&window, out, QStringLiteral("seraction-portout.png"));

    window.setCurrentWidget(reset);
    reset->ActionList()->Model().SetSelected(2, true);
    reset->ActionList()->Refresh();
    reset->ItemPanel()->ShowItem(2);
    Save(&window, out, QStringLiteral("rstseract.png"));

    window.setCurrentWidget(editor);
    editor->OnCommand(1121);
    CSerActOverallEditDlg* dlg = editor->BatchEditDlg();
    dlg->ListView()->selectRows({0, 2, 3});
    dlg->ValueEdit(1)->setText(QStringLiteral("2.5"));
    dlg->ValueEdit(1)->setFocus();
    QApplication::processEvents();
    Save(dlg, out, QStringLiteral("batchedit.png"));

    // An inserted pause and a deletion, the deletion taken back: the three
    // items selected again, the first in the panel, "撤销 插入暂停" and
    // "重做 删除项" in the menu, both buttons at the end of the row enabled.
    // (The table is full: an appended pause would be refused.)
    dlg->hide();
    CSerialActionModel& em = editor->ActionList()->Model();
    em.ClearSelection();
    em.SetSelected(10, true);
    editor->ActionList()->Refresh();
    editor->OnCommand(33141);
    em.ClearSelection();
    for (int i = 1095; i < 1098; ++i)
        em.SetSelected(i, true);
    editor->ActionList()->Refresh();
    editor->OnCommand(33101);
    editor->Undo();
    Save(&window, out, QStringLiteral("seraction-undo.png"));

    editor->ContextMenu()->popup(editor->mapToGlobal(QPoint(120, 200)));
    QApplication::processEvents();
    Save(editor->ContextMenu(), out, QStringLiteral("contextmenu.png"));
    editor->ContextMenu()->hide();
    return 0;
}

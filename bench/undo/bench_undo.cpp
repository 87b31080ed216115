// Undo and redo in the action table editor with 1200 actions. Goal: each
// step of every operation taken back and made again within one frame
// (16 ms), list rows, selection and item panel included; and the memory the
// history holds with 200 steps of 1200-item operations.
//
// Each benchmark times one direction; the other one runs untimed between
// iterations, so the table alternates between the two states of the step.
//   QT_QPA_PLATFORM=offscreen build/bench/undo/bench_undo
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cstring>
#include <functional>
#include <malloc.h>
#include <memory>

#include "../editors/editorbench.h"
#include "editors/actionitempanel.h"
#include "editors/seractiondlg.h"
#include "editors/seractoveralleditdlg.h"
#include "platform/appfolder.h"
#include "platform/propertygrid.h"
#include "platform/reportgrid.h"
#include "serialactioncsv.h"
#include "serialactionlist.h"
#include "session/devlink.h"
#include "zorvseqlink.h"

namespace {

constexpr int kItems = 1200;

using editorbench::Syn;

// The editor's surroundings; nothing here reaches a controller.
class BenchHost : public ISeqEditorHost {
public:
    CZorvSequenceLink link;
    bool IsConnected() const override { return false; }
    void SetPauseReadStatus(int) override {}
    std::array<float, ZORV_AXIS_COUNT> ReadPositions() const override { return {}; }
    SelfMotion CurrentSelfMotion(int) override { return Syn(0).axis[0]; }
    SynMotion CurrentSynMotion() override { return Syn(1); }
    uint16_t CurrentPortOut() override { return 0x0A01; }
    bool CurrentDelay(uint16_t* ms) override
    {
        *ms = 500;
        return true;
    }
    CSerialActionList* ActionTableList() override { return nullptr; }
    QWidget* MainWindow() const override { return nullptr; }
    ISequenceLink& SequenceLink() override { return link; }
    IZorvLink& Link() override { return ZorvLink(); }
};

struct Editor {
    QWidget window;
    CSerActionDlg* page;
    CSerialActionList* list;

    Editor()
    {
        window.resize(1280, 720);
        // The page receives the host by unique_ptr and the window as its Qt parent, so the window
        // owns the page and the page holds the host with its link.
        page = new CSerActionDlg(std::make_unique<BenchHost>(), &window);
        page->setGeometry(0, 0, 1280, 720);
        list = page->ActionList();
        window.show();
        // Showing and processing events here lets the first benchmark start from a laid-out,
        // painted editor instead of timing the first layout.
        QApplication::processEvents();
    }
    // n multi-axis actions; the history emptied.
    void Fill(int n)
    {
        editorbench::Fill(list, n);
        list->History().Stack()->clear();
    }
    void Select(int from, int to)
    {
        // The selection is cleared first, so afterwards exactly rows from to to-1 are selected;
        // Select(1, 2) selects row 1 alone, and from >= to selects nothing.
        list->Model().ClearSelection();
        for (int i = from; i < to; ++i)
            list->Model().SetSelected(i, true);
        list->Refresh();
    }
};

Editor& TheEditor()
{
    // The single editor persists across all benchmarks, so each setup must rebuild the table and
    // selection it needs rather than rely on what the previous benchmark left.
    static Editor* e = new Editor;  // lives until the process ends
    return *e;
}

using Setup = std::function<void(Editor&)>;

// The operation runs once, untimed; then the iterations take it back (undo)
// or make it again (redo), the other direction untimed in between.
void UndoRedo(benchmark::State& state, const Setup& setup, const Setup& op, bool undo)
{
    Editor& e = TheEditor();
    setup(e);
    op(e);
    // A setup or operation that leaves zero steps or more than one would make the loop time the
    // wrong thing, so the benchmark is skipped with an error instead.
    if (e.list->History().Stack()->count() != 1) {
        state.SkipWithError("the operation did not make one step");
        return;
    }
    // For redo, one untimed undo first puts the step on the redo side, so the first timed Redo has
    // something to make again.
    if (!undo)
        e.page->Undo();
    for (auto _ : state) {
        if (undo)
            e.page->Undo();
        else
            e.page->Redo();
        // Events are processed inside the timed part so the list rows, selection and panel updates
        // queued by the step are counted with it.
        QApplication::processEvents();
        // The opposite direction runs untimed and restores the state, so every iteration starts
        // from the same side of the step: after the operation for undo, before it for redo.
        state.PauseTiming();
        if (undo)
            e.page->Redo();
        else
            e.page->Undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // After the loop the undo run ends in the state after the operation and the redo run in the
    // state before it, so the two counters of the same operation can differ.
    state.counters["items"] = e.list->GetCount();
}

void Full(Editor& e)
{
    e.Fill(kItems);
}

// Each entry is registered twice, as BM_Undo/name and BM_Redo/name; setup runs before op, and only
// op's changes must form the single history step.
const struct Op {
    const char* name;
    Setup setup;
    Setup op;
} kOps[] = {
    {"AddPause", [](Editor& e) { e.Fill(kItems - 1); }, [](Editor& e) { e.page->OnCommand(1114); }},
    {"InsertDelay",
     [](Editor& e) {
         e.Fill(kItems - 1);
         e.Select(600, 601);
     },
     [](Editor& e) { e.page->OnCommand(33103); }},
    {"Delete100",
     [](Editor& e) {
         Full(e);
         e.Select(0, 100);
     },
     [](Editor& e) { e.page->OnCommand(33101); }},
    {"DeleteAll1200",
     [](Editor& e) {
         Full(e);
         e.Select(0, kItems);
     },
     [](Editor& e) { e.page->OnCommand(33101); }},
    {"Clear1200", Full, [](Editor& e) { e.page->OnCommand(32790); }},
    {"PasteAtEnd100",
     [](Editor& e) {
         Full(e);
         e.Select(0, 100);
         e.page->OnCommand(33108);
         // The table is refilled after command 33108, so the history is empty again before the
         // operation, whatever that command recorded.
         e.Fill(1099);
     },
     [](Editor& e) { e.page->OnCommand(33109); }},
    {"InsertCopied599",
     [](Editor& e) {
         // 599 copies into 600 items: 1199, the paste bound.
         e.Fill(600);
         e.Select(0, 599);
         e.page->OnCommand(33108);
         e.Select(1, 2);
     },
     [](Editor& e) { e.page->OnCommand(33110); }},
    {"Rename", Full, [](Editor& e) { e.list->item(700)->setText(QStringLiteral("改名")); }},
    {"PanelCommit",
     [](Editor& e) {
         Full(e);
         // The panel is pointed at item 900 in setup, so the operation only changes a property and
         // commits it.
         e.page->ItemPanel()->ShowItem(900);
     },
     [](Editor& e) {
         e.page->ItemPanel()->PropertyGrid()->Choose(panelid::kSyncX, QStringLiteral("轴3"));
         e.page->ItemPanel()->CommitItem();
     }},
    {"BatchAll1200",
     [](Editor& e) {
         Full(e);
         e.page->OnCommand(1121);
         QList<int> all;
         for (int r = 0; r < kItems; ++r)
             all.append(r);
         // Every row index 0 to 1199 is selected in the batch dialog's list, so the batch run
         // touches the whole table.
         e.page->BatchEditDlg()->ListView()->selectRows(all);
         e.page->BatchEditDlg()->ValueEdit(2)->setText(QStringLiteral("0.5"));
     },
     [](Editor& e) {
         e.page->BatchEditDlg()->RunBatch(2, BatchOp::Add);
         e.page->BatchEditDlg()->hide();
     }},
    {"LoadFile1200", [](Editor& e) { Full(e); },
     [](Editor& e) {
         // What "导入数据" does to the list, without the file dialog.
         static QTemporaryDir dir;
         const QString path = dir.filePath(QStringLiteral("t.csv"));
         CSerialActionModel m;
         for (int i = 0; i < kItems; ++i)
             m.AppendRaw(QStringLiteral("x%1").arg(i), MakeSynAction(Syn(i + 7)));
         SaveActionsCsv(m, path);
         e.list->LoadFromCsv(path);
     }},
    {"ReadBack1200", Full,
     [](Editor& e) {
         // What "从设备读取" does to the list once the items are read.
         const CActionHistory::Step step(e.list->History(), QStringLiteral("从设备读取"));
         CSerialActionModel& m = e.list->Model();
         m.ClearAll();
         for (int i = 0; i < kItems; ++i)
             m.AppendRaw(ReadBackName(ZORV_ITEM_SYN, i), MakeSynAction(Syn(i + 3)));
         e.list->Refresh();
     }},
};

// 200 steps of 1200-item operations: what the history holds (its own count
// and the heap's growth).
void HistoryMemory(benchmark::State& state, const Setup& step)
{
    Editor& e = TheEditor();
    for (auto _ : state) {
        state.PauseTiming();
        e.Fill(kItems);
        // uordblks from glibc's mallinfo2 is the heap's allocated byte total; it is read with
        // timing paused, after Fill, so the table itself is outside the growth.
        const size_t heapBefore = mallinfo2().uordblks;
        state.ResumeTiming();
        // kUndoLimit steps are run, so the counters show the history at its limit; steps reports
        // how many the stack actually kept.
        for (int i = 0; i < CActionHistory::kUndoLimit; ++i)
            step(e);
        state.PauseTiming();
        const size_t heapAfter = mallinfo2().uordblks;
        state.counters["steps"] = e.list->History().Stack()->count();
        state.counters["history_MiB"] = double(e.list->History().MemoryBytes()) / (1024.0 * 1024.0);
        state.counters["heap_growth_MiB"] = double(heapAfter - heapBefore) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
}

void RegisterAll()
{
    for (const Op& op : kOps) {
        // The lambda captures op by reference, which stays valid because it refers into the static
        // kOps array.
        benchmark::RegisterBenchmark((std::string("BM_Undo/") + op.name).c_str(), [&op](benchmark::State& s) {
            UndoRedo(s, op.setup, op.op, true);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_Redo/") + op.name).c_str(), [&op](benchmark::State& s) {
            UndoRedo(s, op.setup, op.op, false);
        })->Unit(benchmark::kMillisecond);
    }
    // Iterations(1) because one iteration already runs kUndoLimit steps on a 1200-item table.
    benchmark::RegisterBenchmark("BM_History200/BatchAll1200",
                                 [](benchmark::State& s) {
                                     HistoryMemory(s, [](Editor& e) {
                                         // Each step, inside its own Step guard, adds 1.0 to axis
                                         // 1's target of every item, so every step changes all
                                         // 1200 items.
                                         const CActionHistory::Step step(e.list->History(), QStringLiteral("b"));
                                         for (int i = 0; i < kItems; ++i)
                                             e.list->Model().GetAt(i).syn.motion.axis[1].targetPos += 1.0f;
                                     });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_History200/ClearAndPaste1200",
                                 [](benchmark::State& s) {
                                     HistoryMemory(s, [](Editor& e) {
                                         // Half the steps empty the table (1200 items kept),
                                         // half paste 1199 back (ids only).
                                         if (e.list->GetCount() > 0) {
                                             e.Select(0, e.list->GetCount());
                                             e.page->OnCommand(33108);
                                             e.page->OnCommand(32790);
                                         } else {
                                             e.page->OnCommand(33109);
                                         }
                                     });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_History200/Load1200",
                                 [](benchmark::State& s) {
                                     HistoryMemory(s, [](Editor& e) {
                                         // Each load replaces 1200 items by 1200 (the
                                         // 1200 replaced are kept).
                                         const CActionHistory::Step step(e.list->History(), QStringLiteral("l"));
                                         CSerialActionModel& m = e.list->Model();
                                         m.ClearAll();
                                         for (int i = 0; i < kItems; ++i)
                                             m.AppendRaw(QStringLiteral("序列多轴运动%1").arg(i + 1),
                                                         MakeSynAction(Syn(i)));
                                         e.list->Refresh();
                                     });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv)
{
    // editorbench::Run receives RegisterAll and calls it to register these benchmarks.
    return editorbench::Run(argc, argv, RegisterAll);
}

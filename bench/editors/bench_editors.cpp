// The sequence editors with 1200 actions in the action table. Goal: every
// list operation the operator triggers (insert, delete of a 100-row
// selection, paste, a click that commits and shows an action in the item
// panel, a batch operation on every row) within one frame (16 ms); and the
// host's share of a 1200-item download against the simulated controller at
// zero latency.
//
// Runs on Qt's offscreen platform with the simulator as libusb:
//   LD_LIBRARY_PATH=build/simlib QT_QPA_PLATFORM=offscreen build/bench/editors/bench_editors
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "editorbench.h"
#include "editors/actionitempanel.h"
#include "editors/seractoveralleditdlg.h"
#include "platform/appfolder.h"
#include "platform/propertygrid.h"
#include "platform/reportgrid.h"
#include "seqtransfer.h"
#include "serialactionlist.h"
#include "zorvseqlink.h"
#include "zorvsim.h"

namespace {

constexpr int kItems = 1200;

using editorbench::Syn;

// A page with the action list and the item panel, as an editor lays them out.
struct Page {
    QWidget widget;
    CSerialActionList* list;
    CActionItemPanel* panel;

    explicit Page(int n)
    {
        widget.resize(1200, 700);
        list = new CSerialActionList(&widget);
        list->setGeometry(10, 40, 300, 650);
        panel = new CActionItemPanel(list, &widget, 1123, [] { return std::array<float, 6>{}; });
        panel->PropertyGrid()->setGeometry(315, 40, 220, 300);
        panel->AxisGrid()->setGeometry(540, 40, 600, 300);
        Fill(n);
        widget.show();
        QApplication::processEvents();
    }
    void Fill(int n) { editorbench::Fill(list, n); }
};

void BM_InsertBeforeSelection(benchmark::State& state)
{
    Page page(kItems);
    page.list->Model().SetSelected(600, true);
    page.list->Refresh();
    for (auto _ : state) {
        page.list->InsertPause();
        state.PauseTiming();
        page.list->Model().SetSelected(600, true);
        page.list->DeleteSelected();  // back to 1200, the old item selected again
        page.list->Model().SetSelected(600, true);
        page.list->Refresh();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertBeforeSelection)->Unit(benchmark::kMillisecond);

void BM_Delete100Selected(benchmark::State& state)
{
    Page page(kItems);
    for (auto _ : state) {
        state.PauseTiming();
        page.Fill(kItems);
        for (int i = 0; i < 100; ++i)
            page.list->Model().SetSelected(i * 12, true);
        page.list->Refresh();
        state.ResumeTiming();
        page.list->DeleteSelected();
    }
}
BENCHMARK(BM_Delete100Selected)->Unit(benchmark::kMillisecond);

void BM_PasteAtEnd(benchmark::State& state)
{
    // 100 copied actions pasted at the end of 1099, which reaches the paste
    // bound of 1199 exactly.
    Page page(kItems);
    for (int i = 0; i < 100; ++i)
        page.list->Model().SetSelected(i, true);
    page.list->CopySelected();
    for (auto _ : state) {
        state.PauseTiming();
        page.Fill(1099);
        state.ResumeTiming();
        page.list->PasteAtEnd();
    }
    state.counters["items"] = page.list->GetCount();
}
BENCHMARK(BM_PasteAtEnd)->Unit(benchmark::kMillisecond);

void BM_InsertCopied(benchmark::State& state)
{
    Page page(kItems);
    page.list->Model().SetSelected(0, true);
    page.list->CopySelected();
    for (auto _ : state) {
        state.PauseTiming();
        page.Fill(kItems - 2);
        page.list->Model().SetSelected(500, true);
        page.list->Refresh();
        state.ResumeTiming();
        page.list->InsertCopied();
    }
}
BENCHMARK(BM_InsertCopied)->Unit(benchmark::kMillisecond);

void BM_SelectAndShowInPanel(benchmark::State& state)
{
    // A click: commit the shown action, show the clicked one (a multi-axis
    // action: the property grid and the six grid rows anew).
    Page page(kItems);
    int i = 0;
    page.panel->ShowItem(0);
    for (auto _ : state) {
        i = (i + 397) % kItems;
        page.panel->CommitItem();
        page.panel->ShowItem(i);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SelectAndShowInPanel)->Unit(benchmark::kMillisecond);

void BM_BatchApplyAllRows(benchmark::State& state)
{
    Page page(kItems);
    CSerActOverallEditDlg dlg(page.list, &page.widget);
    dlg.setWindowFlag(Qt::Window, true);
    dlg.show();
    QApplication::processEvents();
    QList<int> all;
    for (int r = 0; r < kItems; ++r)
        all.append(r);
    dlg.ListView()->selectRows(all);
    dlg.ValueEdit(2)->setText(QStringLiteral("0.5"));
    for (auto _ : state) {
        dlg.RunBatch(2, BatchOp::Add);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_BatchApplyAllRows)->Unit(benchmark::kMillisecond);

void BM_BatchRebuildRows(benchmark::State& state)
{
    // What every change of the table costs while the dialog is open.
    Page page(kItems);
    CSerActOverallEditDlg dlg(page.list, &page.widget);
    dlg.setWindowFlag(Qt::Window, true);
    dlg.show();
    QApplication::processEvents();
    for (auto _ : state)
        dlg.RebuildRows();
}
BENCHMARK(BM_BatchRebuildRows)->Unit(benchmark::kMillisecond);

void BM_Download1200(benchmark::State& state)
{
    zorvsim_reset();
    zorvsim_set_latency_us(0);
    zorvsim_log_enable(0);
    if (ZORV_USB_OpenDevice() == 0) {
        state.SkipWithError("no simulated controller (LD_LIBRARY_PATH=build/simlib)");
        return;
    }
    std::vector<SerialAction> items;
    for (int i = 0; i < kItems; ++i)
        items.push_back(MakeSynAction(Syn(i)));
    CZorvSequenceLink link;
    int failed = 0;
    for (auto _ : state)
        failed += DownloadSequence(link, SeqTable::Action, items);
    const int stored = zorvsim_table_count(0);
    ZORV_USB_CloseDevice();
    if (failed || stored != kItems)
        state.SkipWithError("the simulator did not take every item");
    state.counters["items/s"] =
        benchmark::Counter(double(kItems) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Download1200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return editorbench::Run(argc, argv);
}

// The firmware update dialog: opening an image into the hex view, and the
// update itself against the simulated controller.
//
//   OpenImage*      a 1 MiB image from its file into the hex dump, as far as
//                   the first screenful of rows (goal: under 100 ms);
//   FormatAllLines  every line of a 1 MiB image formatted once (scrolling
//                   through all of it);
//   Update56KiB*    a 56 KiB image (1024 data frames) sent at the simulator's
//                   latency (ZORVSIM_LATENCY_US, default 1000 us per bulk
//                   transfer): the whole update, its data stage alone, and
//                   the wire bound of the data stage, frames x round trip,
//                   with the round trip measured on a plain query.
//
// Run: build/bench/softupdate/bench_softupdate (Qt's offscreen platform is
// used unless QT_QPA_PLATFORM says otherwise).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

#include "firmware/softupgradedlg.h"
#include "firmwareimage.h"
#include "frame/mainfrm.h"
#include "hexdumpmodel.h"
#include "platform/appfolder.h"
#include "platform/msgbox.h"
#include "session/devicesession.h"
#include "softupdate.h"
#include "zorvfirmwarelink.h"
#include "zorvlink.h"
#include "zorvsim.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QByteArray Image(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return b;
}

// A temporary folder with the image files and an AppInfo folder for the frame.
struct Files {
    QTemporaryDir dir;
    QString oneMiB;
    Files()
    {
        QDir(dir.path()).mkdir(QStringLiteral("AppInfo"));
        plat::SetAppFolderForTesting(dir.path());
        oneMiB = dir.filePath(QStringLiteral("1mib.bin"));
        QFile f(oneMiB);
        if (f.open(QIODevice::WriteOnly))
            f.write(Image(1 << 20));
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

// Rows a 460-pixel dialog shows at once, with some to spare.
constexpr int kScreenRows = 40;

void BM_OpenImageIntoModel(benchmark::State& state)
{
    const QString path = TheFiles().oneMiB;
    CHexDumpModel model;
    for (auto _ : state) {
        FirmwareImageFile file = LoadFirmwareImage(path);
        model.SetImage(file.image);
        for (int row = 0; row < kScreenRows; ++row) {
            benchmark::DoNotOptimize(model.data(model.index(row, 0)));
            benchmark::DoNotOptimize(model.data(model.index(row, 1)));
        }
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_OpenImageIntoModel)->Unit(benchmark::kMillisecond);

// The dialog's own open path (file, model, view) and a synchronous paint of
// the grid, so the rows on screen are laid out and drawn.
void BM_OpenImageIntoDialog(benchmark::State& state)
{
    const QString path = TheFiles().oneMiB;
    CDeviceSession session;
    CMainFrame frame(session);
    CSoftUpgradeDlg dlg(session, &frame);
    dlg.show();
    QApplication::processEvents();
    // Each open replaces the image and resets the view, as a new file would.
    for (auto _ : state) {
        dlg.OpenImageFile(path);
        dlg.HexGrid()->viewport()->repaint();
    }
    state.counters["rows"] = dlg.HexGrid()->model()->rowCount();
}
BENCHMARK(BM_OpenImageIntoDialog)->Unit(benchmark::kMillisecond);

void BM_FormatAllLines(benchmark::State& state)
{
    CHexDumpModel model;
    model.SetImage(Image(1 << 20));
    const int rows = model.rowCount();
    for (auto _ : state) {
        for (int row = 0; row < rows; ++row) {
            benchmark::DoNotOptimize(model.data(model.index(row, 0)));
            benchmark::DoNotOptimize(model.data(model.index(row, 1)));
        }
    }
    state.counters["per_line"] = benchmark::Counter(
        static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormatAllLines)->Unit(benchmark::kMillisecond);

constexpr int kUpdateBytes = 56 * 1024;
constexpr int kDataFrames = kUpdateBytes / ZORV_FW_CHUNK;  // 1024

// Average write + read of one query (the version), the round trip a data
// frame needs as well.
double RoundTripMs()
{
    DevVersion v;
    ZORV_USB_GetDevVersion(&v);
    const int n = 200;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i)
        ZORV_USB_GetDevVersion(&v);
    return Ms(Clock::now() - start) / n;
}

void SetUpdateCounters(benchmark::State& state, double dataMs, int frames, double roundTripMs, bool ok)
{
    state.counters["data_stage_ms"] = dataMs;
    state.counters["data_frames"] = frames;
    state.counters["round_trip_ms"] = roundTripMs;
    state.counters["wire_bound_ms"] = frames * roundTripMs;
    state.counters["ok"] = ok ? 1 : 0;
}

// The engine alone on this thread, with the real waits.
void BM_Update56KiBEngine(benchmark::State& state)
{
    zorvsim_reset();
    zorvsim_log_enable(0);
    ZORV_USB_OpenDevice();
    const double roundTrip = RoundTripMs();
    double dataMs = 0;
    bool ok = true;
    for (auto _ : state) {
        CZorvFirmwareLink link;
        CSoftUpdateEngine engine(link);
        engine.SetImage(Image(kUpdateBytes));
        Clock::time_point dataStart, dataEnd;
        engine.SetProgress([&](int p) {
            if (p == 1)
                dataStart = Clock::now();
            else if (p == 100)
                dataEnd = Clock::now();
        });
        ok = engine.Run() == SoftUpdOutcome::Done && ok;
        dataMs = Ms(dataEnd - dataStart);
    }
    SetUpdateCounters(state, dataMs, kDataFrames, roundTrip, ok);
    ZORV_USB_CloseDevice();
}
BENCHMARK(BM_Update56KiBEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The dialog as the operator runs it: a connected frame, "更新软件", the
// thread, the display queued to this thread's event loop, the result.
void BM_Update56KiBDialog(benchmark::State& state)
{
    zorvsim_reset();
    zorvsim_log_enable(0);
    plat::SetMessageBoxHook([](const plat::MessageBoxRecord&) { return plat::IDOK; });
    QFile f(TheFiles().dir.filePath(QStringLiteral("56kib.bin")));
    if (f.open(QIODevice::WriteOnly))
        f.write(Image(kUpdateBytes));
    f.close();

    CDeviceSession session;
    CMainFrame frame(session);
    session.ConnectDevice();
    const double roundTrip = RoundTripMs();
    CSoftUpgradeDlg dlg(session, &frame);
    dlg.show();
    dlg.OpenImageFile(f.fileName());
    double dataMs = 0;
    bool ok = true;
    for (auto _ : state) {
        Clock::time_point dataStart{}, dataEnd{};
        dlg.OnCommand(33152);
        while (dlg.IsUpdating()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            const int p = dlg.ProgressPos();
            if (p >= 1 && dataStart == Clock::time_point{})
                dataStart = Clock::now();
            if (p == 100 && dataEnd == Clock::time_point{})
                dataEnd = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ok = dlg.StatusText() == QStringLiteral("软件更新结束") && ok;
        dataMs = Ms(dataEnd - dataStart);
    }
    SetUpdateCounters(state, dataMs, kDataFrames, roundTrip, ok);
    plat::SetMessageBoxHook({});
}
BENCHMARK(BM_Update56KiBDialog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("VelmoraBench"));
    QApplication::setApplicationName(QStringLiteral("QuintaraBench"));
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The path preview of the main window with a 1200-item action table
// (pathbenchtable.h). Goals: a full paint of the view within one frame
// (16 ms); the live marker at the status's 10 Hz under 1 % of one core
// (the counter cpu_share_10Hz_pct: process CPU time per update x 10 per
// second); the program up to its shown window within 250 ms by its own
// start-up trace, and its memory (RSS) after that within 70 MB, with
// 1200-item action and reset tables in its auto-save files.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise:
//   build/bench/pathplan/bench_pathview
//   xvfb-run -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bench/pathplan/bench_pathview
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <ctime>

#include <unistd.h>

#include "frame/pathview.h"
#include "pathbenchtable.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"

namespace {

const std::vector<SerialAction>& BenchTable()
{
    static const std::vector<SerialAction> table = pathbench::Table();
    return table;
}

// A view of 1280 x 800 with the table, shown and painted once.
struct ShownView {
    CPathView view;
    ShownView()
    {
        CPathView::Sources sources;
        sources.table = [] { return &BenchTable(); };
        view.SetSources(std::move(sources));
        view.SetHighlightItem(600);
        view.resize(1280, 800);
        view.show();
        QApplication::processEvents();
    }
};

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The view's share of the program's start: made, its sources given (the
// first plan of the table), not yet shown.
void BM_ViewCreate1200(benchmark::State& state)
{
    for (auto _ : state) {
        CPathView view;
        CPathView::Sources sources;
        sources.table = [] { return &BenchTable(); };
        sources.resetTable = [] { return &BenchTable(); };
        view.SetSources(std::move(sources));
        benchmark::DoNotOptimize(view.Preview().ItemCount());
    }
}
BENCHMARK(BM_ViewCreate1200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Everything painted anew: the picture without the live position into its
// image, then onto the window.
void BM_ViewFullPaint1200(benchmark::State& state)
{
    ShownView v;
    for (auto _ : state) {
        v.view.Canvas()->InvalidateCache();
        v.view.Canvas()->repaint();
    }
    state.counters["canvas_w"] = v.view.Canvas()->width();
    state.counters["canvas_h"] = v.view.Canvas()->height();
}
BENCHMARK(BM_ViewFullPaint1200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One status of a run: the marker a step further along a circle, its trail
// full (300 positions), the item running; the window repaints what changed.
void BM_LiveMarkerUpdate(benchmark::State& state)
{
    ShownView v;
    SerMotStatus progress{};
    progress.running = 1;
    progress.currentItem = 601;
    v.view.SetProgress(progress);
    QApplication::processEvents();
    DevStatus s{};
    for (int a = 0; a < kPathAxes; ++a)
        s.axis[a].motionState = 3;
    int k = 0;
    auto next = [&] {
        // 256 steps per millimetre: a circle of 20 mm radius, 3 degrees a status.
        const double angle = (k++ % 120) * 3.0 * M_PI / 180.0;
        s.axis[0].stepPosition = static_cast<int32_t>(std::lround(256.0 * 20.0 * std::cos(angle)));
        s.axis[1].stepPosition = static_cast<int32_t>(std::lround(256.0 * 20.0 * std::sin(angle)));
        v.view.OnStatus(s, true);
        QApplication::processEvents();
    };
    for (size_t i = 0; i < CPathPreview::kTrailLength; ++i)
        next();
    const int rendersBefore = v.view.Canvas()->CacheRenders();
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state)
        next();
    const double perUpdate = (ProcessCpuSeconds() - cpu0) / static_cast<double>(state.iterations());
    state.counters["cpu_share_10Hz_pct"] = perUpdate * 10.0 * 100.0;
    // The path itself is not painted again for a live update.
    state.counters["full_repaints"] = v.view.Canvas()->CacheRenders() - rendersBefore;
}
BENCHMARK(BM_LiveMarkerUpdate)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

// Kilobytes of resident memory of a process, from /proc (-1 when unknown).
long RssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Milliseconds of processor time a process has used so far (user and
// system, from /proc; -1 when unknown).
double CpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // After the command name in parentheses: utime and stime are fields 14
    // and 15, the 12th and 13th after the ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The program as the operator starts it, up to its shown window, by its own
// start-up trace (reported as the iteration's time), and its memory then.
void BM_ProgramStartup1200(benchmark::State& state)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("bin/AppInfo"));
    const QString exe = dir.path() + QStringLiteral("/bin/quintara");
    QFile::copy(QStringLiteral(QUINTARA_EXE), exe);
    CSerialActionModel model;
    for (const SerialAction& a : BenchTable())
        model.AppendRaw(QStringLiteral("动作"), a);
    for (const char* name : {"SerMotInfo.csv", "RstSerInfo.csv"})
        SaveActionsCsv(model, dir.path() + QStringLiteral("/bin/AppInfo/") + QLatin1String(name));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("QUINTARA_STARTUP_TRACE"), QStringLiteral("1"));
    double rssMb = 0.0, cpuMs = 0.0;
    int runs = 0;
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.setReadChannel(QProcess::StandardError);
        p.start(exe, {});
        QByteArray err;
        while (!err.contains("main window shown") && p.waitForReadyRead(20000))
            err += p.readAllStandardError();
        const int at = err.indexOf("main window shown ");
        if (at < 0) {
            state.SkipWithError("no start-up trace");
            p.kill();
            p.waitForFinished();
            break;
        }
        // The processor time up to the shown window: what the start costs
        // whatever else the machine is doing.
        cpuMs += CpuMs(p.processId());
        const double ms = err.mid(at + 18).split(' ').value(0).toDouble();
        state.SetIterationTime(ms / 1000.0);
        // The memory once the first events after the show are through.
        p.waitForFinished(500);
        rssMb += RssKb(p.processId()) / 1024.0;
        ++runs;
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
        }
    }
    if (runs > 0) {
        state.counters["rss_mb"] = rssMb / runs;
        state.counters["cpu_ms_to_shown"] = cpuMs / runs;
    }
}
BENCHMARK(BM_ProgramStartup1200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

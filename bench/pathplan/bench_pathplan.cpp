// The path of a full action table (1200 items of mixed moves: single-axis
// moves, lines, arcs by centre and by a third point, delays and outputs).
// Goal: planning it, and painting it, each well within one frame (16 ms).
//
// Runs on Qt's offscreen platform (text needs a QGuiApplication):
//   build/bench/pathplan/bench_pathplan
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <vector>

#include "pathplanner.h"
#include "pathrender.h"
#include "pathscene.h"
#include "pathbenchtable.h"

namespace {

using pathbench::Table;

void BM_Plan1200(benchmark::State& state)
{
    const std::vector<SerialAction> table = Table();
    const CPathPlanner planner;
    for (auto _ : state) {
        PathPlan plan = planner.Plan(table, PathStart::Zero());
        benchmark::DoNotOptimize(plan.items.data());
    }
    state.counters["primitives"] = static_cast<double>(planner.Plan(table, PathStart::Zero()).primitives.size());
}
BENCHMARK(BM_Plan1200)->Unit(benchmark::kMillisecond);

// Planning again into the same plan, as a view does on every change.
void BM_Replan1200(benchmark::State& state)
{
    const std::vector<SerialAction> table = Table();
    const CPathPlanner planner;
    PathPlan plan;
    for (auto _ : state) {
        planner.PlanInto(table, PathStart::Zero(), &plan);
        benchmark::DoNotOptimize(plan.items.data());
    }
}
BENCHMARK(BM_Replan1200)->Unit(benchmark::kMillisecond);

void BM_Scene1200(benchmark::State& state)
{
    const PathPlan plan = CPathPlanner().Plan(Table(), PathStart::Zero());
    for (auto _ : state) {
        CPathScene scene(plan, 0, 1);
        benchmark::DoNotOptimize(scene.Shapes().data());
    }
}
BENCHMARK(BM_Scene1200)->Unit(benchmark::kMillisecond);

// One paint event of a 1280 x 800 view: the selected and the running item
// highlighted, a live marker with its trail.
void BM_Paint1200(benchmark::State& state)
{
    const CPathScene scene(CPathPlanner().Plan(Table(), PathStart::Zero()), 0, 1);
    PathRenderOptions o;
    o.highlightItem = 600;
    o.currentItem = 601;
    o.hasLive = true;
    o.trailMm = {{0, 0}, {1, 1}, {2, 1}, {3, 2}};
    o.liveMm = {3, 2};
    QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        PaintPathScene(p, QRectF(0, 0, 1280, 800), scene, o);
    }
    state.counters["shapes"] = static_cast<double>(scene.Shapes().size());
}
BENCHMARK(BM_Paint1200)->Unit(benchmark::kMillisecond);

// Everything the view does when the table changes: plan, project, paint.
void BM_PlanAndPaint1200(benchmark::State& state)
{
    const std::vector<SerialAction> table = Table();
    const CPathPlanner planner;
    QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const CPathScene scene(planner.Plan(table, PathStart::Zero()), 0, 1);
        QPainter p(&img);
        PaintPathScene(p, QRectF(0, 0, 1280, 800), scene, PathRenderOptions());
    }
}
BENCHMARK(BM_PlanAndPaint1200)->Unit(benchmark::kMillisecond);

void BM_Svg1200(benchmark::State& state)
{
    const CPathScene scene(CPathPlanner().Plan(Table(), PathStart::Zero()), 0, 1);
    for (auto _ : state) {
        QByteArray svg = RenderPathSvg(scene, QSize(1280, 800), PathRenderOptions(), QString(), QString());
        benchmark::DoNotOptimize(svg.data());
    }
}
BENCHMARK(BM_Svg1200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

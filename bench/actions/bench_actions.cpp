// Loading and saving action tables of 2000 items: the parsing and formatting
// alone, and the whole file operation. Goal: a 2000-item load well under
// 1 ms.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <cstring>

#include "serialactioncsv.h"
#include "serialactionmodel.h"

namespace {

// Builds a single-axis move whose fields all change with i, so no two rows format alike; for i =
// 4: mode 1 + 4 % 3 = 2, valueType 0, targetPos 4 × 1.25 − 300 = −295, acc 1004, dec 2004, speed
// 3004.
SelfMotion Motion(int i)
{
    SelfMotion m;
    m.mode = static_cast<uint8_t>(1 + i % 3);
    m.valueType = static_cast<uint8_t>(i & 1);
    m.targetPos = static_cast<float>(i) * 1.25f - 300.0f;
    m.acc = static_cast<uint16_t>(1000 + i);
    m.dec = static_cast<uint16_t>(2000 + i);
    m.speed = static_cast<uint16_t>(3000 + i);
    m.minSpeed = 100;
    m.direction = static_cast<uint8_t>(i & 1);
    return m;
}

// kind: 0-5 for a table of that kind only, -1 for the mix the editors make
// (mostly moves, some outputs, delays and pauses).
void Fill(CSerialActionModel& m, int kind, int n = 2000)
{
    // The table's capacity is set to n before adding, so every one of the n items fits.
    m.SetMaxCount(static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) {
        // The mix repeats every ten items: 0–3 moves, 4–5 multi-axis moves, 6–7 outputs, 8 a
        // delay, 9 a pause (kind 5 falls to the default case, as does kind 4). With n = 2000 that
        // is 800, 400, 400, 200 and 200.
        const int k = kind >= 0 ? kind : (i % 10 < 4 ? 0 : i % 10 < 6 ? 1 : i % 10 < 8 ? 2 : i % 10 < 9 ? 3 : 5);
        switch (k) {
        case 0: m.AddSelfMotion(static_cast<uint8_t>(i % 6), Motion(i)); break;
        case 1: {
            SynMotion s;
            // Zeroes every field the axis loop and the four assignments below leave unset.
            std::memset(&s, 0, sizeof s);
            for (int a = 0; a < 6; ++a)
                s.axis[a] = Motion(i + a);
            s.thirdPointX = -12.5f;
            s.thirdPointY = 7.25f;
            s.syncAxisY = 1;
            s.thirdPointType = 1;
            m.AddSynMotion(s);
            break;
        }
        // Bit 10 is set over the low ten bits of i; i = 100 gives 0x0400 | 100 = 1124.
        case 2: m.AddPortOut(static_cast<uint16_t>(0x0400 | (i & 0x3FF))); break;
        case 3: m.AddDelay(static_cast<uint16_t>(i)); break;
        default: m.AddPause(); break;
        }
    }
}

void SetItems(benchmark::State& state, int n)
{
    // The rate of n × iterations items, inverted, is seconds per item: 2000 items × 1000
    // iterations in 0.5 s gives 0.25 µs.
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Parse2000(benchmark::State& state)
{
    CSerialActionModel src;
    Fill(src, static_cast<int>(state.range(0)));
    // The text is formatted once outside the loop, so only parsing is timed; dst is parsed into
    // again on every iteration.
    const QByteArray text = FormatActionsCsv(src);
    CSerialActionModel dst;
    for (auto _ : state) {
        const CsvLoadResult r = ParseActionsCsv(dst, text);
        benchmark::DoNotOptimize(r.items);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
    SetItems(state, 2000);
}
// -1 is the editors' mix, 0 only single-axis moves, 1 only multi-axis moves, 3 only delays.
BENCHMARK(BM_Parse2000)->Arg(-1)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_Format2000(benchmark::State& state)
{
    CSerialActionModel src;
    Fill(src, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QByteArray text = FormatActionsCsv(src);
        benchmark::DoNotOptimize(text.data());
    }
    SetItems(state, 2000);
}
BENCHMARK(BM_Format2000)->Arg(-1)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadFile2000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    CSerialActionModel src;
    Fill(src, static_cast<int>(state.range(0)));
    // The file is written once; every iteration loads the same file.
    SaveActionsCsv(src, path);
    CSerialActionModel dst;
    for (auto _ : state) {
        const CsvLoadResult r = LoadActionsCsv(dst, path);
        benchmark::DoNotOptimize(r.items);
    }
    SetItems(state, 2000);
}
BENCHMARK(BM_LoadFile2000)->Arg(-1)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole save: text, temporary file, fsync, rename.
void BM_SaveFile2000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    CSerialActionModel src;
    Fill(src, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Every iteration overwrites the same path.
        const CsvSaveResult r = SaveActionsCsv(src, path);
        benchmark::DoNotOptimize(r.cause);
    }
    SetItems(state, 2000);
}
BENCHMARK(BM_SaveFile2000)->Arg(-1)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

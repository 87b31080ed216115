// Host-side cost of the link library's calls against the simulated
// controller with no simulated latency and the transfer log off: what is
// left is the library, the simulator's bookkeeping and the calls between.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "zorvlink.h"
#include "zorvsim.h"

namespace {

constexpr int kTableItems = 1200;

bool OpenFastLink()
{
    ZORV_USB_CloseDevice();
    zorvsim_reset();
    zorvsim_set_latency_us(0);
    zorvsim_use_manual_clock(1);
    zorvsim_log_enable(0);
    return ZORV_USB_OpenDevice() == 1;
}

// A table with every kind in turn; kind 1 items take two packets.
std::vector<SerialAction> MakeTable(int* packets)
{
    std::vector<SerialAction> table(kTableItems);
    *packets = 0;
    for (int i = 0; i < kTableItems; ++i) {
        SerialAction& a = table[i];
        std::memset(&a, 0, sizeof a);
        a.kind = uint8_t(i % 6);
        if (a.kind == ZORV_ITEM_SELF)
            a.self.motion = {ZORV_SELF_MOVE_BY, 1, float(i), 100, 100, 1000, 10, 1};
        else if (a.kind == ZORV_ITEM_SYN)
            a.syn.motion.axis[0] = {ZORV_SYN_MOVE_BY, 1, float(i), 100, 100, 1000, 10, 1};
        else if (a.kind == ZORV_ITEM_DELAY)
            a.delay.value = uint16_t(i);
        *packets += a.kind == ZORV_ITEM_SYN ? 2 : 1;
    }
    return table;
}

// One status query: one request and one 64-byte reply.
void BM_GetAllStatus(benchmark::State& state)
{
    if (!OpenFastLink()) {
        state.SkipWithError("simulated controller did not open");
        return;
    }
    DevStatus s;
    for (auto _ : state) {
        if (ZORV_USB_GetAllStatus(&s) != 1) {
            state.SkipWithError("status query failed");
            break;
        }
        benchmark::DoNotOptimize(s);
    }
    // Two bulk transfers (write and read) per call.
    state.counters["per_transfer"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ZORV_USB_CloseDevice();
}
BENCHMARK(BM_GetAllStatus);

// Downloading a 1200-item action table, item by item as the editor does.
void BM_DownloadTable(benchmark::State& state)
{
    if (!OpenFastLink()) {
        state.SkipWithError("simulated controller did not open");
        return;
    }
    int packets = 0;
    const std::vector<SerialAction> table = MakeTable(&packets);
    for (auto _ : state) {
        for (int i = 0; i < kTableItems; ++i) {
            if (ZORV_USB_SetSerialAction(uint16_t(i), &table[i]) <= 0) {
                state.SkipWithError("item write failed");
                return;
            }
        }
    }
    state.counters["per_transfer"] =
        benchmark::Counter(packets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["per_item"] =
        benchmark::Counter(kTableItems, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ZORV_USB_CloseDevice();
}
BENCHMARK(BM_DownloadTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Host cost of one bulk transfer against the simulated controller at zero
// latency: in the process's own model, and through a `zorvsim serve` daemon
// (one round trip on its Unix socket per libusb call). The daemon is
// started here on a private socket, without a state file. Model time is
// frozen (manual clock), so no motion is simulated: what is left is the
// transport and the device's bookkeeping. Times are wall-clock times of
// the caller (per_transfer: per libusb call); through the daemon,
// daemon_cpu_per_transfer_us adds the daemon's own CPU time per call.

#include <benchmark/benchmark.h>
#include <usb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "simpath.h"
#include "zorvlink.h"
#include "zorvsim.h"

namespace {

enum Where { kInProcess = 0, kDaemon = 1 };

std::string g_socket;
pid_t g_daemon = 0;

/* CPU seconds the daemon has used so far (user + system). */
double DaemonCpuSeconds()
{
    if (g_daemon <= 0)
        return 0.0;
    FILE* f = std::fopen(("/proc/" + std::to_string(g_daemon) + "/stat").c_str(), "r");
    if (!f)
        return 0.0;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // Fields after the command name in parentheses; utime and stime are
    // the 14th and 15th fields of the line.
    const char* p = std::strrchr(buf, ')');
    unsigned long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0.0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/* Per-transfer counters: the caller's CPU time and, through the daemon,
 * the daemon's CPU time, both per transfer. */
void Count(benchmark::State& state, int transfers, double daemonCpuBefore)
{
    state.counters["per_transfer"] =
        benchmark::Counter(transfers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (state.range(0) == kDaemon && state.iterations() > 0)
        state.counters["daemon_cpu_per_transfer_us"] =
            (DaemonCpuSeconds() - daemonCpuBefore) * 1e6 / (static_cast<double>(state.iterations()) * transfers);
}

usb_dev_handle* OpenRaw()
{
    usb_init();
    usb_find_busses();
    usb_find_devices();
    for (usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
        for (struct usb_device* d = bus->devices; d; d = d->next)
            if (d->descriptor.idVendor == 0x4152 && d->descriptor.idProduct == 0x0120)
                return usb_open(d);
    return nullptr;
}

bool Use(benchmark::State& state)
{
    const bool daemon = state.range(0) == kDaemon;
    state.SetLabel(daemon ? "daemon" : "in-process");
    if (!zorvsim_use_daemon(daemon ? g_socket.c_str() : nullptr)) {
        state.SkipWithError("simulated controller not reachable");
        return false;
    }
    zorvsim_reset();
    zorvsim_set_latency_us(0);
    zorvsim_use_manual_clock(1);
    return true;
}

// One status request: a 1-byte write and a 64-byte read, straight libusb.
void BM_StatusTransfers(benchmark::State& state)
{
    if (!Use(state))
        return;
    usb_dev_handle* h = OpenRaw();
    if (!h || usb_claim_interface(h, 0) != 0) {
        state.SkipWithError("no device");
        return;
    }
    const char req = 0x58;
    char buf[64];
    const double cpu0 = DaemonCpuSeconds();
    for (auto _ : state) {
        if (usb_bulk_write(h, 0x02, &req, 1, 50) != 1 || usb_bulk_read(h, 0x82, buf, 64, 100) != 64) {
            state.SkipWithError("transfer failed");
            break;
        }
        benchmark::DoNotOptimize(buf);
    }
    Count(state, 2, cpu0);
    usb_close(h);
}
BENCHMARK(BM_StatusTransfers)->Arg(kInProcess)->Arg(kDaemon)->UseRealTime();

// The same through the link library, as the program's poller calls it.
void BM_GetAllStatus(benchmark::State& state)
{
    if (!Use(state))
        return;
    if (ZORV_USB_OpenDevice() != 1) {
        state.SkipWithError("device did not open");
        return;
    }
    DevStatus s;
    const double cpu0 = DaemonCpuSeconds();
    for (auto _ : state) {
        if (ZORV_USB_GetAllStatus(&s) != 1) {
            state.SkipWithError("status query failed");
            break;
        }
        benchmark::DoNotOptimize(s);
    }
    Count(state, 2, cpu0);
    ZORV_USB_CloseDevice();
}
BENCHMARK(BM_GetAllStatus)->Arg(kInProcess)->Arg(kDaemon)->UseRealTime();

// A table item write (18 bytes), one transfer.
void BM_ItemWrite(benchmark::State& state)
{
    if (!Use(state))
        return;
    usb_dev_handle* h = OpenRaw();
    if (!h) {
        state.SkipWithError("no device");
        return;
    }
    const char item[18] = {0x54, 0, 0, 0, 1, 0x41, 0, 0, 0x20, 0x41, 100, 0, 100, 0, char(0xE8), 3, 10, 0};
    const double cpu0 = DaemonCpuSeconds();
    for (auto _ : state) {
        if (usb_bulk_write(h, 0x02, item, 18, 300) != 18) {
            state.SkipWithError("write failed");
            break;
        }
    }
    Count(state, 1, cpu0);
    usb_close(h);
}
BENCHMARK(BM_ItemWrite)->Arg(kInProcess)->Arg(kDaemon)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    char dir[] = "/tmp/zorvsim-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    g_socket = std::string(dir) + "/zorvsim.sock";
    const pid_t pid = fork();
    g_daemon = pid;
    if (pid == 0) {
        setenv("ZORVSIM_SOCKET", g_socket.c_str(), 1);
        setenv("ZORVSIM_LATENCY_US", "0", 1);
        std::freopen("/dev/null", "w", stdout);
        execl(ZORVSIM_TOOL, "zorvsim", "serve", "--no-state", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 2000 && !zorvsim::socketListening(g_socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    zorvsim_use_daemon(nullptr);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    rmdir(dir);
    return 0;
}

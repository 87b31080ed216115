// Several threads on the simulated controller at once, as the program's
// polling, watcher and user-interface threads use it. Also run under
// ThreadSanitizer (label "threads").
#include "simtestutil.h"

#include <atomic>
#include <mutex>
#include <thread>

using simtest::Bytes;
using simtest::findController;
using simtest::put16;
using simtest::SimTest;

namespace {

constexpr int kWorkers = 4;
constexpr int kRounds = 300;

class SimThreads : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A little latency so that transfers overlap while they sleep.
        zorvsim_set_latency_us(20);
    }

    /* One request/reply pair under the caller's transfer lock, as the link
     * library holds its lock across the write and the read. */
    Bytes transact(const Bytes& req, int replyLen)
    {
        std::lock_guard<std::mutex> lk(link);
        if (write(req) != static_cast<int>(req.size()))
            return {};
        int res = 0;
        Bytes all = read(static_cast<int>(req.size()) + replyLen, &res);
        return res == static_cast<int>(req.size()) + replyLen ? all : Bytes{};
    }

    int command(const Bytes& b)
    {
        std::lock_guard<std::mutex> lk(link);
        return write(b);
    }

    std::mutex link;
};

TEST_F(SimThreads, ConcurrentQueriesCommandsAndControlCalls)
{
    // A distinct parameter record per axis, so that a reply meant for
    // another thread would show.
    Bytes params[kWorkers];
    for (int a = 0; a < kWorkers; ++a) {
        params[a] = Bytes(17, static_cast<uint8_t>(0x10 * (a + 1)));
        params[a][0] = static_cast<uint8_t>(a);
        ASSERT_EQ(command(simtest::cat({{0x51, static_cast<uint8_t>(a)}, params[a]})), 19);
    }
    zorvsim_log_clear();

    std::atomic<int> mismatches{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int a = 0; a < kWorkers; ++a) {
        threads.emplace_back([&, a] {
            const Bytes req{0x62, static_cast<uint8_t>(a)};
            for (int i = 0; i < kRounds; ++i) {
                Bytes r = transact(req, 17);
                if (r.size() != 19 || r[1] != a || !std::equal(params[a].begin(), params[a].end(), r.begin() + 2))
                    ++mismatches;
                if (command({0x59, static_cast<uint8_t>(1u << a), 0x10}) != 3)  // XOR one output
                    ++mismatches;
            }
        });
    }
    // The control side and bus scans run beside the transfers.
    std::thread control([&] {
        uint16_t in = 0;
        while (!done.load()) {
            zorvsim_set_inputs(in ^= 0x3FF);
            zorvsim_advance_ms(1);
            DevStatus s{};
            zorvsim_get_dev_status(&s);
            (void)zorvsim_log_count();
            (void)zorvsim_get_outputs();
            std::this_thread::yield();
        }
    });
    std::thread scanner([&] {
        while (!done.load())
            if (!findController())
                ++mismatches;
    });
    for (std::thread& t : threads)
        t.join();
    done = true;
    control.join();
    scanner.join();

    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(zorvsim_log_count(), static_cast<size_t>(kWorkers * kRounds * 3));
    // Every worker toggled its output an even number of times.
    EXPECT_EQ(zorvsim_get_outputs(), 0);
}

TEST_F(SimThreads, HandlesOpenedAndClosedFromManyThreads)
{
    const int before = zorvsim_open_handles();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kWorkers; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                usb_dev_handle* own = usb_open(findController());
                if (!own || usb_claim_interface(own, 0) != 0) {
                    ++failures;
                    continue;
                }
                const char dummy = static_cast<char>(0xFF);
                if (usb_bulk_write(own, 0x02, &dummy, 1, 300) != 1)
                    ++failures;
                usb_release_interface(own, 0);
                if (usb_close(own) != 0)
                    ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(zorvsim_open_handles(), before);
}

}  // namespace

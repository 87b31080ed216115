// The firmware engine on a worker thread, stopped from another thread, as
// the firmware dialog uses it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "softupdate.h"

#include "../support/qtprinters.h"
#include "../support/waituntil.h"

namespace {

// Never finds the controller again after the prepare frame. Its third
// presence check holds the worker until the stop request has been made, so
// the order of the two threads is fixed without any clock.
class AbsentLink : public IFirmwareLink {
public:
    std::atomic<int> checks{0};
    const CSoftUpdateEngine* engine = nullptr;
    int TransmitSoftUpdate(const SoftUpdFrame* f, SoftUpdReply* r, int) override
    {
        r->stage = f->stage;
        r->status = 1;
        return 3;
    }
    bool GetStatus() override
    {
        if (++checks == 3 && !zorvtest::WaitUntil([this] { return engine->StopRequested(); }))
            ADD_FAILURE() << "the stop request never came";
        return false;
    }
    int CloseDevice() override { return 1; }
    int OpenDevice() override { return 1; }
};

TEST(SoftUpdateThreads, StopFromAnotherThreadEndsTheWaitAsAborted)
{
    AbsentLink link;
    CSoftUpdateEngine engine(link);
    link.engine = &engine;
    engine.SetImage(QByteArray(100, '\x5A'));
    // The worker's sleeps only yield, so the test never waits on a clock.
    engine.SetSleep([](int) { std::this_thread::yield(); });
    std::atomic<int> outcome{-1};
    std::thread worker([&] { outcome = static_cast<int>(engine.Run()); });
    EXPECT_TRUE(zorvtest::WaitUntil([&] { return link.checks.load() >= 3; })) << link.checks.load() << " checks";
    engine.RequestStop();  // also after a failed wait: the worker ends
    worker.join();
    EXPECT_EQ(outcome.load(), static_cast<int>(SoftUpdOutcome::Aborted));
    // The check after the stop request never happened.
    EXPECT_EQ(link.checks.load(), 3);
}

}  // namespace

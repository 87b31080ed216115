// The one bounded wait of the tests: checks a condition that another thread
// (or the event loop) makes true until it holds or a deadline passes, so
// that a test whose condition never comes fails with a message of its own
// instead of running into ctest's time-out.
//
// On the user-interface thread, waiting for what worker threads post:
//
//   ASSERT_TRUE(zorvtest::WaitUntil([&] { return !frame->Session().IsConnected(); }, zorvtest::Events::Process));
//
// On any thread, without touching Qt's events (a fake link that holds a
// transfer until the test lets it go; the holder reports the expired wait
// with ADD_FAILURE and returns, so that the thread ends and can be joined):
//
//   if (!zorvtest::WaitUntil([&] { return engine->StopRequested(); }))
//       ADD_FAILURE() << "no stop request came";
//
// A started process's output, until it says something ("main window
// shown" of the program's start-up trace):
//
//   QByteArray err;
//   ASSERT_TRUE(zorvtest::WaitForOutput(process, "main window shown", &err)) << err.constData();
//
// Events::Process and WaitForOutput are there only where the test program
// uses Qt Core (CMake defines QT_CORE_LIB for it); the tests of the library
// and the simulator use the plain form.
#pragma once

#include <chrono>
#include <thread>

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#endif

namespace zorvtest {

// How long a test waits for something that takes moments when all is well:
// far more than the slowest sanitizer run needs, far less than ctest's
// limit for the test program.
constexpr std::chrono::milliseconds kWaitLimit{60000};

enum class Events {
    Leave,  // the calling thread's Qt events stay queued
#ifdef QT_CORE_LIB
    Process,  // the calling thread's Qt events are processed between tries
#endif
};

// Returns true as soon as done() returns true, false when limit has passed
// first (done() is tried once more at the end). The first tries follow each
// other closely; later ones a millisecond apart, so a long wait leaves the
// processor to the threads it waits for.
template <typename Pred>
[[nodiscard]] bool WaitUntil(Pred&& done, Events events = Events::Leave, std::chrono::milliseconds limit = kWaitLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (int tries = 0;; ++tries) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
#ifdef QT_CORE_LIB
        if (events == Events::Process)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
#else
        (void)events;
#endif
        if (tries < 100)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

#ifdef QT_CORE_LIB
// Appends what process writes on its current read channel to *seen until
// text is among it, the process has ended or limit has passed. Returns true
// when text was seen.
inline bool WaitForOutput(QProcess& process, const QByteArray& text, QByteArray* seen,
                          std::chrono::milliseconds limit = kWaitLimit)
{
    (void)WaitUntil(
        [&] {
            process.waitForReadyRead(50);
            *seen += process.readAll();
            return seen->contains(text) || process.state() == QProcess::NotRunning;
        },
        Events::Leave, limit);
    *seen += process.readAll();
    return seen->contains(text);
}
#endif

}  // namespace zorvtest

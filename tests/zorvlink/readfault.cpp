/*
 * Stands in for usb_bulk_read in the test executable and forwards each call to the next definition
 * the dynamic linker finds. A test can arm one read to be cut short, to fail without being passed
 * on, or to have one byte overwritten. The readfault functions only store a plan under the mutex.
 * The interposed read counts the plan's skip down once per armed call, and when it reaches zero it
 * copies the plan and disarms it, so each arming hits a single read.
 */
#include "readfault.h"

#include <dlfcn.h>

#include <mutex>

extern "C" {
struct usb_dev_handle;
int usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout);
}

namespace {

enum class Action { None, Short, Fail, Patch };

// value is the drop for Short, the returned result for Fail and the byte for Patch; only Patch
// uses index.
struct Plan {
    Action action = Action::None;
    int skip = 0;
    int value = 0;
    int index = 0;
};

std::mutex g_mutex;
Plan g_plan;

using ReadFn = int (*)(usb_dev_handle*, int, char*, int, int);

ReadFn RealRead()
{
    // Looked up on the first call only; initialising a function-local static is thread-safe.
    static const ReadFn real = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "usb_bulk_read"));
    return real;
}

void Arm(Action action, int skip, int value, int index)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_plan = Plan{action, skip, value, index};
}

}  // namespace

namespace readfault {

void ArmShort(int skip, int drop)
{
    Arm(Action::Short, skip, drop, 0);
}
void ArmFail(int skip, int result)
{
    Arm(Action::Fail, skip, result, 0);
}
void ArmPatch(int skip, int index, uint8_t value)
{
    Arm(Action::Patch, skip, value, index);
}
void Disarm()
{
    Arm(Action::None, 0, 0, 0);
}

}  // namespace readfault

extern "C" int usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout)
{
    Plan now;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Post-decrement: with skip 1 the first read only takes skip to 0, and the second read is
        // hit. skip is counted only while a plan is armed.
        if (g_plan.action != Action::None && g_plan.skip-- == 0) {
            now = g_plan;
            // Disarmed here so the plan fires once; the copy in now is acted on after the lock is
            // released, so the real read never runs under the mutex.
            g_plan.action = Action::None;
        }
    }
    if (now.action == Action::Fail)
        return now.value;
    const int n = RealRead()(dev, ep, bytes, size, timeout);
    // The count is cut by drop but never below 0; reads that return 0 or an error pass unchanged.
    if (now.action == Action::Short && n > 0)
        return n > now.value ? n - now.value : 0;
    // Only a byte inside the data actually received is overwritten.
    if (now.action == Action::Patch && now.index < n)
        bytes[now.index] = static_cast<char>(now.value);
    return n;
}

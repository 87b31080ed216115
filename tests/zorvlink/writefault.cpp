/*
 * Replaces usb_bulk_write for the test executable. Each call checks a plan shared under one mutex:
 * it either returns the planned result once, without writing, or forwards to the next
 * usb_bulk_write that the dynamic linker finds. ArmFail sets the plan and Disarm clears it.
 */
#include "writefault.h"

#include <dlfcn.h>

#include <mutex>

extern "C" {
struct usb_dev_handle;
int usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int timeout);
}

namespace {

struct Plan {
    bool armed = false;
    int skip = 0;
    int result = 0;
};

std::mutex g_mutex;
Plan g_plan;

using WriteFn = int (*)(usb_dev_handle*, int, const char*, int, int);

WriteFn RealWrite()
{
    // RTLD_NEXT skips this definition and finds the next one in lookup order. The static local
    // makes the lookup happen once, on the first forwarded call.
    static const WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "usb_bulk_write"));
    return real;
}

}  // namespace

namespace writefault {

void ArmFail(int skip, int result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_plan = Plan{true, skip, result};
}

void Disarm()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_plan = Plan{};
}

}  // namespace writefault

extern "C" int usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int timeout)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The test is made before the decrement: with skip 2, the calls that see 2 and 1 pass
        // through and the third fails, after which the plan disarms itself.
        if (g_plan.armed && g_plan.skip-- == 0) {
            g_plan.armed = false;
            return g_plan.result;
        }
    }
    return RealWrite()(dev, ep, bytes, size, timeout);
}

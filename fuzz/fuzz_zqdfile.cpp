// The action parameter file ("*.zqd") and the motion pages' keys of
// AppInfo/SetInfo.ini, which share its layout. Whatever the file holds,
// reading never crashes; a key that is not read leaves its record as it
// was; a key that is read gives a record the pages can show (modes, axes,
// operations and delays within what the reader's checks allow); and the
// records read, written back into the same file, read back byte for byte.
// Whatever float a file holds (infinity, NaN), what the single-axis page
// takes from its grid after showing it, and would send, is finite.
//
// Input: byte 0 bit 0 picks the kind of file (parameter or settings); the
// rest is the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QByteArray>
#include <QString>

#include "motionpages.h"
#include "motionparamfile.h"

#include "fuzzcheck.h"
#include "fuzzscratch.h"

namespace {

using motionfile::FileKind;

template <typename T>
bool Same(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Records filled with a pattern no file gives by chance, so that "left as
// it was" is visible.
struct Pages {
    motionpage::SelfMotionRecords self;
    SynMotion syn;
    uint16_t portOut;
    uint32_t delay;

    Pages()
    {
        std::memset(&self, 0xA5, sizeof self);
        std::memset(&syn, 0x5A, sizeof syn);
        portOut = 0xBEEF;
        delay = 0xDEADBEEF;
    }
};

struct Read {
    bool self, syn, portOut, delay;
};

Read ReadAll(const QString& path, FileKind kind, Pages* p)
{
    Read r;
    r.self = motionfile::ReadSelfMotionInfo(path, &p->self);
    r.syn = motionfile::ReadSynMotionInfo(path, kind, &p->syn);
    r.portOut = motionfile::ReadPortOutInfo(path, kind, &p->portOut);
    r.delay = motionfile::ReadDelayInfo(path, kind, &p->delay);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratchFile scratch("a.zqd");
    if (size < 1)
        return 0;
    const FileKind kind = (data[0] & 1) ? FileKind::Settings : FileKind::Parameter;
    const QString path =
        scratch.Write(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));

    const Pages before;
    Pages p;
    const Read r = ReadAll(path, kind, &p);

    if (!r.self)
        FUZZ_CHECK(Same(p.self, before.self));
    else
        for (const SelfMotion& m : p.self)
            FUZZ_CHECK(m.mode <= motionpage::kMaxSelfMode);
    if (!r.syn) {
        FUZZ_CHECK(Same(p.syn, before.syn));
    } else {
        for (const SelfMotion& m : p.syn.axis)
            FUZZ_CHECK(m.mode <= motionpage::kMaxSynMode);
        if (kind == FileKind::Settings)
            FUZZ_CHECK(p.syn.syncAxisX <= 5 && p.syn.syncAxisY <= 5 && p.syn.thirdPointType <= 1);
    }
    if (!r.portOut)
        FUZZ_CHECK(p.portOut == before.portOut);
    else if (kind == FileKind::Settings)
        FUZZ_CHECK(((p.portOut >> 10) & 7) != 7);
    if (!r.delay)
        FUZZ_CHECK(p.delay == before.delay);
    else if (kind == FileKind::Settings)
        FUZZ_CHECK(p.delay >= motionpage::kMinDelay && p.delay <= motionpage::kMaxDelay);
    else
        FUZZ_CHECK((p.delay & 0xFFFF0000u) == (before.delay & 0xFFFF0000u));

    // Shown in the page's grid and taken back, as the page does before any
    // command: every number is finite.
    if (r.self) {
        for (const SelfMotion& m : p.self) {
            SelfMotion taken = m;
            motionpage::ReadAxisRow(motionpage::AxisRowOf(m), &taken);
            FUZZ_CHECK(std::isfinite(taken.targetPos));
        }
    }

    // What was read, saved into the same file (its other lines stay), reads
    // back the same: the checks hold for what they let through.
    FUZZ_CHECK(motionfile::WriteSelfMotionInfo(path, p.self));
    FUZZ_CHECK(motionfile::WriteSynMotionInfo(path, p.syn));
    FUZZ_CHECK(motionfile::WritePortOutInfo(path, p.portOut));
    FUZZ_CHECK(motionfile::WriteDelayInfo(path, kind, p.delay));
    Pages back;
    const Read again = ReadAll(path, kind, &back);
    FUZZ_CHECK(again.self && again.syn && again.portOut && again.delay);
    // (A record that was not read still holds the pattern, which the
    // reader's checks change.)
    if (r.self)
        FUZZ_CHECK(Same(back.self, p.self));
    if (r.syn)
        FUZZ_CHECK(Same(back.syn, p.syn));
    if (kind == FileKind::Parameter || r.portOut)
        FUZZ_CHECK(back.portOut == p.portOut);
    if (kind == FileKind::Settings && r.delay)
        FUZZ_CHECK(back.delay == p.delay);
    if (kind == FileKind::Parameter)
        FUZZ_CHECK((back.delay & 0xFFFF) == (p.delay & 0xFFFF));
    return 0;
}

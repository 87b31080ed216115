// Action list files, both layouts: whatever the bytes, reading never
// crashes, every number it yields is finite, and what it read survives a
// save: parse -> save -> parse gives back every item (same count, kinds and
// names), and a second save is byte for byte the first.
//
// Input: byte 0 picks the layout (bit 0: old) and, for the old layout, the
// steps-per-millimetre table (bits 1-2); the rest is the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QByteArray>

#include "drvderive.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"

#include "fuzzcheck.h"

namespace {

// Tables the old layout converts step counts with: none derived yet (all
// 0), the power-on defaults, a tiny factor that turns large step counts
// into overflows, and travels of 0 (infinite factors).
void MakeSteps(unsigned which, CDrvDerive& steps)
{
    DriverParam p{};
    p.microstepMode = 5;
    switch (which & 3) {
    case 0: return;
    case 1: p.travelPerRev = 100.0f; break;
    case 2: p.travelPerRev = 1e30f; break;
    default: p.travelPerRev = 0.0f; break;
    }
    for (int r = 0; r < CDrvDerive::kRecordCount; ++r)
        steps.Derive(r, p);
}

void CheckFinite(const SelfMotion& m)
{
    FUZZ_CHECK(std::isfinite(m.targetPos));
}

void CheckFinite(const SerialAction& a)
{
    if (a.kind == ZORV_ITEM_SELF)
        CheckFinite(a.self.motion);
    if (a.kind == ZORV_ITEM_SYN) {
        for (const SelfMotion& m : a.syn.motion.axis)
            CheckFinite(m);
        FUZZ_CHECK(std::isfinite(a.syn.motion.thirdPointX));
        FUZZ_CHECK(std::isfinite(a.syn.motion.thirdPointY));
    }
}

// The bytes an item's kind gives meaning to (the rest is left over from
// earlier lines and carries none).
bool SameMeaning(const SerialAction& x, const SerialAction& y)
{
    if (x.kind != y.kind)
        return false;
    switch (x.kind) {
    case ZORV_ITEM_SELF: return std::memcmp(&x.self, &y.self, sizeof x.self) == 0;
    case ZORV_ITEM_SYN: return std::memcmp(&x.syn, &y.syn, sizeof x.syn) == 0;
    case ZORV_ITEM_PORTOUT: return x.portOut.value == y.portOut.value;
    case ZORV_ITEM_DELAY: return x.delay.value == y.delay.value;
    default: return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const CsvLayout layout = (data[0] & 1) ? CsvLayout::Old : CsvLayout::Current;
    CDrvDerive steps;
    MakeSteps(data[0] >> 1, steps);
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    CSerialActionModel first;
    const CsvLoadResult r1 = ParseActionsCsv(first, text, layout, &steps);
    FUZZ_CHECK(!r1.tooLarge);  // libFuzzer's inputs stay far below the bounds
    FUZZ_CHECK(r1.items == first.GetCount());
    FUZZ_CHECK(r1.stopLine == 0 || r1.stopLine >= 2);
    for (int i = 0; i < first.GetCount(); ++i) {
        CheckFinite(first.GetAt(i));
        FUZZ_CHECK(!first.GetName(i).isEmpty());
    }

    const QByteArray saved1 = FormatActionsCsv(first);
    CSerialActionModel second;
    const CsvLoadResult r2 = ParseActionsCsv(second, saved1, CsvLayout::Current, nullptr);
    // Every item read is written so that it reads back.
    FUZZ_CHECK(r2.stopLine == 0);
    FUZZ_CHECK(second.GetCount() == first.GetCount());
    for (int i = 0; i < second.GetCount(); ++i) {
        FUZZ_CHECK(second.GetAt(i).kind == first.GetAt(i).kind);
        FUZZ_CHECK(second.GetName(i) == SanitizeName(first.GetName(i)) || first.GetName(i).contains(QChar(0xFFFD)));
    }

    const QByteArray saved2 = FormatActionsCsv(second);
    FUZZ_CHECK(saved2 == saved1);

    // After one round the items are a fixed point: reading the second save
    // gives the very same values.
    CSerialActionModel third;
    ParseActionsCsv(third, saved2, CsvLayout::Current, nullptr);
    FUZZ_CHECK(third.GetCount() == second.GetCount());
    for (int i = 0; i < third.GetCount(); ++i) {
        FUZZ_CHECK(SameMeaning(third.GetAt(i), second.GetAt(i)));
        FUZZ_CHECK(third.GetName(i) == second.GetName(i));
    }
    return 0;
}

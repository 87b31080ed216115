// Driver parameter files ("*.zqddp", and AppInfo/DriverInfo.ini, which
// has the same layout). Whatever the file holds, loading never crashes;
// either the seven records are replaced as a whole or not at all; a loaded
// set holds only subdivision codes 0-14 with their derived speed ceilings;
// and a set written into the file loads back byte for byte.
//
// Input: the file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QString>

#include "drvderive.h"
#include "drvparamfile.h"

#include "fuzzcheck.h"
#include "fuzzscratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratchFile scratch("a.zqddp");
    const QString path = scratch.Write(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    CDrvParamRecords records;
    records[0].microstepMode = 200;  // a value a load must replace or leave
    const CDrvParamRecords before = records;
    CDrvDerive derive;
    const bool loaded = LoadDrvParamFile(path, &records, &derive);
    if (!loaded) {
        FUZZ_CHECK(records == before);
    } else {
        for (int r = 0; r < CDrvParamRecords::kRecordCount; ++r) {
            FUZZ_CHECK(records[r].microstepMode <= 14);
            FUZZ_CHECK(derive.SpeedCeiling(r) == CDrvDerive::SpeedCeilingForCode(records[r].microstepMode));
        }
    }

    // A set written into the file loads back byte for byte (fuzz_profile
    // checks that a write keeps the rest of a file as it was).
    CDrvParamRecords written;
    for (int r = 0; r < CDrvParamRecords::kRecordCount; ++r) {
        const size_t n = sizeof(DriverParam);
        if (size >= (r + 1) * n)
            std::memcpy(&written[r], data + r * n, n);
    }
    FUZZ_CHECK(WriteDrvParamFile(path, written));
    CDrvParamRecords back;
    FUZZ_CHECK(ReadDrvParamFile(path, &back));
    FUZZ_CHECK(back == written);
    return 0;
}

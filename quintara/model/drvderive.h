// Values derived from the driver parameters: per record the speed ceiling
// that the jog panel applies, and the steps per millimetre that the import of
// old-layout action files uses to turn step counts into millimetres.
#pragma once

#include <cstdint>

#include "zorvrecords.h"

class CDrvDerive {
public:
    // Seven records: axes 1-6 and a seventh that is derived like the others.
    static constexpr int kRecordCount = 7;
    static constexpr uint16_t kInitialSpeedCeiling = 500;

    CDrvDerive();

    // Derives record r (0-6) from its parameters. A subdivision code above 14
    // changes nothing; so does an r outside 0-6.
    //   ceiling = trunc(6.28318 / steps * 10 * 1000000 / 5), left to right in
    //             double precision, stored in 16 bits;
    //   steps per millimetre = steps / travelPerRev in single precision (a
    //             travel of 0 gives an infinite ratio, which readers must
    //             check).
    void Derive(int r, const DriverParam& param);

    // Speed ceiling of record r; the initial value for an r outside 0-6.
    uint16_t SpeedCeiling(int r) const;
    // Steps per millimetre of record r, 0.0 for an r outside 0-6. Defined
    // here: the action files' old-layout import (customclass/), which the
    // model library builds on, reads it without linking this library.
    float StepsPerMm(int r) const { return r >= 0 && r < kRecordCount ? m_stepsPerMm[r] : 0.0f; }

    void SetStepsPerMm(int r, float value);
    void Reset();

    // Steps per motor revolution of a subdivision code (0-14), 0 otherwise.
    static uint32_t PulsesPerRev(unsigned code);
    // The ceiling rule alone (0 for a code above 14).
    static uint16_t SpeedCeilingForCode(unsigned code);

private:
    uint16_t m_speedCeiling[kRecordCount];
    float m_stepsPerMm[kRecordCount];
};

// The one table of the running program (the driver parameter editor fills
// it; the jog panel and the old-layout import read it).
CDrvDerive& GlobalDrvDerive();

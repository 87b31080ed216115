/*
 * Keeps, for each of the seven driver records, a speed ceiling and a steps-per-millimetre value,
 * worked out from the subdivision code and the travel per revolution.
 */
#include "drvderive.h"

namespace {
const uint32_t kPulses[ZORV_MICROSTEP_MODES] = ZORV_MICROSTEP_PULSES_INIT;
}

CDrvDerive::CDrvDerive()
{
    Reset();
}

void CDrvDerive::Reset()
{
    for (int r = 0; r < kRecordCount; ++r) {
        m_speedCeiling[r] = kInitialSpeedCeiling;
        m_stepsPerMm[r] = 0.0f;
    }
}

uint32_t CDrvDerive::PulsesPerRev(unsigned code)
{
    // A code outside the table gives 0, and SpeedCeilingForCode then returns 0 for it.
    return code < ZORV_MICROSTEP_MODES ? kPulses[code] : 0;
}

uint16_t CDrvDerive::SpeedCeilingForCode(unsigned code)
{
    const uint32_t steps = PulsesPerRev(code);
    if (steps == 0)
        return 0;
    // For 25600 steps: 6.28318/25600*10*1000000/5 is about 490.87, which becomes 490.
    const double ceiling = 6.28318 / steps * 10 * 1000000 / 5;
    // The value is truncated through long long; a result above 65535 wraps modulo 65536 when it is
    // narrowed.
    return static_cast<uint16_t>(static_cast<long long>(ceiling));
}

void CDrvDerive::Derive(int r, const DriverParam& param)
{
    if (r < 0 || r >= kRecordCount || param.microstepMode >= ZORV_MICROSTEP_MODES)
        return;
    const uint32_t steps = kPulses[param.microstepMode];
    m_speedCeiling[r] = SpeedCeilingForCode(param.microstepMode);
    // Uses the raw table entry, since the code was checked against ZORV_MICROSTEP_MODES above.
    m_stepsPerMm[r] = static_cast<float>(steps) / param.travelPerRev;
}

uint16_t CDrvDerive::SpeedCeiling(int r) const
{
    return r >= 0 && r < kRecordCount ? m_speedCeiling[r] : kInitialSpeedCeiling;
}

void CDrvDerive::SetStepsPerMm(int r, float value)
{
    if (r >= 0 && r < kRecordCount)
        m_stepsPerMm[r] = value;
}

CDrvDerive& GlobalDrvDerive()
{
    static CDrvDerive table;
    return table;
}

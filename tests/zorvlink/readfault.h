/*
 * Fault injection on single bulk reads, for the rules that concern the
 * second transfer of a two-part query (the simulator's switches act on the
 * next reads, so they cannot spare the first part).
 *
 * The test executable defines usb_bulk_read itself; the library's calls bind
 * to it, and it forwards to the simulator's usb_bulk_read. Unarmed, it only
 * passes the call through.
 */
#pragma once

#include <cstdint>

namespace readfault {

// The read `skip` reads from now (0 = the next one) returns its byte count
// less `drop`.
void ArmShort(int skip, int drop);
// The read `skip` reads from now is not passed on and returns `result`.
void ArmFail(int skip, int result);
// The read `skip` reads from now has byte `index` of its data replaced.
void ArmPatch(int skip, int index, uint8_t value);
void Disarm();

}  // namespace readfault

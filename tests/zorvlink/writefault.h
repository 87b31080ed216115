/*
 * Fault injection on a single bulk write further on, for the rules that
 * concern the second packet of a two-part command (the simulator's switches
 * act on the next writes, so they cannot spare the first packet).
 *
 * The test executable defines usb_bulk_write itself; the library's calls
 * bind to it, and it forwards to the simulator's usb_bulk_write. Unarmed, it
 * only passes the call through.
 */
#pragma once

namespace writefault {

// The write `skip` writes from now (0 = the next one) is not passed on and
// returns `result`: the controller never sees it.
void ArmFail(int skip, int result);
void Disarm();

}  // namespace writefault

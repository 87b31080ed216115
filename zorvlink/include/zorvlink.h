/*
 * zorvlink: the USB link to the six-axis stepper controller (vendor 0x4152,
 * product 0x0120).
 *
 * One process talks to one controller. Every function below is safe to call
 * from several threads: each USB transfer runs under the library's one
 * transfer lock, so a request and its reply are never split by another
 * thread's transfer. Operations that need two transfers take the lock once
 * per transfer.
 *
 * Results:
 *  - commands return the result of their (last) write: bytes written (> 0) on
 *    success, 0 or a negative libusb error code on failure, -1 when no
 *    connection is open;
 *  - queries return 1 when the whole reply arrived and was copied into the
 *    caller's record, 0 when the device answered with too few bytes (the
 *    record is left as it was), -1 when the transfer failed or no connection
 *    is open;
 *  - see each function for the exceptions.
 * The library shows nothing and logs nothing; it never allocates memory for
 * the caller.
 */
#pragma once

#include "zorvrecords.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(ZORVLINK_BUILDING)
#define ZORV_API __attribute__((visibility("default")))
#else
#define ZORV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- connection ---------------------------------------------------------- */

/* Finds the controller on the busses and opens it (configuration 1,
 * interface 0). An open connection is closed first. Returns 1 when open,
 * 0 when no controller could be opened. */
ZORV_API int ZORV_USB_OpenDevice(void);

/* Releases the interface and closes the connection. Returns 1 when closed,
 * 0 when no connection was open or closing failed (the connection then stays
 * as it was). */
ZORV_API int ZORV_USB_CloseDevice(void);

/* True when a connection is open and a controller is on the bus (a bus scan,
 * no transfer). False without a connection, without scanning. */
ZORV_API bool ZORV_USB_GetStatus(void);

/* Link check: writes the single byte 0xFF. Command result. */
ZORV_API int ZORV_USB_SendDummy(void);

/* Writes the reset command 0x50. Command result. */
ZORV_API int ZORV_USB_ResetDevice(void);

/* Raw read of up to len bytes from the IN endpoint with the given time-out.
 * Returns the bytes read, 0 or a negative libusb error, -1 without a
 * connection. */
ZORV_API int ZORV_USB_ReadRxData(unsigned char* buffer, uint16_t len, int timeoutMs);

/* ---- status queries -------------------------------------------------------- */

/* Status of all axes and ports. 1 when the whole 63-byte reply arrived (the
 * record is filled), 0 when fewer bytes came (even one short; the record is
 * untouched), -1 on a failed transfer or without a connection. */
ZORV_API int ZORV_USB_GetAllStatus(DevStatus* status);
/* Versions; same results, the record is written only from all 9 bytes. */
ZORV_API int ZORV_USB_GetDevVersion(DevVersion* version);
/* Two transfers. A short or failed first part leaves the record untouched;
 * a short or failed second part leaves bytes 62-98 as they were but bytes
 * 0-61 may already hold the new first part. */
ZORV_API int ZORV_USB_GetCurSerMotStatus(SerMotStatus* status);

/* ---- motion and outputs (axis 6 or more addresses all axes) ---------------- */

ZORV_API int ZORV_USB_ExcSelfMotion(uint8_t axis, const SelfMotion* motion);
ZORV_API int ZORV_USB_ExcImmedMotion(uint8_t axis, const SelfMotion* motion);
/* Two packets; the second is sent only when the whole first packet was
 * written. A failed or short first write is the result. */
ZORV_API int ZORV_USB_ExcSynMotion(const SynMotion* motion);
ZORV_API int ZORV_USB_StopMotion(uint8_t axis);
ZORV_API int ZORV_USB_SoftStopMotion(uint8_t axis);
ZORV_API int ZORV_USB_ImmedStop(uint8_t axis);
ZORV_API int ZORV_USB_ImmedSoftStop(uint8_t axis);
ZORV_API int ZORV_USB_SetPortOut(uint16_t portOut);

/* ---- stored sequences ---------------------------------------------------- */

/* Kind 1 goes out as two packets, the second only when the whole first
 * packet was written (a failed or short first write is the result). An item of a kind the table does not hold (action table 0-5,
 * reset table 0-3) is not sent and gives 0. */
ZORV_API int ZORV_USB_SetSerialAction(uint16_t index, const SerialAction* action);
ZORV_API int ZORV_USB_SetResetSerial(uint16_t index, const SerialAction* action);
ZORV_API int ZORV_USB_GetSerActCnt(uint16_t* count);
ZORV_API int ZORV_USB_GetRstSerCnt(uint16_t* count);
/* Two transfers; the record is written only after both parts arrived. For
 * kinds other than 0-3 only the kind byte is stored. */
ZORV_API int ZORV_USB_GetSerActItem(uint16_t index, SerialAction* action);
ZORV_API int ZORV_USB_GetRstSerItem(uint16_t index, SerialAction* action);
ZORV_API int ZORV_USB_ExcSerailAction(uint16_t firstIndex);
ZORV_API int ZORV_USB_ExcResetSerail(uint16_t firstIndex);
/* mode 1 = terminate, 0 = pause */
ZORV_API int ZORV_USB_SerailActionStop(uint8_t mode);
ZORV_API int ZORV_USB_SerailActionContinue(void);

/* ---- configuration --------------------------------------------------------- */

ZORV_API int ZORV_USB_SetDriverParam(uint8_t axis, const DriverParam* param);
/* The axis byte is sent unchanged. */
ZORV_API int ZORV_USB_GetDriverParam(uint8_t axis, DriverParam* param);
ZORV_API int ZORV_USB_SetPortInTrigNor(const PortInTrigNor* trig);
/* The index byte is sent unchanged. */
ZORV_API int ZORV_USB_SetPortInTrigAdv(uint8_t index, const PortInTrigAdv* trig);

/* ---- firmware ------------------------------------------------------------ */

/* Sends one firmware frame and reads the acknowledgement with the given
 * time-out. Returns the bytes read (3) when the reply starts with 0xC0 and
 * echoes the frame's stage (the reply record is then filled); 0 for a
 * missing, short or mismatched reply (reply untouched); the write's result
 * when the write failed. */
ZORV_API int ZORV_USB_TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs);

#ifdef __cplusplus
}
#endif

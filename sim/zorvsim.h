/*
 * Control interface of the simulated controller.
 *
 * The simulator is built as a drop-in libusb-0.1.so.4: a process that finds
 * it first on LD_LIBRARY_PATH talks to the model below instead of a real
 * controller. Tests (and tools) reach these extra functions by linking the
 * simulator library directly; they are plain C exports of the same object.
 *
 * All functions are thread-safe. Time in the model runs on the wall clock by
 * default; zorvsim_use_manual_clock(1) freezes it so that tests advance it
 * explicitly with zorvsim_advance_ms() and never depend on real timing.
 *
 * Where the controller lives: with ZORVSIM_INPROCESS=1 the library keeps a
 * model of its own in the process. Otherwise it talks to a `zorvsim serve`
 * daemon over a Unix socket (ZORVSIM_SOCKET, default
 * $XDG_RUNTIME_DIR/zorvsim.sock): always when ZORVSIM_SOCKET is set (no
 * daemon then means no device on the bus), and with the default socket when
 * a daemon listens there at the first call (else the process keeps a model
 * of its own). Every function below then acts on the daemon's controller,
 * which all processes share.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "zorvrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZORVSIM_MAX_PACKET 64

/* One bulk transfer as the device saw it. */
typedef struct ZorvSimTransfer {
    uint64_t seq;  /* running number, from 0 after a reset */
    int endpoint;  /* 0x02 (OUT) or 0x82 (IN) */
    int requested; /* size argument passed by the host */
    int timeoutMs; /* time-out argument passed by the host */
    int result;    /* what the call returned */
    int length;    /* bytes carried, 0..64: for a write the bytes the
                                host offered (also when the write failed or was
                                cut short; see result), for a read the bytes
                                delivered */
    uint8_t bytes[ZORVSIM_MAX_PACKET];
    int64_t timeMs; /* model time of the transfer */
    int32_t pid;    /* process that made it */
} ZorvSimTransfer;

/* ---- where the controller lives ---- */
/* Talks to the daemon at socketPath from now on, or with NULL to the
 * process's own model. Handles opened before no longer reach the device.
 * Returns 1 when the controller answers. */
int zorvsim_use_daemon(const char* socketPath);
/* 1 when this process talks to a daemon, 0 when it has its own model. */
int zorvsim_daemon_mode(void);

/* Back to power-on state: plugged in, claimed by nobody, empty tables,
 * default parameters and versions, no faults armed, log cleared and
 * enabled, latency back to its default (ZORVSIM_LATENCY_US from the
 * environment, else 1000 us), wall clock. */
void zorvsim_reset(void);

/* ---- bus ---- */
void zorvsim_set_plugged(int plugged); /* 0 = unplugged; open handles then fail */
int zorvsim_is_plugged(void);
/* Make the next n calls of usb_open / usb_set_configuration /
 * usb_claim_interface / usb_close fail. */
void zorvsim_fail_open(int n);
void zorvsim_fail_set_configuration(int n);
void zorvsim_fail_claim(int n);
void zorvsim_fail_close(int n);
/* As zorvsim_fail_open, and each failed usb_open leaves errno at err, as
 * libusb does for a device node it may not open (EACCES, EPERM). */
void zorvsim_fail_open_errno(int n, int err);
/* Number of usb_open calls that returned a handle, and handles currently open. */
int zorvsim_open_count(void);
int zorvsim_open_handles(void);
/* Process id of the process that holds the claimed interface, 0 when none
 * does. A second process's claim fails with -16 (busy) meanwhile; a process
 * that ends, however, releases it. */
int zorvsim_claim_holder(void);
/* Power off and on: the device leaves the bus for the re-enumeration delay
 * (300 ms of model time by default) and comes back with its flash only. */
void zorvsim_power_cycle(void);
/* Flash (tables, driver parameters, triggers, versions) back to the
 * power-on defaults; a running sequence ends. */
void zorvsim_erase_flash(void);

/* ---- transfer faults and timing ---- */
void zorvsim_set_latency_us(unsigned us); /* added to every bulk transfer */
/* The device leaves the bus (as zorvsim_set_plugged(0)) just before request
 * k from now (0 = the next one). Requests are what a program asks of the
 * device itself: usb_open, usb_set_configuration, usb_claim_interface and
 * every bulk write and read (a bus scan, a release or a close is not one).
 * The request then fails as on a pulled cable (-19, or no handle from
 * usb_open), and so does every later one until it is plugged in again. A
 * negative k disarms it; so does zorvsim_reset. */
void zorvsim_unplug_before_request(int k);
/* Requests seen since the last zorvsim_reset, by every process. */
unsigned long zorvsim_request_count(void);
/* The next n bulk writes return `result` (0 or a negative error) and are not
 * seen by the model. */
void zorvsim_fail_writes(int n, int result);
/* The next n bulk writes accept only `bytes` bytes (a short write). */
void zorvsim_short_writes(int n, int bytes);
/* The next n bulk reads return `result` (0 or a negative error). */
void zorvsim_fail_reads(int n, int result);
/* The next n bulk reads deliver `drop` bytes fewer than a full reply. */
void zorvsim_short_reads(int n, int drop);
/* The next bulk read delivers these bytes (at most 64, truncated to the
 * size asked for) instead of whatever the device had pending, which is
 * dropped: for replies the controller would never send. */
void zorvsim_override_next_reply(const uint8_t* bytes, size_t len);

/* ---- log ---- */
void zorvsim_log_enable(int on);
void zorvsim_log_clear(void);
size_t zorvsim_log_count(void);
/* Copies entry i; returns 1, or 0 when i is out of range. */
int zorvsim_log_get(size_t i, ZorvSimTransfer* out);
/* Copies up to max entries whose seq is at least `seq`, oldest first;
 * returns how many. */
size_t zorvsim_log_since(uint64_t seq, ZorvSimTransfer* out, size_t max);

/* ---- clock ---- */
void zorvsim_use_manual_clock(int manual);
void zorvsim_advance_ms(unsigned ms); /* runs the model forward */

/* ---- ports ---- */
void zorvsim_set_inputs(uint16_t inputs); /* edges fire the stored triggers */
/* Input port `port` (1-10) makes one edge now and the opposite edge after
 * widthMs of model time. Returns 0 for a port out of range. */
int zorvsim_pulse_input(int port, unsigned widthMs);
uint16_t zorvsim_get_inputs(void);
uint16_t zorvsim_get_outputs(void);

/* ---- model state ---- */
void zorvsim_get_dev_status(DevStatus* out);
void zorvsim_set_versions(const DevVersion* v);
void zorvsim_get_versions(DevVersion* out);
int zorvsim_table_count(int resetTable); /* stored length */
/* Copies stored item i as its packed wire bytes (up to 88); returns the
 * packed length, or 0 when i is not stored. */
int zorvsim_table_item(int resetTable, int i, uint8_t* packed, int cap);
void zorvsim_get_driver_param(int axis, DriverParam* out);
void zorvsim_set_driver_param(int axis, const DriverParam* in);
void zorvsim_get_trig_nor(PortInTrigNor* out);
int zorvsim_get_trig_adv(int index, PortInTrigAdv* out); /* 1 when stored */
void zorvsim_get_sermot_status(SerMotStatus* out);
int zorvsim_sequence_running(void); /* 0 idle, 1 action, 2 reset table */
/* Packets the model ignored as unknown or malformed since the last reset,
 * and a short text about the last one (copied, NUL-terminated, into buf;
 * returns its full length). ZORVSIM_DEBUG=1 also prints each to stderr. */
uint64_t zorvsim_ignored_count(void);
size_t zorvsim_last_ignored(char* buf, size_t cap);
/* Model time in milliseconds (manual or wall clock). */
int64_t zorvsim_now_ms(void);

/* ---- firmware ---- */
void zorvsim_reject_fw_stage(int stage);         /* 0 = accept all */
void zorvsim_set_fw_reenumerate_ms(unsigned ms); /* absence after stages 1 and 5 */
/* Image received by the last completed update (stage 4 passed); returns its
 * size and copies up to cap bytes. */
size_t zorvsim_fw_image(uint8_t* out, size_t cap);
int zorvsim_fw_updates_completed(void);

#ifdef __cplusplus
}
#endif

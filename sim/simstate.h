/*
 * The state file of `zorvsim serve`: the controller's flash (tables, driver
 * parameters, triggers, versions) kept across runs of the daemon.
 *
 * Layout: the 8 bytes "ZSFLASH1", the payload length (uint32, little
 * endian), the payload (Controller::flashImage), and the CRC-32 of the
 * payload (uint32, little endian). Written to a temporary file beside it
 * and renamed over it, so a reader sees the old file or the new one, never
 * a part.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvsim {

uint32_t crc32(const uint8_t* data, size_t len);

/* The whole file for a payload. */
std::vector<uint8_t> encodeState(const std::vector<uint8_t>& payload);
/* The payload of a file's bytes; false (and why) when they are damaged. */
bool decodeState(const std::vector<uint8_t>& file, std::vector<uint8_t>* payload, std::string* why);

enum class StateLoad {
    Missing,  // no file yet: power-on defaults
    Loaded,   // payload filled
    Damaged,  // unreadable or damaged: set aside (see message)
    Failed    // damaged and could not be set aside, or not readable at all
};

/* Reads path. A damaged file is renamed to path + ".damaged-YYYYMMDD-HHMMSS"
 * (a number appended when that exists); message then says what happened. */
StateLoad loadStateFile(const std::string& path, std::vector<uint8_t>* payload, std::string* message);

/* Renames a damaged path aside as loadStateFile does; message says so. */
bool setStateAside(const std::string& path, const std::string& why, std::string* message);

/* Writes path atomically with the program's safe writer (temporary file,
 * fsync, rename, fsync of the folder; a symbolic link is followed). False
 * with the reason in *error. */
bool saveStateFile(const std::string& path, const std::vector<uint8_t>& payload, std::string* error);

/* Creates the folder of path (and its parents, mode 0700) when missing. */
bool makeParentDirs(const std::string& path, std::string* error);

}  // namespace zorvsim

// Reading a firmware image file ("*.bin", raw bytes) for the firmware
// update dialog, without any window.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "zorvrecords.h"

// The largest image the controller's loader takes (it refuses a larger size
// in stage 2): a larger file is refused before it is read.
constexpr uint64_t kMaxFirmwareImageBytes = ZORV_FW_MAX_IMAGE;

struct FirmwareImageFile {
    enum Status {
        Loaded,      // image holds the whole file (possibly empty)
        OpenFailed,  // the file could not be opened; error is the errno
        ReadFailed,  // opened, but reading failed; error is the errno
        TooLarge     // more than kMaxFirmwareImageBytes; size is what was seen
    };
    Status status = OpenFailed;
    QByteArray image;
    int error = 0;
    uint64_t size = 0;
};

// Reads the whole file at path with the bounded reader, up to its end (its
// size only reserves the buffer, so a file that changes while it is read
// gives what was actually read). A file larger than kMaxFirmwareImageBytes
// is refused before anything is allocated (one that grows beyond it while
// it is read, once it passes the bound). Only regular files are images: a
// directory gives ReadFailed with EISDIR, a device or pipe ReadFailed with
// EINVAL.
FirmwareImageFile LoadFirmwareImage(const QString& path);

// The message for a failed load, empty for a loaded one:
// "文件操作失败的原因是:<errno>（<the system's reason>）" for an open or read
// failure, a size text for TooLarge.
QString FirmwareImageMessage(const FirmwareImageFile& file);

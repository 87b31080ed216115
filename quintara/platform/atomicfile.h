// Writing a whole file safely from Qt code: plat::SafeWriteFile
// (safewrite.h) for QString paths and QByteArray contents. Every file the
// program and the command-line tool write goes through here.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include "platform/safewrite.h"

namespace plat {

// Replaces the file at path with data (symbolic links followed, never
// torn, a missing or read-only folder reported; see SafeWriteFile).
SafeWriteResult WriteFileAtomically(const QString& path, const QByteArray& data, mode_t newFileMode = 0666);

}  // namespace plat

/*
 * Passes a QString path and QByteArray contents on to SafeWriteFile as a locally encoded byte path
 * plus a pointer and length.
 */
#include "platform/atomicfile.h"

#include <QFile>

#include <cerrno>

namespace plat {

SafeWriteResult WriteFileAtomically(const QString& path, const QByteArray& data, mode_t newFileMode)
{
    // An empty path fails early with ENOENT at the ResolveTarget step.
    if (path.isEmpty()) {
        SafeWriteResult r;
        r.error = ENOENT;
        r.failedStep = SafeWriteStep::ResolveTarget;
        return r;
    }
    const QByteArray native = QFile::encodeName(path);
    return SafeWriteFile(std::string(native.constData(), static_cast<size_t>(native.size())), data.constData(),
                         static_cast<size_t>(data.size()), newFileMode);
}

}  // namespace plat

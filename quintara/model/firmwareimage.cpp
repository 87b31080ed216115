/*
 * Loads a firmware image through the platform's bounded reader and turns the reader's outcome into
 * a FirmwareImageFile status, which FirmwareImageMessage then turns into a translated text for the
 * dialog. The message depends only on the status, size and errno that LoadFirmwareImage filled in.
 */
#include "firmwareimage.h"

#include <QCoreApplication>
#include <QFile>

#include "platform/boundedread.h"

FirmwareImageFile LoadFirmwareImage(const QString& path)
{
    FirmwareImageFile file;
    // QFile::encodeName gives the path in the file system's 8-bit encoding, so a name with
    // non-ASCII characters reaches the reader as the system expects it.
    const plat::BoundedRead r =
        plat::ReadFileBounded(QFile::encodeName(path).toStdString(), kMaxFirmwareImageBytes, file.image, true);
    file.size = r.size;
    switch (r.status) {
    case plat::BoundedRead::Ok: file.status = FirmwareImageFile::Loaded; break;
    case plat::BoundedRead::TooLarge: file.status = FirmwareImageFile::TooLarge; break;
    case plat::BoundedRead::OpenFailed:
        file.status = FirmwareImageFile::OpenFailed;
        file.error = r.error;
        // After a failed open or read, size is reset to 0 and no longer reports a partial read;
        // TooLarge keeps the reader's size for its message.
        file.size = 0;
        break;
    case plat::BoundedRead::ReadFailed:
    // Any status the reader might add later is reported as a read failure with the reader's errno.
    default:
        file.status = FirmwareImageFile::ReadFailed;
        file.error = r.error;
        file.size = 0;
        break;
    }
    return file;
}

QString FirmwareImageMessage(const FirmwareImageFile& file)
{
    switch (file.status) {
    case FirmwareImageFile::Loaded: return QString();
    case FirmwareImageFile::TooLarge:
        return QCoreApplication::translate("firmware", "文件太大，无法更新：%1 字节，固件最多 %2 字节。")
            .arg(file.size)
            .arg(kMaxFirmwareImageBytes);
    case FirmwareImageFile::OpenFailed:
    case FirmwareImageFile::ReadFailed:
    default:
        return QCoreApplication::translate("firmware", "文件操作失败的原因是:%1（%2）")
            .arg(file.error)
            .arg(qt_error_string(file.error));
    }
}

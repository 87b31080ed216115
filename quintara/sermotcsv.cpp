/*
 * Formats sequence-motion status rows as CSV and saves them. The builders for headings, widths and
 * rows agree on the layout: three fixed columns, then four per axis. SaveSerMotCsv checks the
 * extension and whether a spreadsheet holds the file. It then writes GBK bytes to a temporary file
 * beside the target, gives that file the target's mode, syncs it and renames it over the target.
 */
#include "sermotcsv.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "serialactioncsv.h"

#include "platform/gbk.h"

QStringList SerMotColumnHeadings()
{
    QStringList headings{QStringLiteral("序号"), QStringLiteral("是否运行"),
                         QStringLiteral("当前运动序列号")};
    for (int i = 1; i <= ZORV_AXIS_COUNT; ++i) {
        headings << QStringLiteral("轴%1开始步进位置").arg(i) << QStringLiteral("轴%1开始编码位置").arg(i)
                 << QStringLiteral("轴%1移动步进值").arg(i) << QStringLiteral("轴%1移动编码值").arg(i);
    }
    return headings;
}

QList<int> SerMotColumnWidths()
{
    // These widths line up with SerMotColumnHeadings: 60, 80 and 120 for the three fixed columns,
    // then 130, 130, 120 and 120 for each axis.
    QList<int> widths{60, 80, 120};
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        widths << 130 << 130 << 120 << 120;
    return widths;
}

QStringList SerMotRowTexts(int rowNumber, const SerMotStatus& status)
{
    QStringList texts;
    texts.reserve(3 + 4 * ZORV_AXIS_COUNT);
    texts << QString::number(rowNumber)
          << (status.running != 0 ? QStringLiteral("是") : QStringLiteral("否"))
          << QString::number(unsigned(status.currentItem));
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i) {
        const SerMotAxis& a = status.axis[i];
        texts << QString::number(a.startStep) << QString::number(a.startEncoder)
              << QString::number(a.moveStep) << QString::number(a.moveEncoder);
    }
    return texts;
}

QByteArray SerMotCsvBytes(const QList<QStringList>& rows)
{
    QString text = SerMotColumnHeadings().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const QStringList& row : rows)
        text += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    return plat::toGbk(text);
}

bool IsFileOpenInOfficeSuite(const QString& path)
{
    return IsCsvOpenInSpreadsheet(path);
}

namespace {

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        // A write interrupted by a signal is retried. A zero-byte write counts as a failure, so
        // the loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Mode of a new file as the operator's umask makes it, or the mode of the
// file being replaced.
mode_t TargetMode(const QByteArray& target)
{
    struct stat st;
    if (::stat(target.constData(), &st) == 0)
        return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is set to 0 and restored at once; e.g. a
    // umask of 022 gives mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

SerMotSaveResult SaveSerMotCsv(const QString& path, const QList<QStringList>& rows,
                               int* errorCause)
{
    if (QFileInfo(path).suffix() != QLatin1String("csv"))
        return SerMotSaveResult::WrongExtension;
    if (IsFileOpenInOfficeSuite(path))
        return SerMotSaveResult::OpenElsewhere;

    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return SerMotSaveResult::CannotCreate;
    const QByteArray bytes = SerMotCsvBytes(rows);
    int err = 0;
    // errno may be zero after a zero-byte write, so EIO is recorded in that case.
    if (::fchmod(fd, TargetMode(target)) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0)
        err = errno ? errno : EIO;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    // The rename runs only after a full write, sync and close, so the target is replaced by a
    // whole file or not at all.
    if (err == 0 && ::rename(temp.constData(), target.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.constData());
        if (errorCause)
            *errorCause = CsvCauseFromErrno(err);
        return SerMotSaveResult::WriteFailed;
    }
    return SerMotSaveResult::Saved;
}

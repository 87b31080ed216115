/*
 * Builds the texts of the sequence motion list and the bytes of its CSV file. There are three
 * leading columns plus four per axis, with headings and widths in the same order. Row texts hold
 * the untranslated source strings, and SerMotShownText translates only the running flag for
 * display, so a saved file reads the same in every language. SaveSerMotCsv checks the suffix
 * first, then the spreadsheet lock, and only then writes atomically. It maps the step at which a
 * write failed onto its result.
 */
#include "frame/sermotcsv.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "serialactioncsv.h"

#include "platform/atomicfile.h"
#include "platform/gbk.h"

namespace {

// QT_TRANSLATE_NOOP only marks these strings for translation; the pointers stay the source texts
// that the file holds.
const char* const kRunning = QT_TRANSLATE_NOOP("CSerMotStatPane", "是");
const char* const kNotRunning = QT_TRANSLATE_NOOP("CSerMotStatPane", "否");

}  // namespace

QStringList SerMotColumnHeadings(bool shown)
{
    // With shown false the headings stay untranslated, which is what SerMotCsvBytes writes into
    // the file.
    const auto text = [shown](const char* source) {
        return shown ? QCoreApplication::translate("CSerMotStatPane", source) : QString::fromUtf8(source);
    };
    QStringList headings{text(QT_TRANSLATE_NOOP("CSerMotStatPane", "序号")),
                         text(QT_TRANSLATE_NOOP("CSerMotStatPane", "是否运行")),
                         text(QT_TRANSLATE_NOOP("CSerMotStatPane", "当前运动序列号"))};
    // The translation is looked up before .arg, so each translated text must still carry the %1
    // that receives the axis number.
    for (int i = 1; i <= ZORV_AXIS_COUNT; ++i) {
        headings << text(QT_TRANSLATE_NOOP("CSerMotStatPane", "轴%1开始步进位置")).arg(i)
                 << text(QT_TRANSLATE_NOOP("CSerMotStatPane", "轴%1开始编码位置")).arg(i)
                 << text(QT_TRANSLATE_NOOP("CSerMotStatPane", "轴%1移动步进值")).arg(i)
                 << text(QT_TRANSLATE_NOOP("CSerMotStatPane", "轴%1移动编码值")).arg(i);
    }
    return headings;
}

QString SerMotShownText(const QString& rowText)
{
    // Only an exact match with the source "是" or "否" is translated; numbers and every other text
    // pass through unchanged.
    for (const char* source : {kRunning, kNotRunning}) {
        if (rowText == QString::fromUtf8(source))
            return QCoreApplication::translate("CSerMotStatPane", source);
    }
    return rowText;
}

QList<int> SerMotColumnWidths()
{
    // These are the three leading columns' widths; each axis then adds four, matching the heading
    // order.
    QList<int> widths{60, 80, 120};
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        widths << 130 << 130 << 120 << 120;
    return widths;
}

QStringList SerMotRowTexts(int rowNumber, const SerMotStatus& status)
{
    QStringList texts;
    texts.reserve(3 + 4 * ZORV_AXIS_COUNT);
    // Any nonzero running value is written as running.
    texts << QString::number(rowNumber) << QString::fromUtf8(status.running != 0 ? kRunning : kNotRunning)
          << QString::number(unsigned(status.currentItem));
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i) {
        const SerMotAxis& a = status.axis[i];
        texts << QString::number(a.startStep) << QString::number(a.startEncoder) << QString::number(a.moveStep)
              << QString::number(a.moveEncoder);
    }
    return texts;
}

QByteArray SerMotCsvBytes(const QList<QStringList>& rows)
{
    // The default shown = false puts the untranslated headings into the file.
    QString text = SerMotColumnHeadings().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const QStringList& row : rows)
        text += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    return plat::toGbk(text);
}

bool IsFileOpenInOfficeSuite(const QString& path)
{
    return IsCsvOpenInSpreadsheet(path);
}

SerMotSaveResult SaveSerMotCsv(const QString& path, const QList<QStringList>& rows, int* errorCause)
{
    // The suffix check is case-sensitive, so "log.CSV" gives WrongExtension; both checks return
    // before anything is written.
    if (QFileInfo(path).suffix() != QLatin1String("csv"))
        return SerMotSaveResult::WrongExtension;
    if (IsFileOpenInOfficeSuite(path))
        return SerMotSaveResult::OpenElsewhere;

    const plat::SafeWriteResult w = plat::WriteFileAtomically(path, SerMotCsvBytes(rows));
    if (!w.ok()) {
        // errorCause may be null, and it is written only when the save fails.
        if (errorCause)
            *errorCause = CsvCauseFromErrno(w.error);
        // This comparison depends on the order of SafeWriteStep. A failure at or before creating
        // the temporary file means nothing was written, so it gives CannotCreate; a failure at any
        // later step gives WriteFailed.
        return w.failedStep <= plat::SafeWriteStep::CreateTemp ? SerMotSaveResult::CannotCreate
                                                               : SerMotSaveResult::WriteFailed;
    }
    return SerMotSaveResult::Saved;
}

#include "frame/sermotcsv.h"

#include <QFileInfo>

#include "serialactioncsv.h"

#include "platform/atomicfile.h"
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


SerMotSaveResult SaveSerMotCsv(const QString& path, const QList<QStringList>& rows,
                               int* errorCause)
{
    if (QFileInfo(path).suffix() != QLatin1String("csv"))
        return SerMotSaveResult::WrongExtension;
    if (IsFileOpenInOfficeSuite(path))
        return SerMotSaveResult::OpenElsewhere;

    const plat::SafeWriteResult w = plat::WriteFileAtomically(path, SerMotCsvBytes(rows));
    if (!w.ok()) {
        if (errorCause)
            *errorCause = CsvCauseFromErrno(w.error);
        return w.failedStep <= plat::SafeWriteStep::CreateTemp ? SerMotSaveResult::CannotCreate
                                                              : SerMotSaveResult::WriteFailed;
    }
    return SerMotSaveResult::Saved;
}

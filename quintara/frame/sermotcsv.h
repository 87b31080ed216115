// Widget-free parts of the sequence motion information list: the texts of
// one row, the file text of a saved list, the check for a file held open by
// an office suite, and the save itself.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "zorvrecords.h"

// The 27 column headings in list order: "序号", "是否运行", "当前运动序列号",
// then per axis "轴N开始步进位置", "轴N开始编码位置", "轴N移动步进值",
// "轴N移动编码值". These are the file's headings, the same whatever the
// language of the program; translated (shown = true) they are the list's
// column headings.
QStringList SerMotColumnHeadings(bool shown = false);
// Column widths in pixels, in the same order.
QList<int> SerMotColumnWidths();

// The 27 texts of the row numbered rowNumber for a progress record, as the
// file holds them ("是"/"否" for running, in any language of the program).
QStringList SerMotRowTexts(int rowNumber, const SerMotStatus& status);
// A row text as the list shows it: "是" and "否" translated, numbers as they
// are.
QString SerMotShownText(const QString& rowText);

// The file contents for the given rows: the 27 headings, then one line per
// row; values separated by commas, no quoting, every line ending in CR LF,
// the whole encoded in GBK without a byte order mark.
QByteArray SerMotCsvBytes(const QList<QStringList>& rows);

// True when an office suite (LibreOffice, OpenOffice) holds path open: it
// keeps the lock file ".~lock.<name>#" beside the file while it does. The
// same check as the action list files make.
bool IsFileOpenInOfficeSuite(const QString& path);

// Outcome of SaveSerMotCsv.
enum class SerMotSaveResult {
    Saved,
    WrongExtension,  // the suffix is not exactly "csv": nothing was done
    OpenElsewhere,   // an office suite holds the file open
    CannotCreate,    // the file could not be created (a missing folder, or one without
                     // write permission): nothing was written; *errorCause holds the cause
    WriteFailed      // writing failed; *errorCause holds the cause
};

// Saves rows to path with the program's one safe writer
// (plat::WriteFileAtomically): a temporary file beside it is renamed over
// path only after the whole text was written, so a failed save never leaves
// a truncated file behind, and through a symbolic link the file it points
// to is replaced. On CannotCreate and WriteFailed errorCause receives the
// file error cause shown in "文件操作失败的原因是:%d" (the numbering of the
// action list files, CsvCauseFromErrno).
SerMotSaveResult SaveSerMotCsv(const QString& path, const QList<QStringList>& rows, int* errorCause);

// Action list files: one CSV line per item, GBK text without byte-order
// mark, CR LF line ends, no quoting. The functions work on the widget-free
// model, so the list widget, the command-line tool and the tests share them.
//
// Layout (current): header line, then per item
//   name,kind,<fields of the kind>
//   kind 0: mode,valueType,targetPos,acc,dec,speed,minSpeed,direction,axis
//   kind 1: six groups of the eight axis fields, then thirdPointX,
//           thirdPointY,syncAxisX,syncAxisY,thirdPointType
//   kind 2: the PortOut word in base 2;  kind 3: the delay in ms;
//   kinds 4 and 5: 0.
// Floats carry three decimals with '.' as the decimal point, whatever the
// locale. The old layout has no valueType in its axis groups and holds step
// counts as targets.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class CSerialActionModel;
class CDrvDerive;

// Cause numbers of "文件操作失败的原因是:%d". They follow the file-exception
// causes of the framework the files come from, mapped from errno:
enum CsvFileCause {
    kCsvCauseNone = 0,
    kCsvCauseGeneric = 1,       // any other errno
    kCsvCauseFileNotFound = 2,  // ENOENT
    kCsvCauseBadPath = 3,       // ENOTDIR, ENAMETOOLONG, ELOOP
    kCsvCauseTooManyOpen = 4,   // EMFILE, ENFILE
    kCsvCauseAccessDenied = 5,  // EACCES, EPERM, EROFS, ETXTBSY
    kCsvCauseInvalidFile = 6,   // EBADF, EISDIR
    kCsvCauseHardIo = 10,       // EIO
    kCsvCauseDiskFull = 13,     // ENOSPC, EDQUOT, EFBIG
};
int CsvCauseFromErrno(int err);
// "文件操作失败的原因是:%d" filled with the cause.
QString CsvFileErrorText(int cause);

enum class CsvLayout { Current, Old };

struct CsvSaveResult {
    bool opened = false;  // false: the file could not be created (a missing folder, or one
                          // without write permission)
    int cause = 0;        // nonzero: the save failed, whether at creating or writing
    int sysError = 0;     // errno of the failed call, for messages of the command-line tool
    bool ok() const { return opened && cause == 0; }
};

// The largest table file read: a full table of 1200 items takes well under
// 1 MB even with every number at its widest, and the controller numbers its
// items with 16 bits. A file beyond either bound is no table and is refused
// whole, so that no file can make the program ask for gigabytes.
constexpr qint64 kCsvMaxFileBytes = 32 * 1024 * 1024;
constexpr int kCsvMaxItems = 65536;

// A value of the file that its field cannot hold: the item keeps, and a
// download sends, what the reading rules make of it (an integer modulo its
// field width, a kind above 5 as 3, a value type above 1 as 0, a number
// beyond the float range as the largest float, ...).
struct CsvValueNote {
    int line = 0;    // 1-based
    int column = 0;  // 1-based byte position of the field in its line
    QString field;   // "speed", "delay", "kind", ...
    QString text;    // the field as the file has it
    QString range;   // what the field holds: "0-65535", "0-5", ...
    QString sent;    // the value the item holds instead
};
// Notes kept in a load result; further ones are only counted.
constexpr int kCsvMaxValueNotes = 100;

struct CsvLoadResult {
    bool opened = false;             // false: the file could not be opened; the list is unchanged
    int cause = 0;                   // nonzero: reading failed; the list is unchanged
    int sysError = 0;                // errno of the failed open or read
    bool tooLarge = false;           // beyond kCsvMaxFileBytes or kCsvMaxItems lines; the list is unchanged
    qint64 fileBytes = 0;            // with tooLarge: the size found (at least the bytes read)
    int items = 0;                   // items now in the list
    int stopLine = 0;                // 1-based line number of the first malformed line, 0 if none
    bool stopLineKept = false;       // that line's item was still added (see the third-point type rule)
    QString stopReason;              // what was wrong with it, in English (for the command-line tool)
    bool wholeFile = false;          // every line after the header was imported (a kept stop line
                                     // counts when only blank lines follow it)
    bool currentHeader = false;      // the first line is the current layout's header (ActionsCsvHeader)
    QList<CsvValueNote> valueNotes;  // values that do not fit their field, in file order (at most
                                     // kCsvMaxValueNotes)
    int valueNoteCount = 0;          // all such values of the items read
};

// What the editors tell the operator about a file refused as too large,
// and about an import that ended at a malformed line (its number and how
// many items were read before it; those stay in the list).
QString CsvTooLargeText();
QString CsvStoppedText(const CsvLoadResult& r);

// The whole text of a file for the model (header and one line per item).
QByteArray FormatActionsCsv(const CSerialActionModel& model);
// The header line, CR LF included, as GBK bytes.
QByteArray ActionsCsvHeader();

// Replaces the model's items with those of the text (header line first).
// The first line that breaks a rule ends the import: the items before it
// stay, it and the rest are ignored. Blank lines at the end of the text
// are no lines of the table (an empty line before further lines is one
// that breaks the rules). No capacity limit applies, but a text
// beyond kCsvMaxFileBytes or kCsvMaxItems lines is refused (tooLarge) and
// leaves the model as it was. Every number read is finite. `steps`
// supplies the steps per millimetre for the old layout (may be null for the
// current layout).
CsvLoadResult ParseActionsCsv(CSerialActionModel& model, const QByteArray& text, CsvLayout layout = CsvLayout::Current,
                              const CDrvDerive* steps = nullptr);

// Writes the model to path with the program's one safe writer
// (plat::WriteFileAtomically): the text goes to a temporary file beside the
// target that then replaces it, so the file is always the old or the new
// one; through a symbolic link the file it points to is replaced.
CsvSaveResult SaveActionsCsv(const CSerialActionModel& model, const QString& path);
CsvLoadResult LoadActionsCsv(CSerialActionModel& model, const QString& path);
CsvLoadResult LoadOldActionsCsv(CSerialActionModel& model, const QString& path, const CDrvDerive& steps);

// True when LibreOffice or OpenOffice holds the file open: its lock file
// ".~lock.NAME#" lies beside it.
bool IsCsvOpenInSpreadsheet(const QString& path);

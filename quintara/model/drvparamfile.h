// The driver parameters of the controller's seven records (axes 1-6 and a
// seventh that is stored and derived like the others but never shown or
// sent), their files and the grid texts of one axis row.
//
// Files: a driver parameter file ("*.zqddp") and AppInfo/DriverInfo.ini are
// both profile files with section "MotionInfo" and one key, "DrviverParam"
// (sic: the name the files have always carried), whose value is the seven
// 24-byte records (168 bytes) as a profile struct.
//
// Widget-free (Qt Core only): the driver parameter editor, the command-line
// tool and the tests share it.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/boundedread.h"
#include "zorvrecords.h"

class CDrvDerive;

class CDrvParamRecords {
public:
    static constexpr int kRecordCount = 7;
    static constexpr int kAxisCount = ZORV_AXIS_COUNT;
    static constexpr int kBytes = kRecordCount * static_cast<int>(sizeof(DriverParam));  // 168
    // Code that replaces a stored subdivision code above 14 (25600 steps).
    static constexpr uint8_t kFallbackMicrostep = 5;

    // Seven records of DefaultRecord().
    CDrvParamRecords();

    // Driver off, code 5 (25600 steps), maximum travel 1800.0, hidden value
    // 0, 100.0 per revolution, reset speed 100, reset buffer 2, direction not
    // reversed, both limit stops on, both polarity inversions off, both
    // controller-wide switches off.
    static DriverParam DefaultRecord();

    // Record r (0-6). r outside that range is the caller's error.
    DriverParam& operator[](int r) { return m_records[r]; }
    const DriverParam& operator[](int r) const { return m_records[r]; }
    DriverParam* data() { return m_records; }
    const DriverParam* data() const { return m_records; }

    // Replaces every subdivision code above 14 by 5 (what a loaded file or
    // settings value goes through before it is used).
    void NormaliseCodes();
    // Derives the speed ceiling and steps per millimetre of every record
    // into derive (records with a code above 14 leave theirs unchanged).
    void DeriveAll(CDrvDerive& derive) const;

    bool operator==(const CDrvParamRecords& other) const;
    bool operator!=(const CDrvParamRecords& other) const { return !(*this == other); }

private:
    DriverParam m_records[kRecordCount];
};

// ---- files ------------------------------------------------------------------

// "MotionInfo" and "DrviverParam".
QString DrvParamSection();
QString DrvParamKey();

// The editor's settings file: plat::AppInfoPath("DriverInfo.ini").
QString DriverInfoFile();

// True when the extension of path (after its last '.') is exactly "zqddp";
// the case counts ("a.ZQDDP" is not a driver parameter file).
bool IsDrvParamFileName(const QString& path);

// Reads the seven records of a driver parameter file or DriverInfo.ini as
// they are stored (no code is normalised). Returns false and leaves records
// untouched when the file, section or key is missing or the value is not
// exactly 168 bytes with a matching checksum.
bool ReadDrvParamFile(const QString& path, CDrvParamRecords* records);

// Writes the seven records under "DrviverParam" of "MotionInfo"; every other
// line of an existing file is kept. Returns false when the file cannot be
// written (a missing folder is never created), with the errno in *error
// when error is not null (plat::WritePrivateProfileString tells which).
bool WriteDrvParamFile(const QString& path, const CDrvParamRecords& records, int* error = nullptr);

// Loading as the editor does it: ReadDrvParamFile, then (only if that
// succeeded) NormaliseCodes and, when derive is not null, DeriveAll into it.
// Returns what ReadDrvParamFile returned.
bool LoadDrvParamFile(const QString& path, CDrvParamRecords* records, CDrvDerive* derive);

// How loading a driver parameter file went, for messages that tell a file
// that cannot be read from one without valid parameters.
struct DrvParamFileRead {
    plat::BoundedRead file;  // reading the file (bounded: plat::kProfileMaxBytes)
    bool hasValue = false;   // the file was read and holds a valid value
    bool ok() const { return file.ok() && hasValue; }
};
// LoadDrvParamFile with the reason of a failure.
DrvParamFileRead LoadDrvParamFileReporting(const QString& path, CDrvParamRecords* records, CDrvDerive* derive);

// ---- grid texts of one axis row ---------------------------------------------

// Columns of the editor's grid.
enum DrvParamColumn {
    kColAxisButton = 0,   // "轴序号": the "轴%d设置" button
    kColDriveEnable = 1,  // check boxes 1-6
    kColDirReversed = 2,
    kColStopAtNegLimit = 3,
    kColStopAtPosLimit = 4,
    kColNegLimitInverted = 5,
    kColPosLimitInverted = 6,
    kColMicrostep = 7,     // choice of MicrostepChoices()
    kColMaxTravel = 8,     // "%.03f"
    kColTravelPerRev = 9,  // "%.03f"
    kColResetSpeed = 10,   // "%d"
    kColResetBuffer = 11,  // "%d"
    kDrvParamColumnCount = 12
};

// Header texts and initial widths of the twelve columns.
QStringList DrvParamHeaders();
int DrvParamColumnWidth(int column);

// "轴%d设置" for axis 1-6.
QString DrvParamAxisButtonText(int axisNumber);

// The seven texts the subdivision choice offers: "800" ... "51200" (codes 0-6).
QStringList MicrostepChoices();

// What the subdivision cell shows for a code: the steps per revolution for
// 0-14 (codes 7-14 are valid and a controller may report them, though the
// choice list does not offer them), "代码%d" for a code above 14 (which only
// a controller can deliver; files are normalised).
QString MicrostepCellText(int code);

// One grid row: check states, the subdivision choice's code and texts.
struct DrvParamRow {
    bool checks[6] = {};   // columns 1-6: driveEnable, dirReversed, stopAtNegLimit,
                           // stopAtPosLimit, negLimitInverted, posLimitInverted
    int microstep = -1;    // column 7: the choice's code (its entry 0-6, or a
                           // kept code the list does not offer); -1 none
    QString maxTravel;     // column 8
    QString travelPerRev;  // column 9
    QString resetSpeed;    // column 10
    QString resetBuffer;   // column 11
};

// The row that shows record p (flags as checks when nonzero, the code as
// it is, the travels with "%.03f", the integers with "%d").
DrvParamRow DrvParamRowFromRecord(const DriverParam& p);

// Takes a row into record *p, as the editor's CollectInput does: the check
// boxes as 0/1; the subdivision code as the row holds it (-1 keeps the
// record's), so a code 7-14 shown as its steps is written back as it was;
// the travels by their leading decimal number (none gives 0.0), except that
// a text still equal to what DrvParamRowFromRecord shows for the record's
// value keeps that value with all its digits (an unedited cell never loses
// the precision "%.03f" cannot show); the reset speed modulo 65536 and the
// reset buffer modulo 256 of their leading integers; autoResetOnPower and
// autoRepeatTable from the two switches. spareValue is kept.
void DrvParamRowToRecord(const DrvParamRow& row, bool autoResetOnPower, bool autoRepeatTable, DriverParam* p);

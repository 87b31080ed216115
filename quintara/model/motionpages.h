// The widget-free side of the four motion pages of the action operation
// window (single-axis, multi-axis, port output, delay): the texts of their
// choice lists, the records' initial values, the checks applied after a
// record was read from a file, the conversion between a grid row's texts and
// an axis record, and the rules of the multi-axis page. The pages are thin
// windows over these functions; the sequence editors use them too when they
// build actions from the pages' values.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include "zorvrecords.h"

namespace motionpage {

// Rows of the two grids: one per axis, axis index = row.
constexpr int kAxisRows = 6;
// Records of the single-axis page: axes 1-6 and a seventh that is kept for
// the files only (never shown or edited).
constexpr int kSelfRecords = 7;
using SelfMotionRecords = std::array<SelfMotion, kSelfRecords>;

// ---- choice lists (index = stored code) -----------------------------------
// "移动", "移动距离", "移动到", "复位": single-axis mode codes 0-3.
QStringList SelfModeTexts();
// "无运动" ... "圆弧移动到": synchronized mode codes 0-8.
QStringList SynModeTexts();
// "毫米", "步进值".
QStringList ValueTypeTexts();
// "反向", "正向".
QStringList DirectionTexts();
// "轴0" ... "轴5": the sync axis lists of the multi-axis page.
QStringList SyncAxisTexts();
// "圆心点", "经过点": the kind of the arc's third point.
QStringList ThirdPointTypeTexts();
// "PO1" ... "PO10": item k stands for bit k of the PortOut word.
QStringList PortTexts();
// "无操作" ... "清零操作": PortOut operation codes 0-6.
QStringList PortOpTexts();

// Highest codes the loads accept before they replace them.
constexpr uint8_t kMaxSelfMode = 3;
constexpr uint8_t kMaxSynMode = 8;
// Synchronized modes above this one are the interpolated ones (5-8).
constexpr uint8_t kLastPlainSynMode = 4;
constexpr uint8_t kSynModeReset = 4;

// ---- initial values ------------------------------------------------------------
// Mode 2 ("移动到"), millimetres, target 0.0, acceleration, deceleration and
// speed 100, minimum speed 0, direction 1 ("正向").
SelfMotion InitialSelfMotion();
SelfMotionRecords InitialSelfMotions();
// Every axis mode 0 ("无运动") and otherwise as InitialSelfMotion; third
// point 0.0 / 0.0, kind 0, X axis 0, Y axis 1.
SynMotion InitialSynMotion();
constexpr uint16_t kInitialPortOut = 0;
constexpr uint32_t kInitialDelay = 10;
constexpr uint32_t kMinDelay = 1;
constexpr uint32_t kMaxDelay = 20000;

// ---- checks after a read ---------------------------------------------------------
// Every mode above 3 becomes 2 (all seven records). Used by both files.
void CheckSelfModes(SelfMotionRecords* records);
// Every axis mode above 8 becomes 0. The parameter file checks only this.
void CheckSynModes(SynMotion* motion);
// The settings file's checks: the modes as CheckSynModes, an X axis above 5
// becomes 0, a Y axis above 5 becomes 1, a third-point kind above 1 becomes 0.
void CheckSynSettings(SynMotion* motion);
// The settings file's check of the PortOut word: operation 7 becomes 1
// ("设置操作"); every other bit is kept.
uint16_t CheckPortOutSettings(uint16_t portOut);
// The settings file's check of the delay: 0 or above 20000 becomes 10.
uint32_t CheckDelaySettings(uint32_t delay);

// ---- grid texts ------------------------------------------------------------------
// Columns 0-6 of both grids.
enum AxisColumn { kColMode = 0, kColValueType, kColTarget, kColAcc, kColDec, kColSpeed, kColDirection, kAxisColumns };

// Columns 0-6 of an axis row as the grids hold them: the three choices as
// codes (index into their list; a code without entry is shown by the grid
// as such and kept), the four numbers as texts. The minimum speed has no
// column.
struct AxisRow {
    int mode = -1;
    int valueType = -1;
    QString target;
    QString acc;
    QString dec;
    QString speed;
    int direction = -1;
};

// The row showing record: codes as they are, the target with "%.03f", the
// integers with "%d" (plat::FloatToText, plat::IntToText: the C locale's
// '.' whatever the operator's locale).
AxisRow AxisRowOf(const SelfMotion& record);
// Reads a row into record: choices by SelectionCode, the target by the
// leading number of its text as a 32-bit float (plat::LeadingFloat; no
// number gives 0.0), acceleration, deceleration and speed by the leading
// integer modulo 65536 (plat::LeadingUInt16: "70000" gives 4464, "-1"
// 65535, "12abc" 12). The minimum speed is not touched.
void ReadAxisRow(const AxisRow& row, SelfMotion* record);

// ---- multi-axis page rules ---------------------------------------------------------
// False when mode is an interpolated mode (5-8) and axis is neither the X
// nor the Y sync axis (syncX / syncY are list selections, -1 for none).
bool IsSynModeAllowed(int mode, int axis, int syncX, int syncY);
// The X list's selection after the operator picked `picked` while the Y list
// shows syncY: when they clash X moves to syncY-1, or to 5 when syncY is 0.
int SyncXAfterPick(int picked, int syncY);
// The Y list's selection after the operator picked `picked` while the X list
// shows syncX: when they clash Y moves to syncX+1, or to 0 when syncX is 5.
int SyncYAfterPick(int picked, int syncX);
// The move "所有轴复位" sends: every axis mode 4 ("复位") with the
// acceleration, deceleration and speed of its row in current; every other
// field 0 (third point, kind and sync axes included).
SynMotion ResetAllMotion(const SynMotion& current);
// A list selection or choice cell code as the record stores it: the entry's
// index, a code without entry as the cell kept it, -1 (none) as 255.
uint8_t SelectionCode(int selection);
// The list selection showing code: code when below count, else -1.
int CodeSelection(uint8_t code, int count);

// ---- port output page -----------------------------------------------------------------
constexpr int kPortCount = 10;
constexpr uint16_t kPortBitsMask = 0x03FF;
// Operation field, bits 10-12.
int PortOutOperation(uint16_t portOut);
// portOut with the operation field set to operationIndex AND 7 (so a missing
// selection, -1, gives 7) and bits 0-9 set from the ten port states; bits
// 13-15 keep their value.
uint16_t ComposePortOut(uint16_t portOut, int operationIndex, const std::array<bool, kPortCount>& ports);
bool PortBit(uint16_t portOut, int port);
// The word of "清除端口输出": operation 1 ("设置操作") with no port bits.
constexpr uint16_t kClearPortsWord = 0x0400;

// ---- delay page -------------------------------------------------------------------------
enum class DelayReading { Ok, NotANumber, OutOfRange };
// Reads the delay edit box's text: a whole decimal integer (blanks around
// allowed) in 1-20000 gives Ok. A number outside that range gives
// OutOfRange and still stores the value as typed (truncated to 32 bits), as
// the dialog data exchange does; a text that is not a number gives
// NotANumber and leaves *delay untouched.
DelayReading ReadDelayText(const QString& text, uint32_t* delay);

}  // namespace motionpage

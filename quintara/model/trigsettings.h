// Input trigger records as the trigger editor builds, shows and stores
// them, without its widgets.
//
// Port entries of the editor's lists: 0-9 = PI1-PI10, 10 = "无" (no port).
// Port entry s is bit s of a 16-bit word, so "无" is bit 10 (0x0400) where a
// rule keeps it. Edge entries: 0 = "从1到0", 1 = "从0到1".
//
// AppInfo/PITrgInfo.ini, section "PITrgInfo", holds three profile structs:
//   "PITrgNorInfo"  16 bytes: the PortInTrigNor built from the lists;
//   "PITrgAdvInfo"  14 bytes: the extended-entry controls (AdvControls);
//   "PITrgAdvList"  81 bytes: the number of entries, then ten 8-byte slots.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "zorvrecords.h"

namespace trig {

constexpr int kPortNone = 10;  // list entry "无"
constexpr int kPortEntries = 11;
constexpr int kMaxAdvEntries = 10;
constexpr int kMinOffset = -1000;
constexpr int kMaxOffset = 1000;
constexpr int kMinJump = 0;
constexpr int kMaxJump = 1000;

// "PI1" ... "PI10", "无".
QStringList PortTexts();
// "从1到0", "从0到1".
QStringList EdgeTexts();
// "端口输出", "动作序列偏移", "动作序列跳转".
QStringList ActionTypeTexts();
// "设置操作", "或操作", "与操作" (entries 0-2 = operation codes 1-3).
QStringList PortOpTexts();

// The five standard rules, in the order of their lists.
enum Rule { kStart = 0, kAndStart = 1, kPause = 2, kStop = 3, kReset = 4, kRuleCount = 5 };

// The selections of the standard lists: port entry 0-10 and edge entry 0-1
// per rule. Initially "无" and "从1到0" everywhere.
struct NorSelection {
    int port[kRuleCount] = {kPortNone, kPortNone, kPortNone, kPortNone, kPortNone};
    int edge[kRuleCount] = {0, 0, 0, 0, 0};
    bool operator==(const NorSelection& o) const;
};

// The standard record: per rule mask = bit of the port entry, level = that
// bit when the edge is "从0到1"; the start rule ORs its two ports and edges.
PortInTrigNor BuildNor(const NorSelection& sel);

// The load-time check: each word whose low 11 bits exceed its bound is
// replaced whole (startMask above 0x600 becomes 0x600, startLevel above 0x600
// becomes 0; the other masks above 0x400 become 0x400, the other levels
// above 0x400 become 0).
PortInTrigNor CheckNor(const PortInTrigNor& nor);

// Shows a (checked) record in the lists: the lowest set bit s (0-10) of a
// mask selects port entry s and the level's bit s the edge; the start mask's
// next set bit does the same for the and-start lists. A rule whose mask has
// no bit among 0-10 leaves its lists as they are.
void ShowNor(const PortInTrigNor& nor, NorSelection* sel);

// The extended-entry controls.
struct AdvControls {
    int port = kPortNone;  // list 1082, 0-10
    int edge = 0;          // list 1083
    int type = 0;          // list 1084, ZORV_TRIGADV_*
    uint16_t poBits = 0;   // check boxes PO1-PO10 as bits 0-9
    int offset = 0;        // "偏移数值", -1000..1000
    int jump = 0;          // "跳转数值", 0..1000
    int op = 0;            // list 1100, 0-2
    bool operator==(const AdvControls& o) const;
};

// The entry the controls describe: mask = port bit (0 for "无"), level =
// that bit for "从0到1", the action value by type (port output: PO bits and
// the operation code op+1 in bits 10-12; offset; jump), the type in bits
// 13-15 of control.
PortInTrigAdv BuildAdv(const AdvControls& c);

// The controls an entry tells, the reverse of BuildAdv: the port of the
// lowest mask bit among PI1-PI10 ("无" when there is none), the edge
// "从0到1" when the level has that bit, the type of bits 13-15 of control
// (as it is, also a damaged 3-7), the PO bits and the operation entry of a
// port output (entry 0, "设置操作", also for the codes 0 and 4-7, as the
// list shows them), the offset or the jump value.
AdvControls ControlsOfEntry(const PortInTrigAdv& entry);

// The four texts of a list row: "PI值", "掩码值", "动作类型", "动作值".
struct AdvRowTexts {
    QString level;
    QString mask;
    QString type;
    QString value;
};

// Row texts of an entry, all taken from the entry itself: level and mask
// as ten-digit binary numbers; the type's text ("类型%d" for a damaged type
// 3-7); the value: the offset (signed) or the jump value ("%d"), or for a
// port output the operation's text ("设置操作" also for the codes 0 and
// 4-7), ':' and the ten PO bits in binary.
AdvRowTexts RowTexts(const PortInTrigAdv& entry);

// A word as a binary number of at least ten digits, zero-padded on the left.
QString Binary10(uint16_t word);

// ---- the settings file --------------------------------------------------------------

QString SettingsFile();  // plat::AppInfoPath("PITrgInfo.ini")

// Each Read* returns false and leaves its output untouched when its key is
// missing or damaged (wrong length or checksum).

// "PITrgNorInfo" as stored (apply CheckNor before showing it).
bool ReadNor(const QString& file, PortInTrigNor* nor);
// The writers return false when the file cannot be written, with the errno
// in *error when error is not null (plat::WritePrivateProfileString).
bool WriteNor(const QString& file, const PortInTrigNor& nor, int* error = nullptr);

// "PITrgAdvInfo" with its load-time checks: the lowest set bit s (0-10) of
// the port word selects the port (no such bit keeps the port) and the edge
// word's bit s the edge; a type above 2 becomes 0, an offset outside
// -1000..1000 and a jump outside 0..1000 become 0, an operation above 2
// becomes 0; the PO word's bits 0-9 become the check boxes.
bool ReadAdvInfo(const QString& file, AdvControls* c);
// Stores the controls as they are (numbers in 16 bits); unused bytes are 0.
bool WriteAdvInfo(const QString& file, const AdvControls& c);

// "PITrgAdvList": a number above 10 counts as 0; the first slots up to the
// number are the entries, unchanged.
bool ReadAdvList(const QString& file, std::vector<PortInTrigAdv>* entries);
// Stores up to ten entries; unused slots are 0.
bool WriteAdvList(const QString& file, const std::vector<PortInTrigAdv>& entries, int* error = nullptr);

}  // namespace trig

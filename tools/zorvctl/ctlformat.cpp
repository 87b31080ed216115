/*
 * Builds the text tables and the one-line JSON objects that zorvctl prints for status, version,
 * sequence progress and driver parameters. Each builder appends its fields to a std::string in a
 * fixed order. Local helpers handle integers, booleans, column padding and the three status bits.
 * Decimals go through FixedText, so they never depend on the locale, and JsonNumber turns
 * non-finite values into null. The parameter builders derive each axis's speed ceiling and steps
 * per millimetre with a fresh CDrvDerive per record.
 */
#include "ctlformat.h"

#include <QString>

#include "drvderive.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::string Int(long long v)
{
    return std::to_string(v);
}

const char* Bool(bool b)
{
    return b ? "true" : "false";
}

// Left-aligned in a column of `width` characters (at least one blank after).
std::string Col(const std::string& s, size_t width)
{
    // A cell as long as the width or longer is not cut but gets one blank, so the rest of the row
    // shifts: Col("1234567", 6) gives "1234567 ".
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

std::string StatusBitsText(unsigned bits)
{
    std::string names;
    // Only bits 0-2 have names. Higher bits are dropped from the names and, by the mask below,
    // from the hex value: 0x0B gives "0x3 (sequence running, sequence paused)".
    for (int b = 0; b < 3; ++b)
        if (bits & (1u << b))
            names += std::string(names.empty() ? "" : ", ") + StatusBitName(b);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%X", bits & 7u);
    return std::string(hex) + " (" + (names.empty() ? "none" : names) + ")";
}

}  // namespace

const char* StatusBitName(int bit)
{
    static const char* const kNames[] = {"sequence running", "sequence paused", "firmware update"};
    // A bit out of range gives an empty string rather than a null pointer, so callers can append
    // the result to a std::string.
    return bit >= 0 && bit < 3 ? kNames[bit] : "";
}

const char* StatusBitKey(int bit)
{
    static const char* const kKeys[] = {"sequence_running", "sequence_paused", "firmware_update"};
    return bit >= 0 && bit < 3 ? kKeys[bit] : "";
}

const char* MotionStateName(unsigned state)
{
    static const char* const kState[] = {"stopped", "accelerating", "decelerating", "constant"};
    // Codes above 3 print "unknown" instead of indexing past the table.
    return state < 4 ? kState[state] : "unknown";
}

const char* DirectionName(unsigned direction)
{
    return direction == 0 ? "reverse" : direction == 1 ? "forward" : "unknown";
}

std::string VersionText(uint16_t v)
{
    // The decimal digits are split into three parts: 1234 gives V1.23.4, since 1234/1000 = 1,
    // (1234 % 1000)/10 = 23 and 1234 % 10 = 4.
    return "V" + Int(v / 1000) + "." + Int((v % 1000) / 10) + "." + Int(v % 10);
}

std::string FixedText(double v, int decimals)
{
    // QString::number always formats in the C locale.
    return QString::number(v, 'f', decimals).toStdString();
}

std::string JsonNumber(double v, int decimals)
{
    // NaN and infinities have no JSON form, so they become null. Steps per millimetre relies on
    // this for unknown microstep codes.
    return std::isfinite(v) ? FixedText(v, decimals) : std::string("null");
}

std::string JsonString(const std::string& s)
{
    std::string o = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': o += "\\\""; break;
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\r': o += "\\r"; break;
        case '\t': o += "\\t"; break;
        default:
            if (c < 0x20) {
                char u[8];
                std::snprintf(u, sizeof u, "\\u%04X", c);
                o += u;
            } else {
                o += static_cast<char>(c);
            }
        }
    }
    return o + "\"";
}

std::string StatusText(const DevStatus& st)
{
    // The header's columns match the Col widths below: 6, 14, 11, 7 and 14 characters, with steps
    // last and unpadded.
    std::string o = "axis  state         direction  speed  position      steps\n";
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
        const AxisStatus& x = st.axis[a];
        o += Col(Int(a + 1), 6) + Col(MotionStateName(x.motionState), 14) + Col(DirectionName(x.direction), 11) +
             Col(Int(x.speed), 7) + Col(FixedText(static_cast<double>(x.position), 3), 14) + Int(x.stepPosition) + "\n";
    }
    std::string ports;
    for (int p = 0; p < ZORV_PORT_COUNT; ++p)
        ports += (st.inputPorts >> p) & 1 ? '1' : '0';
    o += "inputs PI1-PI10: " + ports + "\n";
    o += "status bits: " + StatusBitsText(st.extraStatus) + "\n";
    return o;
}

std::string StatusJson(const DevStatus& st, const std::string& time)
{
    std::string o = "{";
    // An empty time leaves the key out, and the object begins with "axes".
    if (!time.empty())
        o += "\"time\":" + JsonString(time) + ",";
    o += "\"axes\":[";
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
        const AxisStatus& x = st.axis[a];
        o += std::string(a ? "," : "") + "{\"axis\":" + Int(a + 1) +
             ",\"state\":" + JsonString(MotionStateName(x.motionState)) +
             ",\"direction\":" + JsonString(DirectionName(x.direction)) + ",\"speed\":" + Int(x.speed) +
             ",\"position\":" + JsonNumber(static_cast<double>(x.position), 3) + ",\"steps\":" + Int(x.stepPosition) +
             "}";
    }
    o += "],\"inputs\":{";
    for (int p = 0; p < ZORV_PORT_COUNT; ++p)
        o += std::string(p ? "," : "") + "\"PI" + Int(p + 1) + "\":" + Bool((st.inputPorts >> p) & 1);
    // inputs_word carries the whole word, including any bit that the per-port keys do not cover.
    o += "},\"inputs_word\":" + Int(st.inputPorts);
    // value is masked to the three named bits, as in the text form.
    o += ",\"status_bits\":{\"value\":" + Int(st.extraStatus & 7);
    for (int b = 0; b < 3; ++b)
        o += std::string(",\"") + StatusBitKey(b) + "\":" + Bool((st.extraStatus >> b) & 1);
    return o + "}}";
}

std::string VersionTextTable(const DevVersion& v)
{
    return "software:            " + VersionText(v.software) + "\n" +
           "main board:          " + VersionText(v.mainBoard) + "\n" +
           "driver board:        " + VersionText(v.driverBoard) + "\n" +
           "communication board: " + VersionText(v.commBoard) + "\n";
}

std::string VersionJson(const DevVersion& v)
{
    const struct {
        const char* key;
        uint16_t value;
    } rows[] = {{"software", v.software},
                {"main_board", v.mainBoard},
                {"driver_board", v.driverBoard},
                {"comm_board", v.commBoard}};
    std::string o = "{";
    // Each board gets its formatted version and its raw number, e.g. 1234 as
    // {"version":"V1.23.4","number":1234}.
    for (size_t i = 0; i < 4; ++i)
        o += std::string(i ? "," : "") + "\"" + rows[i].key +
             "\":{\"version\":" + JsonString(VersionText(rows[i].value)) + ",\"number\":" + Int(rows[i].value) + "}";
    return o + "}";
}

std::string ProgressText(const SerMotStatus& s)
{
    std::string o = std::string("sequence: ") + (s.running ? "running" : "not running") + ", current item " +
                    Int(s.currentItem) + "\n";
    o += "axis  start steps  moved steps\n";
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a)
        o += Col(Int(a + 1), 6) + Col(Int(s.axis[a].startStep), 13) + Int(s.axis[a].moveStep) + "\n";
    return o;
}

std::string ProgressJson(const SerMotStatus& s, const std::string& time)
{
    std::string o = "{";
    if (!time.empty())
        o += "\"time\":" + JsonString(time) + ",";
    // running is tested for nonzero, so any nonzero value prints true. Unlike the text table, each
    // axis here also carries its encoder counts.
    o += std::string("\"running\":") + Bool(s.running != 0) + ",\"current_item\":" + Int(s.currentItem) + ",\"axes\":[";
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
        const SerMotAxis& x = s.axis[a];
        o += std::string(a ? "," : "") + "{\"axis\":" + Int(a + 1) + ",\"start_steps\":" + Int(x.startStep) +
             ",\"moved_steps\":" + Int(x.moveStep) + ",\"start_encoder\":" + Int(x.startEncoder) +
             ",\"moved_encoder\":" + Int(x.moveEncoder) + "}";
    }
    return o + "]}";
}

namespace {

// The derived values of one record, as the driver parameter editor derives
// them (a code above 14 leaves the initial ceiling 500 and no step factor).
struct Derived {
    uint16_t ceiling;
    double stepsPerMm;  // NaN when unknown
};

Derived DeriveOne(const DriverParam& p)
{
    CDrvDerive d;
    // Each record is derived alone into slot 0 of its own CDrvDerive, so one axis never affects
    // another's results.
    d.Derive(0, p);
    // For a code at or above ZORV_MICROSTEP_MODES, steps/mm is NaN and prints as "-" in text and
    // as null in JSON.
    const bool known = p.microstepMode < ZORV_MICROSTEP_MODES;
    return {d.SpeedCeiling(0), known ? static_cast<double>(d.StepsPerMm(0)) : std::nan("")};
}

const char* OnOff(uint8_t v)
{
    return v ? "on" : "off";
}

}  // namespace

std::string ParamsText(const DriverParam* axes)
{
    std::string o = "axis  drive  steps/rev  max travel  travel/rev  reset speed  reset buffer  "
                    "reversed  stop -lim  stop +lim  inv -lim  inv +lim  ceiling  steps/mm\n";
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
        const DriverParam& p = axes[a];
        const Derived d = DeriveOne(p);
        // When PulsesPerRev returns 0, the column shows the raw code instead, e.g. "code 17", and
        // the JSON gives null.
        const uint32_t steps = CDrvDerive::PulsesPerRev(p.microstepMode);
        o += Col(Int(a + 1), 6) + Col(OnOff(p.driveEnable), 7) +
             Col(steps ? Int(steps) : "code " + Int(p.microstepMode), 11) +
             Col(FixedText(static_cast<double>(p.maxTravel), 3), 12) +
             Col(FixedText(static_cast<double>(p.travelPerRev), 3), 12) + Col(Int(p.resetSpeed), 13) +
             Col(Int(p.resetBuffer), 14) + Col(OnOff(p.dirReversed), 10) + Col(OnOff(p.stopAtNegLimit), 11) +
             Col(OnOff(p.stopAtPosLimit), 11) + Col(OnOff(p.negLimitInverted), 10) +
             Col(OnOff(p.posLimitInverted), 10) + Col(Int(d.ceiling), 9) +
             (std::isfinite(d.stepsPerMm) ? FixedText(d.stepsPerMm, 3) : std::string("-")) + "\n";
    }
    // The text form reads the two controller-wide switches from axis 1's record only. The same
    // fields of axes 2-6 are not shown here.
    o += std::string("reset at power-on: ") + OnOff(axes[0].autoResetOnPower) +
         "\nrepeat the action table: " + OnOff(axes[0].autoRepeatTable) + "\n";
    return o;
}

std::string ParamsJson(const DriverParam* axes)
{
    std::string o = "{\"axes\":[";
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
        const DriverParam& p = axes[a];
        const Derived d = DeriveOne(p);
        const uint32_t steps = CDrvDerive::PulsesPerRev(p.microstepMode);
        // Unlike the text table, the JSON carries the microstep code, spare_value and both
        // controller-wide switches for every axis.
        o += std::string(a ? "," : "") + "{\"axis\":" + Int(a + 1) + ",\"drive_enable\":" + Bool(p.driveEnable) +
             ",\"microstep_code\":" + Int(p.microstepMode) + ",\"steps_per_rev\":" + (steps ? Int(steps) : "null") +
             ",\"max_travel\":" + JsonNumber(static_cast<double>(p.maxTravel), 3) +
             ",\"spare_value\":" + JsonNumber(static_cast<double>(p.spareValue), 3) +
             ",\"travel_per_rev\":" + JsonNumber(static_cast<double>(p.travelPerRev), 3) +
             ",\"reset_speed\":" + Int(p.resetSpeed) + ",\"reset_buffer\":" + Int(p.resetBuffer) +
             ",\"dir_reversed\":" + Bool(p.dirReversed) + ",\"stop_at_neg_limit\":" + Bool(p.stopAtNegLimit) +
             ",\"stop_at_pos_limit\":" + Bool(p.stopAtPosLimit) +
             ",\"neg_limit_inverted\":" + Bool(p.negLimitInverted) +
             ",\"pos_limit_inverted\":" + Bool(p.posLimitInverted) +
             ",\"auto_reset_on_power\":" + Bool(p.autoResetOnPower) +
             ",\"auto_repeat_table\":" + Bool(p.autoRepeatTable) + ",\"speed_ceiling\":" + Int(d.ceiling) +
             ",\"steps_per_mm\":" + JsonNumber(d.stepsPerMm, 3) + "}";
    }
    return o + "]}";
}

// zorvctl triggers: the controller's input triggers from the command line,
// built by the same code as the program's trigger window (trigsettings) and
// kept in the same settings file.
#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "ctlcommand.h"
#include "ctlformat.h"
#include "ctlutil.h"
#include "platform/profile.h"
#include "trigsettings.h"
#include "zorvctl.h"
#include "zorvlink.h"

using namespace ctl;

// Help text for the triggers command. Its ranges match the usage checks in SetExtended.
const char kTriggersHelp[] =
    "usage: zorvctl triggers get [--json] [--file FILE.ini]\n"
    "       zorvctl triggers set-standard [--start PORT:EDGE] [--and-start PORT:EDGE] [--pause PORT:EDGE]\n"
    "                                     [--stop PORT:EDGE] [--reset PORT:EDGE] [--file FILE.ini] [--no-save]\n"
    "       zorvctl triggers set-extended INDEX --port PORT:EDGE\n"
    "                                     (--outputs LIST [--op set|or|and] | --offset N | --jump N)\n"
    "                                     [--file FILE.ini] [--no-save]\n"
    "The rules by which the controller acts on edges of its input ports by itself, built as\n"
    "the program's trigger window (设置触发) builds them. PORT is PI1-PI10 (or 1-10) or none;\n"
    "EDGE is rise (从0到1) or fall (从1到0); none needs no edge.\n"
    "set-standard  sends the five standard rules at once (they replace the controller's):\n"
    "              --start and --and-start start the action table (both ports when both are\n"
    "              given), --pause pauses it, --stop terminates it, --reset runs the reset\n"
    "              table. A rule not given is none.\n"
    "set-extended  sends extended rule INDEX (0-9): on the edge of --port, set the outputs\n"
    "              LIST (PO numbers such as 1,3, or none) with the operation --op (set, or,\n"
    "              and; default set), move the running action table by --offset N\n"
    "              (-1000 to 1000) items, or make it jump with --jump N (0 to 1000).\n"
    "get           the controller cannot report its triggers: shows the rules kept in the\n"
    "              trigger settings file, as the trigger window shows them. --json: one object.\n"
    "After a successful send, set-standard and set-extended keep the rules in that file\n"
    "(set-extended keeps entry INDEX only when the file's list reaches it), so that the\n"
    "window shows them at its next start; --no-save leaves the file as it is.\n"
    "--file  the trigger settings file (default: the program's AppInfo/PITrgInfo.ini).\n";

namespace {

// These arrays are indexed by rule number in parallel: the option, the JSON key and the text title
// of each standard rule.
const char* const kRuleOptions[trig::kRuleCount] = {"--start", "--and-start", "--pause", "--stop", "--reset"};
const char* const kRuleNames[trig::kRuleCount] = {"start", "and_start", "pause", "stop", "reset"};
const char* const kRuleTitles[trig::kRuleCount] = {"start", "and start", "pause", "stop", "reset"};
// Indexed by the op value that SetExtended stores: 0 set, 1 or, 2 and.
const char* const kOpNames[] = {"set", "or", "and"};

std::string Lower(std::string s)
{
    // Lowercases ASCII letters only; other bytes pass through unchanged.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "PI1".."PI10" (or "1".."10") gives entry 0-9, "none" entry 10.
bool ParsePort(const std::string& text, int& entry)
{
    // "PI3" becomes "3", which gives entry 2. The prefix is stripped only when something follows
    // it, so a bare "pi" fails the number parse. A leading zero is rejected, so "0" and "PI01"
    // fail, and ParseUnsigned caps the number at 10.
    std::string t = Lower(text);
    if (t == "none") {
        entry = trig::kPortNone;
        return true;
    }
    if (t.size() > 2 && t.compare(0, 2, "pi") == 0)
        t = t.substr(2);
    unsigned long n = 0;
    if (t.empty() || t[0] == '0' || !ParseUnsigned(t, 10, n) || n < 1)
        return false;
    entry = static_cast<int>(n) - 1;
    return true;
}

// PORT:EDGE; the edge may be left out for none (then "fall", the window's
// initial choice).
bool ParseRule(const std::string& text, int& port, int& edge)
{
    // With no colon, substr takes the whole text. In that case only none is accepted, with edge 0
    // (fall). "none:rise" is also accepted, with edge 1.
    const size_t colon = text.find(':');
    if (!ParsePort(text.substr(0, colon), port))
        return false;
    if (colon == std::string::npos) {
        edge = 0;
        return port == trig::kPortNone;
    }
    const std::string e = Lower(text.substr(colon + 1));
    if (e != "rise" && e != "fall")
        return false;
    edge = e == "rise" ? 1 : 0;
    return true;
}

std::string PortName(int entry)
{
    // Any entry outside 0 to kPortNone-1 prints as none.
    return entry >= 0 && entry < trig::kPortNone ? "PI" + Num(entry + 1) : "none";
}

std::string EdgeName(int edge)
{
    return edge == 1 ? "rise" : "fall";
}

std::string RuleText(int port, int edge)
{
    // Plain "none" is printed only for none with a fall edge; none with a rise edge prints "none
    // rise".
    return port == trig::kPortNone && edge == 0 ? "none" : PortName(port) + " " + EdgeName(edge);
}

// "1,3", "PO1,PO3" or "none" as bits 0-9.
bool ParseOutputs(const std::string& text, uint16_t& bits)
{
    // Items are split at commas. An empty item, as in "1,,3" or a trailing comma, fails. "PO1,PO3"
    // sets bits 0 and 2, giving 5. Repeating a port sets the same bit again.
    bits = 0;
    if (Lower(text) == "none")
        return true;
    size_t pos = 0;
    for (;;) {
        const size_t comma = text.find(',', pos);
        std::string item = Lower(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (item.size() > 2 && item.compare(0, 2, "po") == 0)
            item = item.substr(2);
        unsigned long n = 0;
        if (item.empty() || item[0] == '0' || !ParseUnsigned(item, 10, n) || n < 1)
            return false;
        bits = static_cast<uint16_t>(bits | (1u << (n - 1)));
        if (comma == std::string::npos)
            return true;
        pos = comma + 1;
    }
}

std::string OutputsText(uint16_t bits)
{
    std::string t;
    // Lists set bits from low to high; 5 gives "PO1 PO3".
    for (int k = 0; k < ZORV_PORT_COUNT; ++k)
        if (bits & (1u << k))
            t += (t.empty() ? "PO" : " PO") + Num(k + 1);
    return t.empty() ? "none" : t;
}

std::string Hex(const void* data, size_t n)
{
    std::string t;
    // Four bytes hold a space, two hex digits and the terminator. For example, bytes 0A FF give
    // "0A FF".
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", static_cast<const unsigned char*>(data)[i]);
        t += b;
    }
    return t;
}

// What an extended entry does, in words.
std::string ActionText(const PortInTrigAdv& e)
{
    // The entry is decoded through the trigger window's own decoding. An unknown type is shown
    // with its raw action value.
    const trig::AdvControls c = trig::ControlsOfEntry(e);
    switch (c.type) {
    case ZORV_TRIGADV_PORTOUT: return std::string("outputs ") + kOpNames[c.op] + " " + OutputsText(c.poBits);
    case ZORV_TRIGADV_OFFSET: return "offset " + Num(c.offset);
    case ZORV_TRIGADV_JUMP: return "jump " + Num(c.jump);
    default: return "type " + Num(c.type) + " (damaged), value " + Num(e.actionValue);
    }
}

// Besides the decoded fields, every entry carries its raw mask, level, action_value and control,
// whatever its type.
std::string EntryJson(int index, const PortInTrigAdv& e)
{
    const trig::AdvControls c = trig::ControlsOfEntry(e);
    std::string j = "{\"index\":" + Num(index) + ",\"port\":" + JsonString(PortName(c.port)) +
                    ",\"edge\":" + JsonString(EdgeName(c.edge));
    switch (c.type) {
    case ZORV_TRIGADV_PORTOUT: {
        j += ",\"type\":\"outputs\",\"op\":" + JsonString(kOpNames[c.op]) + ",\"outputs\":[";
        bool first = true;
        for (int k = 0; k < ZORV_PORT_COUNT; ++k)
            if (c.poBits & (1u << k)) {
                j += (first ? "" : ",") + Num(k + 1);
                first = false;
            }
        j += "]";
        break;
    }
    case ZORV_TRIGADV_OFFSET: j += ",\"type\":\"offset\",\"offset\":" + Num(c.offset); break;
    case ZORV_TRIGADV_JUMP: j += ",\"type\":\"jump\",\"jump\":" + Num(c.jump); break;
    default: j += ",\"type\":" + JsonString("type " + Num(c.type)); break;
    }
    j += ",\"mask\":" + Num(e.mask) + ",\"level\":" + Num(e.level) + ",\"action_value\":" + Num(e.actionValue) +
         ",\"control\":" + Num(e.control) + "}";
    return j;
}

// Wraps the command context; Run dispatches each subcommand, and File and QPath name the settings
// file every subcommand uses.
class Triggers {
public:
    explicit Triggers(CtlCommandContext& ctl) : m_ctl(ctl) {}
    int Run(const std::vector<std::string>& pos);

private:
    int Get();
    int SetStandard();
    int SetExtended(const std::string& indexText);
    // Options of another subcommand given here: a usage error.
    int Refuse(const std::string& sub, const std::vector<const char*>& options);
    // --file takes priority over the program's settings file. QPath converts the path through the
    // local 8-bit encoding.
    std::string File() const { return m_ctl.Flag("--file") ? m_ctl.Opt("--file") : Str(trig::SettingsFile()); }
    QString QPath() const { return QString::fromLocal8Bit(File().c_str()); }

    CtlCommandContext& m_ctl;
};

// Returns the usage error for the first listed option that was given. It returns kZorvctlOk
// otherwise, so callers chain several checks.
int Triggers::Refuse(const std::string& sub, const std::vector<const char*>& options)
{
    for (const char* o : options)
        if (m_ctl.Flag(o))
            return m_ctl.Usage(std::string(o) + " does not go with triggers " + sub);
    return kZorvctlOk;
}

int Triggers::Run(const std::vector<std::string>& pos)
{
    // Assumes the subcommand word is present as the first positional argument.
    const std::string& sub = pos[0];
    const std::vector<const char*> kStandard(std::begin(kRuleOptions), std::end(kRuleOptions));
    const std::vector<const char*> kExtended = {"--port", "--outputs", "--op", "--offset", "--jump"};
    // get refuses every option that sends or saves. The set subcommands refuse --json and each
    // other's options. --file is accepted by all three.
    if (sub == "get") {
        if (pos.size() != 1)
            return m_ctl.Usage("triggers get takes no further argument");
        if (const int rc = Refuse(sub, kStandard))
            return rc;
        if (const int rc = Refuse(sub, kExtended))
            return rc;
        if (const int rc = Refuse(sub, {"--no-save"}))
            return rc;
        return Get();
    }
    if (sub == "set-standard") {
        if (pos.size() != 1)
            return m_ctl.Usage("triggers set-standard takes no further argument; see zorvctl triggers --help");
        if (const int rc = Refuse(sub, kExtended))
            return rc;
        if (const int rc = Refuse(sub, {"--json"}))
            return rc;
        return SetStandard();
    }
    if (sub == "set-extended") {
        if (pos.size() != 2)
            return m_ctl.Usage("triggers set-extended needs INDEX (0-9); see zorvctl triggers --help");
        if (const int rc = Refuse(sub, kStandard))
            return rc;
        if (const int rc = Refuse(sub, {"--json"}))
            return rc;
        return SetExtended(pos[1]);
    }
    return m_ctl.Usage("triggers needs get, set-standard or set-extended");
}

int Triggers::Get()
{
    std::ostream& out = m_ctl.Out();
    const std::string file = File();
    QByteArray text;
    // The file is read once with a size bound. A missing file (open failing with ENOENT) is not an
    // error and shows as no settings kept.
    const plat::BoundedRead read = plat::ReadProfileFile(QPath(), &text);
    const bool missing = read.status == plat::BoundedRead::OpenFailed && read.error == ENOENT;
    if (!read.ok() && !missing) {
        m_ctl.Err() << "zorvctl: "
                    << FileReadProblem(file, read, "a trigger settings file",
                                       static_cast<unsigned long long>(plat::kProfileMaxBytes))
                    << "\n";
        return kZorvctlBadFile;
    }
    PortInTrigNor nor{};
    // The standard record and extended list are parsed from the path only when the bounded read
    // succeeded.
    const bool haveNor = read.ok() && trig::ReadNor(QPath(), &nor);
    std::vector<PortInTrigAdv> entries;
    if (read.ok())
        trig::ReadAdvList(QPath(), &entries);
    // The rules as the window shows them: the stored record checked as it
    // checks it on loading.
    trig::NorSelection sel;
    // sel stays default-constructed when no record was read, but it is printed only when haveNor
    // is true.
    if (haveNor)
        trig::ShowNor(trig::CheckNor(nor), &sel);

    if (m_ctl.Flag("--json")) {
        out << "{\"file\":" << JsonString(file) << ",\"standard\":";
        // "standard" is null when no record is kept. Otherwise it holds the five rules plus the
        // record's raw bytes in hex.
        if (haveNor) {
            out << "{";
            for (int r = 0; r < trig::kRuleCount; ++r)
                out << (r ? "," : "") << "\"" << kRuleNames[r] << "\":{\"port\":" << JsonString(PortName(sel.port[r]))
                    << ",\"edge\":" << JsonString(EdgeName(sel.edge[r])) << "}";
            out << ",\"record\":" << JsonString(Hex(&nor, sizeof nor)) << "}";
        } else {
            out << "null";
        }
        out << ",\"extended\":[";
        for (size_t i = 0; i < entries.size(); ++i)
            out << (i ? "," : "") << EntryJson(static_cast<int>(i), entries[i]);
        out << "]}\n";
        return kZorvctlOk;
    }
    out << "trigger settings in " << file << "\n"
        << "(the controller cannot report its triggers; these are the rules kept for the trigger window)\n";
    if (missing)
        out << "no trigger settings kept yet\n";
    out << "standard rules:";
    if (!haveNor) {
        out << " none kept\n";
    } else {
        out << "\n";
        for (int r = 0; r < trig::kRuleCount; ++r) {
            char line[64];
            // The title and its colon are padded to ten columns so the rule texts line up.
            std::snprintf(line, sizeof line, "  %-10s %s\n", (std::string(kRuleTitles[r]) + ":").c_str(),
                          RuleText(sel.port[r], sel.edge[r]).c_str());
            out << line;
        }
    }
    out << "extended rules: " << Num(static_cast<long long>(entries.size())) << " of " << Num(trig::kMaxAdvEntries)
        << "\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const trig::AdvControls c = trig::ControlsOfEntry(entries[i]);
        out << "  " << Num(static_cast<long long>(i)) << "  " << RuleText(c.port, c.edge) << ": "
            << ActionText(entries[i]) << "\n";
    }
    return kZorvctlOk;
}

int Triggers::SetStandard()
{
    trig::NorSelection sel;
    // Every rule option is parsed before the controller is opened, so one bad option means nothing
    // is sent. A rule not given keeps sel's default.
    for (int r = 0; r < trig::kRuleCount; ++r) {
        if (!m_ctl.Flag(kRuleOptions[r]))
            continue;
        if (!ParseRule(m_ctl.Opt(kRuleOptions[r]), sel.port[r], sel.edge[r]))
            return m_ctl.Usage(std::string(kRuleOptions[r]) +
                               " needs PORT:EDGE (PI1-PI10 or 1-10, rise or fall), or none");
    }
    if (const int rc = m_ctl.Open())
        return rc;
    const PortInTrigNor nor = trig::BuildNor(sel);
    // A return of 0 or less counts as a lost controller.
    if (ZORV_USB_SetPortInTrigNor(&nor) <= 0) {
        m_ctl.Err() << "zorvctl: controller lost: sending the standard triggers failed\n";
        return kZorvctlLost;
    }
    std::ostream& out = m_ctl.Out();
    out << "standard triggers sent:";
    for (int r = 0; r < trig::kRuleCount; ++r)
        out << (r ? ", " : " ") << kRuleTitles[r] << " " << RuleText(sel.port[r], sel.edge[r]);
    out << " (record " << Hex(&nor, sizeof nor) << ")\n";
    // The file is written only after the controller accepted the record. With --no-save it is left
    // as it is.
    if (m_ctl.Flag("--no-save"))
        return kZorvctlOk;
    int error = 0;
    if (!trig::WriteNor(QPath(), nor, &error)) {
        m_ctl.Err() << "zorvctl: the controller has them, but "
                    << FileWriteProblem(File(), error, "a trigger settings file") << "\n";
        return kZorvctlBadFile;
    }
    out << "kept in " << File() << "\n";
    return kZorvctlOk;
}

int Triggers::SetExtended(const std::string& indexText)
{
    unsigned long index = 0;
    // The bound keeps the index within the extended list and within uint8_t for the send.
    if (!ParseUnsigned(indexText, trig::kMaxAdvEntries - 1, index))
        return m_ctl.Usage("triggers set-extended INDEX: 0-9, not '" + indexText + "'");
    trig::AdvControls c;
    if (!m_ctl.Flag("--port") || !ParseRule(m_ctl.Opt("--port"), c.port, c.edge))
        return m_ctl.Usage("triggers set-extended needs --port PORT:EDGE (PI1-PI10 or 1-10, rise or fall), or none");
    // Each flag counts as 0 or 1, so the sum is 1 only when exactly one action option was given.
    const int actions = int(m_ctl.Flag("--outputs")) + int(m_ctl.Flag("--offset")) + int(m_ctl.Flag("--jump"));
    if (actions != 1)
        return m_ctl.Usage("triggers set-extended needs exactly one of --outputs LIST, --offset N and --jump N");
    if (m_ctl.Flag("--op") && !m_ctl.Flag("--outputs"))
        return m_ctl.Usage("--op goes with --outputs");
    long number = 0;
    if (m_ctl.Flag("--outputs")) {
        c.type = ZORV_TRIGADV_PORTOUT;
        if (!ParseOutputs(m_ctl.Opt("--outputs"), c.poBits))
            return m_ctl.Usage("--outputs LIST: output ports 1-10 separated by commas (1,3 or PO1,PO3), or none");
        c.op = 0;
        if (m_ctl.Flag("--op")) {
            const std::string op = Lower(m_ctl.Opt("--op"));
            // -1 marks an unknown operation name so it can be refused below.
            c.op = op == "set" ? 0 : op == "or" ? 1 : op == "and" ? 2 : -1;
            if (c.op < 0)
                return m_ctl.Usage("--op OPERATION: set, or or and");
        }
    } else if (m_ctl.Flag("--offset")) {
        c.type = ZORV_TRIGADV_OFFSET;
        if (!ParseSigned(m_ctl.Opt("--offset"), trig::kMinOffset, trig::kMaxOffset, number))
            return m_ctl.Usage("--offset N: -1000 to 1000");
        c.offset = static_cast<int>(number);
    } else {
        c.type = ZORV_TRIGADV_JUMP;
        if (!ParseSigned(m_ctl.Opt("--jump"), trig::kMinJump, trig::kMaxJump, number))
            return m_ctl.Usage("--jump N: 0 to 1000");
        c.jump = static_cast<int>(number);
    }
    if (const int rc = m_ctl.Open())
        return rc;
    // The entry is built by the trigger window's own builder from the parsed controls.
    const PortInTrigAdv entry = trig::BuildAdv(c);
    if (ZORV_USB_SetPortInTrigAdv(static_cast<uint8_t>(index), &entry) <= 0) {
        m_ctl.Err() << "zorvctl: controller lost: sending extended trigger " << Num(static_cast<long long>(index))
                    << " failed\n";
        return kZorvctlLost;
    }
    std::ostream& out = m_ctl.Out();
    out << "extended trigger " << Num(static_cast<long long>(index)) << " sent: " << RuleText(c.port, c.edge) << ": "
        << ActionText(entry) << " (record " << Hex(&entry, sizeof entry) << ")\n";
    if (m_ctl.Flag("--no-save"))
        return kZorvctlOk;
    // The file keeps a list without gaps, as the window's list is.
    std::vector<PortInTrigAdv> entries;
    // The current list is reread from the file just before it is updated.
    trig::ReadAdvList(QPath(), &entries);
    // With 3 entries kept, index 3 appends a fourth, index 1 replaces entry 1, and index 5 is not
    // kept because it would leave a gap.
    if (index > entries.size()) {
        out << "not kept in " << File() << ": its list holds " << Num(static_cast<long long>(entries.size()))
            << " entries, and entry " << Num(static_cast<long long>(index)) << " would leave a gap\n";
        return kZorvctlOk;
    }
    if (index == entries.size())
        entries.push_back(entry);
    else
        entries[index] = entry;
    int error = 0;
    // The whole list is written back, including entries this command did not change.
    if (!trig::WriteAdvList(QPath(), entries, &error)) {
        m_ctl.Err() << "zorvctl: the controller has it, but "
                    << FileWriteProblem(File(), error, "a trigger settings file") << "\n";
        return kZorvctlBadFile;
    }
    out << "kept in " << File() << " as entry " << Num(static_cast<long long>(index)) << " of "
        << Num(static_cast<long long>(entries.size())) << "\n";
    return kZorvctlOk;
}

}  // namespace

int TriggersCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    // The entry point for the triggers command; the Triggers object lives only for this one call.
    Triggers t(ctl);
    return t.Run(pos);
}

/*
 * Command decoding: every OUT packet, checked and dispatched by its command
 * code; the replies to queries; the table items written and read in their
 * one- and two-part forms.
 */
#include "simmodel.h"

#include <cstdio>
#include <cstring>

#include "simwire.h"

namespace zorvsim {

// This is the layout of the 13-byte motion block. Byte 0 holds the mode in its low six bits, the
// direction in bit 6 and the value type in bit 7. The target follows at offset 1, then
// acceleration, deceleration, speed and minimum speed as 16-bit fields at 5, 7, 9 and 11. Example:
// byte 0 = 0xC3 gives mode 3, direction 1 and value type 1.
Motion unpackMotion(const uint8_t* p)
{
    Motion m;
    m.mode = p[0] & 0x3F;
    m.direction = (p[0] >> 6) & 1;
    m.valueType = (p[0] >> 7) & 1;
    m.target = rdf(p + 1);
    m.acc = rd16(p + 5);
    m.dec = rd16(p + 7);
    m.speed = rd16(p + 9);
    m.minSpeed = rd16(p + 11);
    return m;
}

// Counts the dropped packet and keeps a one-line summary with at most its first eight bytes in
// hex, replacing the previous summary. Example: the 3-byte packet 51 00 01 gives "wrong length (3
// bytes: 51 00 01)"; a longer packet ends in " ...)".
void Controller::ignore(const char* what, const uint8_t* data, size_t len)
{
    ++ignored_;
    char head[64];
    int n = std::snprintf(head, sizeof head, "%s (%zu bytes", what, len);
    std::string s(head, n > 0 ? static_cast<size_t>(n) : 0);
    for (size_t i = 0; i < len && i < 8; ++i) {
        std::snprintf(head, sizeof head, "%s%02X", i == 0 ? ": " : " ", data[i]);
        s += head;
    }
    s += len > 8 ? " ...)" : ")";
    lastIgnored_ = s;
}

void Controller::reply(const uint8_t* req, size_t reqLen, const uint8_t* data, size_t len)
{
    // The controller answers a query with one block: the request as it
    // arrived, then the reply data. Hosts skip the leading part.
    reply_.assign(req, req + reqLen);
    // A new reply replaces any earlier one that was not read.
    reply_.insert(reply_.end(), data, data + len);
    replyPending_ = true;
}

std::vector<uint8_t> Controller::takeReply()
{
    std::vector<uint8_t> out;
    // With no pending reply the result is an empty vector. The swap leaves reply_ empty for the
    // next query.
    if (!replyPending_)
        return out;
    out.swap(reply_);
    replyPending_ = false;
    // When a firmware step leaves the device after its reply, the device departs only once that
    // reply has been read.
    if (fwReplyDeparts_)
        depart();
    return out;
}

/* ------------------------------------------------------------- packets */

void Controller::receive(const uint8_t* d, size_t n)
{
    // Each OUT packet discards any reply not yet read, so a host must read a query's answer before
    // sending again.
    replyPending_ = false;
    reply_.clear();
    if (departPending_) {
        // The controller was about to restart; this packet is lost.
        depart();
        return;
    }
    // While the device is absent, packets vanish without being counted as ignored.
    if (!present())
        return;
    if (n == 0) {
        ignore("empty packet", d, n);
        return;
    }
    if (loaderRuns() && d[0] != 0x80) {
        // The loader runs between the update's stages 1 and 5: it knows
        // firmware frames only.
        ignore("not a firmware frame while the loader runs", d, n);
        return;
    }
    // Every fixed-length command passes through this check. A mismatch is counted as "wrong
    // length", and the command has no effect.
    auto lengthIs = [&](size_t want) {
        if (n == want)
            return true;
        ignore("wrong length", d, n);
        return false;
    };

    switch (d[0]) {
    case 0x50:
        // 0x50 is one byte long. It powers the motion part on and returns the firmware update
        // state to idle.
        if (lengthIs(1)) {
            powerOnMotion();
            fw_ = Fw::Idle;
        }
        break;
    case 0x51:
        // 0x51 carries the command, an axis and 17 parameter bytes. The all-axes code writes the
        // same bytes to every axis.
        if (!lengthIs(19))
            break;
        if (d[1] == ZORV_AXIS_ALL) {
            for (int a = 0; a < kAxes; ++a)
                setParamBytes(a, d + 2);
        } else if (d[1] < kAxes) {
            setParamBytes(d[1], d + 2);
        } else {
            ignore("driver parameters for no axis", d, n);
        }
        break;
    case 0x52:
    // Both codes carry the same 15-byte self-motion packet: the command, an axis and the 13-byte
    // motion block.
    case 0x60:
        if (lengthIs(15))
            cmdSelfMotion(d, n);
        break;
    // The synchronized move uses two packet lengths, which are checked inside cmdSynMotion.
    case 0x53: cmdSynMotion(d, n); break;
    case 0x54:
    // 0x5A selects table 1 and 0x54 table 0. The packet lengths depend on the item kind.
    case 0x5A: cmdTableWrite(d[0] == 0x5A, d, n); break;
    case 0x55:
    case 0x5B:
        // 0x55 and 0x5B start a run of table 0 or table 1, using the 16-bit value at offset 1.
        if (lengthIs(3))
            startRun(d[0] == 0x5B, rd16(d + 1));
        break;
    case 0x56:
    case 0x57:
        if (!lengthIs(2))
            break;
        if (d[1] == ZORV_AXIS_ALL && run_.active) {
            // Stopping every axis also ends the running sequence.
            run_.active = false;
            run_.paused = false;
        }
        // 0x57 passes true as the second argument and 0x56 passes false.
        stopCommand(d[1], d[0] == 0x57);
        break;
    case 0x58:
        if (lengthIs(1)) {
            uint8_t st[63];
            statusReply(st);
            // The 63-byte status block goes back after the echoed request, 64 bytes in all.
            reply(d, n, st, sizeof st);
        }
        break;
    case 0x59:
        if (lengthIs(3))
            applyPortOut(rd16(d + 1));
        break;
    case 0x5C:
        if (!lengthIs(2))
            break;
        // Mode 1 ends the running sequence and mode 0 pauses it; a later 0x5D continues a paused
        // one.
        if (d[1] == 1)
            terminateRun();
        else if (d[1] == 0)
            pauseRun();
        else
            ignore("unknown sequence stop mode", d, n);
        break;
    case 0x5D:
        if (lengthIs(1))
            continueRun();
        break;
    case 0x5E:
        if (lengthIs(1)) {
            uint8_t v[9];
            // The version reply is the first nine bytes of version_ as laid out in memory.
            std::memcpy(v, &version_, 9);
            reply(d, n, v, 9);
        }
        break;
    case 0x5F:
        if (lengthIs(17)) {
            // The 16 trigger bytes replace the normal trigger settings. flashRev_ rises for every
            // stored change: here, for extended triggers and for table items.
            std::memcpy(&trigNor_, d + 1, 16);
            ++flashRev_;
        }
        break;
    case 0x61:
        if (!lengthIs(3))
            break;
        // Stop kinds 0 and 1 map to the false and true forms of stopCommand.
        if (d[2] > 1)
            ignore("unknown stop kind", d, n);
        else
            stopCommand(d[1], d[2] == 1);
        break;
    case 0x62:
        if (!lengthIs(2))
            break;
        // 0x62 answers with kPackedParam bytes of the axis's stored parameters.
        if (d[1] < kAxes)
            reply(d, n, params_[d[1]].data(), kPackedParam);
        else
            ignore("driver parameters of no axis", d, n);
        break;
    case 0x63: {
        if (!lengthIs(2))
            break;
        SerMotStatus s = serMotStatus();
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&s);
        // The status record is sent in two parts, the first 62 bytes and the 37 after them, 99
        // bytes in all.
        if (d[1] == 0)
            reply(d, n, b, 62);
        else if (d[1] == 1)
            reply(d, n, b + 62, 37);
        else
            ignore("unknown part index", d, n);
        break;
    }
    case 0x64:
        if (!lengthIs(10))
            break;
        if (d[1] < kAdvTriggers) {
            std::memcpy(&trigAdv_[d[1]], d + 2, 8);
            // trigAdvSet_ marks which extended triggers have been written.
            trigAdvSet_[d[1]] = true;
            ++flashRev_;
        } else {
            ignore("extended trigger index out of range", d, n);
        }
        break;
    case 0x65:
    case 0x67:
        if (lengthIs(1)) {
            uint8_t c[2];
            // 0x65 counts table 0 and 0x67 counts table 1, each as a 16-bit value.
            wr16(c, static_cast<uint16_t>(tables_[d[0] == 0x67].items.size()));
            reply(d, n, c, 2);
        }
        break;
    case 0x66:
    case 0x68: cmdTableRead(d[0] == 0x68, d, n); break;
    case 0x80:
        if (lengthIs(63))
            cmdFirmware(d, n);
        break;
    // 0xFF does nothing when it is one byte long; any other length is still counted as ignored.
    case 0xFF: lengthIs(1); break;
    default: ignore("unknown command", d, n); break;
    }
}

void Controller::cmdSelfMotion(const uint8_t* d, size_t n)
{
    // The motion block starts after the command and axis bytes. One plan covers all the axes
    // addressed, and it runs only when the axis code is valid.
    Motion m = unpackMotion(d + 2);
    Plan plan;
    if (d[1] == ZORV_AXIS_ALL) {
        for (int a = 0; a < kAxes; ++a)
            buildPlanAxis(plan, a, m, false);
    } else if (d[1] < kAxes) {
        buildPlanAxis(plan, d[1], m, false);
    } else {
        ignore("motion for no axis", d, n);
        return;
    }
    executePlan(plan);
}

void Controller::cmdSynMotion(const uint8_t* d, size_t n)
{
    // Part 0 is 64 bytes with 62 data bytes, and part 1 is 27 bytes with 25 more; together they
    // form the 87-byte block. A second part 0 replaces a pending one, and a malformed packet
    // leaves a pending part 0 in place.
    if (n == 64 && d[1] == 0) {
        std::memcpy(synPart0_.data(), d + 2, 62);
        synPartPending_ = true;
    } else if (n == 27 && d[1] == 1) {
        if (!synPartPending_) {
            ignore("synchronized move part 1 without part 0", d, n);
            return;
        }
        uint8_t packed[87];
        std::memcpy(packed, synPart0_.data(), 62);
        std::memcpy(packed + 62, d + 2, 25);
        synPartPending_ = false;
        startSyn(packed);
    } else {
        ignore("malformed synchronized move", d, n);
    }
}

void Controller::startSyn(const uint8_t packed[87])
{
    executePlan(buildSynPlan(packed));
}

void Controller::applyPortOut(uint16_t word)
{
    // Example: outputs 0x005 ORed with 0x00A give 0x00F, and a CLEAR of 0x001 then gives 0x00E.
    // INVERT ignores the ports and flips the low ten bits.
    uint16_t ports = ZORV_PORTOUT_PORTS(word);
    switch (ZORV_PORTOUT_OP(word)) {
    case ZORV_PORTOP_SET: outputs_ = ports; break;
    case ZORV_PORTOP_OR: outputs_ |= ports; break;
    case ZORV_PORTOP_AND: outputs_ &= ports; break;
    case ZORV_PORTOP_XOR: outputs_ ^= ports; break;
    case ZORV_PORTOP_INVERT: outputs_ = static_cast<uint16_t>(~outputs_ & 0x3FF); break;
    case ZORV_PORTOP_CLEAR: outputs_ &= static_cast<uint16_t>(~ports); break;
    default: break;  // 0 and 7: no operation
    }
}

/* -------------------------------------------------------------- tables */

void Controller::cmdTableWrite(int t, const uint8_t* d, size_t n)
{
    if (n < 4) {
        ignore("malformed table item", d, n);
        return;
    }
    // The common header is the command, a 16-bit index at offset 1 and the kind at offset 3. The
    // stored bytes start at the kind, so each item keeps its kind as its first byte.
    const uint16_t index = rd16(d + 1);
    const uint8_t kind = d[3];
    // Kinds are compared by their code: table 1 accepts codes up to ZORV_ITEM_DELAY, and table 0
    // accepts codes up to ZORV_ITEM_PAUSE.
    const uint8_t maxKind = t ? ZORV_ITEM_DELAY : ZORV_ITEM_PAUSE;
    if (kind > maxKind) {
        ignore(t ? "kind not allowed in the reset table" : "unknown item kind", d, n);
        return;
    }
    Table& tb = tables_[t];
    switch (kind) {
    case ZORV_ITEM_SELF:
        // A self-motion item is 18 bytes: the header plus 15 stored bytes from the kind on.
        if (n == 18)
            storeItem(t, index, d + 3, 15);
        else
            ignore("wrong length", d, n);
        break;
    case ZORV_ITEM_SYN:
        // A two-part item has a 64-byte part 0 with 59 data bytes after the part number, and a
        // 33-byte part 1 with 28 more. It is stored as the kind byte followed by those 59 and 28
        // bytes. Part 1 must name the same index as the pending part 0.
        if (n == 64 && d[4] == 0) {
            std::memcpy(tb.part0.data(), d + 5, 59);
            tb.partPending = true;
            tb.partIndex = index;
        } else if (n == 33 && d[4] == 1) {
            if (!tb.partPending || tb.partIndex != index) {
                ignore("item part 1 without its part 0", d, n);
                return;
            }
            uint8_t packed[kPackedItem];
            packed[0] = ZORV_ITEM_SYN;
            std::memcpy(packed + 1, tb.part0.data(), 59);
            std::memcpy(packed + 60, d + 5, 28);
            tb.partPending = false;
            storeItem(t, index, packed, kPackedItem);
        } else {
            ignore("malformed two-part item", d, n);
        }
        break;
    case ZORV_ITEM_PORTOUT:
    case ZORV_ITEM_DELAY:
        // Port-output and delay items are the kind plus two more bytes. All other kinds store the
        // kind byte alone.
        if (n == 6)
            storeItem(t, index, d + 3, 3);
        else
            ignore("wrong length", d, n);
        break;
    default:
        if (n == 4)
            storeItem(t, index, d + 3, 1);
        else
            ignore("wrong length", d, n);
        break;
    }
}

void Controller::storeItem(int t, uint16_t index, const uint8_t* packed, size_t len)
{
    // Writing index i makes the table i+1 items long: a download that starts
    // at 0 replaces the table, and a write past the end (a gap) is refused.
    Table& tb = tables_[t];
    // Example: with 3 items stored, index 3 appends a fourth, index 1 truncates the table to two,
    // and index 5 is refused. A refusal is logged with the table, the low index byte and the high
    // index byte instead of the packet.
    if (index > tb.items.size() || index >= kTableCapacity) {
        uint8_t b[3] = {static_cast<uint8_t>(t), static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
        ignore("item index beyond the end of the table", b, 3);
        return;
    }
    tb.items.resize(index + 1u);
    tb.itemLen.resize(index + 1u);
    // Zero-filling makes the unused bytes of a short item read back as 0.
    tb.items[index].fill(0);
    std::memcpy(tb.items[index].data(), packed, len);
    tb.itemLen[index] = static_cast<uint8_t>(len);
    ++flashRev_;
}

void Controller::cmdTableRead(int t, const uint8_t* d, size_t n)
{
    if (n != 4) {
        ignore("wrong length", d, n);
        return;
    }
    const uint16_t index = rd16(d + 1);
    const Table& tb = tables_[t];
    if (index >= tb.items.size()) {
        ignore("item not stored", d, n);
        return;
    }
    // A read always returns either the first 58 bytes (part 0) or the 30 after them (part 1),
    // whatever length was stored.
    if (d[3] == 0)
        reply(d, n, tb.items[index].data(), 58);
    else if (d[3] == 1)
        reply(d, n, tb.items[index].data() + 58, 30);
    else
        ignore("unknown part index", d, n);
}

}  // namespace zorvsim

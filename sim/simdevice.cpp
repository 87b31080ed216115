/*
 * Simulates the controller's USB device for the daemon. One Device owns the Controller model, the
 * open handles of every client, the fault settings, a bounded transfer log and the clock. handle
 * is the entry point for each request: it takes mu_, brings the model up to the current time with
 * syncLocked, then dispatches. The bulk, check, record and reset helpers run under that lock.
 * Handles remember the model's generation when opened, so a device restart turns them into
 * -ENODEV, and a reset marks them orphaned. The clock is steady time plus an offset, or a manual
 * value.
 */
#include "simdevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zorvsim {

namespace {

// The bulk endpoints are OUT 2 and IN 0x82. Requests on any other endpoint are rejected with
// -EINVAL.
constexpr int kEpOut = 0x02;
constexpr int kEpIn = 0x82;
// The transfer log keeps at most this many entries, dropping the oldest first.
constexpr size_t kLogCap = 65536;
constexpr int kErrNoDev = -19;     // -ENODEV
constexpr int kErrTimeout = -110;  // -ETIMEDOUT
constexpr int kErrInval = -22;     // -EINVAL
constexpr int kErrBusy = -16;      // -EBUSY
constexpr int kErrIo = -5;         // -EIO

bool debugOn()
{
    // Any non-empty value other than "0" turns on printing of ignored packets.
    const char* e = std::getenv("ZORVSIM_DEBUG");
    return e && *e && std::strcmp(e, "0") != 0;
}

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

template <typename T>
void putRecord(std::vector<uint8_t>& out, const T& v)
{
    // Records travel as their raw bytes, so the receiver must share the struct layout.
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out.assign(b, b + sizeof v);
}

template <typename T>
bool getRecord(const uint8_t* payload, size_t n, T* v)
{
    // A payload of any other size is refused, and *v is left untouched.
    if (n != sizeof(T))
        return false;
    std::memcpy(v, payload, sizeof(T));
    return true;
}

}  // namespace

unsigned defaultLatencyUs()
{
    const char* e = std::getenv("ZORVSIM_LATENCY_US");
    if (e && *e) {
        char* end = nullptr;
        // Only a whole decimal number up to 10,000,000 µs counts. "250" gives 250, while "25ms" or
        // an empty value falls back to 1000.
        unsigned long v = std::strtoul(e, &end, 10);
        if (end && *end == '\0' && v <= 10000000ul)
            return static_cast<unsigned>(v);
    }
    return 1000;
}

Device::Device() : latencyUs_(defaultLatencyUs()), debug_(debugOn())
{
    // The offset makes the clock read about 0 at construction.
    wallOffsetMs_ = -steadyMs();
}

int64_t Device::nowMs() const
{
    return manual_ ? manualMs_ : steadyMs() + wallOffsetMs_;
}

int Device::check(int32_t id) const
{
    // The result is 0 for a usable handle and -EINVAL for an unknown id. An orphaned handle, one
    // from an earlier generation, or an absent device gives -ENODEV.
    auto it = handles_.find(id);
    if (it == handles_.end())
        return kErrInval;
    const Handle& h = it->second;
    if (h.orphan || h.generation != model_.generation() || !model_.present())
        return kErrNoDev;
    return 0;
}

int Device::claimHolderPid() const
{
    // The first live claimed handle of the current generation decides. All such handles belong to
    // one client, since Claim refuses a second client. The result is that client's pid, -1 when
    // the client is not registered, or 0 when nothing is claimed.
    for (const auto& kv : handles_) {
        const Handle& h = kv.second;
        if (h.claimed && !h.orphan && h.generation == model_.generation()) {
            auto c = clients_.find(h.client);
            return c != clients_.end() ? c->second : -1;
        }
    }
    return 0;
}

void Device::record(uint32_t client, int ep, const uint8_t* bytes, int size, int timeout, int result, int carried)
{
    if (!logOn_)
        return;
    ZorvSimTransfer t{};
    t.seq = seq_++;
    t.endpoint = ep;
    t.requested = size;
    t.timeoutMs = timeout;
    t.result = result;
    // The carried bytes are clamped to one packet. A negative result records no bytes, and a
    // 100-byte write records its first 64.
    t.length = std::max(0, std::min(carried, ZORVSIM_MAX_PACKET));
    if (bytes && t.length > 0)
        std::memcpy(t.bytes, bytes, static_cast<size_t>(t.length));
    t.timeMs = model_.now();
    auto c = clients_.find(client);
    t.pid = c != clients_.end() ? c->second : 0;
    // Entries stay in seq order, which the binary search in LogSince relies on.
    if (log_.size() >= kLogCap)
        log_.pop_front();
    log_.push_back(t);
}

void Device::receive(const uint8_t* d, size_t n)
{
    uint64_t before = model_.ignoredCount();
    model_.receive(d, n);
    // A change in the model's ignored count is the only sign that this packet was dropped.
    if (debug_ && model_.ignoredCount() != before)
        std::fprintf(stderr, "zorvsim: ignored %s\n", model_.lastIgnored().c_str());
}

void Device::addClient(uint32_t client, int pid)
{
    std::lock_guard<std::mutex> lk(mu_);
    clients_[client] = pid;
}

void Device::removeClient(uint32_t client)
{
    std::lock_guard<std::mutex> lk(mu_);
    // Erasing the departing client's handles also frees any claim it held.
    for (auto it = handles_.begin(); it != handles_.end();) {
        if (it->second.client == client)
            it = handles_.erase(it);
        else
            ++it;
    }
    clients_.erase(client);
}

uint64_t Device::flashRevision()
{
    std::lock_guard<std::mutex> lk(mu_);
    return model_.flashRevision();
}

std::vector<uint8_t> Device::flashImage()
{
    std::lock_guard<std::mutex> lk(mu_);
    return model_.flashImage();
}

bool Device::loadFlash(const std::vector<uint8_t>& image, std::string* why)
{
    std::lock_guard<std::mutex> lk(mu_);
    return model_.loadFlash(image.data(), image.size(), why);
}

bool Device::sync()
{
    std::lock_guard<std::mutex> lk(mu_);
    syncLocked();
    // The return value reports whether the model still wants time to pass.
    return model_.wantsTime();
}

void Device::setServerPid(int pid)
{
    std::lock_guard<std::mutex> lk(mu_);
    serverPid_ = pid;
}

void Device::setStatePath(const std::string& path)
{
    std::lock_guard<std::mutex> lk(mu_);
    statePath_ = path;
}

void Device::setSaveError(const std::string& error)
{
    std::lock_guard<std::mutex> lk(mu_);
    saveError_ = error;
}

void Device::clearFaults()
{
    // Disarms every fault and restores the defaults: latency from the environment, no rejected
    // firmware stage and 300 ms re-enumeration. The caller must already hold mu_.
    failOpen_ = failConfig_ = failClaim_ = failClose_ = Counter{};
    failWrites_ = shortWrites_ = failReads_ = shortReads_ = Counter{};
    unplugCountdown_ = -1;
    overrideReply_ = false;
    overrideBytes_.clear();
    latencyUs_ = defaultLatencyUs();
    model_.rejectFwStage(0);
    model_.setReenumerateMs(300);
}

void Device::resetLocked()
{
    syncLocked();
    // The model's time is read before the factory reset and restored after it. The wall offset is
    // set from that time, so the clock continues from t on the steady clock.
    const int64_t t = model_.now();
    model_.factoryReset();
    model_.advanceTo(t);
    manual_ = false;
    wallOffsetMs_ = t - steadyMs();
    // Handles are only marked orphaned, so later calls on them report -ENODEV; Close still erases
    // them.
    for (auto& kv : handles_)
        kv.second.orphan = true;
    openCount_ = 0;
    clearFaults();
    logOn_ = true;
    log_.clear();
    seq_ = 0;
    requests_ = 0;
}

// Every request of a program that the device sees (open, set
// configuration, claim, bulk write, bulk read) is counted; an armed unplug
// takes the device off the bus just before the request it was armed for, as
// a cable pulled at that moment would.
void Device::unplugIfDue()
{
    // Example: armed with 2, the next two requests pass (2 to 1, then 1 to 0). On the third, the
    // device is unplugged first and the countdown falls to -1, which disarms it.
    ++requests_;
    if (unplugCountdown_ < 0)
        return;
    if (unplugCountdown_ == 0)
        model_.setPlugged(false);
    --unplugCountdown_;
}

int Device::bulkWrite(uint32_t client, const proto::Request& rq, const uint8_t* bytes, size_t n)
{
    // The request fields are: a the handle, b the endpoint, c the size and d the time-out in ms.
    const int ep = rq.b, size = rq.c, timeout = rq.d;
    int result;
    unplugIfDue();
    if (int e = check(rq.a)) {
        result = e;
    } else if ((ep & 0xFF) != kEpOut || size < 0 || static_cast<size_t>(size) != n) {
        result = kErrInval;
    } else if (failWrites_.take()) {
        // A failing write reports its configured value. FailWrites stores 0 for any positive
        // value, so the result is never positive.
        result = failWrites_.value;
    } else {
        int len = size;
        // A short write hands the model only the first value bytes, clamped to 0 through size, and
        // reports that count.
        if (shortWrites_.take())
            len = std::max(0, std::min(size, shortWrites_.value));
        const uint64_t gen = model_.generation();
        // Longer writes reach the device as several 64-byte packets.
        int off = 0;
        // The do-while means a zero-length write still delivers one empty packet, which the model
        // counts as ignored. Example: 100 bytes arrive as packets of 64 and 36.
        do {
            int chunk = std::min(len - off, ZORVSIM_MAX_PACKET);
            receive(bytes + off, static_cast<size_t>(chunk));
            off += chunk;
        } while (off < len);
        // If the packets made the device restart, the generation has changed and the write reports
        // -ENODEV even though the bytes were delivered.
        result = model_.generation() == gen ? len : kErrNoDev;
    }
    record(client, ep, bytes, size, timeout, result, static_cast<int>(n));
    return result;
}

int Device::bulkRead(uint32_t client, const proto::Request& rq, std::vector<uint8_t>& out, uint32_t* waitUs)
{
    const int ep = rq.b, size = rq.c, timeout = rq.d;
    int result;
    out.clear();
    unplugIfDue();
    if (int e = check(rq.a)) {
        result = e;
    } else if ((ep & 0xFF) != kEpIn || size < 0) {
        result = kErrInval;
    } else if (overrideReply_) {
        // An override answers the next read once, with at most size bytes, and throws away the
        // model's own reply.
        overrideReply_ = false;
        model_.takeReply();
        int len = std::min(size, static_cast<int>(overrideBytes_.size()));
        out.assign(overrideBytes_.begin(), overrideBytes_.begin() + std::max(0, len));
        result = len;
    } else if (failReads_.take()) {
        model_.takeReply();  // the answer is lost with the failed transfer
        result = failReads_.value;
    } else if (!model_.hasReply()) {
        // Nothing to send: the read waits out its time-out, as on the bus.
        // On the manual clock it returns at once, so tests never sleep.
        result = kErrTimeout;
        // The wait is capped at one hour (3,600,000 ms) and returned in µs. handle adds it to the
        // reply's sleep time.
        if (!manual_ && timeout > 0)
            *waitUs = static_cast<uint32_t>(std::min(timeout, 3600000)) * 1000u;
    } else {
        std::vector<uint8_t> r = model_.takeReply();
        int len = std::min(size, static_cast<int>(r.size()));
        // A short read drops value bytes from the end: a 72-byte reply read with size 64 and value
        // 10 gives 54 bytes.
        if (shortReads_.take())
            len = std::max(0, len - shortReads_.value);
        out.assign(r.begin(), r.begin() + std::max(0, len));
        result = len;
    }
    // Reads log the bytes returned; an error result logs none.
    record(client, ep, out.data(), size, timeout, result, result);
    return result;
}

void Device::fillInfo(std::vector<uint8_t>& out)
{
    proto::DeviceInfo info{};
    info.plugged = model_.plugged();
    info.present = model_.present();
    info.loader = model_.loaderRuns();
    info.restarting = model_.plugged() && model_.restarting();
    info.manualClock = manual_;
    info.runTable = static_cast<uint8_t>(model_.sequenceRunning());
    info.runPaused = model_.sequencePaused();
    info.runItem = model_.serMotStatus().currentItem;
    info.inputs = model_.inputs();
    info.outputs = model_.outputs();
    for (int a = 0; a < Controller::kAxes; ++a)
        if (model_.driveEnabled(a))
            info.driveOn = static_cast<uint8_t>(info.driveOn | (1u << a));
    info.claimPid = claimHolderPid();
    info.serverPid = serverPid_;
    info.clients = static_cast<uint32_t>(clients_.size());
    info.latencyUs = latencyUs_;
    info.nowMs = model_.now();
    info.ignored = model_.ignoredCount();
    info.fwCompleted = model_.fwUpdatesCompleted();
    int open = 0;
    for (const auto& kv : handles_)
        open += kv.second.orphan ? 0 : 1;
    info.openHandles = open;
    putRecord(out, info);
    // After the record come the bytes of the state path. Only when a save error is set do a zero
    // byte and that error follow, so a reader splits at the first zero after the record.
    out.insert(out.end(), statePath_.begin(), statePath_.end());
    if (!saveError_.empty()) {
        out.push_back(0);
        out.insert(out.end(), saveError_.begin(), saveError_.end());
    }
}

void Device::handle(uint32_t client, const proto::Request& rq, const uint8_t* payload, size_t n, proto::Reply& rp,
                    std::vector<uint8_t>& out)
{
    using namespace proto;
    // The reply and output start empty, so cases that set nothing answer result 0 with no data.
    rp = Reply{};
    out.clear();
    std::lock_guard<std::mutex> lk(mu_);
    // Every request first brings the model up to the current time.
    syncLocked();
    switch (rq.op) {
    // Answers with the protocol version that Client::connectLocked compares.
    case Hello: rp.result = kVersion; break;
    case FindDevices: rp.result = model_.present() ? 1 : 0; break;
    case Open:
        // Open, SetConfiguration, Claim, BulkWrite and BulkRead count as requests and can meet an
        // armed unplug; Close and Release do not.
        unplugIfDue();
        if (!model_.present()) {
            // With no device the result is 0, not an error code. An armed failure with a positive
            // value gives its negative, otherwise 0.
            rp.result = 0;
        } else if (failOpen_.take()) {
            rp.result = failOpen_.value > 0 ? -failOpen_.value : 0;
        } else {
            Handle h;
            h.client = client;
            h.generation = model_.generation();
            const int32_t id = nextHandle_++;
            // Ids keep rising and restart at 1 once the counter is no longer positive, so an id is
            // never 0 or negative.
            if (nextHandle_ <= 0)
                nextHandle_ = 1;
            handles_[id] = h;
            ++openCount_;
            rp.result = id;
        }
        break;
    case Close: {
        // Close skips check, so orphaned or stale handles can still be closed.
        auto it = handles_.find(rq.a);
        if (it == handles_.end()) {
            rp.result = kErrInval;
        } else if (failClose_.take()) {
            rp.result = kErrIo;
        } else {
            handles_.erase(it);
            rp.result = 0;
        }
        break;
    }
    case SetConfiguration:
        unplugIfDue();
        if (int e = check(rq.a))
            rp.result = e;
        else if (failConfig_.take())
            rp.result = kErrBusy;
        else
            rp.result = rq.b == 1 ? 0 : kErrInval;
        break;
    case Claim: {
        unplugIfDue();
        if (int e = check(rq.a)) {
            rp.result = e;
        } else if (failClaim_.take()) {
            rp.result = kErrBusy;
        } else if (rq.b != 0) {
            // Only interface 0 exists.
            rp.result = kErrInval;
        } else {
            // One process at a time holds the interface, as usbfs allows one
            // file at a time; a process's own handles share it.
            bool busy = false;
            for (const auto& kv : handles_) {
                const Handle& o = kv.second;
                if (o.claimed && !o.orphan && o.client != client && o.generation == model_.generation())
                    busy = true;
            }
            if (busy) {
                rp.result = kErrBusy;
            } else {
                // check has passed, so the entry already exists and no new one is created.
                handles_[rq.a].claimed = true;
                rp.result = 0;
            }
        }
        break;
    }
    case Release:
        if (int e = check(rq.a))
            rp.result = e;
        else if (rq.b != 0)
            rp.result = kErrInval;
        else {
            handles_[rq.a].claimed = false;
            rp.result = 0;
        }
        break;
    case BulkWrite:
        rp.result = bulkWrite(client, rq, payload, n);
        rp.sleepUs = latencyUs_;
        break;
    case BulkRead: {
        uint32_t wait = 0;
        rp.result = bulkRead(client, rq, out, &wait);
        rp.sleepUs = latencyUs_ + wait;
        break;
    }
    case CheckHandle: rp.result = check(rq.a); break;

    case Reset: resetLocked(); break;
    case SetPlugged: model_.setPlugged(rq.a != 0); break;
    case IsPlugged: rp.result = model_.plugged() ? 1 : 0; break;
    case FailOpen:
        // FailOpen stores a count and an errno-like value. FailConfig, FailClaim and FailClose
        // fail with fixed codes.
        failOpen_.n = rq.a;
        failOpen_.value = rq.b;
        break;
    case FailConfig: failConfig_.n = rq.a; break;
    case FailClaim: failClaim_.n = rq.a; break;
    case FailClose: failClose_.n = rq.a; break;
    case OpenCount: rp.result = openCount_; break;
    case OpenHandles: {
        int open = 0;
        for (const auto& kv : handles_)
            open += kv.second.orphan ? 0 : 1;
        rp.result = open;
        break;
    }
    case SetLatency: latencyUs_ = static_cast<unsigned>(rq.a); break;
    // For FailWrites and FailReads a positive value becomes 0, so the failed transfer reports 0 or
    // the given negative code. Example: b = -5 gives -5, and b = 3 gives 0.
    case FailWrites: failWrites_ = Counter{rq.a, rq.b > 0 ? 0 : rq.b}; break;
    case ShortWrites: shortWrites_ = Counter{rq.a, rq.b}; break;
    case FailReads: failReads_ = Counter{rq.a, rq.b > 0 ? 0 : rq.b}; break;
    case ShortReads: shortReads_ = Counter{rq.a, rq.b}; break;
    case OverrideReply:
        // The override is cut to one packet.
        overrideBytes_.assign(payload, payload + std::min<size_t>(n, ZORVSIM_MAX_PACKET));
        overrideReply_ = true;
        break;
    case LogEnable: logOn_ = rq.a != 0; break;
    case LogClear: log_.clear(); break;
    case LogCount: rp.value = static_cast<int64_t>(log_.size()); break;
    case LogGet:
        // LogGet indexes the current log from its oldest entry, not by seq.
        if (rq.e >= 0 && static_cast<uint64_t>(rq.e) < log_.size()) {
            putRecord(out, log_[static_cast<size_t>(rq.e)]);
            rp.result = 1;
        }
        break;
    case LogSince: {
        const size_t most =
            std::min<size_t>(static_cast<size_t>(std::max(0, rq.a)), kMaxPayload / sizeof(ZorvSimTransfer));
        const uint64_t from = static_cast<uint64_t>(rq.e);
        // Entries are kept in seq order: find the first one at or after from.
        auto it = std::lower_bound(log_.begin(), log_.end(), from,
                                   [](const ZorvSimTransfer& t, uint64_t s) { return t.seq < s; });
        size_t count = 0;
        out.reserve(most * sizeof(ZorvSimTransfer));
        for (; it != log_.end() && count < most; ++it, ++count) {
            const auto* b = reinterpret_cast<const uint8_t*>(&*it);
            out.insert(out.end(), b, b + sizeof(ZorvSimTransfer));
        }
        rp.result = static_cast<int32_t>(count);
        // value is the next seq to be assigned, so a caller can pass it as the starting point next
        // time.
        rp.value = static_cast<int64_t>(seq_);
        break;
    }
    case ManualClock: {
        const int64_t t = model_.now();
        // Switching modes keeps the current time. Manual mode starts from t, and leaving it sets
        // the offset so steady time continues from t.
        if (rq.a) {
            manual_ = true;
            manualMs_ = t;
        } else {
            manual_ = false;
            wallOffsetMs_ = t - steadyMs();
        }
        break;
    }
    case AdvanceMs:
        if (manual_)
            manualMs_ += static_cast<unsigned>(rq.a);
        else
            wallOffsetMs_ += static_cast<unsigned>(rq.a);
        syncLocked();
        break;
    case NowMs: rp.value = model_.now(); break;
    case SetInputs: model_.setInputs(static_cast<uint16_t>(rq.a)); break;
    case GetInputs: rp.result = model_.inputs(); break;
    case GetOutputs: rp.result = model_.outputs(); break;
    // The pulse width is at least 1.
    case PulseInput: rp.result = model_.pulseInput(rq.a, static_cast<unsigned>(std::max(1, rq.b))) ? 1 : 0; break;
    case GetDevStatus: putRecord(out, model_.devStatus()); break;
    case SetVersions: {
        DevVersion v;
        if (getRecord(payload, n, &v))
            model_.setVersions(v);
        break;
    }
    case GetVersions: putRecord(out, model_.versions()); break;
    case TableCount: rp.result = static_cast<int32_t>(model_.tableCount(rq.a)); break;
    case TableItem:
        if (rq.b >= 0) {
            out = model_.tableItem(rq.a, static_cast<size_t>(rq.b));
            rp.result = static_cast<int32_t>(out.size());
        }
        break;
    case GetDriverParam: {
        DriverParam p{};
        model_.driverParam(rq.a, &p);
        putRecord(out, p);
        // The record is sent for any axis index; result says whether the index was valid.
        rp.result = rq.a >= 0 && rq.a < Controller::kAxes;
        break;
    }
    case SetDriverParam: {
        DriverParam p;
        if (getRecord(payload, n, &p))
            model_.setDriverParam(rq.a, p);
        break;
    }
    case GetTrigNor: putRecord(out, model_.trigNor()); break;
    case GetTrigAdv: {
        PortInTrigAdv t{};
        // The record is always sent; result is 1 only when the model filled it.
        rp.result = model_.trigAdv(rq.a, &t) ? 1 : 0;
        putRecord(out, t);
        break;
    }
    case GetSerMotStatus: putRecord(out, model_.serMotStatus()); break;
    case SequenceRunning: rp.result = model_.sequenceRunning(); break;
    case IgnoredCount: rp.value = static_cast<int64_t>(model_.ignoredCount()); break;
    case LastIgnored: out.assign(model_.lastIgnored().begin(), model_.lastIgnored().end()); break;
    case RejectFwStage: model_.rejectFwStage(rq.a); break;
    case SetFwReenumerate: model_.setReenumerateMs(static_cast<unsigned>(rq.a)); break;
    case UnplugBeforeRequest: unplugCountdown_ = rq.a < 0 ? -1 : rq.a; break;
    case RequestCount: rp.value = static_cast<int64_t>(requests_); break;
    case FwImage: {
        const std::vector<uint8_t>& img = model_.fwImage();
        rp.value = static_cast<int64_t>(img.size());
        if (rq.e >= 0 && static_cast<uint64_t>(rq.e) < img.size()) {
            const size_t off = static_cast<size_t>(rq.e);
            // Sends a chunk starting at offset e, at most rq.a and kMaxPayload bytes long. value
            // always carries the image's total size, and an offset past the end sends no data.
            const size_t len = std::min({img.size() - off, static_cast<size_t>(std::max(0, rq.a)), kMaxPayload});
            out.assign(img.begin() + static_cast<long>(off), img.begin() + static_cast<long>(off + len));
        }
        break;
    }
    case FwUpdatesCompleted: rp.result = model_.fwUpdatesCompleted(); break;
    case PowerCycle: model_.powerCycle(); break;
    case Erase: model_.eraseFlash(); break;
    case ClaimHolder: rp.result = claimHolderPid(); break;
    case Info: fillInfo(out); break;
    case ClearFaults: clearFaults(); break;
    // Unknown ops get -EINVAL.
    default: rp.result = kErrInval; break;
    }
}

}  // namespace zorvsim

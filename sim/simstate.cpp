/*
 * Keeps the simulated controller's flash in a file between daemon runs. The file is framed as an
 * 8-byte magic, a little-endian payload length, the payload, and a CRC-32 of the payload.
 * loadStateFile reads with a size bound and decodes; a file that is too large or fails decoding is
 * renamed aside, so the daemon starts from defaults instead of refusing to run. saveStateFile
 * frames the payload and hands it to the program's atomic writer. makeParentDirs is meant to run
 * before the first load or save, so the folder exists.
 */
#include "simstate.h"

#include "boundedread.h"
#include "safewrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvsim {

namespace {

constexpr char kMagic[8] = {'Z', 'S', 'F', 'L', 'A', 'S', 'H', '1'};
// Bounds both the length field accepted by decodeState and, with the 16 frame bytes, the size
// readFile will read.
constexpr size_t kMaxPayload = 16u * 1024u * 1024u;

// Little-endian regardless of host order, so the file layout does not depend on the machine.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// "state" gives ".", "/state" gives "/", and "/a/b/state" gives "/a/b".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The whole file, at most a largest payload with its frame: a larger file is
// no state file (EFBIG), whatever it is.
bool readFile(const std::string& path, std::vector<uint8_t>* out, int* err)
{
    // 16 is the frame: 8 magic bytes, 4 length bytes and 4 CRC bytes.
    const plat::BoundedRead r = plat::ReadFileBounded(path, kMaxPayload + 16, *out);
    if (r.ok())
        return true;
    *err = r.status == plat::BoundedRead::TooLarge ? EFBIG : r.error;
    return false;
}

}  // namespace

// The common reflected CRC-32 with polynomial 0xEDB88320, initial value and final XOR both all
// ones. The table is filled once by the static initialiser on first use.
uint32_t crc32(const uint8_t* data, size_t len)
{
    static uint32_t table[256];
    static bool ready = [] {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)ready;
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> encodeState(const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    put32(out, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    put32(out, crc32(payload.data(), payload.size()));
    return out;
}

bool decodeState(const std::vector<uint8_t>& file, std::vector<uint8_t>* payload, std::string* why)
{
    // 16 bytes is the smallest frame, for an empty payload: magic, length and CRC.
    if (file.size() < sizeof kMagic + 8 || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
        *why = "not a zorvsim state file";
        return false;
    }
    const uint32_t len = get32(file.data() + sizeof kMagic);
    // The file must be exactly the frame plus the stated length; a 100-byte payload needs a
    // 116-byte file.
    if (len > kMaxPayload || file.size() != sizeof kMagic + 8 + static_cast<size_t>(len)) {
        *why = "cut short or too long";
        return false;
    }
    const uint8_t* p = file.data() + sizeof kMagic + 4;
    // The CRC sits right after the payload, at p + len, and covers only the payload.
    if (get32(p + len) != crc32(p, len)) {
        *why = "checksum does not match";
        return false;
    }
    payload->assign(p, p + len);
    return true;
}

StateLoad loadStateFile(const std::string& path, std::vector<uint8_t>* payload, std::string* message)
{
    std::vector<uint8_t> file;
    int err = 0;
    std::string why;
    // ENOENT means no state yet. EFBIG, from an oversized file, falls through to be set aside as
    // damaged. Any other read error fails without touching the file.
    if (!readFile(path, &file, &err)) {
        if (err == ENOENT)
            return StateLoad::Missing;
        why = std::strerror(err);
        if (err != EFBIG) {
            *message = "cannot read state file " + path + ": " + why;
            return StateLoad::Failed;
        }
    } else if (decodeState(file, payload, &why)) {
        return StateLoad::Loaded;
    }
    // Reached for an oversized file or one decodeState rejects; why says which.
    return setStateAside(path, why, message) ? StateLoad::Damaged : StateLoad::Failed;
}

bool setStateAside(const std::string& path, const std::string& why, std::string* message)
{
    int err = 0;
    const std::string aside = plat::SetFileAside(path, &err);
    // An empty name from SetFileAside is taken as failure, with err holding the reason.
    if (aside.empty()) {
        *message = "state file " + path + " is damaged (" + why + ") and cannot be set aside: " + std::strerror(err);
        return false;
    }
    *message = "state file " + path + " is damaged (" + why + "); set aside as " + aside +
               "; the controller starts from power-on defaults";
    return true;
}

// Walks the folder path prefix by prefix, creating each with mode 0700. For "/a/b/state" it
// creates "/a" and then "/a/b". Starting the search at pos + 1 skips a leading slash. Folders that
// already exist are accepted.
bool makeParentDirs(const std::string& path, std::string* error)
{
    const std::string dir = folderOf(path);
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        part = dir.substr(0, pos);
        // Guards against an empty prefix, so mkdir is never called with an empty name.
        if (part.empty())
            continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot create " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool saveStateFile(const std::string& path, const std::vector<uint8_t>& payload, std::string* error)
{
    // The same writer as every file of the program (temporary file beside
    // the target, fsync, rename, fsync of the folder; symbolic links
    // followed); the file is the controller's flash, kept private.
    const std::vector<uint8_t> file = encodeState(payload);
    const plat::SafeWriteResult w = plat::SafeWriteFile(path, file.data(), file.size(), 0600);
    // Failures up to and including creating the temporary file are reported as the folder being
    // unusable; later steps are reported as a failed write.
    if (!w.ok()) {
        *error = std::string(w.failedStep <= plat::SafeWriteStep::CreateTemp ? "cannot create a file beside "
                                                                             : "cannot write ") +
                 path + ": " + std::strerror(w.error);
        return false;
    }
    return true;
}

}  // namespace zorvsim

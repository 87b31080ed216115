// The controller's flash and the daemon's state file: what the flash holds,
// when it counts as changed, its bytes in the file, and what happens to a
// damaged file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "simmodel.h"
#include "safewrite.h"
#include "simstate.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zorvsim::Controller;

// Hands a raw packet straight to the model without any USB layer.
void send(Controller& c, const Bytes& b)
{
    c.receive(b.data(), b.size());
}

/* A controller with one item of every stored length in each table, other
 * parameters on axis 3, a standard trigger and an extended trigger 4. */
void fill(Controller& c)
{
    // The last two bytes are 500 little-endian (0x01F4).
    send(c, {0x54, 0x00, 0x00, 0x03, 0xF4, 0x01});  // delay 500
    send(c, {0x54, 0x01, 0x00, 0x05});              // pause
    send(c, {0x54, 0x02, 0x00, 0x00, 0x02, 0x41, 0x00, 0x00, 0x20, 0x41, 0x64, 0x00, 0x64, 0x00, 0xE8, 0x03, 0x0A,
             0x00});  // axis 2 by 10 mm
    // The synchronized item goes in two parts: 59 bytes numbered 1 to 59, then 28 bytes from 0xA0;
    // the controller keeps them as one 88-byte item whose first byte is the kind 0x01, as checked
    // further down.
    Bytes part0{0x54, 0x03, 0x00, 0x01, 0x00};
    for (int i = 0; i < 59; ++i)
        part0.push_back(static_cast<uint8_t>(i + 1));
    Bytes part1{0x54, 0x03, 0x00, 0x01, 0x01};
    for (int i = 0; i < 28; ++i)
        part1.push_back(static_cast<uint8_t>(0xA0 + i));
    send(c, part0);
    send(c, part1);
    // Goes to table 1, the reset table, so both tables hold items.
    send(c, {0x5A, 0x00, 0x00, 0x02, 0x05, 0x04});  // reset table: outputs
    send(c, {0x51, 0x03, 0x00, 0x00, 0x00, 0x48, 0x43, 0, 0, 0, 0, 0x00, 0x00, 0x20, 0x41, 0x32, 0x00, 0x01, 0x81});
    send(c, {0x5F, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0, 0, 0, 0});
    send(c, {0x64, 0x04, 0x08, 0x00, 0x08, 0x00, 0x05, 0x00, 0x00, 0x20});
    // Versions are part of the flash too, so the image carries them.
    c.setVersions(DevVersion{2101, 1002, 1003, 1004, 7});
}

TEST(SimFlash, EveryChangeOfTheFlashCountsAndNothingElseDoes)
{
    Controller c;
    struct Case {
        const char* what;
        Bytes packet;
        bool changes;
    } const cases[] = {
        {"table item", {0x54, 0x00, 0x00, 0x03, 0x0A, 0x00}, true},
        {"reset table item", {0x5A, 0x00, 0x00, 0x03, 0x0A, 0x00}, true},
        {"driver parameters", {0x51, 0xFF, 5, 0, 0, 0xE1, 0x44, 0, 0, 0, 0, 0, 0, 0xC8, 0x42, 100, 0, 2, 0x0D}, true},
        {"standard triggers", {0x5F, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"extended trigger", {0x64, 0x00, 1, 0, 1, 0, 0, 0, 0, 0}, true},
        {"status query", {0x58}, false},
        {"outputs", {0x59, 0x01, 0x04}, false},
        {"run", {0x55, 0x00, 0x00}, false},
        {"reset", {0x50}, false},
        {"a write past the table's end", {0x54, 0x09, 0x00, 0x03, 0x0A, 0x00}, false},
    };
    // All cases go to one controller in order, so a case only sees whether its own packet moved
    // the flash revision.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const uint64_t before = c.flashRevision();
        send(c, k.packet);
        EXPECT_EQ(c.flashRevision() != before, k.changes);
    }
    uint64_t before = c.flashRevision();
    // Setting versions and erasing are flash changes as well.
    c.setVersions(DevVersion{1, 2, 3, 4, 5});
    EXPECT_NE(c.flashRevision(), before);
    before = c.flashRevision();
    c.eraseFlash();
    EXPECT_NE(c.flashRevision(), before);
}

TEST(SimFlash, ImageCarriesTablesParametersTriggersAndVersions)
{
    Controller a;
    fill(a);
    const Bytes image = a.flashImage();
    // 9 + 6 x 17 + 16 + 2 + 10 x 8 fixed, then the tables: 2 + (1+3) + (1+1)
    // + (1+15) + (1+88) and 2 + (1+3).
    EXPECT_EQ(image.size(), 209u + 2u + 4u + 2u + 16u + 89u + 2u + 4u);

    Controller b;
    std::string why;
    // Loading into a fresh controller and dumping again must give the same bytes, so the format
    // round-trips.
    ASSERT_TRUE(b.loadFlash(image.data(), image.size(), &why)) << why;
    EXPECT_EQ(b.flashImage(), image);
    ASSERT_EQ(b.tableCount(0), 4u);
    Bytes syn = b.tableItem(0, 3);
    ASSERT_EQ(syn.size(), 88u);
    EXPECT_EQ(syn[0], 1);
    EXPECT_EQ(syn[1], 1);
    // Byte 59 is the last of part 0 and byte 60 the first of part 1, which shows the two parts
    // joined in order.
    EXPECT_EQ(syn[59], 59);
    EXPECT_EQ(syn[60], 0xA0);
    EXPECT_EQ(syn[87], 0xA0 + 27);
    EXPECT_EQ(b.tableItem(1, 0), (Bytes{0x02, 0x05, 0x04}));
    DriverParam p{};
    b.driverParam(3, &p);
    EXPECT_EQ(p.microstepMode, 0);
    EXPECT_EQ(p.resetSpeed, 50);
    EXPECT_EQ(p.driveEnable, 1);
    EXPECT_EQ(p.autoRepeatTable, 1);
    PortInTrigAdv adv{};
    // Trigger 4 was set and reads back; trigger 3 was not.
    EXPECT_TRUE(b.trigAdv(4, &adv));
    EXPECT_EQ(adv.actionValue, 5);
    EXPECT_FALSE(b.trigAdv(3, &adv));
    EXPECT_EQ(b.trigNor().pauseMask, 2);
    EXPECT_EQ(b.versions().software, 2101);
    EXPECT_EQ(b.versions().reserved, 7);
}

TEST(SimFlash, MalformedImageChangesNothing)
{
    Controller a;
    fill(a);
    const Bytes good = a.flashImage();
    struct Case {
        const char* what;
        Bytes image;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"cut short", Bytes(good.begin(), good.end() - 1)});
    Bytes longer = good;
    longer.push_back(0);
    cases.push_back({"trailing byte", longer});
    Bytes badLen = good;
    // Offset 211 is table 0's first item length, right after its 2-byte count at 209.
    badLen[211] = 4;  // the first item's length: no item is 4 bytes long
    cases.push_back({"item of a wrong length", badLen});
    Bytes tooMany = good;
    // 0x0FA1 little-endian is 4001.
    tooMany[209] = 0xA1;  // 4001 items
    tooMany[210] = 0x0F;
    cases.push_back({"more items than the controller holds", tooMany});
    Bytes badMask = good;
    // Offset 128 is the high byte of the extended trigger mask after 9 + 102 + 16 fixed bytes;
    // 0x04 there is bit 10.
    badMask[9 + 102 + 16 + 1] = 0x04;  // bit 10 of the extended trigger mask
    cases.push_back({"extended trigger 10", badMask});

    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each target already holds an item, so a partial load would show as a changed image.
        Controller b;
        b.receive(Bytes{0x54, 0x00, 0x00, 0x05}.data(), 4);
        const Bytes before = b.flashImage();
        std::string why;
        EXPECT_FALSE(b.loadFlash(k.image.data(), k.image.size(), &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(b.flashImage(), before);
    }
}

TEST(SimState, FileIsMagicLengthPayloadAndChecksum)
{
    const Bytes payload{'a', 'b', 'c'};
    // CRC-32 of "abc" is 0x352441C2.
    EXPECT_EQ(zorvsim::crc32(payload.data(), payload.size()), 0x352441C2u);
    const Bytes file = zorvsim::encodeState(payload);
    // 8-byte magic, payload length as 4 little-endian bytes, the payload, then its CRC-32
    // little-endian.
    const Bytes expected{'Z', 'S', 'F', 'L', 'A', 'S', 'H', '1', 3, 0, 0, 0, 'a', 'b', 'c', 0xC2, 0x41, 0x24, 0x35};
    EXPECT_EQ(file, expected);
    Bytes back;
    std::string why;
    ASSERT_TRUE(zorvsim::decodeState(file, &back, &why));
    EXPECT_EQ(back, payload);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } const damage[] = {{"magic", 0, 'X'}, {"length", 8, 4}, {"payload", 13, 'x'}, {"checksum", 18, 0}};
    for (const Case& d : damage) {
        SCOPED_TRACE(d.what);
        Bytes bad = file;
        bad[d.at] = d.value;
        EXPECT_FALSE(zorvsim::decodeState(bad, &back, &why));
    }
    // A file one byte short of its checksum is refused too.
    EXPECT_FALSE(zorvsim::decodeState(Bytes(file.begin(), file.end() - 1), &back, &why));
}

class SimStateFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zorvsim-state-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The state file sits in a folder that does not exist yet, so loading and saving into
        // missing folders can be tested.
        path = dir + "/sub/controller.state";
    }
    // Removes the whole temporary tree, including files left by a failed test.
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        // Entries starting with a dot are skipped, which drops . and ..; names come in the
        // directory's own order.
        if (DIR* d = ::opendir((dir + "/sub").c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.')
                    out.push_back(e->d_name);
            ::closedir(d);
        }
        return out;
    }

    void writeRaw(const Bytes& b)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }

    std::string dir, path;
};

TEST_F(SimStateFile, SavedAtomicallyAndLoadedBack)
{
    std::string error, message;
    Bytes payload;
    EXPECT_EQ(zorvsim::loadStateFile(path, &payload, &message), zorvsim::StateLoad::Missing)
        << "not even the folder is there";
    ASSERT_TRUE(zorvsim::makeParentDirs(path, &error)) << error;
    EXPECT_EQ(zorvsim::loadStateFile(path, &payload, &message), zorvsim::StateLoad::Missing);
    ASSERT_TRUE(zorvsim::saveStateFile(path, {1, 2, 3}, &error)) << error;
    ASSERT_TRUE(zorvsim::saveStateFile(path, {4, 5}, &error)) << error;
    // After two saves only the final file exists, so the writer's temporary file was renamed or
    // removed.
    EXPECT_EQ(names(), std::vector<std::string>{"controller.state"}) << "no temporary file is left";
    ASSERT_EQ(zorvsim::loadStateFile(path, &payload, &message), zorvsim::StateLoad::Loaded);
    EXPECT_EQ(payload, (Bytes{4, 5}));
}

// The state file goes through the program's one safe writer: a link to it
// stays a link, and a writer that fails half way keeps the old flash.
TEST_F(SimStateFile, ALinkedStateFileIsReplacedBehindTheLinkAndAFailedWriteKeepsTheOld)
{
    std::string error, message;
    ASSERT_TRUE(zorvsim::makeParentDirs(path, &error)) << error;
    const std::string real = dir + "/sub/real.state";
    ASSERT_TRUE(zorvsim::saveStateFile(real, {1, 2, 3}, &error)) << error;
    // The link is relative, so it resolves inside the same sub folder.
    ASSERT_EQ(::symlink("real.state", path.c_str()), 0);
    ASSERT_TRUE(zorvsim::saveStateFile(path, {7, 8}, &error)) << error;
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The file reached through the link has no group or other permission bits.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the flash stays private";
    Bytes payload;
    ASSERT_EQ(zorvsim::loadStateFile(real, &payload, &message), zorvsim::StateLoad::Loaded);
    EXPECT_EQ(payload, (Bytes{7, 8}));

    plat::SetSafeWriteHookForTesting(
        [](plat::SafeWriteStep step, void*) { return step == plat::SafeWriteStep::WriteRest ? ENOSPC : 0; }, nullptr);
    EXPECT_FALSE(zorvsim::saveStateFile(path, {9, 9, 9, 9}, &error));
    // The hook is cleared before any assertion can return, so later saves in other tests are not
    // failed.
    plat::SetSafeWriteHookForTesting(nullptr, nullptr);
    EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
    ASSERT_EQ(zorvsim::loadStateFile(path, &payload, &message), zorvsim::StateLoad::Loaded);
    EXPECT_EQ(payload, (Bytes{7, 8}));
    // The failed save left no temporary file and did not replace the link.
    EXPECT_EQ(names(), (std::vector<std::string>{"controller.state", "real.state"}));
}

TEST_F(SimStateFile, DamagedFileIsSetAsideWithAMessage)
{
    std::string error, message;
    ASSERT_TRUE(zorvsim::makeParentDirs(path, &error));
    for (int round = 0; round < 2; ++round) {
        // The magic is followed by only two bytes, too few for the length field.
        writeRaw({'Z', 'S', 'F', 'L', 'A', 'S', 'H', '1', 9, 9});
        Bytes payload;
        ASSERT_EQ(zorvsim::loadStateFile(path, &payload, &message), zorvsim::StateLoad::Damaged);
        EXPECT_NE(message.find("damaged"), std::string::npos) << message;
        EXPECT_NE(message.find("set aside as " + path + ".damaged-"), std::string::npos) << message;
        // The damaged file is moved away, so the next round writes and sets aside a new one.
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
    }
    // Both damaged files are kept, under names of their own.
    const std::vector<std::string> left = names();
    ASSERT_EQ(left.size(), 2u);
    for (const std::string& n : left)
        EXPECT_EQ(n.rfind("controller.state.damaged-", 0), 0u) << n;
}

}  // namespace

// The firmware stages of command 0x80 and the device's absence from the
// bus while it restarts.
#include "simtestutil.h"

using simtest::Bytes;
using simtest::findController;
using simtest::SimTest;

namespace {

// Fixture for command 0x80: each helper sends or checks one step of the update, and tests chain
// them as PREPARE, restart, BEGIN, DATA chunks, VERIFY, FINISH, restart.
class SimFirmware : public SimTest {
protected:
    /* Sends one frame and reads the 3-byte answer; returns the status byte,
     * or -1 when the answer was missing or malformed. */
    int frame(uint8_t stage, uint32_t value, const Bytes& data = {}, int length = -1)
    {
        // Every frame is 63 bytes: command byte, stage, the value as 4 little-endian bytes, a
        // length byte, then up to 56 data bytes from offset 7 (7 + 56 = 63).
        Bytes p(63, 0);
        p[0] = 0x80;
        p[1] = stage;
        for (int i = 0; i < 4; ++i)
            p[2 + i] = static_cast<uint8_t>(value >> (8 * i));
        // A length of -1 sends the real data size; an explicit length lets a test announce more
        // bytes than it sends, such as 57 with 56 bytes.
        p[6] = static_cast<uint8_t>(length >= 0 ? length : static_cast<int>(data.size()));
        // The copy is capped at 56 so longer data cannot run past the 63-byte frame.
        std::copy(data.begin(), data.begin() + std::min<size_t>(data.size(), 56), p.begin() + 7);
        if (write(p) != 63)
            return -1;
        int res = 0;
        Bytes r = read(3, &res);
        // A valid answer echoes 0xC0 and the same stage; only then is its third byte the status.
        if (res != 3 || r[0] != 0xC0 || r[1] != stage)
            return -1;
        return r[2];
    }

    bool onBus() { return findController() != nullptr; }

    /* Waits out the restart on the manual clock and opens a new handle. */
    void reconnect(unsigned delayMs)
    {
        // The device must stay off the bus until exactly delayMs has passed: still absent at
        // delayMs - 1, present one millisecond later.
        EXPECT_FALSE(onBus());
        zorvsim_advance_ms(delayMs - 1);
        EXPECT_FALSE(onBus());
        zorvsim_advance_ms(1);
        ASSERT_TRUE(onBus());
        // The handle from before the restart no longer reaches the device.
        EXPECT_EQ(write({0xFF}), -19);
        EXPECT_EQ(usb_close(h), 0);
        h = usb_open(findController());
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(usb_claim_interface(h, 0), 0);
    }

    Bytes image(size_t n)
    {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = static_cast<uint8_t>(0xF0 + i * 13);
        return b;
    }

    static uint32_t checksum(const Bytes& b)
    {
        // Unsigned bytes are summed into 32 bits, the same rule the device's VERIFY checks.
        uint32_t s = 0;
        for (uint8_t x : b)
            s += x;
        return s;
    }

    /* Stages 1 (with the restart) and 2. */
    void begin(uint32_t size)
    {
        ASSERT_EQ(frame(ZORV_FW_PREPARE, 0), 1);
        // PREPARE makes the device restart; BEGIN is only accepted on the new handle after the
        // default 300 ms.
        reconnect(300);
        ASSERT_EQ(frame(ZORV_FW_BEGIN, size), 1);
    }

    void sendAll(const Bytes& img)
    {
        // Offsets advance by 56; a 113-byte image goes as chunks at 0, 56 and 112 of 56, 56 and 1
        // bytes.
        for (size_t off = 0; off < img.size(); off += 56) {
            Bytes chunk(img.begin() + static_cast<long>(off),
                        img.begin() + static_cast<long>(std::min(img.size(), off + 56)));
            ASSERT_EQ(frame(ZORV_FW_DATA, static_cast<uint32_t>(off), chunk), 1);
        }
    }
};

TEST_F(SimFirmware, CompleteUpdateWithBothRestarts)
{
    const Bytes img = image(113);
    begin(113);
    sendAll(img);
    EXPECT_EQ(frame(ZORV_FW_VERIFY, checksum(img)), 1);
    EXPECT_EQ(frame(ZORV_FW_FINISH, 0), 1);
    // FINISH causes a second restart, after which the stored image and the completion count can be
    // read.
    reconnect(300);
    EXPECT_EQ(zorvsim_fw_updates_completed(), 1);
    Bytes got(200);
    // The buffer is larger than the image; the call returns the image's 113 bytes.
    ASSERT_EQ(zorvsim_fw_image(got.data(), got.size()), 113u);
    got.resize(113);
    EXPECT_EQ(got, img);
}

TEST_F(SimFirmware, RestartDelayIsConfigurable)
{
    zorvsim_set_fw_reenumerate_ms(1200);
    ASSERT_EQ(frame(ZORV_FW_PREPARE, 0), 1);
    reconnect(1200);
}

TEST_F(SimFirmware, DeviceLeavesEvenWhenTheAnswerIsNotRead)
{
    Bytes p(63, 0);
    p[0] = 0x80;
    p[1] = ZORV_FW_PREPARE;
    // The answer is never read, yet the device must still leave within 100 ms and be back by 400
    // ms.
    ASSERT_EQ(write(p), 63);
    EXPECT_TRUE(onBus());
    zorvsim_advance_ms(100);
    EXPECT_FALSE(onBus());
    zorvsim_advance_ms(300);
    EXPECT_TRUE(onBus());
}

TEST_F(SimFirmware, WrongFramesAreRefusedWithoutLosingProgress)
{
    const Bytes img = image(112);
    begin(112);
    // 112 bytes split into exactly two 56-byte chunks.
    const Bytes first(img.begin(), img.begin() + 56);
    const Bytes second(img.begin() + 56, img.end());

    struct Bad {
        const char* what;
        uint8_t stage;
        uint32_t value;
        Bytes data;
        int length;
    } const refusedBeforeData[] = {
        {"offset ahead", ZORV_FW_DATA, 56, first, -1},
        {"length 0", ZORV_FW_DATA, 0, {}, 0},
        {"length 57", ZORV_FW_DATA, 0, first, 57},
        {"verify before the image is complete", ZORV_FW_VERIFY, checksum(img), {}, -1},
        {"finish before verify", ZORV_FW_FINISH, 0, {}, -1},
        {"no such stage", 9, 0, {}, -1},
    };
    // Each bad frame gets status 0 and leaves the expected offset at 0, which the accepted
    // offset-0 chunk right after shows.
    for (const Bad& b : refusedBeforeData) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(frame(b.stage, b.value, b.data, b.length), 0);
    }
    ASSERT_EQ(frame(ZORV_FW_DATA, 0, first), 1);
    EXPECT_EQ(frame(ZORV_FW_DATA, 0, first), 0) << "offset behind";
    // 57 bytes at offset 56 would end at 113, one past the 112 announced in BEGIN.
    EXPECT_EQ(frame(ZORV_FW_DATA, 56, Bytes(57 - 1, 0), 57), 0) << "past the announced size";
    ASSERT_EQ(frame(ZORV_FW_DATA, 56, second), 1);
    EXPECT_EQ(frame(ZORV_FW_VERIFY, checksum(img) + 1), 0) << "wrong checksum";
    // After a failed VERIFY no image is reported.
    EXPECT_EQ(zorvsim_fw_image(nullptr, 0), 0u);
    EXPECT_EQ(frame(ZORV_FW_VERIFY, checksum(img)), 1);
    EXPECT_EQ(frame(ZORV_FW_FINISH, 0), 1);
    reconnect(300);
    EXPECT_EQ(zorvsim_fw_updates_completed(), 1);
}

TEST_F(SimFirmware, StagesOutOfOrderAreRefused)
{
    EXPECT_EQ(frame(ZORV_FW_BEGIN, 10), 0);
    EXPECT_EQ(frame(ZORV_FW_DATA, 0, Bytes(10, 1)), 0);
    EXPECT_EQ(frame(ZORV_FW_VERIFY, 10), 0);
    EXPECT_EQ(frame(ZORV_FW_FINISH, 0), 0);
    // A refused frame does not make the device restart.
    EXPECT_TRUE(onBus());
    // Without PREPARE every later stage is refused; the old handle still reaches the device,
    // unlike the -19 seen after a restart.
    EXPECT_EQ(write({0xFF}), 1);
}

TEST_F(SimFirmware, RejectedStageGetsStatusZero)
{
    const Bytes img = image(20);
    zorvsim_reject_fw_stage(ZORV_FW_PREPARE);
    EXPECT_EQ(frame(ZORV_FW_PREPARE, 0), 0);
    EXPECT_TRUE(onBus());

    zorvsim_reject_fw_stage(ZORV_FW_VERIFY);
    begin(20);
    sendAll(img);
    EXPECT_EQ(frame(ZORV_FW_VERIFY, checksum(img)), 0);
    // Stage 0 lifts the rejection, so the same VERIFY now succeeds.
    zorvsim_reject_fw_stage(0);
    EXPECT_EQ(frame(ZORV_FW_VERIFY, checksum(img)), 1);
}

TEST_F(SimFirmware, ChecksumIsTheSumOfUnsignedBytes)
{
    const Bytes img{0xFF, 0xFF, 0x02};
    begin(3);
    sendAll(img);
    // 0xFF + 0xFF + 0x02 = 0x200; summed as signed bytes it would be 0.
    EXPECT_EQ(frame(ZORV_FW_VERIFY, 0x200), 1);
}

}  // namespace

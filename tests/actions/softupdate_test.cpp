// The firmware update engine against a scripted link: frames, checksum,
// progress, waits and the three outcomes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <QStringList>

#include "actiontestutil.h"
#include "softupdate.h"

namespace {

// A link that accepts every frame unless told otherwise and is present on the
// bus after a given number of presence checks.
class FakeLink : public IFirmwareLink {
public:
    // Every frame in the order sent; timeouts holds each frame's timeout at the same index.
    std::vector<SoftUpdFrame> frames;
    std::vector<int> timeouts;
    // With 0 no stage matches, since stages start at 1.
    int rejectStage = 0;        // this stage's frames get status 0
    // Index 0 covers checks made before any frame was sent.
    int absentChecks[6] = {};   // by the stage last sent: checks that report absent
    // Reset by each transmit, so absentChecks counts from the latest frame.
    int checksSeen = 0;
    bool neverBack[6] = {};
    int closeResult = 1;
    int openResult = 1;
    int closes = 0;
    int opens = 0;
    int presenceChecks = 0;

    // Keeps a copy of the frame, echoes its stage, gives status 0 only to the rejected stage, and
    // always returns 3.
    int TransmitSoftUpdate(const SoftUpdFrame* f, SoftUpdReply* r, int timeoutMs) override
    {
        frames.push_back(*f);
        timeouts.push_back(timeoutMs);
        checksSeen = 0;
        r->stage = f->stage;
        r->status = f->stage == rejectStage ? 0 : 1;
        return 3;
    }
    // Reports absent while checksSeen is below absentChecks for the last frame's stage: with 30,
    // checks 1 to 30 are absent and check 31 is present.
    bool GetStatus() override
    {
        ++presenceChecks;
        const int stage = frames.empty() ? 0 : frames.back().stage;
        if (neverBack[stage])
            return false;
        return checksSeen++ >= absentChecks[stage];
    }
    int CloseDevice() override
    {
        ++closes;
        return closeResult;
    }
    int OpenDevice() override
    {
        ++opens;
        return openResult;
    }
};

// Byte i is (i*37+11) & 0xFF, so the bytes vary and a data frame taken from the wrong offset fails
// the memcmp checks.
QByteArray Image(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return b;
}

// The sleep hook only adds up milliseconds, so waits are counted and the tests never really sleep.
struct Harness {
    FakeLink link;
    CSoftUpdateEngine engine{link};
    std::vector<int> progress;
    QStringList texts;
    long long sleptMs = 0;
    Harness()
    {
        engine.SetSleep([this](int ms) { sleptMs += ms; });
        engine.SetProgress([this](int p) { progress.push_back(p); });
        engine.SetStatusText([this](const QString& t) { texts.append(t); });
    }
};

// 100 bytes go as data frames of 56 and 44 at offsets 0 and 56; stage 3's 1000 ms timeout appears
// once per data frame.
TEST(SoftUpdate, HundredByteImageGoesAsTwoFramesWithItsChecksum)
{
    Harness h;
    const QByteArray img = Image(100);
    h.engine.SetImage(img);
    EXPECT_EQ(h.engine.Run(), SoftUpdOutcome::Done);

    ASSERT_EQ(h.link.frames.size(), 6u);
    std::vector<int> stages;
    for (const SoftUpdFrame& f : h.link.frames)
        stages.push_back(f.stage);
    EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 3, 4, 5}));
    EXPECT_EQ(h.link.timeouts, (std::vector<int>{100, 3000, 1000, 1000, 1000, 100}));
    EXPECT_EQ(V(h.link.frames[1].value), 100u);
    EXPECT_EQ(V(h.link.frames[2].value), 0u);
    EXPECT_EQ(h.link.frames[2].length, 56);
    EXPECT_EQ(std::memcmp(h.link.frames[2].data, img.constData(), 56), 0);
    EXPECT_EQ(V(h.link.frames[3].value), 56u);
    EXPECT_EQ(h.link.frames[3].length, 44);
    EXPECT_EQ(std::memcmp(h.link.frames[3].data, img.constData() + 56, 44), 0);
    const uint32_t sum = CSoftUpdateEngine::ImageChecksum(img);
    EXPECT_EQ(V(h.link.frames[4].value), sum);
    EXPECT_EQ(h.engine.Checksum(), sum);
    EXPECT_EQ(V(h.link.frames[5].value), 0u); // stage 5 carries zeros after its stage byte
    // The second value, 56*99/100+1 with integer division, is 55+1 = 56 after the first 56 bytes;
    // the two 100s come after the last data frame and at the end.
    EXPECT_EQ(h.progress, (std::vector<int>{1, 56 * 99 / 100 + 1, 100, 100}));
    EXPECT_EQ(h.texts, (QStringList{QStringLiteral("准备更新软件"), QStringLiteral("软件更新开始"),
                                    QStringLiteral("下载数据"), QStringLiteral("下载校验"),
                                    QStringLiteral("下载结束，等待复位。")}));
    EXPECT_EQ(h.link.closes, 2);
    EXPECT_EQ(h.link.opens, 2);
}

struct ChunkCase {
    int size;
    std::vector<uint32_t> offsets;
    std::vector<int> lengths;
};

class Chunking : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(Chunking, DataFramesCoverTheImage)
{
    Harness h;
    h.engine.SetImage(Image(GetParam().size));
    ASSERT_EQ(h.engine.Run(), SoftUpdOutcome::Done);
    std::vector<uint32_t> offsets;
    std::vector<int> lengths;
    for (const SoftUpdFrame& f : h.link.frames)
        if (f.stage == ZORV_FW_DATA) {
            offsets.push_back(V(f.value));
            lengths.push_back(f.length);
        }
    EXPECT_EQ(offsets, GetParam().offsets);
    EXPECT_EQ(lengths, GetParam().lengths);
}

// 112 is two full frames, 113 leaves a 1-byte tail frame at 112, 1 gives one short frame, and 0
// gives no data frames at all.
INSTANTIATE_TEST_SUITE_P(Sizes, Chunking,
                         ::testing::Values(ChunkCase{112, {0, 56}, {56, 56}}, ChunkCase{113, {0, 56, 112}, {56, 56, 1}},
                                           ChunkCase{1, {0}, {1}}, ChunkCase{0, {}, {}}));

TEST(SoftUpdate, ChecksumAddsUnsignedBytes)
{
    // 0xFF+0xFF+0x02 = 0x200: bytes count as unsigned, where signed chars would give 0.
    EXPECT_EQ(CSoftUpdateEngine::ImageChecksum(QByteArray::fromHex("ffff02")), 0x200u);
    EXPECT_EQ(CSoftUpdateEngine::DataProgress(100, 100), 100);
    EXPECT_EQ(CSoftUpdateEngine::DataProgress(56, 100), 56);
    // No wrap for large images.
    EXPECT_EQ(CSoftUpdateEngine::DataProgress(100000000u, 100000000u), 100);
}

struct RejectCase {
    int stage;
    size_t framesSent;
};

class Reject : public ::testing::TestWithParam<RejectCase> {};

// With a 120-byte image the data frames are 56, 56 and 8: a refused stage 3 stops after its first
// frame (3 frames sent), a refused stage 4 after the checksum frame (1, 2, three data frames, 4 =
// 6).
TEST_P(Reject, ARefusedStageAbortsWithoutFurtherFrames)
{
    Harness h;
    h.link.rejectStage = GetParam().stage;
    h.engine.SetImage(Image(120));
    EXPECT_EQ(h.engine.Run(), SoftUpdOutcome::Aborted);
    EXPECT_EQ(h.engine.EndStage(), GetParam().stage);
    EXPECT_EQ(h.link.frames.size(), GetParam().framesSent);
}

// Stage 1's own reply is never looked at; refusing it changes nothing.
INSTANTIATE_TEST_SUITE_P(Stages, Reject,
                         ::testing::Values(RejectCase{2, 2}, RejectCase{3, 3}, RejectCase{4, 6}));

TEST(SoftUpdate, ControllerBackAfterSomeChecksWaitsInFiftyMsSteps)
{
    Harness h;
    h.link.absentChecks[ZORV_FW_PREPARE] = 30;
    h.link.absentChecks[ZORV_FW_FINISH] = 10;
    h.engine.SetImage(Image(10));
    EXPECT_EQ(h.engine.Run(), SoftUpdOutcome::Done);
    // 200 + 30*50 + 100 (stage 1) and 200 + 10*50 + 4*50 (stage 5).
    EXPECT_EQ(h.sleptMs, 200 + 30 * 50 + 100 + 200 + 10 * 50 + 200);
    // 31 = 30 absent checks plus the one that finds the controller after stage 1; 11 likewise
    // after stage 5.
    EXPECT_EQ(h.link.presenceChecks, 31 + 11);
}

TEST(SoftUpdate, ControllerNotBackAfterPrepareAborts)
{
    Harness h;
    h.link.neverBack[ZORV_FW_PREPARE] = true;
    h.engine.SetImage(Image(10));
    EXPECT_EQ(h.engine.Run(), SoftUpdOutcome::Aborted);
    // The engine gives up after 100 absent checks; closes stays 0 because no reopen is tried.
    EXPECT_EQ(h.link.presenceChecks, 100);
    EXPECT_EQ(h.link.frames.size(), 1u);
    EXPECT_EQ(h.link.closes, 0);
}

TEST(SoftUpdate, ControllerNotBackAfterFinishIsDoneWithoutUsb)
{
    Harness h;
    h.link.neverBack[ZORV_FW_FINISH] = true;
    h.engine.SetImage(Image(10));
    EXPECT_EQ(h.engine.Run(), SoftUpdOutcome::DoneNoUsb);
    // One check finds the controller after stage 1 at once; the rest are the 70 made after stage
    // 5.
    EXPECT_EQ(h.link.presenceChecks, 1 + 70);
}

struct ReopenCase {
    int closeResult;
    int openResult;
};

class Reopen : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(Reopen, AFailedCloseOrOpenAfterPrepareAborts)
{
    Harness h;
    h.link.closeResult = GetParam().closeResult;
    h.link.openResult = GetParam().openResult;
    h.engine.SetImage(Image(10));
    EXPECT_EQ(h.engine.Run(), SoftUpdOutcome::Aborted);
    EXPECT_EQ(h.link.frames.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Failures, Reopen, ::testing::Values(ReopenCase{0, 1}, ReopenCase{1, 0}));

TEST(SoftUpdate, AFailedReopenAfterFinishIsDoneWithoutUsb)
{
    struct ReopenFailsLater : FakeLink {
        // The first open, after stage 1, succeeds; the second, after stage 5, fails.
        int OpenDevice() override { return ++opens == 2 ? 0 : 1; }
    };
    ReopenFailsLater link;
    CSoftUpdateEngine engine(link);
    engine.SetSleep([](int) {});
    engine.SetImage(Image(10));
    EXPECT_EQ(engine.Run(), SoftUpdOutcome::DoneNoUsb);
}

TEST(SoftUpdate, AStopRequestEndsTheWaitAfterPrepare)
{
    Harness h;
    h.link.neverBack[ZORV_FW_PREPARE] = true;
    h.engine.SetImage(Image(10));
    int sleeps = 0;
    h.engine.SetSleep([&](int) {
        if (++sleeps == 3)
            h.engine.RequestStop();
    });
    EXPECT_EQ(h.engine.Run(), SoftUpdOutcome::Aborted);
    // The stop asked for during the third sleep is seen before a third presence check is made.
    EXPECT_EQ(h.link.presenceChecks, 2);
}

} // namespace

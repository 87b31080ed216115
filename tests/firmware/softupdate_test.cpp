// The firmware update engine against a scripted link: frames, checksum,
// progress, waits, and how an update ends by the stage and the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QStringList>

#include "softupdate.h"

#include "../support/filebytes.h"
#include "../support/qtprinters.h"

namespace {

// A link that accepts every frame unless told otherwise and is present on the
// bus after a given number of presence checks. It writes every call into a
// transcript ("send3" for a frame of stage 3, "check", "close", "open"), and
// can be told to refuse, fail or request a stop on the n-th call of a kind.
class FakeLink : public IFirmwareLink {
public:
    enum class Fault {
        Refuse,  // on a frame: a valid reply with status 0
        Silent,  // on a frame: no reply at all (result 0, reply untouched)
        Fail,    // close/open return 0; check: absent from this one on
        Stop     // the engine is asked to stop during this call
    };
    struct Rule {
        Fault fault;
        const char* event;  // "send1".."send5", "check", "close", "open"
        int occurrence;     // 1 = the first such call
    };

    std::vector<SoftUpdFrame> frames;
    std::vector<int> timeouts;
    std::vector<std::string> calls;
    std::vector<Rule> rules;
    CSoftUpdateEngine* engine = nullptr;  // for Stop rules
    int absentChecks[6] = {};             // by the stage last sent: checks that report absent
    int checksSeen = 0;
    int closes = 0;
    int opens = 0;
    int presenceChecks = 0;

    int TransmitSoftUpdate(const SoftUpdFrame* f, SoftUpdReply* r, int timeoutMs) override
    {
        frames.push_back(*f);
        timeouts.push_back(timeoutMs);
        checksSeen = 0;
        const std::string event = "send" + std::to_string(f->stage);
        const bool silent = Due(event, Fault::Silent);
        const bool refused = Hit(event, Fault::Refuse);
        if (silent)
            return 0;
        r->stage = f->stage;
        r->status = refused ? 0 : 1;
        return 3;
    }
    bool GetStatus() override
    {
        ++presenceChecks;
        const bool failed = Hit("check", Fault::Fail) || m_neverBack;
        m_neverBack = failed;
        const int stage = frames.empty() ? 0 : frames.back().stage;
        return !failed && checksSeen++ >= absentChecks[stage];
    }
    int CloseDevice() override
    {
        ++closes;
        return Hit("close", Fault::Fail) ? 0 : 1;
    }
    int OpenDevice() override
    {
        ++opens;
        return Hit("open", Fault::Fail) ? 0 : 1;
    }

    // The calls in order, a run of equal calls folded as "send3*3".
    std::string Transcript() const
    {
        std::string out;
        for (size_t i = 0; i < calls.size();) {
            size_t j = i;
            while (j < calls.size() && calls[j] == calls[i])
                ++j;
            out += (out.empty() ? "" : " ") + calls[i];
            if (j - i > 1)
                out += "*" + std::to_string(j - i);
            i = j;
        }
        return out;
    }

private:
    // True when a rule with this fault is due on the coming call of the
    // event, which Hit then records.
    bool Due(const std::string& event, Fault fault) const
    {
        const int n = static_cast<int>(std::count(calls.begin(), calls.end(), event)) + 1;
        for (const Rule& rule : rules)
            if (event == rule.event && n == rule.occurrence && rule.fault == fault)
                return true;
        return false;
    }

    // Records the call; true when a rule with this fault hits it. Stop rules
    // are carried out here.
    bool Hit(const std::string& event, Fault fault)
    {
        calls.push_back(event);
        const int n = static_cast<int>(std::count(calls.begin(), calls.end(), event));
        bool hit = false;
        for (const Rule& rule : rules) {
            if (event != rule.event || n != rule.occurrence)
                continue;
            if (rule.fault == Fault::Stop)
                engine->RequestStop();
            else if (rule.fault == fault)
                hit = true;
        }
        return hit;
    }

    bool m_neverBack = false;
};

QByteArray Image(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return b;
}

struct Harness {
    FakeLink link;
    CSoftUpdateEngine engine{link};
    std::vector<int> progress;
    QStringList texts;
    long long sleptMs = 0;
    Harness()
    {
        link.engine = &engine;
        engine.SetSleep([this](int ms) { sleptMs += ms; });
        engine.SetProgress([this](int p) { progress.push_back(p); });
        engine.SetStatusText([this](const QString& t) { texts.append(t); });
    }
};

TEST(SoftUpdate, HundredByteImageGoesAsTwoFramesWithItsChecksum)
{
    Harness h;
    // Bytes 156 to 255: all above 127, so a signed sum would show; their sum
    // is (156 + 255) * 100 / 2 = 20550.
    QByteArray img(100, '\0');
    for (int i = 0; i < 100; ++i)
        img[i] = static_cast<char>(156 + i);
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
    EXPECT_EQ(V(h.link.frames[4].value), 20550u);
    EXPECT_EQ(h.engine.Checksum(), 20550u);
    EXPECT_EQ(V(h.link.frames[5].value), 0u);  // stage 5 carries zeros after its stage byte
    // 1 after the size; 56 * 99 / 100 + 1 = 56 after the first frame.
    EXPECT_EQ(h.progress, (std::vector<int>{1, 56, 100, 100}));
    EXPECT_EQ(h.texts,
              (QStringList{QStringLiteral("准备更新软件"), QStringLiteral("软件更新开始"), QStringLiteral("下载数据"),
                           QStringLiteral("下载校验"), QStringLiteral("下载结束，等待复位。")}));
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

INSTANTIATE_TEST_SUITE_P(Sizes, Chunking,
                         ::testing::Values(ChunkCase{112, {0, 56}, {56, 56}}, ChunkCase{113, {0, 56, 112}, {56, 56, 1}},
                                           ChunkCase{1, {0}, {1}}, ChunkCase{0, {}, {}}));

TEST(SoftUpdate, ChecksumAddsUnsignedBytes)
{
    EXPECT_EQ(CSoftUpdateEngine::ImageChecksum(QByteArray::fromHex("ffff02")), 0x200u);
    EXPECT_EQ(CSoftUpdateEngine::ImageChecksum(QByteArray()), 0u);
    EXPECT_EQ(CSoftUpdateEngine::ImageChecksum(QByteArray(4, '\x80')), 0x200u);
    // Modulo 2^32: 16843009 bytes 0xFF add up to 0xFFFFFFFF (255 * 16843009
    // = 2^32 - 1); a further 0x02 wraps to 1.
    QByteArray large(16843009, '\xFF');
    EXPECT_EQ(CSoftUpdateEngine::ImageChecksum(large), 0xFFFFFFFFu);
    large.append('\x02');
    EXPECT_EQ(CSoftUpdateEngine::ImageChecksum(large), 1u);
    EXPECT_EQ(CSoftUpdateEngine::DataProgress(100, 100), 100);
    EXPECT_EQ(CSoftUpdateEngine::DataProgress(56, 100), 56);
    EXPECT_EQ(CSoftUpdateEngine::DataProgress(1, 100), 1);  // 99 / 100 + 1
    // No wrap for large images: 50 000 000 * 99 overflows 32 bits.
    EXPECT_EQ(CSoftUpdateEngine::DataProgress(50000000u, 100000000u), 50);
    EXPECT_EQ(CSoftUpdateEngine::DataProgress(100000000u, 100000000u), 100);
}

// How an update ends, by the stage a fault hits and the fault: the outcome,
// the stage it ended in and every link call made. The image is 120 bytes
// (three data frames: 56, 56, 8); a run without fault makes
//   send1 check close open send2 send3*3 send4 send5 check close open.
using Fault = FakeLink::Fault;
using Rule = FakeLink::Rule;

struct EndCase {
    const char* name;
    std::vector<Rule> rules;
    SoftUpdOutcome outcome;
    int endStage;
    const char* transcript;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndOfUpdate : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfUpdate, FollowsTheStageAndTheFault)
{
    const EndCase& c = GetParam();
    Harness h;
    h.link.rules = c.rules;
    h.engine.SetImage(Image(120));
    EXPECT_EQ(h.engine.Run(), c.outcome);
    EXPECT_EQ(h.engine.EndStage(), c.endStage);
    EXPECT_EQ(h.link.Transcript(), c.transcript);
    // A refusal is told apart from a missing reply, for the messages.
    const bool refused = !c.rules.empty() && c.rules[0].fault == Fault::Refuse;
    if (c.outcome == SoftUpdOutcome::Aborted) {
        EXPECT_EQ(h.engine.EndReply() == CSoftUpdateEngine::Reply::Refused, refused);
    }
}

const EndCase kEndCases[] = {
    {"NoFault", {}, SoftUpdOutcome::Done, 5, "send1 check close open send2 send3*3 send4 send5 check close open"},
    // Stage 1: a controller that restarts at once may not answer the prepare
    // frame; it must come back within 100 checks and the link be reopened.
    // One that answers and refuses the stage does not restart: the update
    // ends there, without waiting for it.
    {"PrepareUnanswered",
     {{Fault::Silent, "send1", 1}},
     SoftUpdOutcome::Done,
     5,
     "send1 check close open send2 send3*3 send4 send5 check close open"},
    {"PrepareRefused", {{Fault::Refuse, "send1", 1}}, SoftUpdOutcome::Aborted, 1, "send1"},
    {"PrepareNotBack", {{Fault::Fail, "check", 1}}, SoftUpdOutcome::Aborted, 1, "send1 check*100"},
    {"PrepareCloseFails", {{Fault::Fail, "close", 1}}, SoftUpdOutcome::Aborted, 1, "send1 check close"},
    {"PrepareOpenFails", {{Fault::Fail, "open", 1}}, SoftUpdOutcome::Aborted, 1, "send1 check close open"},
    {"PrepareStopWhileWaiting",
     {{Fault::Fail, "check", 1}, {Fault::Stop, "check", 3}},
     SoftUpdOutcome::Aborted,
     1,
     "send1 check*3"},
    // Stage 2: the size.
    {"BeginRefused", {{Fault::Refuse, "send2", 1}}, SoftUpdOutcome::Aborted, 2, "send1 check close open send2"},
    {"BeginStopAfterReopen", {{Fault::Stop, "open", 1}}, SoftUpdOutcome::Aborted, 2, "send1 check close open"},
    // Stage 3: the data; a stop ends it before the next frame.
    {"DataRefused", {{Fault::Refuse, "send3", 2}}, SoftUpdOutcome::Aborted, 3, "send1 check close open send2 send3*2"},
    {"DataStopAfterTheSize", {{Fault::Stop, "send2", 1}}, SoftUpdOutcome::Aborted, 3, "send1 check close open send2"},
    {"DataStopAfterTheFirstFrame",
     {{Fault::Stop, "send3", 1}},
     SoftUpdOutcome::Aborted,
     3,
     "send1 check close open send2 send3"},
    // Stage 4: the checksum.
    {"VerifyRefused",
     {{Fault::Refuse, "send4", 1}},
     SoftUpdOutcome::Aborted,
     4,
     "send1 check close open send2 send3*3 send4"},
    {"VerifyStopAfterTheLastFrame",
     {{Fault::Stop, "send3", 3}},
     SoftUpdOutcome::Aborted,
     4,
     "send1 check close open send2 send3*3"},
    // A stop once the checksum is out: the controller takes the image, so the
    // finish frame still goes, but the link is not reopened.
    {"VerifyStopWhileTheChecksumIsOut",
     {{Fault::Stop, "send4", 1}},
     SoftUpdOutcome::DoneNoUsb,
     5,
     "send1 check close open send2 send3*3 send4 send5"},
    // Stage 5: a controller that resets at once may not answer the finish
    // frame; it must come back within 70 checks and the link be reopened.
    // One that answers and refuses it stays in its loader: a failed update.
    {"FinishUnanswered",
     {{Fault::Silent, "send5", 1}},
     SoftUpdOutcome::Done,
     5,
     "send1 check close open send2 send3*3 send4 send5 check close open"},
    {"FinishRefused",
     {{Fault::Refuse, "send5", 1}},
     SoftUpdOutcome::Aborted,
     5,
     "send1 check close open send2 send3*3 send4 send5"},
    // Stages 2-4 need their reply: none is a failure.
    {"DataUnanswered", {{Fault::Silent, "send3", 1}}, SoftUpdOutcome::Aborted, 3, "send1 check close open send2 send3"},
    {"FinishNotBack",
     {{Fault::Fail, "check", 2}},
     SoftUpdOutcome::DoneNoUsb,
     5,
     "send1 check close open send2 send3*3 send4 send5 check*70"},
    {"FinishStopWhileWaiting",
     {{Fault::Fail, "check", 2}, {Fault::Stop, "check", 4}},
     SoftUpdOutcome::DoneNoUsb,
     5,
     "send1 check close open send2 send3*3 send4 send5 check*3"},
    {"FinishStopWhileTheFinishIsOut",
     {{Fault::Stop, "send5", 1}},
     SoftUpdOutcome::DoneNoUsb,
     5,
     "send1 check close open send2 send3*3 send4 send5"},
    {"FinishCloseFails",
     {{Fault::Fail, "close", 2}},
     SoftUpdOutcome::DoneNoUsb,
     5,
     "send1 check close open send2 send3*3 send4 send5 check close"},
    {"FinishOpenFails",
     {{Fault::Fail, "open", 2}},
     SoftUpdOutcome::DoneNoUsb,
     5,
     "send1 check close open send2 send3*3 send4 send5 check close open"},
    // Closed already: a stop only shortens the wait, the link is reopened.
    {"FinishStopAfterTheClose",
     {{Fault::Stop, "close", 2}},
     SoftUpdOutcome::Done,
     5,
     "send1 check close open send2 send3*3 send4 send5 check close open"},
};

INSTANTIATE_TEST_SUITE_P(StagesAndFaults, EndOfUpdate, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST(SoftUpdate, ControllerBackAfterSomeChecksWaitsInFiftyMsSteps)
{
    Harness h;
    h.link.absentChecks[ZORV_FW_PREPARE] = 30;
    h.link.absentChecks[ZORV_FW_FINISH] = 10;
    h.engine.SetImage(Image(10));
    EXPECT_EQ(h.engine.Run(), SoftUpdOutcome::Done);
    // 200 + 30*50 + 100 (stage 1) and 200 + 10*50 + 4*50 (stage 5).
    EXPECT_EQ(h.sleptMs, 200 + 30 * 50 + 100 + 200 + 10 * 50 + 200);
    EXPECT_EQ(h.link.presenceChecks, 31 + 11);
}

TEST(SoftUpdate, ControllerNeverBackWaitsTheFullLookups)
{
    // 200 + 99 * 50 after stage 1: about 5 s.
    Harness h;
    h.link.rules = {{Fault::Fail, "check", 1}};
    h.engine.SetImage(Image(10));
    EXPECT_EQ(h.engine.Run(), SoftUpdOutcome::Aborted);
    EXPECT_EQ(h.sleptMs, 200 + 99 * 50);

    // 200 + 69 * 50 after stage 5: about 3.7 s.
    Harness later;
    later.link.rules = {{Fault::Fail, "check", 2}};
    later.engine.SetImage(Image(10));
    EXPECT_EQ(later.engine.Run(), SoftUpdOutcome::DoneNoUsb);
    EXPECT_EQ(later.sleptMs, 200 + 100 + 200 + 69 * 50);
}

}  // namespace

// zorvctl read-back shares the editors' read-back: same names, same stopping
// rule; --partial saves what was read before a failed query.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sstream>

#include "../customclass/actiontestutil.h"
#include "seqtransfer.h"
#include "serialactioncsv.h"
#include "zorvctl.h"
#include "zorvseqlink.h"
#include "zorvsim.h"

namespace {

// Runs the command in-process with "zorvctl" put in front as argv[0]; only the error stream is
// handed back, and the output stream is dropped. The pointers in argv point into the strings of
// the by-value args, so they stay valid for the whole call.
int Ctl(std::vector<std::string> args, std::string* err = nullptr)
{
    args.insert(args.begin(), "zorvctl");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out, errs;
    const int code = zorvctlMain(static_cast<int>(argv.size()), argv.data(), out, errs, {});
    if (err)
        *err = errs.str();
    return code;
}

class ReadBackCli : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        // Each test starts from a reset simulator with no latency, holding three downloaded items
        // in the action table. The device is closed again before the command under test runs.
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        ASSERT_NE(ZORV_USB_OpenDevice(), 0);
        CZorvSequenceLink link;
        // A single-axis item, a multi-axis item, then a second single-axis item. A correct
        // read-back names them 单轴运动0, 多轴运动0 and 单轴运动1.
        const std::vector<SerialAction> items{MakeSelfAction(0, Motion(2, 0, 1.0f, 1, 1, 1, 0, 1)),
                                              MakeSynAction(ZeroSyn()),
                                              MakeSelfAction(1, Motion(2, 0, 2.0f, 1, 1, 1, 0, 1))};
        DownloadSequence(link, SeqTable::Action, items);
        ZORV_USB_CloseDevice();
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The controller reports four items but holds three: the query of the
    // fourth gets no reply.
    static void ClaimFourItems()
    {
        const uint8_t reply[3] = {0x65, 0x04, 0x00};
        zorvsim_override_next_reply(reply, sizeof reply);
    }
};

TEST_F(ReadBackCli, PartialSavesTheItemsReadBeforeTheFailureAndStillExits4)
{
    ClaimFourItems();
    std::string err;
    // The exit code stays kZorvctlLost even with --partial. The file still has to hold the three
    // items read before the failed fourth query, which the test checks by loading it back.
    EXPECT_EQ(Ctl({"read-back", "--partial", Path("part.csv").toStdString()}, &err), kZorvctlLost);
    EXPECT_NE(err.find("reading item 3"), std::string::npos) << err;
    CSerialActionModel m;
    const CsvLoadResult r = LoadActionsCsv(m, Path("part.csv"));
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(m.Names(), (QStringList{"单轴运动0", "多轴运动0", "单轴运动1"}));
}

TEST_F(ReadBackCli, WithoutPartialAFailedQueryWritesNoFile)
{
    ClaimFourItems();
    // Without --partial, the same failure must leave no file behind at all, not even an empty or
    // truncated one.
    EXPECT_EQ(Ctl({"read-back", Path("none.csv").toStdString()}), kZorvctlLost);
    EXPECT_FALSE(QFile::exists(Path("none.csv")));
}

TEST_F(ReadBackCli, ACompleteReadBackNamesItemsLikeTheEditors)
{
    // With no failed query, --partial changes nothing: the exit code is kZorvctlOk and the file
    // holds all three items.
    EXPECT_EQ(Ctl({"read-back", "--partial", Path("all.csv").toStdString()}), kZorvctlOk);
    CSerialActionModel m;
    LoadActionsCsv(m, Path("all.csv"));
    EXPECT_EQ(m.Names(), (QStringList{"单轴运动0", "多轴运动0", "单轴运动1"}));
}

}  // namespace

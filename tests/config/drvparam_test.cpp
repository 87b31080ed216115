// The driver parameter editor in the main frame against the simulated
// controller: what its buttons send and read, its files and settings, and
// the derived values the rest of the program reads.
#include "configtest.h"

#include <cmath>
#include <cstring>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "config/drvparamdlg.h"
#include "drvderive.h"
#include "drvparamfile.h"
#include "platform/reportgrid.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"

namespace {

// The default record as the controller gets it: code 5, 1800.0, 0.0, 100.0,
// reset speed 100, buffer 2, flags stop at both limits (bits 2 and 3).
QByteArray Packed(int code, QByteArray travel, int buffer = 2, int flags = 0x0C)
{
    // Always 17 bytes. They are the code, eight bytes fixed to the default record's next two
    // values, the four travel bytes, reset speed 100 sent low byte first as 0x64, 0x00, then
    // buffer and flags.
    return Bytes({code, 0x00, 0x00, 0xE1, 0x44, 0, 0, 0, 0}) + travel + Bytes({0x64, 0x00, buffer, flags});
}
const QByteArray kTravel100 = Bytes({0x00, 0x00, 0xC8, 0x42});
const QByteArray kTravel5 = Bytes({0x00, 0x00, 0xA0, 0x40});

class DrvParamTest : public FrameTest {
protected:
    void SetUp() override
    {
        // The frame loads the stored settings and derives them when it is built, so the global
        // derive is reset first. TearDown resets it again so no later test inherits derived
        // values.
        GlobalDrvDerive().Reset();
        FrameTest::SetUp();
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        GlobalDrvDerive().Reset();
    }

    // Opens the editor on a new frame, connected by default. Message boxes and the transfer log
    // are cleared afterwards, leaving only what the test itself causes.
    CDrvParamDlg* Open(bool connect = true)
    {
        CMainFrame* frame = NewFrame();
        if (connect) {
            frame->Session().ConnectDevice();
            EXPECT_TRUE(frame->Session().IsConnected());
        }
        frame->OnCommand(res::ID_SET_DRIVER_PARAM);
        EXPECT_TRUE(frame->DrvParamDlg()->isVisible());
        m_boxes.clear();
        zorvsim_log_clear();
        return frame->DrvParamDlg();
    }

    // The 17 parameter bytes of every 0x51 packet to axis, in order.
    static std::vector<QByteArray> SentParams(int axis)
    {
        std::vector<QByteArray> params;
        for (const QByteArray& p : OutPackets(0x51)) {
            // Byte 1 is the axis index and mid(2) the 17 record bytes that Packed builds.
            if (uint8_t(p.at(1)) == axis)
                params.push_back(p.mid(2));
        }
        return params;
    }
};

TEST_F(DrvParamTest, WithoutSettingsEveryRowShowsTheDefaults)
{
    CDrvParamDlg* dlg = Open(false);
    plat::CReportGrid* grid = dlg->Grid();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("驱动参数"));
    ASSERT_EQ(grid->rowCount(), 6);
    ASSERT_EQ(grid->columnCount(), 12);
    const char* headers[12] = {"轴序号",           "驱动开启",         "控制方向相反",     "到达反向限位停止",
                               "到达正向限位停止", "反向限位极性反转", "正向限位极性反转", "细分模式",
                               "最大行程",         "转一圈行程",       "开机复位速度",     "复位缓冲"};
    const int widths[12] = {116, 115, 160, 210, 210, 210, 210, 115, 160, 160, 160, 115};
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(grid->column(c).header, QString::fromUtf8(headers[c]));
        EXPECT_EQ(grid->column(c).width, widths[c]) << c;
    }
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(grid->text(r, 0), QStringLiteral("轴%1设置").arg(r + 1));
        // checks[i] covers grid columns 1 to 6, of which only the two limit-stop columns are
        // ticked by default.
        const bool checks[6] = {false, false, true, true, false, false};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(grid->isChecked(r, 1 + i), checks[i]) << r << "/" << i;
        EXPECT_EQ(grid->text(r, 7), QStringLiteral("25600"));
        EXPECT_EQ(grid->text(r, 8), QStringLiteral("1800.000"));
        EXPECT_EQ(grid->text(r, 9), QStringLiteral("100.000"));
        EXPECT_EQ(grid->text(r, 10), QStringLiteral("100"));
        EXPECT_EQ(grid->text(r, 11), QStringLiteral("2"));
    }
    EXPECT_FALSE(dlg->AutoResetCheck()->isChecked());
    EXPECT_FALSE(dlg->AutoRepeatCheck()->isChecked());
    // GlobalDrvDerive holds seven records while the grid shows six rows. Without settings, all
    // seven keep 500 and 0.
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(GlobalDrvDerive().SpeedCeiling(r), 500);
        EXPECT_EQ(GlobalDrvDerive().StepsPerMm(r), 0.0f);
    }
}

TEST_F(DrvParamTest, TheGridKeepsEveryColumnInViewInProportion)
{
    CDrvParamDlg* dlg = Open(false);
    plat::CReportGrid* grid = dlg->Grid();
    const int widths[12] = {116, 115, 160, 210, 210, 210, 210, 115, 160, 160, 160, 115};
    for (const int dialogWidth : {1240, 900, 2300}) {
        dlg->resize(dialogWidth, 400);
        QApplication::processEvents();
        const int available = grid->viewport()->width();
        int total = 0;
        for (int c = 0; c < 12; ++c) {
            total += grid->columnWidth(c);
            // In proportion to the designed widths (1,941 in all), within
            // the pixel lost to rounding.
            EXPECT_NEAR(grid->columnWidth(c), widths[c] * available / 1941.0, 1.0) << dialogWidth << "/" << c;
        }
        EXPECT_EQ(total, available) << dialogWidth;
    }
}

TEST_F(DrvParamTest, TheAxisButtonSendsItsRowAndDerivesIt)
{
    CDrvParamDlg* dlg = Open();
    plat::CReportGrid* grid = dlg->Grid();
    // Choice 800 is code 0, as Packed(0, ...) expects. With travel 5 this gives 800 / 5 = 160
    // steps per millimetre.
    ASSERT_TRUE(grid->pickChoiceText(0, 7, QStringLiteral("800")));
    ASSERT_TRUE(grid->enterText(0, 9, QStringLiteral("5.000")));
    ASSERT_TRUE(grid->pressButton(0, 0));
    // The row's button sends one 0x51 packet for axis index 0, and the simulated controller stores
    // the record, as read back below.
    EXPECT_EQ(CommandPackets(), std::vector<QByteArray>{Bytes({0x51, 0x00}) + Packed(0, kTravel5)});
    EXPECT_EQ(GlobalDrvDerive().SpeedCeiling(0), 15707);
    EXPECT_EQ(GlobalDrvDerive().StepsPerMm(0), 160.0f);
    EXPECT_EQ(GlobalDrvDerive().SpeedCeiling(1), 490);  // rows are derived when taken in
    DriverParam stored;
    zorvsim_get_driver_param(0, &stored);
    EXPECT_EQ(stored.microstepMode, 0);
    EXPECT_EQ(V(stored.travelPerRev), 5.0f);

    zorvsim_log_clear();
    ASSERT_TRUE(grid->enterText(3, 11, QStringLiteral("300")));  // stored modulo 256
    ASSERT_TRUE(grid->pressButton(3, 0));
    // 300 - 256 = 44 goes out as the buffer byte, with the rest of row 3 at the defaults.
    EXPECT_EQ(CommandPackets(), std::vector<QByteArray>{Bytes({0x51, 0x03}) + Packed(5, kTravel100, 44)});
}

TEST_F(DrvParamTest, SetAllSendsSixRecordsWithTheControllerWideSwitches)
{
    CDrvParamDlg* dlg = Open();
    dlg->AutoResetCheck()->setChecked(true);
    // Set All sends axes 0 to 5 in order. The auto-reset box adds 0x40 to each record's flags,
    // turning 0x0C into 0x4C.
    QTest::mouseClick(dlg->Button(CDrvParamDlg::IDC_SET_ALL), Qt::LeftButton);
    const std::vector<QByteArray> sent = CommandPackets();
    ASSERT_EQ(sent.size(), 6u);
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(sent[a], Bytes({0x51, a}) + Packed(5, kTravel100, 2, 0x4C)) << a;  // bit 6: byte 22

    zorvsim_log_clear();
    dlg->AutoResetCheck()->setChecked(false);
    // Auto-repeat sets 0x80 instead, giving 0x8C. Clearing auto-reset removes the 0x40 again.
    dlg->AutoRepeatCheck()->setChecked(true);
    QTest::mouseClick(dlg->Button(CDrvParamDlg::IDC_SET_ALL), Qt::LeftButton);
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(SentParams(a), std::vector<QByteArray>{Packed(5, kTravel100, 2, 0x8C)}) << a;
}

TEST_F(DrvParamTest, ReadingThenWritingSendsBackTheSameBytes)
{
    // Every packed field distinct, floats the grid cannot show exactly,
    // codes the choice list does not offer.
    for (int a = 0; a < 6; ++a) {
        DriverParam p;
        std::memset(&p, 0, sizeof p);
        p.microstepMode = static_cast<uint8_t>(a * 2 + 3);  // 3, 5, 7, 9, 11, 13
        p.maxTravel = 123.45678f + a;
        p.spareValue = -0.0625f * (a + 1);
        p.travelPerRev = 2.54f + a;
        p.resetSpeed = static_cast<uint16_t>(40000 + a);
        // Buffers 250 to 255 still fit a byte, and reset speeds near 40000 need both bytes of
        // their field.
        p.resetBuffer = static_cast<uint8_t>(250 + a);
        p.driveEnable = a & 1;
        p.dirReversed = 1;
        p.negLimitInverted = (a >> 1) & 1;
        p.autoRepeatTable = 1;
        zorvsim_set_driver_param(a, &p);
    }
    CDrvParamDlg* dlg = Open();
    QTest::mouseClick(dlg->Button(CDrvParamDlg::IDC_READ), Qt::LeftButton);

    // The replies as the controller sent them: after the echoed request.
    std::vector<QByteArray> replies;
    ZorvSimTransfer t;
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i) {
        // Replies arrive on endpoint 0x82 as 19 bytes starting with 0x62. Skipping two bytes
        // leaves the same 17-byte layout the 0x51 requests carry.
        if (t.endpoint == 0x82 && t.length == 19 && t.bytes[0] == 0x62)
            replies.emplace_back(reinterpret_cast<const char*>(t.bytes) + 2, 17);
    }
    ASSERT_EQ(replies.size(), 6u);
    EXPECT_EQ(dlg->Grid()->text(2, 7), QStringLiteral("1000"));  // code 7
    EXPECT_EQ(dlg->Grid()->text(4, 7), QStringLiteral("8000"));  // code 11
    // 123.45678 is shown as 123.457, yet the bytes sent back below must still hold the full float,
    // so the grid text must not overwrite the record.
    EXPECT_EQ(dlg->Grid()->text(0, 8), QStringLiteral("123.457"));
    EXPECT_EQ(GlobalDrvDerive().SpeedCeiling(3), 3141);  // code 9
    // Code 9 is 4000 steps per revolution, divided by that axis's travel of 5.54.
    EXPECT_EQ(GlobalDrvDerive().StepsPerMm(3), 4000.0f / (2.54f + 3));

    zorvsim_log_clear();
    QTest::mouseClick(dlg->Button(CDrvParamDlg::IDC_SET_ALL), Qt::LeftButton);
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(SentParams(a), std::vector<QByteArray>{replies[a]}) << a;
}

TEST_F(DrvParamTest, AFailedReadKeepsThatAxisRecord)
{
    DriverParam p = CDrvParamRecords::DefaultRecord();
    p.microstepMode = 0;
    p.travelPerRev = 5.0f;
    for (int a = 0; a < 6; ++a)
        zorvsim_set_driver_param(a, &p);
    CDrvParamDlg* dlg = Open();
    ASSERT_TRUE(dlg->Grid()->enterText(0, 11, QStringLiteral("9")));
    dlg->CollectInput();
    // The lost reply is the first axis's, row 0. It keeps code 5, travel 100 and the collected
    // buffer 9, so 25600 / 100 gives 256 steps per millimetre. Row 1 reads code 0 and travel 5,
    // giving 160.
    zorvsim_fail_reads(1, -110);  // axis 1's reply is lost
    QTest::mouseClick(dlg->Button(CDrvParamDlg::IDC_READ), Qt::LeftButton);
    EXPECT_EQ(dlg->Grid()->text(0, 7), QStringLiteral("25600"));
    EXPECT_EQ(dlg->Grid()->text(0, 11), QStringLiteral("9"));
    EXPECT_EQ(dlg->Grid()->text(1, 7), QStringLiteral("800"));
    EXPECT_EQ(GlobalDrvDerive().StepsPerMm(1), 160.0f);
    EXPECT_EQ(GlobalDrvDerive().StepsPerMm(0), 256.0f);
}

TEST_F(DrvParamTest, FilesSaveTheRecordsAndLoadWithTheirChecks)
{
    CDrvParamDlg* dlg = Open();
    plat::CReportGrid* grid = dlg->Grid();
    ASSERT_TRUE(grid->enterText(0, 10, QStringLiteral("77")));
    // The axis button takes row 0 into the records, while row 1's edit stays only in the grid.
    ASSERT_TRUE(grid->pressButton(0, 0));                       // taken in
    ASSERT_TRUE(grid->enterText(1, 10, QStringLiteral("88")));  // not taken in

    // Wrong case of the extension: nothing is written, no message.
    const QString upper = m_dir.path() + QStringLiteral("/a.ZQDDP");
    // The file dialog spy answers with this path. The dialog was still shown once, as a save
    // dialog with the filter checked below.
    m_files.queueAnswer(upper);
    QTest::mouseClick(dlg->Button(CDrvParamDlg::IDC_SAVE), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(upper));
    ASSERT_EQ(m_files.records().size(), 1);
    EXPECT_TRUE(m_files.records().at(0).save);
    EXPECT_EQ(m_files.records().at(0).filter, QStringLiteral("多轴运动参数文件(*.zqddp)|*.zqddp||"));
    EXPECT_TRUE(m_boxes.records().isEmpty());

    const QString path = m_dir.path() + QStringLiteral("/b.zqddp");
    m_files.queueAnswer(path);
    QTest::mouseClick(dlg->Button(CDrvParamDlg::IDC_SAVE), Qt::LeftButton);
    CDrvParamRecords saved;
    ASSERT_TRUE(ReadDrvParamFile(path, &saved));
    EXPECT_EQ(V(saved[0].resetSpeed), 77);
    // Saving writes the records, so 77 is kept and row 1's unsent 88 is not.
    EXPECT_EQ(V(saved[1].resetSpeed), 100);  // the grid is not read for saving

    // A file whose record 3 has code 20 loads with code 5.
    CDrvParamRecords other;
    other[2].microstepMode = 20;
    other[2].resetBuffer = 9;
    other[0].microstepMode = 0;
    other[0].travelPerRev = 5.0f;
    const QString otherPath = m_dir.path() + QStringLiteral("/c.zqddp");
    ASSERT_TRUE(WriteDrvParamFile(otherPath, other));
    m_files.queueAnswer(otherPath);
    QTest::mouseClick(dlg->Button(CDrvParamDlg::IDC_IMPORT), Qt::LeftButton);
    // Code 20 is outside 0 to 14 and is replaced by 5, shown as 25600, while the same record's
    // buffer 9 loads as is. Row 1 is redrawn from the records, which drops the 88.
    EXPECT_EQ(dlg->Records()[2].microstepMode, 5);
    EXPECT_EQ(grid->text(2, 7), QStringLiteral("25600"));
    EXPECT_EQ(grid->text(2, 11), QStringLiteral("9"));
    EXPECT_EQ(grid->text(1, 10), QStringLiteral("100"));
    // Record 0 from the file, code 0 over travel 5, is derived on import: 160.
    EXPECT_EQ(GlobalDrvDerive().StepsPerMm(0), 160.0f);

    // A damaged file changes nothing; a cancelled dialog neither.
    ASSERT_TRUE(WriteFile(otherPath, "[MotionInfo]\r\nDrviverParam=0102\r\n"));
    m_files.queueAnswer(otherPath);
    QTest::mouseClick(dlg->Button(CDrvParamDlg::IDC_IMPORT), Qt::LeftButton);
    QTest::mouseClick(dlg->Button(CDrvParamDlg::IDC_IMPORT), Qt::LeftButton);
    // Buffer 9 from the earlier import survives both attempts.
    EXPECT_EQ(dlg->Records()[2].resetBuffer, 9);
    EXPECT_TRUE(CommandPackets().size() == 1);  // only the axis button's record went out
}

TEST_F(DrvParamTest, OldLayoutImportConvertsWithTheEditorsStepsPerMillimetre)
{
    CDrvParamDlg* dlg = Open();
    plat::CReportGrid* grid = dlg->Grid();
    ASSERT_TRUE(grid->pickChoiceText(0, 7, QStringLiteral("800")));
    ASSERT_TRUE(grid->enterText(0, 9, QStringLiteral("5")));
    ASSERT_TRUE(grid->pressButton(0, 0));

    const QString csv = m_dir.path() + QStringLiteral("/old.csv");
    ASSERT_TRUE(WriteFile(csv, "header\r\nmove,0,2,3200,10,20,30,40,1,0\r\n"));
    CSerialActionModel model;
    // The old layout stores positions in steps. They are divided by the derived steps per
    // millimetre of the axis, here 160 from row 0.
    const CsvLoadResult result = LoadOldActionsCsv(model, csv, GlobalDrvDerive());
    ASSERT_EQ(model.GetCount(), 1) << result.stopReason.toStdString();
    EXPECT_EQ(V(model.GetAt(0).self.motion.targetPos), 20.0f);  // 3200 steps / 160
    EXPECT_EQ(model.GetAt(0).self.motion.valueType, 0);
}

TEST_F(DrvParamTest, TheSettingsAreStoredOnEveryCloseAndLoadedAtStart)
{
    CDrvParamDlg* dlg = Open(false);
    // DriverInfo.ini in the temporary application folder holds the records between runs.
    const QString ini = AppInfoFile(QStringLiteral("DriverInfo.ini"));
    ASSERT_TRUE(dlg->Grid()->enterText(4, 10, QStringLiteral("1234")));
    dlg->close();  // its close box
    EXPECT_FALSE(dlg->isVisible());
    CDrvParamRecords stored;
    ASSERT_TRUE(ReadDrvParamFile(ini, &stored));
    EXPECT_EQ(V(stored[4].resetSpeed), 1234);

    m_frame->OnCommand(res::ID_SET_DRIVER_PARAM);
    ASSERT_TRUE(dlg->Grid()->pickChoiceText(5, 7, QStringLiteral("3200")));
    ASSERT_TRUE(dlg->Grid()->enterText(5, 9, QStringLiteral("8")));
    // The dialog's own close stored the first change. Here the frame's close stores 3200, code 2,
    // for row 5.
    m_frame->close();  // the window is still open: the frame's close stores it
    ASSERT_TRUE(ReadDrvParamFile(ini, &stored));
    EXPECT_EQ(stored[5].microstepMode, 2);
    m_frame.reset();

    // The reset means the values checked below can only come from the new frame loading the file:
    // 3200 / 8 = 400 steps per millimetre, and code 2's ceiling of 3926.
    GlobalDrvDerive().Reset();
    CMainFrame* frame = NewFrame();
    plat::CReportGrid* grid = frame->DrvParamDlg()->Grid();
    EXPECT_EQ(grid->text(4, 10), QStringLiteral("1234"));
    EXPECT_EQ(grid->text(5, 7), QStringLiteral("3200"));
    EXPECT_EQ(grid->text(5, 9), QStringLiteral("8.000"));
    EXPECT_EQ(GlobalDrvDerive().StepsPerMm(5), 400.0f);  // derived at start
    EXPECT_EQ(GlobalDrvDerive().SpeedCeiling(5), 3926);
}

TEST_F(DrvParamTest, StoredCodesAbove14LoadAs5)
{
    CDrvParamRecords stored;
    stored[6].microstepMode = 200;
    stored[1].microstepMode = 15;
    stored[1].travelPerRev = 2.0f;
    // Record 6 is beyond the six grid rows and is still normalised on load.
    ASSERT_TRUE(WriteDrvParamFile(AppInfoFile(QStringLiteral("DriverInfo.ini")), stored));
    CMainFrame* frame = NewFrame();
    EXPECT_EQ(frame->DrvParamDlg()->Records()[1].microstepMode, 5);
    EXPECT_EQ(frame->DrvParamDlg()->Records()[6].microstepMode, 5);
    EXPECT_EQ(frame->DrvParamDlg()->Grid()->text(1, 7), QStringLiteral("25600"));
    // Code 5 is 25600 steps per revolution, so travel 2 gives 12800.
    EXPECT_EQ(GlobalDrvDerive().StepsPerMm(1), 12800.0f);
}

TEST_F(DrvParamTest, GridCellsAndButtonsAreReachableUnderTheirText)
{
    CDrvParamDlg* dlg = Open();
    for (int id :
         {CDrvParamDlg::IDC_READ, CDrvParamDlg::IDC_SET_ALL, CDrvParamDlg::IDC_SAVE, CDrvParamDlg::IDC_IMPORT}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dlg->Button(id));
        EXPECT_EQ(a->text(QAccessible::Name), dlg->Button(id)->text());
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg->AutoResetCheck())->text(QAccessible::Name),
              QStringLiteral("开机自动复位"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg->AutoRepeatCheck())->text(QAccessible::Name),
              QStringLiteral("自动重复执行动作表"));

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(dlg->Grid());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    // Cell (2, 0) is row 2's axis button, named after its one-based axis number.
    QAccessibleInterface* button = table->tableInterface()->cellAt(2, 0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("轴3设置"));
    QAccessibleInterface* choice = table->tableInterface()->cellAt(2, 7);
    EXPECT_EQ(choice->text(QAccessible::Name), QStringLiteral("25600"));
    ASSERT_NE(button->actionInterface(), nullptr);
    // Pressing through the accessibility action sends the same packet as a mouse press: axis index
    // 2 with the default record.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(CommandPackets(), std::vector<QByteArray>{Bytes({0x51, 0x02}) + Packed(5, kTravel100)});
}

}  // namespace

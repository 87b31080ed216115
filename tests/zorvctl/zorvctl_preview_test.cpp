// zorvctl preview: the planned end of every item as JSON (worked out by hand),
// the picture as SVG and PNG, the options' errors, and the built tool as a
// process of its own with no display at all. Nothing reaches a controller.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "drvparamfile.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"
#include "zorvctltest.h"
#include "../support/recordbuilders.h"

namespace {

using namespace zorvctltest;

// Builds a multi-axis record in which only axes 1 and 2 move, both with the given mode, to x and
// y; every other axis is set to ZORV_SYN_NONE so it takes no part.
SynMotion Syn2(uint8_t mode, float x, float y)
{
    SynMotion s;
    // Zeroing every byte first means fields and padding that the lines below never set hold zeros
    // in the saved table.
    std::memset(&s, 0, sizeof s);
    for (SelfMotion& m : s.axis)
        m = Motion(ZORV_SYN_NONE, 0, 0.0f, 100, 100, 100, 0, 1);
    s.axis[0] = Motion(mode, 0, x, 100, 100, 100, 0, 1);
    s.axis[1] = Motion(mode, 0, y, 100, 100, 100, 0, 1);
    s.syncAxisY = 1;
    return s;
}

// Starts from the default record, so only the subdivision code, the travel per revolution and the
// enable flag differ from it.
DriverParam Drive(uint8_t code, float travel)
{
    DriverParam p = CDrvParamRecords::DefaultRecord();
    p.microstepMode = code;
    p.travelPerRev = travel;
    p.driveEnable = 1;
    return p;
}

// Fixture for the preview tests; its TearDown fails any test that left an entry in the simulated
// controller's log.
class Preview : public ZorvctlTest {
protected:
    void TearDown() override
    {
        // A preview never talks to a controller.
        EXPECT_EQ(zorvsim_log_count(), 0u);
        ZorvctlTest::TearDown();
    }

    // Saves the model as a CSV table under the fixture's folder and returns its path; a failed
    // save is recorded as a failure, but the path is still returned.
    std::string Save(const char* name, const CSerialActionModel& model)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(SaveActionsCsv(model, QString::fromStdString(path)).ok());
        return path;
    }

    // A square of 100 mm on axes 1 and 2, corner at the origin.
    std::string Square()
    {
        // Four line-to records from the origin: (100,0), (100,100), (0,100), then back to (0,0),
        // so the path closes; the previews report 4 items and 4 segments for it.
        CSerialActionModel m;
        m.AddSynMotion(Syn2(ZORV_SYN_LINE_TO, 100.0f, 0.0f));
        m.AddSynMotion(Syn2(ZORV_SYN_LINE_TO, 100.0f, 100.0f));
        m.AddSynMotion(Syn2(ZORV_SYN_LINE_TO, 0.0f, 100.0f));
        m.AddSynMotion(Syn2(ZORV_SYN_LINE_TO, 0.0f, 0.0f));
        return Save("square.csv", m);
    }
};

TEST_F(Preview, JsonGivesEachItemsPlannedEnd)
{
    // Axis 1: 800 steps over 4 mm (200 per mm); axis 2: 256 per mm; axis 3:
    // 1600 over 8 mm (200 per mm); axis 4 without travel per revolution.
    CDrvParamRecords records;
    // The expected end_steps give the scales: 10 mm on axis 1 becomes 2000 steps (200 per mm), 10
    // mm on axis 2 becomes 2560 (256 per mm), and 2.5 mm on axis 3 becomes 500 steps.
    records[0] = Drive(0, 4.0f);
    records[1] = Drive(5, 100.0f);
    records[2] = Drive(1, 8.0f);
    // With no travel per revolution, axis 4 has no position in mm (null in every end_mm), and a
    // move-to target on it cannot become steps.
    records[3] = Drive(5, 0.0f);
    records[4] = Drive(5, 100.0f);
    records[5] = Drive(5, 100.0f);
    const std::string params = Path("machine.zqddp");
    ASSERT_TRUE(WriteDrvParamFile(QString::fromStdString(params), records));

    CSerialActionModel m;
    m.AddSynMotion(Syn2(ZORV_SYN_LINE_TO, 10.0f, 0.0f));
    // The arc ends at its target, so item 1 ends at (0, 10) mm, which is 2560 steps on axis 2.
    m.AddSynMotion(Syn2(ZORV_SYN_ARC_TO, 0.0f, 10.0f));  // about (0, 0), counter-clockwise
    // Axis index 2 is axis 3, the third entry of each array; the expected end there is -2.500 mm,
    // -500 steps.
    m.AddSelfMotion(2, Motion(ZORV_SELF_MOVE_BY, 0, 2.5f, 100, 100, 100, 0, 0));
    m.AddDelay(100);
    // Axis index 3 is axis 4: the item is flagged unplaceable for axis 4, and every position stays
    // as it was.
    m.AddSelfMotion(3, Motion(ZORV_SELF_MOVE_TO, 0, 5.0f, 100, 100, 100, 0, 1));
    // A continuous move on axis 1: from this item on, axis 1 has no planned end (null) and the
    // item is flagged continuous.
    m.AddSelfMotion(0, Motion(ZORV_SELF_MOVE, 0, 0.0f, 100, 100, 100, 0, 1));
    // Without --reset-table the reset's outcome is unknown, so every axis ends as null and the
    // item is flagged reset-table-unknown.
    m.AddReset();
    const std::string table = Save("t.csv", m);

    const Result r = Ctl({"preview", table, "--json", "--params", params});
    EXPECT_EQ(r.code, kZorvctlOk) << r.err;
    // One JSON object per line and per item, in table order; names come from the model's default
    // item names.
    EXPECT_EQ(r.out, "{\"index\":0,\"name\":\"序列多轴运动1\",\"kind\":\"multi-axis\","
                     "\"end_mm\":[10.000,0.000,0.000,null,0.000,0.000],\"end_steps\":[2000,0,0,0,0,0],"
                     "\"flags\":[],\"unplaceable_axes\":[]}\n"
                     "{\"index\":1,\"name\":\"序列多轴运动2\",\"kind\":\"multi-axis\","
                     "\"end_mm\":[0.000,10.000,0.000,null,0.000,0.000],\"end_steps\":[0,2560,0,0,0,0],"
                     "\"flags\":[],\"unplaceable_axes\":[]}\n"
                     "{\"index\":2,\"name\":\"序列单轴运动3\",\"kind\":\"single-axis\","
                     "\"end_mm\":[0.000,10.000,-2.500,null,0.000,0.000],\"end_steps\":[0,2560,-500,0,0,0],"
                     "\"flags\":[],\"unplaceable_axes\":[]}\n"
                     "{\"index\":3,\"name\":\"序列延时4\",\"kind\":\"delay\","
                     "\"end_mm\":[0.000,10.000,-2.500,null,0.000,0.000],\"end_steps\":[0,2560,-500,0,0,0],"
                     "\"flags\":[],\"unplaceable_axes\":[]}\n"
                     "{\"index\":4,\"name\":\"序列单轴运动5\",\"kind\":\"single-axis\","
                     "\"end_mm\":[0.000,10.000,-2.500,null,0.000,0.000],\"end_steps\":[0,2560,-500,0,0,0],"
                     "\"flags\":[\"unplaceable\"],\"unplaceable_axes\":[4]}\n"
                     "{\"index\":5,\"name\":\"序列单轴运动6\",\"kind\":\"single-axis\","
                     "\"end_mm\":[null,10.000,-2.500,null,0.000,0.000],\"end_steps\":[null,2560,-500,0,0,0],"
                     "\"flags\":[\"continuous\"],\"unplaceable_axes\":[]}\n"
                     "{\"index\":6,\"name\":\"序列复位7\",\"kind\":\"reset-table\","
                     "\"end_mm\":[null,null,null,null,null,null],\"end_steps\":[null,null,null,null,null,null],"
                     "\"flags\":[\"reset-table-unknown\"],\"unplaceable_axes\":[]}\n");
    // The warnings go to standard error, and the exit code stays kZorvctlOk.
    EXPECT_TRUE(Has(r.err, "zorvctl: warning: item 4: a target that cannot become steps")) << r.err;
    EXPECT_TRUE(Has(r.err, "zorvctl: warning: item 6: calls the reset table")) << r.err;

    // With the reset table (axis 2 back to 0), the call ends there; axis 1
    // still runs on from its continuous move.
    CSerialActionModel reset;
    // The reset table sends axis 2 home, so item 6 then ends with axis 2 at 0, axis 3 still at
    // -2.5 mm and axis 1 still null.
    reset.AddSelfMotion(1, Motion(ZORV_SELF_RESET, 0, 0.0f, 100, 100, 100, 0, 1));
    const std::string resetFile = Save("r.csv", reset);
    const Result withReset = Ctl({"preview", table, "--json", "--params", params, "--reset-table", resetFile});
    EXPECT_EQ(withReset.code, kZorvctlOk) << withReset.err;
    EXPECT_TRUE(Has(withReset.out, "{\"index\":6,\"name\":\"序列复位7\",\"kind\":\"reset-table\","
                                   "\"end_mm\":[null,0.000,-2.500,null,0.000,0.000],"
                                   "\"end_steps\":[null,0,-500,0,0,0],\"flags\":[],\"unplaceable_axes\":[]}\n"))
        << withReset.out;
    EXPECT_FALSE(Has(withReset.err, "item 6")) << withReset.err;
}

TEST_F(Preview, SvgIsAValidPictureWithTitleAndDescription)
{
    const std::string svg = Path("square.svg");
    // The .svg extension of the -o path selects SVG output; a one-line summary goes to standard
    // output.
    const Result r = Ctl({"preview", Square(), "-o", svg});
    EXPECT_EQ(r.code, kZorvctlOk) << r.err;
    EXPECT_EQ(r.out, "4 items, 4 segments in the plane of axes 1 and 2; extent 0.000 to 100.000 mm by 0.000 to "
                     "100.000 mm; written to " +
                         svg + "\n");
    const QByteArray bytes = Read(svg);
    // Reading to the very end makes the stream reader check the whole document, so an XML error
    // anywhere shows up in hasError.
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    QSvgRenderer renderer(bytes);
    EXPECT_TRUE(renderer.isValid());
    // The view box matches the 1280 by 800 pixel size that the PNG test expects.
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 1280, 800));
    EXPECT_TRUE(bytes.contains("<title>Path of square.csv</title>"));
    EXPECT_TRUE(bytes.contains("<desc>4 items, 4 segments in the plane of axes 1 and 2;"));
}

// The path's colour (#1f4e9a) near (x, y): a one-pixel line covers at least
// half of the nearest pixel, which is then at least half way from white to
// it, clearly blue (blue 60 above red); the grid and the frame are grey.
bool PathPixelNear(const QImage& img, int x, int y)
{
    // A 5 by 5 window around the point allows for the antialiased line lying a pixel or two off
    // the computed spot. Halfway from white to #1f4e9a is about (143, 166, 204): blue is about 61
    // above red and 38 above green, so limits of 40 and 20 leave room for rounding.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = img.pixelColor(x + dx, y + dy);
            if (c.blue() > c.red() + 40 && c.blue() > c.green() + 20)
                return true;
        }
    return false;
}

TEST_F(Preview, PngShowsThePathWhereItLies)
{
    const std::string png = Path("square.png");
    ASSERT_EQ(Ctl({"preview", Square(), "-o", png}).code, kZorvctlOk);
    QImage img;
    ASSERT_TRUE(img.load(QString::fromStdString(png)));
    ASSERT_EQ(img.size(), QSize(1280, 800));
    // Plot area (72, 16)-(1256, 744), centre (664, 380); the extent 0-100 mm
    // with 5 mm around it, 110 mm in 728 pixels: 6.618 pixels per mm. The
    // square's sides lie at x 333 and 995, y 49 and 711.
    EXPECT_TRUE(PathPixelNear(img, 333, 380));
    EXPECT_TRUE(PathPixelNear(img, 995, 380));
    EXPECT_TRUE(PathPixelNear(img, 664, 49));
    EXPECT_TRUE(PathPixelNear(img, 664, 711));
    // The square's centre and (500, 200) both lie inside the square, away from every side, so they
    // stay white.
    EXPECT_EQ(img.pixelColor(664, 380), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(500, 200), QColor(Qt::white));
    // x 200 is left of the square's left side at 333, outside the path.
    EXPECT_FALSE(PathPixelNear(img, 200, 380));

    // Seen in the plane of axes 1 and 3 the square is one line along axis 1:
    // -5 to 105 mm across 1184 pixels, 10.76 per mm, at y 380.
    const std::string side = Path("side.png");
    // With --plane 1,3, axis 1 runs across and axis 3 up; axis 3 never moves, so the path lies on
    // y 380. At 10.76 pixels per mm, 0 mm falls near x 126 and 100 mm near x 1202, so x 200 and x
    // 1150 lie on the line.
    ASSERT_EQ(Ctl({"preview", Square(), "-o", side, "--plane", "1,3"}).code, kZorvctlOk);
    ASSERT_TRUE(img.load(QString::fromStdString(side)));
    EXPECT_TRUE(PathPixelNear(img, 200, 380));
    EXPECT_TRUE(PathPixelNear(img, 1150, 380));
    // Where the top side lay in the axes 1 and 2 view, nothing is drawn now.
    EXPECT_FALSE(PathPixelNear(img, 664, 49));
}

TEST_F(Preview, BadOptionsAndFilesAreRefused)
{
    const std::string table = Square();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // The --plane cases cover the same axis twice, axis 0, axis 7 (beyond the six), and a value
    // with no comma. Passing the table itself as --params opens but holds no driver section.
    // Writing into a folder that does not exist is a file error, not a usage error.
    const std::vector<Case> cases = {
        {{"preview", table}, kZorvctlUsage, "preview needs -o"},
        {{"preview", table, "-o", Path("x.jpg")}, kZorvctlUsage, "must end in .svg or .png"},
        {{"preview", table, "--json", "--plane", "1,1"}, kZorvctlUsage, "--plane needs"},
        {{"preview", table, "--json", "--plane", "0,2"}, kZorvctlUsage, "--plane needs"},
        {{"preview", table, "--json", "--plane", "1,7"}, kZorvctlUsage, "--plane needs"},
        {{"preview", table, "--json", "--plane", "12"}, kZorvctlUsage, "--plane needs"},
        {{"preview", table, "--json", "--scale", "2"}, kZorvctlUsage, "unknown option"},
        {{"preview", Path("missing.csv"), "--json"}, kZorvctlBadFile, "cannot open"},
        {{"preview", table, "--json", "--params", Path("missing.zqddp")},
         kZorvctlBadFile,
         "cannot open " + Path("missing.zqddp") + ": No such file or directory"},
        {{"preview", table, "--json", "--params", table},
         kZorvctlBadFile,
         table + " holds no driver parameters (no valid DrviverParam value in section MotionInfo)"},
        {{"preview", dir.path().toStdString(), "--json"},
         kZorvctlBadFile,
         dir.path().toStdString() + " is a folder, not a table file"},
        {{"preview", table, "--json", "--reset-table", Path("missing.csv")}, kZorvctlBadFile, "cannot open"},
        {{"preview", table, "-o", Path("no/such/folder/x.png")}, kZorvctlBadFile, "cannot write"},
    };
    for (const Case& c : cases) {
        const Result r = Ctl(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back() << ": " << r.err;
        EXPECT_TRUE(Has(r.err, c.message)) << r.err;
        // A refused preview writes nothing to standard output.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(Preview, AMalformedLineEndsThePreviewUnlessPartial)
{
    QByteArray text = Read(Square());
    text += "broken,1,x\r\n";
    const std::string file = Path("broken.csv");
    Write(file, text);
    const Result r = Ctl({"preview", file, "--json"});
    EXPECT_EQ(r.code, kZorvctlBadFile);
    EXPECT_TRUE(Has(r.err, file + ":6: malformed line")) << r.err;
    EXPECT_TRUE(Has(r.err, "--partial previews the 4 item(s) read before it")) << r.err;
    EXPECT_TRUE(r.out.empty());

    // With --partial the items before the bad line are still previewed: one JSON line for each of
    // the 4.
    const Result partial = Ctl({"preview", file, "--json", "--partial"});
    EXPECT_EQ(partial.code, kZorvctlOk);
    EXPECT_EQ(std::count(partial.out.begin(), partial.out.end(), '\n'), 4);
}

TEST_F(Preview, TheToolDrawsWithoutAnyDisplay)
{
    const std::string png = Path("square.png");
    QProcess p;
    // With the display variables and QT_QPA_PLATFORM removed, the child process cannot reach any
    // windowing system and has no platform chosen for it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(v));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZORVCTL_EXE), {QStringLiteral("preview"), QString::fromStdString(Square()),
                                          QStringLiteral("-o"), QString::fromStdString(png)});
    // The wait is capped at 60 s; a hung child fails the test here instead of blocking the run.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), kZorvctlOk) << p.readAllStandardError().toStdString();
    QImage img;
    ASSERT_TRUE(img.load(QString::fromStdString(png)));
    EXPECT_EQ(img.size(), QSize(1280, 800));
    // One point on the square's left side, as in the in-process PNG test, shows that the child
    // really drew the path.
    EXPECT_TRUE(PathPixelNear(img, 333, 380));
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Created after InitGoogleTest has taken gtest's own flags out of argv, and kept alive until
    // RUN_ALL_TESTS returns, so every test runs inside a GUI application for its images, SVG
    // rendering and drawing.
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// The path preview in the main window's view, with the frame and its
// editors as the program makes them: the editor's item highlighted and a
// click picking the item in the editor, the live position following the
// simulated controller through a run, the plane, the six-axes view, the
// exports and what assistive technology reads.
//
// Tables use the program's default driver parameters: 25600 pulses per
// revolution and 100 mm per revolution, so 256 steps per millimetre.
#include "frametest.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <QToolButton>

#include <cmath>
#include <cstring>

#include "../support/recordbuilders.h"
#include "editors/seractiondlg.h"
#include "frame/pathview.h"
#include "motion/actionopdlg.h"
#include "pathrender.h"
#include "seqtransfer.h"
#include "serialactionlist.h"
#include "session/devicesession.h"

namespace {

constexpr double kStepsPerMm = 256.0;

// A synchronized straight move of axes 1 and 2 to (x, y) millimetres.
SerialAction LineTo(float x, float y, uint16_t speed = 1000)
{
    SerialAction a;
    std::memset(&a, 0, sizeof a);
    a.kind = ZORV_ITEM_SYN;
    for (int i = 0; i < ZORV_AXIS_COUNT; ++i)
        a.syn.motion.axis[i] = Motion(ZORV_SYN_NONE, 0, 0.0f, 100, 100, 100, 0, 1);
    a.syn.motion.axis[0] = Motion(ZORV_SYN_LINE_TO, 0, x, 1000, 1000, speed, 0, 1);
    a.syn.motion.axis[1] = Motion(ZORV_SYN_LINE_TO, 0, y, 1000, 1000, speed, 0, 1);
    a.syn.motion.syncAxisX = 0;
    a.syn.motion.syncAxisY = 1;
    return a;
}

// The square (0,0) -> (100,0) -> (100,100) -> (0,100) from the start at 0.
std::vector<SerialAction> Square()
{
    return {LineTo(100, 0), LineTo(100, 100), LineTo(0, 100)};
}

// Where a point of the plane in millimetres is drawn on a canvas whose
// picture shows the square whole: the extent (0,0)-(100,100) with 5 mm
// around it, one scale for both axes, centred in the plot inside the
// margins 72 left, 16 top, 24 right, 56 bottom.
QPointF SquarePixel(const QSize& canvas, double x, double y)
{
    const QRectF plot = QRectF(QPointF(0, 0), QSizeF(canvas)).adjusted(72, 16, -24, -56);
    const double s = std::min(plot.width() / 110.0, plot.height() / 110.0);
    return QPointF(plot.center().x() + s * (x - 50.0), plot.center().y() - s * (y - 50.0));
}

bool Near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether pixel `p` is colour `c` laid over white with at least 40 %
// cover (a line of one pixel between two pixel rows covers each partly).
bool Tinted(const QColor& p, const QColor& c)
{
    const int pc[3] = {p.red(), p.green(), p.blue()}, cc[3] = {c.red(), c.green(), c.blue()};
    double sum = 0.0, f[3];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        if (255 - cc[i] < 60)
            continue;  // too near white to tell
        f[n] = double(255 - pc[i]) / double(255 - cc[i]);
        sum += f[n++];
    }
    const double mean = sum / n;
    for (int i = 0; i < n; ++i)
        if (std::fabs(f[i] - mean) > 0.2)
            return false;
    // The channels near white must stay near white in proportion too.
    for (int i = 0; i < 3; ++i)
        if (255 - cc[i] < 60 && std::abs(pc[i] - (255 - int(mean * (255 - cc[i])))) > 40)
            return false;
    return mean >= 0.4 && mean <= 1.15;
}

// Whether a pixel within `radius` of `at` shows the colour `c`.
bool ColourAround(const QImage& img, const QPointF& at, const QColor& c, int radius = 1)
{
    const QPoint p = at.toPoint();
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (img.rect().contains(q) && Tinted(img.pixelColor(q), c))
                return true;
        }
    return false;
}

class PathViewTest : public FrameTest {
protected:
    CMainFrame* NewFrameWithTable(const std::vector<SerialAction>& items, IZorvLink* link = nullptr)
    {
        CMainFrame* frame = NewFrame(link);
        frame->resize(1280, 800);
        CSerialActionList* list = frame->ActionOpDlg()->ActionList();
        list->ClearAll();
        for (const SerialAction& a : items)
            list->AppendItem(QStringLiteral("项"), a);
        list->Refresh();
        QApplication::processEvents();
        return frame;
    }

    QImage Picture() const { return m_frame->PathView()->Canvas()->grab().toImage(); }
    QSize CanvasSize() const { return m_frame->PathView()->Canvas()->size(); }
};

TEST_F(PathViewTest, TheEditorsItemIsHighlightedAndAClickOnASegmentSelectsItsItem)
{
    CMainFrame* frame = NewFrameWithTable(Square());
    CPathView* view = frame->PathView();
    CSerActionDlg* editor = frame->ActionOpDlg()->SerActionDlg();
    CSerialActionList* list = editor->ActionList();

    // The operator clicks item 2 ("(100,0) -> (100,100)") in the editor.
    frame->OnCommand(res::ID_ACTION_OP);
    frame->ActionOpDlg()->TabCtrl()->setCurrentIndex(CActionOpDlg::kSerActionPage);
    QApplication::processEvents();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(zorvtest::WaitUntil([&] { return view->HighlightItem() == 1; }, zorvtest::Events::Process));
    QImage img = Picture();
    EXPECT_TRUE(ColourAround(img, SquarePixel(CanvasSize(), 100, 50), pathcolors::kHighlight));
    EXPECT_FALSE(ColourAround(img, SquarePixel(CanvasSize(), 50, 0), pathcolors::kHighlight));
    EXPECT_TRUE(ColourAround(img, SquarePixel(CanvasSize(), 50, 0), pathcolors::kPath));

    // A click on the top edge picks item 3 in the editor, as a click on its
    // row would: that row alone selected, its item in the panel.
    QTest::mouseClick(view->Canvas(), Qt::LeftButton, {}, SquarePixel(CanvasSize(), 50, 100).toPoint());
    QApplication::processEvents();
    EXPECT_EQ(list->Model().CurIndex(), 2);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(list->Model().GetSelectedIndexes(), std::vector<int>{2});
    EXPECT_EQ(view->HighlightItem(), 2);
    img = Picture();
    EXPECT_TRUE(ColourAround(img, SquarePixel(CanvasSize(), 50, 100), pathcolors::kHighlight));
    EXPECT_FALSE(ColourAround(img, SquarePixel(CanvasSize(), 100, 50), pathcolors::kHighlight));

    // Away from every segment a click selects nothing new.
    QTest::mouseClick(view->Canvas(), Qt::LeftButton, {}, SquarePixel(CanvasSize(), 37, 63).toPoint());
    QApplication::processEvents();
    EXPECT_EQ(list->Model().CurIndex(), 2);

    // A drag pans instead of picking: the picture moves, the editor stays.
    QTest::mousePress(view->Canvas(), Qt::LeftButton, {}, SquarePixel(CanvasSize(), 100, 50).toPoint());
    QMouseEvent move(QEvent::MouseMove, SquarePixel(CanvasSize(), 100, 50) + QPointF(40, 0),
                     view->Canvas()->mapToGlobal(SquarePixel(CanvasSize(), 100, 50) + QPointF(40, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->Canvas(), &move);
    QTest::mouseRelease(view->Canvas(), Qt::LeftButton, {},
                        (SquarePixel(CanvasSize(), 100, 50) + QPointF(40, 0)).toPoint());
    EXPECT_EQ(list->Model().CurIndex(), 2);
    img = Picture();
    EXPECT_TRUE(ColourAround(img, SquarePixel(CanvasSize(), 50, 100) + QPointF(40, 0), pathcolors::kHighlight));
    view->ResetViewButton()->click();
    img = Picture();
    EXPECT_TRUE(ColourAround(img, SquarePixel(CanvasSize(), 50, 100), pathcolors::kHighlight));

    // One notch of the wheel back over the middle of the square (50,50)
    // zooms out by 1.25 around it: the top edge comes a fifth nearer.
    const QPointF middle = SquarePixel(CanvasSize(), 50, 50);
    QWheelEvent wheel(middle, view->Canvas()->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->Canvas(), &wheel);
    img = Picture();
    EXPECT_TRUE(
        ColourAround(img, middle + (SquarePixel(CanvasSize(), 50, 100) - middle) * 0.8, pathcolors::kHighlight));
    EXPECT_FALSE(ColourAround(img, SquarePixel(CanvasSize(), 50, 100), pathcolors::kHighlight));
    view->ResetViewButton()->click();
}

TEST_F(PathViewTest, TheLiveMarkerFollowsTheSimulatorThroughARun)
{
    zorvsim_use_manual_clock(1);
    CMainFrame* frame = NewFrameWithTable(Square());
    CPathView* view = frame->PathView();
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    ASSERT_TRUE(frame->Session().IsConnected());
    ASSERT_EQ(DownloadSequence(frame->Session().SequenceLink(), SeqTable::Action, Square()), 0);  // no failed write
    frame->OnCommand(res::IDC_AUTO_READ);
    ASSERT_TRUE(frame->Session().Poller().IsReadStatusRunning());
    ASSERT_GT(frame->Session().Link().ExcSerailAction(0), 0);

    // Each step of the controller's clock: the marker comes to where the
    // simulator holds the axes, in millimetres of 256 steps.
    int moves = 0;
    bool sawSecondItem = false;
    for (int step = 0; step < 100 && zorvsim_sequence_running(); ++step) {
        zorvsim_advance_ms(60);
        DevStatus sim{};
        zorvsim_get_dev_status(&sim);
        const double x = sim.axis[0].stepPosition / kStepsPerMm, y = sim.axis[1].stepPosition / kStepsPerMm;
        ASSERT_TRUE(zorvtest::WaitUntil(
            [&] {
                return view->Preview().HasLive() && view->Preview().LiveMm()[0] == x &&
                       view->Preview().LiveMm()[1] == y;
            },
            zorvtest::Events::Process))
            << "simulator at " << x << ", " << y << "; marker at " << view->Preview().LiveMm()[0] << ", "
            << view->Preview().LiveMm()[1];
        ++moves;
        // The marker is drawn there, over the path.
        QApplication::processEvents();
        const QImage img = Picture();
        EXPECT_TRUE(ColourAround(img, SquarePixel(CanvasSize(), x, y), pathcolors::kLive, 2)) << x << ", " << y;

        // The progress read of the ribbon marks the running item.
        frame->OnCommand(res::ID_READ_SERMOT_INFO);
        SerMotStatus progress{};
        zorvsim_get_sermot_status(&progress);
        if (progress.running) {
            EXPECT_EQ(view->Preview().CurrentItem(), int{progress.currentItem});  // a copy: the record is packed
            if (progress.currentItem == 1 && y > 5 && y < 70) {
                // Ahead of the marker, where the trail has not been yet.
                sawSecondItem = true;
                EXPECT_TRUE(
                    ColourAround(Picture(), SquarePixel(CanvasSize(), 100, (y + 100) / 2), pathcolors::kCurrent, 2));
            }
        }
    }
    EXPECT_FALSE(zorvsim_sequence_running());
    EXPECT_GT(moves, 5);
    EXPECT_TRUE(sawSecondItem);
    // The trail keeps where the marker went: the corners (100,0) and
    // (100,100) are among its points, in order.
    const std::vector<QPointF> trail = view->Preview().TrailInPlane();
    ASSERT_GT(trail.size(), 5u);
    EXPECT_EQ(trail.back(), QPointF(0, 100));
    EXPECT_EQ(trail.front().y(), 0.0);

    // Auto read off: the marker goes.
    frame->OnCommand(res::IDC_AUTO_READ);
    EXPECT_FALSE(view->Preview().HasLive());
    frame->OnCommand(res::ID_DISCONNECT_DEVICE);
    zorvsim_use_manual_clock(0);
}

TEST_F(PathViewTest, ThePlaneIsTheOperatorsChoiceOfTwoDifferentAxes)
{
    // Axis 3 goes to 40 mm between the moves of axes 1 and 2.
    std::vector<SerialAction> items = Square();
    SerialAction third;
    std::memset(&third, 0, sizeof third);
    third.kind = ZORV_ITEM_SELF;
    third.self.axis = 2;
    third.self.motion = Motion(ZORV_SELF_MOVE_TO, 0, 40.0f, 100, 100, 100, 0, 1);
    items.insert(items.begin() + 1, third);
    CMainFrame* frame = NewFrameWithTable(items);
    CPathView* view = frame->PathView();
    EXPECT_EQ(view->AxisACombo()->currentText(), QStringLiteral("轴1"));
    EXPECT_EQ(view->AxisBCombo()->currentText(), QStringLiteral("轴2"));

    view->AxisBCombo()->setCurrentIndex(2);
    EXPECT_EQ(view->Preview().Scene().AxisA(), 0);
    EXPECT_EQ(view->Preview().Scene().AxisB(), 2);
    // Axis 1 from 0 to 100, axis 3 from 0 to 40.
    EXPECT_EQ(view->Preview().Scene().Extent(), QRectF(QPointF(0, 0), QPointF(100, 40)));

    // Picking the other box's axis swaps the two.
    view->AxisACombo()->setCurrentIndex(2);
    EXPECT_EQ(view->AxisBCombo()->currentIndex(), 0);
    EXPECT_EQ(view->Preview().Scene().AxisA(), 2);
    EXPECT_EQ(view->Preview().Scene().AxisB(), 0);
    EXPECT_EQ(view->Preview().Scene().Extent(), QRectF(QPointF(0, 0), QPointF(40, 100)));

    // The six-axes view: item k spans k to k + 1; a click in the span of
    // item 4 picks it.
    view->AxesViewButton()->click();
    EXPECT_TRUE(view->IsAxesView());
    EXPECT_FALSE(view->AxisACombo()->isEnabled());
    const QRectF plot = QRectF(QPointF(0, 0), QSizeF(CanvasSize())).adjusted(72, 30, -24, -56);
    const QPointF inItem4(plot.left() + plot.width() * 3.5 / 4.0, plot.center().y());
    QTest::mouseClick(view->Canvas(), Qt::LeftButton, {}, inItem4.toPoint());
    QApplication::processEvents();
    EXPECT_EQ(frame->ActionOpDlg()->ActionList()->Model().CurIndex(), 3);
    EXPECT_EQ(view->HighlightItem(), 3);
}

TEST_F(PathViewTest, ResetCallsFollowTheResetEditorOnceItHoldsATable)
{
    SerialAction call;
    std::memset(&call, 0, sizeof call);
    call.kind = ZORV_ITEM_RESET;
    CMainFrame* frame = NewFrameWithTable({call});
    CPathView* view = frame->PathView();
    // An empty reset editor: what the controller would run is not known.
    ASSERT_EQ(view->Preview().ItemCount(), 1);
    EXPECT_NE(view->Preview().Plan().items[0].flags & kPathResetTableUnknown, 0u);
    EXPECT_TRUE(std::isnan(view->Preview().Plan().items[0].endMm[0]));

    // Its table, axis 1 to 30 mm: the call ends there.
    SerialAction move;
    std::memset(&move, 0, sizeof move);
    move.kind = ZORV_ITEM_SELF;
    move.self.axis = 0;
    move.self.motion = Motion(ZORV_SELF_MOVE_TO, 0, 30.0f, 100, 100, 100, 0, 1);
    CSerialActionList* reset = frame->ActionOpDlg()->ResetList();
    reset->AppendItem(QStringLiteral("复位"), move);
    reset->Refresh();
    EXPECT_EQ(view->Preview().Plan().items[0].flags & kPathResetTableUnknown, 0u);
    EXPECT_EQ(view->Preview().Plan().items[0].endMm[0], 30.0);
}

TEST_F(PathViewTest, ExportWritesTheViewAsSvgAndPng)
{
    CMainFrame* frame = NewFrameWithTable(Square());
    CPathView* view = frame->PathView();
    const QString svg = m_dir.path() + QStringLiteral("/square.svg");
    const QString png = m_dir.path() + QStringLiteral("/square");  // the dialog adds ".png"
    m_files.queueAnswer(svg);
    view->ExportSvgButton()->click();
    m_files.queueAnswer(png);
    view->ExportPngButton()->click();
    ASSERT_EQ(m_files.records().size(), 2);
    EXPECT_TRUE(m_files.records().at(0).save);
    EXPECT_EQ(m_files.records().at(0).defaultSuffix, QStringLiteral("svg"));
    EXPECT_EQ(m_files.records().at(1).defaultSuffix, QStringLiteral("png"));
    EXPECT_TRUE(m_boxes.records().isEmpty());

    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<title>路径预览</title>"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3 项，3 段路径")));

    QImage image;
    ASSERT_TRUE(image.load(png + QStringLiteral(".png"), "PNG"));
    EXPECT_EQ(image.size(), CanvasSize());
    EXPECT_TRUE(ColourAround(image, SquarePixel(image.size(), 100, 50), pathcolors::kPath));
    EXPECT_TRUE(Near(image.pixelColor(SquarePixel(image.size(), 37, 63).toPoint()), Qt::white));

    // A folder that is not there: the operator is told, nothing is written.
    m_files.queueAnswer(m_dir.path() + QStringLiteral("/missing/square.svg"));
    view->ExportSvgButton()->click();
    ASSERT_EQ(m_boxes.records().size(), 1);
    EXPECT_TRUE(m_boxes.texts().at(0).startsWith(QStringLiteral("无法写入文件 square.svg：")))
        << m_boxes.texts().at(0).toStdString();
}

TEST_F(PathViewTest, AssistiveTechnologyReadsTheViewAndEveryControlByItsText)
{
    CMainFrame* frame = NewFrameWithTable(Square());
    CPathView* view = frame->PathView();
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(view->Canvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->text(QAccessible::Name), QStringLiteral("路径预览"));
    EXPECT_EQ(canvas->text(QAccessible::Description),
              QStringLiteral("3 项，3 段路径；范围：轴1 0.000 至 100.000 mm，轴2 0.000 至 100.000 mm"));
    EXPECT_TRUE(view->Canvas()->focusPolicy() & Qt::TabFocus);

    // An edit in place (the item panel, the batch edit) shows within the
    // view's refresh: item 2 now goes to (250, 0).
    frame->ActionOpDlg()->ActionList()->Model().GetAt(1) = LineTo(250, 0);
    ASSERT_TRUE(zorvtest::WaitUntil(
        [&] {
            return canvas->text(QAccessible::Description) ==
                   QStringLiteral("3 项，3 段路径；范围：轴1 0.000 至 250.000 mm，轴2 0.000 至 100.000 mm");
        },
        zorvtest::Events::Process))
        << canvas->text(QAccessible::Description).toStdString();

    // The six axes' view reads out the range of every axis's positions, and
    // the plane's extent again when the plane comes back.
    view->AxesViewButton()->click();
    EXPECT_EQ(canvas->text(QAccessible::Description), QStringLiteral("3 项，3 段路径；六轴位置：0.000 至 250.000 mm"));
    view->AxesViewButton()->click();
    EXPECT_EQ(canvas->text(QAccessible::Description),
              QStringLiteral("3 项，3 段路径；范围：轴1 0.000 至 250.000 mm，轴2 0.000 至 100.000 mm"));

    // Every control of the view's bar under the text it shows.
    for (QToolButton* b :
         {view->AxesViewButton(), view->ResetViewButton(), view->ExportSvgButton(), view->ExportPngButton()}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(b->text().isEmpty());
        EXPECT_EQ(a->text(QAccessible::Name), b->text());
    }
    EXPECT_EQ(view->AxesViewButton()->text(), QStringLiteral("六轴视图"));
    EXPECT_EQ(view->ResetViewButton()->text(), QStringLiteral("复位视图"));
    EXPECT_EQ(view->ExportSvgButton()->text(), QStringLiteral("导出SVG"));
    EXPECT_EQ(view->ExportPngButton()->text(), QStringLiteral("导出PNG"));
    // A box is read with its value ("轴1") and found under the text of the
    // label beside it, which the platform's reader takes from the box's
    // label relation.
    const struct {
        QComboBox* box;
        QString label;
    } boxes[] = {{view->AxisACombo(), QStringLiteral("横轴")}, {view->AxisBCombo(), QStringLiteral("纵轴")}};
    for (const auto& b : boxes) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b.box);
        QStringList labels;
        for (const auto& rel : a->relations(QAccessible::Label))
            labels << rel.first->text(QAccessible::Name);
        EXPECT_EQ(labels, QStringList{b.label});
        EXPECT_EQ(b.box->accessibleName(), b.label);
    }
}

}  // namespace

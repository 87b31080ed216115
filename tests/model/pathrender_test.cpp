// Painting a path scene: where millimetres land in pixels (worked out by
// hand), the selected and the running item in their colours, the live
// position, the SVG form. No QGuiApplication here: the picture is drawn
// without its text, which must not keep it from being drawn.
#include <gtest/gtest.h>

#include <QSvgRenderer>

#include <cstdlib>

#include "pathplanner.h"
#include "pathrender.h"
#include "pathscene.h"
#include "pathtestutil.h"

namespace {

using namespace pathtest;

// (0, 0) -> (100, 0) -> (100, 100) on axes 1 and 2, then a delay there.
CPathScene Corner()
{
    const PathPlan plan = CPathPlanner().Plan({Syn({{0, ZORV_SYN_LINE_TO, 100.0f}, {1, ZORV_SYN_LINE_TO, 0.0f}}),
                                               Syn({{0, ZORV_SYN_LINE_TO, 100.0f}, {1, ZORV_SYN_LINE_TO, 100.0f}}),
                                               Word(ZORV_ITEM_DELAY, 10)},
                                              PathStart::Zero());
    return CPathScene(plan, 0, 1);
}

// -10.25 to 109.75 mm on both axes into 240 x 240 pixels with no frame: 2
// pixels per millimetre, x' = 2 x + 20.5, y' = 219.5 - 2 y, so that the
// lines of the corner run along pixel centres (row 219, column 220) and are
// not blended with the background.
PathRenderOptions Plain()
{
    PathRenderOptions o;
    o.extentMm = QRectF(-10.25, -10.25, 120, 120);
    o.frame = false;
    return o;
}

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

TEST(PathRender, MillimetresMapToPixelsWithOneScaleAndYUp)
{
    const QTransform t = PathViewTransform(QRectF(-10, -10, 120, 120), QRectF(0, 0, 240, 240));
    EXPECT_EQ(t.map(QPointF(0, 0)), QPointF(20, 220));
    EXPECT_EQ(t.map(QPointF(100, 100)), QPointF(220, 20));
    // A wide plot keeps the scale of its height and centres the extent.
    const QTransform w = PathViewTransform(QRectF(0, 0, 10, 10), QRectF(0, 0, 400, 100));
    EXPECT_EQ(w.map(QPointF(0, 0)), QPointF(150, 100));
    EXPECT_EQ(w.map(QPointF(10, 10)), QPointF(250, 0));
}

TEST(PathRender, TheFitAddsPaddingAroundTheScene)
{
    PathRenderOptions o;
    // 0-100 mm with 5 % of 100 on each side.
    EXPECT_EQ(PathShownExtent(Corner(), o), QRectF(-5, -5, 110, 110));
    // A single point still shows 1 mm around it.
    const CPathScene point(CPathPlanner().Plan({}, PathStart::Zero()), 0, 1);
    EXPECT_EQ(PathShownExtent(point, o), QRectF(-1, -1, 2, 2));
    EXPECT_EQ(PathPlotArea(QRectF(0, 0, 1280, 800), o), QRectF(72, 16, 1184, 728));
}

TEST(PathRender, SelectedAndRunningItemsStandOut)
{
    PathRenderOptions o = Plain();
    o.currentItem = 0;
    o.highlightItem = 1;
    o.hasLive = true;
    o.liveMm = QPointF(50, 50);
    const QImage img = RenderPathImage(Corner(), QSize(240, 240), o);
    EXPECT_TRUE(Near(img.pixelColor(120, 219), pathcolors::kCurrent)) << img.pixelColor(120, 219).name().toStdString();
    EXPECT_TRUE(Near(img.pixelColor(220, 120), pathcolors::kHighlight))
        << img.pixelColor(220, 120).name().toStdString();
    EXPECT_TRUE(Near(img.pixelColor(120, 119), pathcolors::kLive)) << img.pixelColor(120, 119).name().toStdString();
    EXPECT_EQ(img.pixelColor(80, 80), QColor(Qt::white));

    o.currentItem = o.highlightItem = -1;
    o.hasLive = false;
    const QImage plain = RenderPathImage(Corner(), QSize(240, 240), o);
    EXPECT_TRUE(Near(plain.pixelColor(120, 219), pathcolors::kPath)) << plain.pixelColor(120, 219).name().toStdString();
    EXPECT_TRUE(Near(plain.pixelColor(220, 120), pathcolors::kPath)) << plain.pixelColor(220, 120).name().toStdString();
    EXPECT_EQ(plain.pixelColor(120, 119), QColor(Qt::white));
}

TEST(PathRender, ZoomedFarInOnlyTheVisiblePartIsDrawn)
{
    // 0.02 mm around (50, 0) on the first line: 12000 pixels per millimetre;
    // the line crosses the picture at its middle row, nothing else shows.
    PathRenderOptions o = Plain();
    o.extentMm = QRectF(49.99, -0.01, 0.02, 0.02);
    o.highlightItem = 1;
    const QImage img = RenderPathImage(Corner(), QSize(240, 240), o);
    int marked = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white)) {
                ++marked;
                EXPECT_TRUE(y == 119 || y == 120) << x << "," << y;
            }
    EXPECT_GE(marked, 240);

    // Far away from everything, with the frame: a grid and nothing else.
    PathRenderOptions far;
    far.extentMm = QRectF(1e12, 1e12, 1e-6, 1e-6);
    const QImage empty = RenderPathImage(Corner(), QSize(320, 200), far);
    for (int y = 20; y < 140; ++y)
        for (int x = 80; x < 290; ++x) {
            const QColor c = empty.pixelColor(x, y);
            ASSERT_EQ(c.red(), c.blue()) << x << "," << y;  // white or grey, no path
        }
}

TEST(PathRender, WithTheFrameAndAsSvg)
{
    PathRenderOptions o;
    const QImage img = RenderPathImage(Corner(), QSize(640, 400), o);
    // The plot's border lies at the margins, (72, 16) to (616, 344); left
    // of it, where the tick numbers would go, nothing without a
    // QGuiApplication.
    EXPECT_LT(img.pixelColor(72, 200).lightness(), 0xe0);
    EXPECT_LT(img.pixelColor(200, 16).lightness(), 0xe0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;

    const QByteArray svg =
        RenderPathSvg(Corner(), QSize(640, 400), o, QStringLiteral("路径预览"), QStringLiteral("3 items"));
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    EXPECT_TRUE(svg.contains("<title>路径预览</title>"));
    EXPECT_FALSE(RenderPathPng(Corner(), QSize(64, 40), o).isEmpty());
}

}  // namespace

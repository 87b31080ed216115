// A planned path seen in a plane of two axes: shapes, extent, hit test.
// 256 steps per millimetre on every axis.
#include <gtest/gtest.h>

#include <cmath>

#include "pathplanner.h"
#include "pathscene.h"
#include "pathtestutil.h"

namespace {

using namespace pathtest;

constexpr double kEps = 1e-9;

// (10, 0) by a line, a quarter circle about (0, 0) to (0, 10), a move of
// axis 3 alone, a delay, then axis 1 runs on forward and moves by 5 mm from
// where nobody knows.
PathPlan Sample()
{
    return CPathPlanner().Plan(
        {
            Syn({{0, ZORV_SYN_LINE_TO, 10.0f}, {1, ZORV_SYN_LINE_TO, 0.0f}}),
            Syn({{0, ZORV_SYN_ARC_TO, 0.0f, 1}, {1, ZORV_SYN_ARC_TO, 10.0f}}, 0.0f, 0.0f, 0),
            Self(2, ZORV_SELF_MOVE_TO, 7.0f),
            Word(ZORV_ITEM_DELAY, 100),
            Self(0, ZORV_SELF_MOVE, 0.0f, 1),
            Self(0, ZORV_SELF_MOVE_BY, 5.0f),
        },
        PathStart::Zero());
}

TEST(PathScene, ShapesInThePlaneOfAxesOneAndTwo)
{
    const CPathScene scene(Sample(), 0, 1);
    const auto& s = scene.Shapes();
    // Item 5 has no known axis-1 coordinate and is left out.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].type, PathShape::Segment);
    EXPECT_EQ(s[0].p0, QPointF(0, 0));
    EXPECT_EQ(s[0].p1, QPointF(10, 0));

    EXPECT_EQ(s[1].type, PathShape::Arc);
    EXPECT_EQ(s[1].item, 1);
    EXPECT_NEAR(s[1].centre.x(), 0.0, kEps);
    EXPECT_NEAR(s[1].centre.y(), 0.0, kEps);
    EXPECT_NEAR(s[1].radius, 10.0, kEps);
    EXPECT_NEAR(s[1].startDeg, 0.0, kEps);
    EXPECT_NEAR(s[1].sweepDeg, 90.0, kEps);

    // Axis 3 alone: a segment of zero length at (0, 10).
    EXPECT_EQ(s[2].type, PathShape::Segment);
    EXPECT_EQ(s[2].p0, s[2].p1);
    EXPECT_NEAR(s[2].p0.y(), 10.0, kEps);

    EXPECT_EQ(s[3].type, PathShape::Marker);
    EXPECT_EQ(s[3].marker, PathMarkerKind::Delay);

    EXPECT_EQ(s[4].type, PathShape::Ray);
    EXPECT_NEAR(s[4].p1.x(), 1.0, kEps);
    EXPECT_NEAR(s[4].p1.y(), 0.0, kEps);

    EXPECT_EQ(scene.SegmentCount(), 4);
    ASSERT_TRUE(scene.HasStart());
    EXPECT_EQ(scene.Start(), QPointF(0, 0));
    const QRectF e = scene.Extent();
    EXPECT_NEAR(e.left(), 0.0, kEps);
    EXPECT_NEAR(e.right(), 10.0, kEps);
    EXPECT_NEAR(e.top(), 0.0, kEps);
    EXPECT_NEAR(e.bottom(), 10.0, kEps);
}

TEST(PathScene, SwappedAxesMirrorTheArc)
{
    // Seen as (axis 2, axis 1) the arc runs from (0, 10) to (10, 0), clockwise
    // from 90 degrees.
    const CPathScene scene(Sample(), 1, 0);
    const PathShape& arc = scene.Shapes()[1];
    ASSERT_EQ(arc.type, PathShape::Arc);
    EXPECT_NEAR(arc.startDeg, 90.0, kEps);
    EXPECT_NEAR(arc.sweepDeg, -90.0, kEps);
    EXPECT_NEAR(arc.p0.x(), 0.0, kEps);
    EXPECT_NEAR(arc.p0.y(), 10.0, kEps);
}

TEST(PathScene, AnArcSeenFromAnotherPlaneIsAPolyline)
{
    // Plane (axis 1, axis 3): the arc's x from 10 to 0 while axis 3 stays.
    const CPathScene scene(Sample(), 0, 2);
    const PathShape& arc = scene.Shapes()[1];
    ASSERT_EQ(arc.type, PathShape::Polyline);
    EXPECT_NEAR(arc.points.front().x(), 10.0, kEps);
    EXPECT_NEAR(arc.points.back().x(), 0.0, 1e-9);
    // The item that moves by 5 mm from an unknown axis-1 position is
    // missing here too; in the plane of axes 2 and 3 it is a dot.
    EXPECT_TRUE(CPathScene(Sample(), 0, 2).ShapesOfItem(5).empty());
    const CPathScene yz(Sample(), 1, 2);
    ASSERT_EQ(yz.ShapesOfItem(5).size(), 1u);
    const PathShape& dot = yz.Shapes()[static_cast<size_t>(yz.ShapesOfItem(5)[0])];
    EXPECT_EQ(dot.p0, QPointF(10, 7));
    EXPECT_EQ(dot.p1, QPointF(10, 7));
}

TEST(PathScene, HitTestFindsTheItemUnderAPoint)
{
    const CPathScene scene(Sample(), 0, 1);
    EXPECT_EQ(scene.ItemAt(QPointF(5, 0.2), 0.5), 0);
    // On the quarter circle at 45 degrees.
    EXPECT_EQ(scene.ItemAt(QPointF(7.1, 7.1), 0.2), 1);
    // Far from everything.
    EXPECT_EQ(scene.ItemAt(QPointF(5, 5), 0.5), -1);
    // At (0, 10) the arc ends and items 2-4 happen: the latest wins.
    EXPECT_EQ(scene.ItemAt(QPointF(0, 10), 0.1), 4);
    // Along the ray, beyond the extent.
    EXPECT_EQ(scene.ItemAt(QPointF(100, 10.1), 0.5), 4);
    EXPECT_EQ(scene.ShapesOfItem(1), std::vector<int>{1});
}

TEST(PathScene, TheSamePlaneTwiceIsNoPlane)
{
    const CPathScene scene(Sample(), 2, 2);
    EXPECT_TRUE(scene.Shapes().empty());
    EXPECT_TRUE(scene.Extent().isNull());
}

TEST(PathScene, DistanceToASegment)
{
    EXPECT_NEAR(PathDistanceToSegment(QPointF(5, 3), QPointF(0, 0), QPointF(10, 0)), 3.0, kEps);
    EXPECT_NEAR(PathDistanceToSegment(QPointF(13, 4), QPointF(0, 0), QPointF(10, 0)), 5.0, kEps);
    EXPECT_NEAR(PathDistanceToSegment(QPointF(3, 4), QPointF(0, 0), QPointF(0, 0)), 5.0, kEps);
}

}  // namespace

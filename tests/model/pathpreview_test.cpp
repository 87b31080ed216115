// What the path preview shows, without its widget: planning again only when
// an input changed, the start, the drive switch left aside, the running
// item, the live position with its bounded trail, and the description a
// reader hears. The default driver parameters give 256 steps per
// millimetre (25600 pulses per revolution over 100 mm).
#include <gtest/gtest.h>

#include <cmath>

#include "pathpreview.h"
#include "pathtestutil.h"
#include "../support/qtprinters.h"

namespace {

using namespace pathtest;

std::vector<SerialAction> TwoMoves()
{
    return {Self(0, ZORV_SELF_MOVE_BY, 5.0f), Self(1, ZORV_SELF_MOVE_TO, -20.0f)};
}

DevStatus At(int32_t axis1Steps, int32_t axis3Steps)
{
    DevStatus s{};
    s.axis[0].stepPosition = axis1Steps;
    s.axis[2].stepPosition = axis3Steps;
    return s;
}

TEST(PathPreview, PlansAgainOnlyWhenAnInputChanged)
{
    CPathPreview p;
    const std::vector<SerialAction> table = TwoMoves();
    EXPECT_TRUE(p.SetTable(table));
    EXPECT_TRUE(p.Update());
    EXPECT_EQ(p.ItemCount(), 2);
    EXPECT_FALSE(p.SetTable(table));  // the same bytes
    EXPECT_FALSE(p.Update());

    std::vector<SerialAction> edited = table;
    edited[1].self.motion.targetPos = -30.0f;
    EXPECT_TRUE(p.SetTable(edited));
    EXPECT_TRUE(p.Update());
    EXPECT_DOUBLE_EQ(p.Plan().items[1].endMm[1], -30.0);

    EXPECT_FALSE(p.SetPlane(0, 1));  // already
    EXPECT_FALSE(p.SetPlane(2, 2));  // not a plane
    EXPECT_FALSE(p.SetPlane(0, 6));
    EXPECT_TRUE(p.SetPlane(1, 0));
    EXPECT_TRUE(p.Update());
    EXPECT_EQ(p.Scene().AxisA(), 1);

    EXPECT_FALSE(p.SetResetTable(nullptr));  // not known before either
    EXPECT_TRUE(p.SetResetTable(&table));
    EXPECT_FALSE(p.SetResetTable(&table));
    EXPECT_TRUE(p.SetResetTable(nullptr));
}

TEST(PathPreview, TheTableStartsWhereTheAxesStandAndDrivesCountAsOn)
{
    CPathPreview p;
    p.SetTable(TwoMoves());
    // Axis 1 at 10 mm (2560 steps): moving it by 5 ends at 15 mm.
    EXPECT_TRUE(p.SetStart(PathStart::FromStatus(At(2560, 0))));
    EXPECT_FALSE(p.SetStart(PathStart::FromStatus(At(2560, 0))));
    p.Update();
    EXPECT_DOUBLE_EQ(p.Plan().items[0].endMm[0], 15.0);

    // The editor's parameters with every drive off and 50 mm per
    // revolution: 512 steps per millimetre, and the moves still planned.
    std::array<DriverParam, kPathAxes> params;
    params.fill(Drive(5, 50.0f, 0));
    EXPECT_TRUE(p.SetDriverParams(params));
    EXPECT_FALSE(p.SetDriverParams(params));
    p.Update();
    EXPECT_DOUBLE_EQ(p.Plan().items[0].startMm[0], 5.0);  // 2560 / 512
    EXPECT_DOUBLE_EQ(p.Plan().items[0].endMm[0], 10.0);
    EXPECT_DOUBLE_EQ(p.Plan().items[1].endMm[1], -20.0);
    EXPECT_EQ(p.Plan().items[0].flags & kPathDriveOff, 0u);
}

TEST(PathPreview, RunningItemAndLivePositionWithABoundedTrail)
{
    CPathPreview p;
    SerMotStatus progress{};
    progress.running = 1;
    progress.currentItem = 7;
    EXPECT_TRUE(p.SetProgress(progress));
    EXPECT_EQ(p.CurrentItem(), 7);
    progress.running = 0;
    EXPECT_TRUE(p.SetProgress(progress));
    EXPECT_EQ(p.CurrentItem(), -1);

    QPointF live;
    EXPECT_FALSE(p.LiveInPlane(&live));
    EXPECT_TRUE(p.SetLive(At(256, 0)));
    EXPECT_FALSE(p.SetLive(At(256, 0)));  // not moved: no new trail point
    ASSERT_TRUE(p.LiveInPlane(&live));
    EXPECT_EQ(live, QPointF(1.0, 0.0));
    p.SetPlane(0, 2);
    EXPECT_TRUE(p.SetLive(At(512, -1280)));
    ASSERT_TRUE(p.LiveInPlane(&live));
    EXPECT_EQ(live, QPointF(2.0, -5.0));
    EXPECT_EQ(p.TrailInPlane(), (std::vector<QPointF>{{1.0, 0.0}, {2.0, -5.0}}));

    for (int i = 0; i < 400; ++i)
        p.SetLive(At(i * 256, 0));
    const std::vector<QPointF> trail = p.TrailInPlane();
    ASSERT_EQ(trail.size(), 300u);
    EXPECT_EQ(trail.front(), QPointF(100.0, 0.0));
    EXPECT_EQ(trail.back(), QPointF(399.0, 0.0));

    p.ClearLive();
    EXPECT_FALSE(p.HasLive());
    EXPECT_TRUE(p.TrailInPlane().empty());
}

TEST(PathPreview, TheDescriptionGivesSegmentsAndExtent)
{
    CPathPreview p;
    p.Update();
    EXPECT_EQ(p.Description(), QStringLiteral("0 项，0 段路径"));  // nothing drawn: no extent
    std::vector<SerialAction> table = TwoMoves();
    table.push_back(Word(ZORV_ITEM_DELAY, 10));
    p.SetTable(table);
    p.Update();
    // Two moves and a marker; axis 1 from 0 to 5, axis 2 from -20 to 0.
    EXPECT_EQ(p.Description(), QStringLiteral("3 项，2 段路径；范围：轴1 0.000 至 5.000 mm，轴2 -20.000 至 0.000 mm"));
    // The six axes' view: every axis's positions, axes 3-6 staying at 0.
    EXPECT_EQ(p.AxesDescription(), QStringLiteral("3 项，2 段路径；六轴位置：-20.000 至 5.000 mm"));
}

}  // namespace

/*
 * Projects a path plan onto the plane of two axes and keeps the result for drawing and hit
 * testing. The constructor turns each primitive into a PathShape and passes it to Add, which
 * stores the shape's bounds and feeds its points into Include. Include grows the running min/max
 * values that become Extent() once every primitive is done. ItemAt and ShapesOfItem only read the
 * finished shape list.
 */
#include "pathscene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

bool Finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Points along an arc primitive, seen in the plane (a, b): at most 2 degrees
// apart, so a polyline of them stays within a hair of the curve.
std::vector<QPointF> Sample(const PathPrimitive& prim, int a, int b)
{
    // Arcs get one point per 2 degrees, but never fewer than 8 or more than 720 steps. A 90-degree
    // sweep gives n = 45 (46 points); a 10-degree sweep would give 5, which is raised to 8.
    const double degrees = std::fabs(prim.arc.sweep) * 180.0 / kPi;
    const int n = std::clamp(static_cast<int>(std::ceil(degrees / 2.0)), 8, 720);
    std::vector<QPointF> pts;
    pts.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const PathVec p = prim.PointAt(static_cast<double>(i) / n);
        pts.emplace_back(p[a], p[b]);
    }
    return pts;
}

}  // namespace

// Projects p onto the line a-b and clamps the projection to the segment. For a = (0,0), b =
// (10,0), p = (15,3): t = 1.5 clamps to 1, so q = (-5,-3) and the distance is √34.
double PathDistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    // A zero-length segment has no direction, so t = 0 makes the result the distance to a.
    double t = len2 > 0.0 ? QPointF::dotProduct(p - a, d) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + d * t - p;
    return std::hypot(q.x(), q.y());
}

CPathScene::CPathScene(const PathPlan& plan, int axisA, int axisB) : m_axisA(axisA), m_axisB(axisB)
{
    // Bad or equal axes leave the scene empty, with no start, no extent and no shapes. AxisA() and
    // AxisB() still return the values that were passed in.
    if (axisA < 0 || axisA >= kPathAxes || axisB < 0 || axisB >= kPathAxes || axisA == axisB)
        return;
    m_shapes.reserve(plan.primitives.size());
    m_start = QPointF(plan.startMm[axisA], plan.startMm[axisB]);
    // An unknown start is left out of the extent, so it does not stretch the picture.
    m_hasStart = Finite(m_start);
    if (m_hasStart)
        Include(m_start);
    for (size_t i = 0; i < plan.primitives.size(); ++i) {
        const PathPrimitive& prim = plan.primitives[i];
        PathShape s;
        s.item = prim.item;
        s.resetItem = prim.resetItem;
        s.primitive = static_cast<int>(i);
        s.marker = prim.marker;
        s.p0 = QPointF(prim.from[axisA], prim.from[axisB]);
        s.p1 = QPointF(prim.to[axisA], prim.to[axisB]);
        // This test covers every kind: a primitive whose origin is unknown in the plane is
        // dropped, even if it is only a marker.
        if (!Finite(s.p0))
            continue;
        switch (prim.kind) {
        case PathPrimKind::Marker: s.type = PathShape::Marker; break;
        case PathPrimKind::Line:
            if (!Finite(s.p1))
                continue;
            s.type = PathShape::Segment;
            break;
        case PathPrimKind::Ray: {
            const QPointF d(prim.dir[axisA], prim.dir[axisB]);
            if (!Finite(d))
                continue;
            const double len = std::hypot(d.x(), d.y());
            s.type = PathShape::Ray;
            // The direction is normalised so that ItemAt can project onto it with a dot product
            // alone. A zero direction becomes (0,0), and hit tests then measure to the origin
            // only.
            s.p1 = len > 0.0 ? d / len : QPointF();
            break;
        }
        case PathPrimKind::Arc: {
            if (!Finite(s.p1))
                continue;
            const PathArc& arc = prim.arc;
            // Counts as the arc's own plane in either axis order. Only then can it be drawn as a
            // true circle arc.
            const bool own = (arc.axisX == axisA && arc.axisY == axisB) || (arc.axisX == axisB && arc.axisY == axisA);
            s.points = Sample(prim, axisA, axisB);
            // The points are sampled before the type is chosen, because Add and ItemAt use them
            // for Arc shapes as well as for Polyline.
            if (std::any_of(s.points.begin(), s.points.end(), [](const QPointF& p) { return !Finite(p); }))
                continue;
            if (own && arc.IsCircularInMm()) {
                s.type = PathShape::Arc;
                // The centre and radius are in the arc's units; both are scaled by mmPerUnitX.
                const double k = arc.mmPerUnitX;
                s.radius = arc.r0 * k;
                double start = arc.startAngle * 180.0 / kPi;
                double sweep = arc.sweep * 180.0 / kPi;
                QPointF c(arc.cx * k, arc.cy * k);
                if (arc.axisX != axisA) {
                    // Seen with the axes swapped the arc is mirrored about the
                    // diagonal: angles run from the other axis, the other way.
                    c = QPointF(c.y(), c.x());
                    // For example, start 0° with sweep 90° (from +x towards +y) becomes start 90°
                    // with sweep -90°.
                    start = 90.0 - start;
                    sweep = -sweep;
                }
                s.centre = c;
                s.startDeg = start;
                s.sweepDeg = sweep;
            } else {
                // Arcs in any other plane, or arcs that are not circular in millimetres, are drawn
                // through their sampled points.
                s.type = PathShape::Polyline;
            }
            break;
        }
        }
        Add(std::move(s));
    }
    // With nothing included, m_extent stays a default (null) QRectF.
    if (m_hasExtent)
        m_extent = QRectF(QPointF(m_minX, m_minY), QPointF(m_maxX, m_maxY));
}

void CPathScene::Include(const QPointF& p)
{
    // The first point sets both ends of each range; later points widen them.
    if (!m_hasExtent) {
        m_minX = m_maxX = p.x();
        m_minY = m_maxY = p.y();
        m_hasExtent = true;
        return;
    }
    m_minX = std::min(m_minX, p.x());
    m_maxX = std::max(m_maxX, p.x());
    m_minY = std::min(m_minY, p.y());
    m_maxY = std::max(m_maxY, p.y());
}

void CPathScene::Add(PathShape shape)
{
    double x0 = shape.p0.x(), x1 = x0, y0 = shape.p0.y(), y1 = y0;
    auto grow = [&](const QPointF& p) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
        Include(p);
    };
    // Also feeds the start point into the scene extent. For a ray or marker this is the only
    // point, so their bounds have zero size.
    grow(shape.p0);
    switch (shape.type) {
    case PathShape::Segment: grow(shape.p1); break;
    case PathShape::Arc:
    case PathShape::Polyline:
        for (const QPointF& p : shape.points)
            grow(p);
        break;
    default: break;
    }
    shape.bounds = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    // Markers do not move anything, so they are not counted as segments.
    if (shape.type != PathShape::Marker)
        ++m_segments;
    m_shapes.push_back(std::move(shape));
}

int CPathScene::ItemAt(const QPointF& mm, double toleranceMm) const
{
    int best = -1;
    double bestDist = std::numeric_limits<double>::infinity();
    for (const PathShape& s : m_shapes) {
        double d = std::numeric_limits<double>::infinity();
        switch (s.type) {
        case PathShape::Segment: d = PathDistanceToSegment(mm, s.p0, s.p1); break;
        case PathShape::Arc:
        case PathShape::Polyline:
            for (size_t i = 1; i < s.points.size(); ++i)
                d = std::min(d, PathDistanceToSegment(mm, s.points[i - 1], s.points[i]));
            break;
        case PathShape::Ray: {
            // The ray is taken as a half-line: projections behind its origin clamp to t = 0.
            const double t = std::max(0.0, QPointF::dotProduct(mm - s.p0, s.p1));
            const QPointF q = s.p0 + s.p1 * t - mm;
            d = std::hypot(q.x(), q.y());
            break;
        }
        case PathShape::Marker: d = std::hypot(mm.x() - s.p0.x(), mm.y() - s.p0.y()); break;
        }
        // The test uses <= rather than <, so on equal distances the later shape replaces the
        // earlier one.
        if (d <= toleranceMm && d <= bestDist) {
            bestDist = d;
            best = s.item;
        }
    }
    return best;
}

std::vector<int> CPathScene::ShapesOfItem(int item) const
{
    std::vector<int> out;
    // The indexes come out in shape order, which is primitive order.
    for (size_t i = 0; i < m_shapes.size(); ++i)
        if (m_shapes[i].item == item)
            out.push_back(static_cast<int>(i));
    return out;
}

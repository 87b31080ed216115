// A planned path seen in the plane of two axes: the shapes to draw, in
// millimetres (x = the first axis, y = the second, y up), their extent, and
// which item lies under a point. Widget-free; the renderer (pathrender.h)
// paints it, and a view uses the hit test for clicks.
#pragma once

#include <QPointF>
#include <QRectF>

#include <vector>

#include "pathplanner.h"

struct PathShape {
    enum Type {
        Segment,   // p0 -> p1
        Arc,       // a circle arc: centre, radius, startDeg, sweepDeg (counter-clockwise positive); p0, p1 its ends
        Polyline,  // points (an arc seen from a plane that is not its own, a spiral, an ellipse)
        Ray,       // from p0 in direction p1 (a unit vector), without end
        Marker     // at p0
    };
    Type type = Marker;
    PathMarkerKind marker = PathMarkerKind::None;
    int item = -1;
    int resetItem = -1;
    int primitive = -1;  // index in PathPlan::primitives
    QPointF p0, p1;
    QPointF centre;
    double radius = 0.0, startDeg = 0.0, sweepDeg = 0.0;
    std::vector<QPointF> points;
    QRectF bounds;  // every point of the shape (a ray: its origin)
};

class CPathScene {
public:
    CPathScene() = default;
    // The shapes of every primitive whose coordinates on both axes (0-5,
    // different) are known; unknown coordinates (NaN) leave a primitive out.
    // A move only off the plane is a segment of zero length (drawn as a dot,
    // so that it can still be found and highlighted); items that do not move
    // are markers.
    CPathScene(const PathPlan& plan, int axisA, int axisB);

    int AxisA() const { return m_axisA; }
    int AxisB() const { return m_axisB; }
    const std::vector<PathShape>& Shapes() const { return m_shapes; }
    // Where the table starts, in the plane; false when an axis of the plane
    // has no known start in millimetres.
    bool HasStart() const { return m_hasStart; }
    QPointF Start() const { return m_start; }
    // Shapes that move (segments, arcs, polylines, rays).
    int SegmentCount() const { return m_segments; }
    // Bounding box, in millimetres, of the start and every point drawn (a ray
    // counts with its origin only, a marker with its position); a null
    // rectangle when there is nothing, of zero width or height for a path on
    // one line.
    QRectF Extent() const { return m_extent; }
    // The item of the shape nearest to `mm` within `toleranceMm`, or -1. A
    // shape of a later item wins a tie, so the last move through a point is
    // found.
    int ItemAt(const QPointF& mm, double toleranceMm) const;
    // The indexes into Shapes() of the shapes of an item.
    std::vector<int> ShapesOfItem(int item) const;

private:
    void Add(PathShape shape);
    void Include(const QPointF& p);

    int m_axisA = 0, m_axisB = 1;
    std::vector<PathShape> m_shapes;
    QPointF m_start;
    bool m_hasStart = false;
    QRectF m_extent;
    bool m_hasExtent = false;
    double m_minX = 0.0, m_maxX = 0.0, m_minY = 0.0, m_maxY = 0.0;
    int m_segments = 0;
};

// Distance from p to the segment a-b.
double PathDistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b);

/*
 * Paints a path scene into a rectangle. The scene's extent, padded or replaced by an explicit one,
 * is fitted into the plot area with one scale for both axes and +Y pointing up; an optional frame
 * draws a grid with tick labels and axis labels. Shapes are culled and clipped in millimetres
 * before mapping, then drawn in three passes: normal, current item, highlighted item. The start
 * ring and the live position with its trail come last. The render helpers run a paint function on
 * an image, a PNG buffer or an SVG generator.
 */
#include "pathrender.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace {

// A tick step of 1, 2 or 5 times a power of ten giving about `want` ticks.
double TickStep(double span, int want)
{
    // Zero, negative or NaN spans give a step of 1.
    if (!(span > 0.0))
        return 1.0;
    const double raw = span / want;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / p;
    // Example: span 37 with want 8 gives raw 4.625, p 1, m 4.625, so step 5; span 0.9 gives raw
    // 0.1125, p 0.1, m 1.125, so step 0.1.
    return (m < 1.5 ? 1.0 : m < 3.5 ? 2.0 : m < 7.5 ? 5.0 : 10.0) * p;
}

QString TickText(double v, double step)
{
    // Decimals follow the step: 5 gives 0, 0.1 gives 1, 0.05 gives 2. The 1e-9 keeps a log10 of
    // 0.1 that rounds just above 1 from asking for a second decimal.
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    // A value that is zero up to rounding of index times step would otherwise print as "-0.0" or a
    // long tiny number.
    if (std::fabs(v) < step * 1e-6)
        v = 0.0;
    return QString::number(v, 'f', decimals);
}

bool CanDrawText()
{
    // Text is drawn only when the application is a QGuiApplication; under a plain
    // QCoreApplication, or none, the grid is drawn without labels.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

void PaintPathGrid(QPainter& p, const QRectF& target, const QRectF& plot, const QTransform& t, double stepX,
                   double stepY, const QString& labelX, const QString& labelY)
{
    // Grid lines are placed in data coordinates, so the plot rectangle is mapped back through the
    // inverse transform.
    const QRectF shown = t.inverted().mapRect(plot);  // data coordinates visible in the plot
    const bool text = CanDrawText();
    p.save();
    // Width 0 is Qt's cosmetic pen: one pixel whatever the transform.
    p.setPen(QPen(pathcolors::kGrid, 0));
    QFontMetricsF fm(p.font());
    // Counted, at most 1000 lines: far from the origin and zoomed far in,
    // adding the step to the coordinate would no longer change it.
    const double x0 = std::ceil(shown.left() / stepX), x1 = std::floor(shown.right() / stepX + 1e-9);
    // x0 and x1 are indices of the first and last line: left -3.2, right 12, step 5 gives indices
    // 0 to 2, lines at 0, 5 and 10. The 1e-9 keeps a line lying exactly on the right or bottom
    // edge.
    const double y0 = std::ceil(shown.top() / stepY), y1 = std::floor(shown.bottom() / stepY + 1e-9);
    for (int k = 0; k < 1000 && x0 + k <= x1; ++k) {
        const double x = (x0 + k) * stepX;
        const double px = t.map(QPointF(x, 0)).x();
        // The pen is set again on each line because drawing the label switched it to the text
        // colour.
        p.setPen(QPen(pathcolors::kGrid, 0));
        p.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
        if (text) {
            p.setPen(pathcolors::kText);
            const QString s = TickText(x, stepX);
            // Labels of x lines sit centred below the plot, one ascent and four pixels down.
            p.drawText(QPointF(px - fm.horizontalAdvance(s) / 2.0, plot.bottom() + fm.ascent() + 4), s);
        }
    }
    for (int k = 0; k < 1000 && y0 + k <= y1; ++k) {
        const double y = (y0 + k) * stepY;
        const double py = t.map(QPointF(0, y)).y();
        p.setPen(QPen(pathcolors::kGrid, 0));
        p.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
        if (text) {
            p.setPen(pathcolors::kText);
            const QString s = TickText(y, stepY);
            // Labels of y lines are right-aligned six pixels left of the plot and roughly centred
            // on the line.
            p.drawText(QPointF(plot.left() - fm.horizontalAdvance(s) - 6, py + fm.ascent() / 2.0 - 1), s);
        }
    }
    p.setPen(QPen(pathcolors::kText, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    if (text) {
        p.drawText(QPointF(plot.center().x() - fm.horizontalAdvance(labelX) / 2.0, target.bottom() - fm.descent() - 4),
                   labelX);
        p.save();
        // The y label is rotated -90 degrees, so it reads bottom to top, and is shifted so that it
        // lies centred on the plot's height.
        p.translate(target.left() + fm.ascent() + 4, plot.center().y() + fm.horizontalAdvance(labelY) / 2.0);
        p.rotate(-90);
        p.drawText(QPointF(0, 0), labelY);
        p.restore();
    }
    p.restore();
}

double PathTickStep(double span, int want)
{
    return TickStep(span, want);
}

namespace {

void DrawFrame(QPainter& p, const QRectF& target, const QRectF& plot, const QTransform& t, const CPathScene& scene,
               const PathRenderOptions& opt)
{
    const QRectF shown = t.inverted().mapRect(plot);
    // One step for both axes, from the larger side, about eight ticks; with the uniform scale the
    // grid cells stay square.
    const double step = TickStep(std::max(shown.width(), shown.height()), 8);
    // Without an explicit label the axis is named by its 1-based number.
    const QString a = opt.labelA.isEmpty()
                          ? QCoreApplication::translate("pathrender", "轴%1 (mm)").arg(scene.AxisA() + 1)
                          : opt.labelA;
    const QString b = opt.labelB.isEmpty()
                          ? QCoreApplication::translate("pathrender", "轴%1 (mm)").arg(scene.AxisB() + 1)
                          : opt.labelB;
    PaintPathGrid(p, target, plot, t, step, step, a, b);
}

void DrawMarker(QPainter& p, const QPointF& c, PathMarkerKind kind, const QColor& colour, double size)
{
    // size is the marker's full width; r is half of it.
    const double r = size / 2.0;
    p.setPen(QPen(colour, 1.5));
    switch (kind) {
    case PathMarkerKind::PortOut:
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(c.x() - r, c.y() - r, size, size));
        break;
    case PathMarkerKind::Delay:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r, r);
        break;
    case PathMarkerKind::Pause: {
        QPolygonF tri;
        tri << QPointF(c.x(), c.y() - r) << QPointF(c.x() + r, c.y() + r) << QPointF(c.x() - r, c.y() + r);
        p.setBrush(colour);
        p.drawPolygon(tri);
        break;
    }
    case PathMarkerKind::ResetCall: {
        QPolygonF d;
        d << QPointF(c.x(), c.y() - r) << QPointF(c.x() + r, c.y()) << QPointF(c.x(), c.y() + r)
          << QPointF(c.x() - r, c.y());
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(d);
        break;
    }
    // The unplaceable cross uses its own colour and width instead of the item's colour.
    case PathMarkerKind::Unplaceable:
        p.setPen(QPen(pathcolors::kUnplaceable, 2));
        p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
        break;
    // Every other kind, including NoMotion and Other, is a small filled dot of a quarter of the
    // marker size.
    default:
        p.setBrush(colour);
        p.drawEllipse(c, r / 2.0, r / 2.0);
        break;
    }
}

// What of the plane the plot shows, for culling and clipping: shapes are
// clipped in millimetres before they are mapped, so that a view zoomed far
// in never hands the painter coordinates far outside the picture.
struct Visible {
    QTransform t;
    QRectF mm;         // the plot in millimetres, with a small margin
    // Equal to m11 of t, since the view transform scales both axes alike.
    double scale = 1;  // pixels per millimetre
};

// Rectangles as closed sets of points (a horizontal segment's bounds have
// no height and still count; QRectF's own tests want an area).
bool Overlaps(const QRectF& b, const QRectF& r)
{
    return b.left() <= r.right() && b.right() >= r.left() && b.top() <= r.bottom() && b.bottom() >= r.top();
}

bool Inside(const QRectF& b, const QRectF& r)
{
    return b.left() >= r.left() && b.right() <= r.right() && b.top() >= r.top() && b.bottom() <= r.bottom();
}

bool Inside(const QPointF& q, const QRectF& r)
{
    // A point is inside when its zero-size rectangle is, edges included.
    return Inside(QRectF(q, q), r);
}

// Liang-Barsky: cuts a-b to r; false when nothing of it lies inside.
bool Clip(QPointF& a, QPointF& b, const QRectF& r)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double t0 = 0.0, t1 = 1.0;
    // p and q per edge in order left, right, top, bottom; p is the direction component that leaves
    // through that edge, q how far a lies inside it.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to an edge lies wholly outside when a is beyond that edge, so it is
        // rejected; otherwise that edge cannot cut it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // Entering edges (p < 0) raise the start fraction and leaving edges lower the end
        // fraction; when they cross, nothing is inside.
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Both ends are computed from a copy of a because a is overwritten first. Example: a (-5,0), b
    // (5,0) in [0,10]x[-1,1] gives t0 0.5, t1 1, so a becomes (0,0) and b stays (5,0).
    const QPointF a0 = a;
    a = QPointF(a0.x() + t0 * dx, a0.y() + t0 * dy);
    b = QPointF(a0.x() + t1 * dx, a0.y() + t1 * dy);
    return true;
}

void DrawClippedLine(QPainter& p, QPointF a, QPointF b, const Visible& v)
{
    if (Clip(a, b, v.mm))
        p.drawLine(v.t.map(a), v.t.map(b));
}

void DrawDot(QPainter& p, const QPointF& px, const QPen& pen)
{
    p.setBrush(pen.color());
    // The radius exceeds the pen width by a pixel, so a dot stays visible next to a line of the
    // same pen.
    p.drawEllipse(px, pen.widthF() + 1.0, pen.widthF() + 1.0);
}

void DrawShape(QPainter& p, const PathShape& s, const Visible& v, const QPen& pen)
{
    // Rays skip the bounds cull because they run on beyond their origin.
    if (s.type != PathShape::Ray && !Overlaps(s.bounds, v.mm))
        return;
    // A shape wholly in the visible area is drawn without clipping.
    const bool whole = Inside(s.bounds, v.mm);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (s.type) {
    case PathShape::Segment:
        // A segment of zero length, or under half a pixel on screen, is drawn as a dot so that it
        // does not vanish.
        if (s.p0 == s.p1 || QLineF(v.t.map(s.p0), v.t.map(s.p1)).length() < 0.5)
            DrawDot(p, v.t.map(s.p0), pen);  // a move off the plane: a dot where it happens
        else
            DrawClippedLine(p, s.p0, s.p1, v);
        break;
    case PathShape::Arc:
        // A true arc is drawn only when it is wholly visible and its radius under a million
        // pixels; otherwise it falls through to its sampled points, so an Arc shape needs its
        // points too.
        if (whole && s.radius * v.scale < 1e6) {
            const QPointF c = v.t.map(s.centre);
            const double r = s.radius * v.scale;
            const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
            QPainterPath path;
            path.arcMoveTo(box, s.startDeg);
            path.arcTo(box, s.startDeg, s.sweepDeg);
            p.drawPath(path);
            break;
        }
        [[fallthrough]];
    case PathShape::Polyline:
        if (whole) {
            QPolygonF poly;
            poly.reserve(static_cast<int>(s.points.size()));
            for (const QPointF& q : s.points)
                poly << v.t.map(q);
            p.drawPolyline(poly);
        } else {
            // A partly visible polyline is clipped piece by piece.
            for (size_t i = 1; i < s.points.size(); ++i)
                DrawClippedLine(p, s.points[i - 1], s.points[i], v);
        }
        break;
    case PathShape::Ray: {
        // Dashed to beyond the plot, with an arrowhead a little way out.
        if (s.p1.isNull()) {
            if (Inside(s.p0, v.mm))
                DrawDot(p, v.t.map(s.p0), pen);
            break;
        }
        const QPointF c = v.mm.center();
        // For a unit-length direction, reach carries the end past every visible point, so the
        // dashed line leaves the plot on clipping.
        const double reach = std::hypot(s.p0.x() - c.x(), s.p0.y() - c.y()) + v.mm.width() + v.mm.height();
        QPen dashed = pen;
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        DrawClippedLine(p, s.p0, s.p0 + s.p1 * reach, v);
        if (Inside(s.p0, v.mm)) {
            const QPointF a = v.t.map(s.p0);
            // The arrowhead is built in pixels from the mapped origin: the tip is 28 pixels out,
            // its base 9 pixels back with half-width 4.5, along the normal n.
            const QPointF d(s.p1.x(), -s.p1.y());  // y points down on the screen
            const QPointF tip = a + d * 28.0;
            const QPointF n(-d.y(), d.x());
            QPolygonF head;
            head << tip << tip - d * 9.0 + n * 4.5 << tip - d * 9.0 - n * 4.5;
            p.setPen(QPen(pen.color(), 1));
            p.setBrush(pen.color());
            p.drawPolygon(head);
        }
        break;
    }
    case PathShape::Marker:
        if (Inside(s.p0, v.mm))
            DrawMarker(p, v.t.map(s.p0), s.marker, pen.color(), 8.0 + pen.widthF());
        break;
    }
}

}  // namespace

QRectF PathShownExtent(const CPathScene& scene, const PathRenderOptions& opt)
{
    // An explicit extent wins when it has area; normalized turns a negative width or height
    // around.
    if (opt.extentMm.isValid() && !opt.extentMm.isEmpty())
        return opt.extentMm.normalized();
    const QRectF e = scene.Extent();
    // Padding is a fraction of the larger side, at least 1 mm, so a point or an axis-parallel line
    // still gets area: a 200 by 50 extent with padding 0.05 is padded 10 mm on each side.
    const double pad = std::max(1.0, std::max(e.width(), e.height()) * opt.padding);
    return e.adjusted(-pad, -pad, pad, pad);
}

QRectF PathPlotArea(const QRectF& target, const PathRenderOptions& opt)
{
    return target.adjusted(opt.margins.left(), opt.margins.top(), -opt.margins.right(), -opt.margins.bottom());
}

QTransform PathViewTransform(const QRectF& ext, const QRectF& plot)
{
    // A side of zero width or height takes scale 1 in that direction, so the other side decides.
    const double sx = ext.width() > 0 ? plot.width() / ext.width() : 1.0;
    const double sy = ext.height() > 0 ? plot.height() / ext.height() : 1.0;
    // The smaller scale fits both sides; the floor of 1e-12 keeps the transform invertible, which
    // the callers rely on. Example: extent 100 by 50 centred at (50,25) in a 400 by 400 plot
    // centred at (200,200) gives s 4, so x 0 maps to 0 and y 25 to 200.
    const double s = std::max(1e-12, std::min(sx, sy));
    const QPointF c = ext.center(), pc = plot.center();
    // x' = pc.x + s (x - c.x),  y' = pc.y - s (y - c.y)
    return QTransform(s, 0, 0, -s, pc.x() - s * c.x(), pc.y() + s * c.y());
}

namespace {

// The transform and visible part of a picture of `scene` in `target`.
Visible VisibleOf(const QRectF& target, const CPathScene& scene, const PathRenderOptions& opt, QRectF* plotOut)
{
    // Without a frame the plot fills the whole target.
    const QRectF plot = opt.frame ? PathPlotArea(target, opt) : target;
    Visible v;
    v.t = PathViewTransform(PathShownExtent(scene, opt), plot);
    v.scale = v.t.m11();
    // A margin of ten pixels, so that a line's cap or a marker on the edge
    // is drawn whole.
    const double margin = 10.0 / v.scale;
    v.mm = v.t.inverted().mapRect(plot).adjusted(-margin, -margin, margin, margin);
    *plotOut = plot;
    return v;
}

void DrawLive(QPainter& p, const Visible& v, const PathRenderOptions& opt)
{
    if (opt.trailMm.size() > 1) {
        QColor c = pathcolors::kLive;
        c.setAlpha(140);
        p.setPen(QPen(c, 2.0));
        for (size_t i = 1; i < opt.trailMm.size(); ++i)
            DrawClippedLine(p, opt.trailMm[i - 1], opt.trailMm[i], v);
    }
    if (opt.hasLive && Inside(opt.liveMm, v.mm)) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(pathcolors::kLive);
        p.drawEllipse(v.t.map(opt.liveMm), 6.0, 6.0);
    }
}

}  // namespace

void PaintPathScene(QPainter& p, const QRectF& target, const CPathScene& scene, const PathRenderOptions& opt)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(target, opt.background);
    QRectF plot;
    const Visible v = VisibleOf(target, scene, opt, &plot);
    const QTransform& t = v.t;
    if (opt.frame)
        DrawFrame(p, target, plot, t, scene, opt);
    // The frame is drawn before the clip so that tick and axis labels outside the plot stay
    // visible; everything after is cut to the plot.
    p.setClipRect(plot);

    QPen normal(pathcolors::kPath, 1.0);
    normal.setCapStyle(Qt::RoundCap);
    normal.setJoinStyle(Qt::RoundJoin);
    QPen current = normal;
    current.setColor(pathcolors::kCurrent);
    current.setWidthF(2.5);
    QPen highlight = normal;
    highlight.setColor(pathcolors::kHighlight);
    highlight.setWidthF(3.5);

    // Three passes so that the current item lies over the rest and the highlight over everything;
    // an item that is both is drawn only in the highlight pass.
    for (const PathShape& s : scene.Shapes())
        if (s.item != opt.highlightItem && s.item != opt.currentItem)
            DrawShape(p, s, v, normal);
    if (opt.currentItem >= 0)
        for (const PathShape& s : scene.Shapes())
            if (s.item == opt.currentItem && s.item != opt.highlightItem)
                DrawShape(p, s, v, current);
    if (opt.highlightItem >= 0)
        for (const PathShape& s : scene.Shapes())
            if (s.item == opt.highlightItem)
                DrawShape(p, s, v, highlight);

    if (scene.HasStart() && Inside(scene.Start(), v.mm)) {
        // The start: an open ring.
        p.setPen(QPen(pathcolors::kText, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(t.map(scene.Start()), 5.0, 5.0);
    }
    // The live position comes last, on top of the path and the start.
    DrawLive(p, v, opt);
    p.restore();
}

void PaintPathLive(QPainter& p, const QRectF& target, const CPathScene& scene, const PathRenderOptions& opt)
{
    // Only the live layer, with no background fill: it draws over whatever the painter already
    // holds.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QRectF plot;
    const Visible v = VisibleOf(target, scene, opt, &plot);
    p.setClipRect(plot);
    DrawLive(p, v, opt);
    p.restore();
}

QRectF PathLiveBounds(const QRectF& target, const CPathScene& scene, const PathRenderOptions& opt)
{
    QRectF plot;
    const Visible v = VisibleOf(target, scene, opt, &plot);
    QRectF r;
    if (opt.hasLive)
        r = QRectF(v.t.map(opt.liveMm), QSizeF(0, 0));
    for (const QPointF& q : opt.trailMm)
        r = r.isNull() ? QRectF(v.t.map(q), QSizeF(0, 0)) : r.united(QRectF(v.t.map(q), QSizeF(0, 0)));
    // No live position and no trail gives an empty rectangle.
    if (r.isNull() && !opt.hasLive && opt.trailMm.empty())
        return QRectF();
    // The marker's radius and pen, and the antialiased edge.
    return r.adjusted(-9, -9, 9, 9).intersected(plot.adjusted(-1, -1, 1, 1));
}

QImage RenderImage(const QSize& size, const QColor& background, const PathPaintFn& paint)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // The image is filled before painting, so areas the paint function leaves untouched show the
    // background.
    img.fill(background);
    QPainter p(&img);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    // The painter is ended before the image is returned, so all drawing has finished.
    p.end();
    return img;
}

QByteArray RenderPng(const QSize& size, const QColor& background, const PathPaintFn& paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    RenderImage(size, background, paint).save(&buffer, "PNG");
    return bytes;
}

QByteArray RenderSvg(const QSize& size, const QString& title, const QString& description, const PathPaintFn& paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // The view box equals the pixel size, so one SVG unit is one pixel of the target.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    svg.setDescription(description);
    QPainter p(&svg);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    // Ending the painter finishes the SVG document, which is written into bytes through the
    // buffer.
    p.end();
    return bytes;
}

namespace {

PathPaintFn ScenePainter(const CPathScene& scene, const PathRenderOptions& opt)
{
    // The scene and options are captured by reference: the function must not outlive them, which
    // holds in the render calls below that use it at once.
    return [&scene, &opt](QPainter& p, const QRectF& target) { PaintPathScene(p, target, scene, opt); };
}

}  // namespace

QImage RenderPathImage(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt)
{
    return RenderImage(size, opt.background, ScenePainter(scene, opt));
}

QByteArray RenderPathPng(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt)
{
    return RenderPng(size, opt.background, ScenePainter(scene, opt));
}

QByteArray RenderPathSvg(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt, const QString& title,
                         const QString& description)
{
    return RenderSvg(size, title, description, ScenePainter(scene, opt));
}

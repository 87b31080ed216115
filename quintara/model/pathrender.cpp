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
    if (!(span > 0.0))
        return 1.0;
    const double raw = span / want;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / p;
    return (m < 1.5 ? 1.0 : m < 3.5 ? 2.0 : m < 7.5 ? 5.0 : 10.0) * p;
}

QString TickText(double v, double step)
{
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    if (std::fabs(v) < step * 1e-6)
        v = 0.0;
    return QString::number(v, 'f', decimals);
}

bool CanDrawText()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void DrawFrame(QPainter& p, const QRectF& target, const QRectF& plot, const QTransform& t, const CPathScene& scene,
               const PathRenderOptions& opt)
{
    const QTransform inv = t.inverted();
    const QRectF shown = inv.mapRect(plot); // millimetres visible in the plot
    const double step = TickStep(std::max(shown.width(), shown.height()), 8);
    const bool text = CanDrawText();
    p.save();
    p.setPen(QPen(pathcolors::kGrid, 0));
    QFontMetricsF fm(p.font());
    for (double x = std::ceil(shown.left() / step) * step; x <= shown.right() + step * 1e-9; x += step) {
        const double px = t.map(QPointF(x, 0)).x();
        p.setPen(QPen(pathcolors::kGrid, 0));
        p.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
        if (text) {
            p.setPen(pathcolors::kText);
            const QString s = TickText(x, step);
            p.drawText(QPointF(px - fm.horizontalAdvance(s) / 2.0, plot.bottom() + fm.ascent() + 4), s);
        }
    }
    for (double y = std::ceil(shown.top() / step) * step; y <= shown.bottom() + step * 1e-9; y += step) {
        const double py = t.map(QPointF(0, y)).y();
        p.setPen(QPen(pathcolors::kGrid, 0));
        p.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
        if (text) {
            p.setPen(pathcolors::kText);
            const QString s = TickText(y, step);
            p.drawText(QPointF(plot.left() - fm.horizontalAdvance(s) - 6, py + fm.ascent() / 2.0 - 1), s);
        }
    }
    p.setPen(QPen(pathcolors::kText, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    if (text) {
        const QString a = opt.labelA.isEmpty() ? QStringLiteral("轴%1 (mm)").arg(scene.AxisA() + 1) : opt.labelA;
        const QString b = opt.labelB.isEmpty() ? QStringLiteral("轴%1 (mm)").arg(scene.AxisB() + 1) : opt.labelB;
        p.drawText(QPointF(plot.center().x() - fm.horizontalAdvance(a) / 2.0, target.bottom() - fm.descent() - 4), a);
        p.save();
        p.translate(target.left() + fm.ascent() + 4, plot.center().y() + fm.horizontalAdvance(b) / 2.0);
        p.rotate(-90);
        p.drawText(QPointF(0, 0), b);
        p.restore();
    }
    p.restore();
}

void DrawMarker(QPainter& p, const QPointF& c, PathMarkerKind kind, const QColor& colour, double size)
{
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
    case PathMarkerKind::Unplaceable:
        p.setPen(QPen(pathcolors::kUnplaceable, 2));
        p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
        break;
    default:
        p.setBrush(colour);
        p.drawEllipse(c, r / 2.0, r / 2.0);
        break;
    }
}

void DrawShape(QPainter& p, const PathShape& s, const QTransform& t, const QRectF& plot, const QPen& pen)
{
    const QPointF a = t.map(s.p0);
    switch (s.type) {
    case PathShape::Segment: {
        const QPointF b = t.map(s.p1);
        p.setPen(pen);
        if (QLineF(a, b).length() < 0.5) {
            // A move off the plane: a dot where it happens.
            p.setBrush(pen.color());
            p.drawEllipse(a, pen.widthF() + 1.0, pen.widthF() + 1.0);
        } else {
            p.drawLine(a, b);
        }
        break;
    }
    case PathShape::Arc: {
        const double scale = t.m11();
        const QPointF c = t.map(s.centre);
        const double r = s.radius * scale;
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        QPainterPath path;
        path.arcMoveTo(box, s.startDeg);
        path.arcTo(box, s.startDeg, s.sweepDeg);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        break;
    }
    case PathShape::Polyline: {
        QPolygonF poly;
        poly.reserve(static_cast<int>(s.points.size()));
        for (const QPointF& q : s.points)
            poly << t.map(q);
        p.setPen(pen);
        p.drawPolyline(poly);
        break;
    }
    case PathShape::Ray: {
        // On to beyond the plot, dashed, with an arrowhead a little way out.
        const QPointF d(s.p1.x(), -s.p1.y()); // y points down on the screen
        const double far = std::hypot(plot.width(), plot.height()) * 2.0 + 1.0;
        QPen dashed = pen;
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        if (d.isNull()) {
            p.setBrush(pen.color());
            p.drawEllipse(a, pen.widthF() + 1.0, pen.widthF() + 1.0);
            break;
        }
        p.drawLine(a, a + d * far);
        const QPointF tip = a + d * 28.0;
        const QPointF n(-d.y(), d.x());
        QPolygonF head;
        head << tip << tip - d * 9.0 + n * 4.5 << tip - d * 9.0 - n * 4.5;
        p.setPen(QPen(pen.color(), 1));
        p.setBrush(pen.color());
        p.drawPolygon(head);
        break;
    }
    case PathShape::Marker: DrawMarker(p, a, s.marker, pen.color(), 8.0 + pen.widthF()); break;
    }
}

} // namespace

QRectF PathShownExtent(const CPathScene& scene, const PathRenderOptions& opt)
{
    if (opt.extentMm.isValid() && !opt.extentMm.isEmpty())
        return opt.extentMm.normalized();
    const QRectF e = scene.Extent();
    const double pad = std::max(1.0, std::max(e.width(), e.height()) * opt.padding);
    return e.adjusted(-pad, -pad, pad, pad);
}

QRectF PathPlotArea(const QRectF& target, const PathRenderOptions& opt)
{
    return target.adjusted(opt.margins.left(), opt.margins.top(), -opt.margins.right(), -opt.margins.bottom());
}

QTransform PathViewTransform(const QRectF& ext, const QRectF& plot)
{
    const double sx = ext.width() > 0 ? plot.width() / ext.width() : 1.0;
    const double sy = ext.height() > 0 ? plot.height() / ext.height() : 1.0;
    const double s = std::max(1e-12, std::min(sx, sy));
    const QPointF c = ext.center(), pc = plot.center();
    // x' = pc.x + s (x - c.x),  y' = pc.y - s (y - c.y)
    return QTransform(s, 0, 0, -s, pc.x() - s * c.x(), pc.y() + s * c.y());
}

void PaintPathScene(QPainter& p, const QRectF& target, const CPathScene& scene, const PathRenderOptions& opt)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(target, opt.background);
    const QRectF plot = opt.frame ? PathPlotArea(target, opt) : target;
    const QRectF ext = PathShownExtent(scene, opt);
    const QTransform t = PathViewTransform(ext, plot);
    if (opt.frame)
        DrawFrame(p, target, plot, t, scene, opt);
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

    for (const PathShape& s : scene.Shapes())
        if (s.item != opt.highlightItem && s.item != opt.currentItem)
            DrawShape(p, s, t, plot, normal);
    if (opt.currentItem >= 0)
        for (const PathShape& s : scene.Shapes())
            if (s.item == opt.currentItem && s.item != opt.highlightItem)
                DrawShape(p, s, t, plot, current);
    if (opt.highlightItem >= 0)
        for (const PathShape& s : scene.Shapes())
            if (s.item == opt.highlightItem)
                DrawShape(p, s, t, plot, highlight);

    if (scene.HasStart()) {
        // The start: an open ring.
        p.setPen(QPen(pathcolors::kText, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(t.map(scene.Start()), 5.0, 5.0);
    }
    if (!opt.trailMm.empty()) {
        QPolygonF trail;
        for (const QPointF& q : opt.trailMm)
            trail << t.map(q);
        QColor c = pathcolors::kLive;
        c.setAlpha(140);
        p.setPen(QPen(c, 2.0));
        p.drawPolyline(trail);
    }
    if (opt.hasLive) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(pathcolors::kLive);
        p.drawEllipse(t.map(opt.liveMm), 6.0, 6.0);
    }
    p.restore();
}

QImage RenderPathImage(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(opt.background);
    QPainter p(&img);
    PaintPathScene(p, QRectF(QPointF(0, 0), QSizeF(size)), scene, opt);
    p.end();
    return img;
}

QByteArray RenderPathPng(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    RenderPathImage(scene, size, opt).save(&buffer, "PNG");
    return bytes;
}

QByteArray RenderPathSvg(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt,
                         const QString& title, const QString& description)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    svg.setDescription(description);
    QPainter p(&svg);
    PaintPathScene(p, QRectF(QPointF(0, 0), QSizeF(size)), scene, opt);
    p.end();
    return bytes;
}

/*
 * Paints the six axes' positions against item index for a planned table, and maps a pixel back to
 * the item under it. Each public function rebuilds three things in the same order: the plot area
 * from the margins, the range from the options or PathAxesFitRange, and the transform between
 * them. Painting, the live overlay, its bounds and the hit test therefore agree whenever they get
 * the same target, plan and options. PaintPathAxes draws the background, grid, legend, item bands
 * and polylines, then the live dots on top. The live dots can also be repainted alone inside
 * PathAxesLiveBounds.
 */
#include "pathaxes.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "pathrender.h"

namespace {

QRectF RangeOf(const PathPlan& plan, const PathAxesOptions& opt)
{
    // Only a rectangle with positive width and height is used; any other falls back to the fitted
    // range.
    if (opt.range.isValid() && !opt.range.isEmpty())
        return opt.range.normalized();
    return PathAxesFitRange(plan);
}

void DrawItemBand(QPainter& p, const QTransform& t, const QRectF& plot, int item, QColor colour)
{
    // An item spans x = item to item + 1, so its band lies between those two mapped x values;
    // alpha 48 lets the lines beneath show through.
    const double x0 = t.map(QPointF(item, 0)).x(), x1 = t.map(QPointF(item + 1, 0)).x();
    colour.setAlpha(48);
    // At least three pixels wide, so that one item of a long table shows.
    const double mid = (x0 + x1) / 2.0, half = std::max(1.5, (x1 - x0) / 2.0);
    p.fillRect(QRectF(mid - half, plot.top(), 2 * half, plot.height()), colour);
}

}  // namespace

QColor PathAxisColour(int axis)
{
    static const QColor colours[kPathAxes] = {QColor(0x1f, 0x4e, 0x9a), QColor(0xc0, 0x1c, 0x28),
                                              QColor(0x26, 0xa2, 0x69), QColor(0x98, 0x41, 0xc6),
                                              QColor(0xb3, 0x59, 0x00), QColor(0x3d, 0x84, 0x9c)};
    // An axis outside 0–5 takes the colour of the nearest end instead of reading past the table.
    return colours[std::clamp(axis, 0, kPathAxes - 1)];
}

QRectF PathAxesFitRange(const PathPlan& plan)
{
    double lo = 0.0, hi = 0.0;
    // A plan with no finite position gets a range centred on 0 mm.
    if (!PathPositionRange(plan, &lo, &hi))
        lo = hi = 0.0;
    // E.g. positions from -20 to 180 mm give a 10 mm pad, so y runs from -30 to 190. Equal
    // positions still get 1 mm on each side, so the height is never zero. An empty plan still
    // spans x = 0 to 1.
    const double pad = std::max(1.0, (hi - lo) * 0.05);
    const double n = std::max<double>(1.0, static_cast<double>(plan.items.size()));
    return QRectF(QPointF(0.0, lo - pad), QPointF(n, hi + pad));
}

QRectF PathAxesPlotArea(const QRectF& target, const PathAxesOptions& opt)
{
    return target.adjusted(opt.margins.left(), opt.margins.top(), -opt.margins.right(), -opt.margins.bottom());
}

QTransform PathAxesTransform(const QRectF& range, const QRectF& plot)
{
    // A zero-width or zero-height range scales by 1 instead of dividing by zero.
    const double sx = range.width() > 0 ? plot.width() / range.width() : 1.0;
    const double sy = range.height() > 0 ? plot.height() / range.height() : 1.0;
    // x' = plot.left + sx (x - range.left),  y' = plot.bottom - sy (y - range.top)
    return QTransform(sx, 0, 0, -sy, plot.left() - sx * range.left(), plot.bottom() + sy * range.top());
}

void PaintPathAxes(QPainter& p, const QRectF& target, const PathPlan& plan, const PathAxesOptions& opt)
{
    // save/restore brackets every change to hints, pens and the clip, so the caller's painter
    // comes back unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(target, opt.background);
    const QRectF plot = PathAxesPlotArea(target, opt);
    const QRectF range = RangeOf(plan, opt);
    const QTransform t = PathAxesTransform(range, plot);
    // Whole items on x: a tick between two items would name no item.
    const double stepX = std::max(1.0, std::round(PathTickStep(range.width(), 10)));
    PaintPathGrid(p, target, plot, t, stepX, PathTickStep(range.height(), 8), opt.labelX, opt.labelY);

    // Text needs fonts, which need a QGuiApplication; under a plain QCoreApplication the legend is
    // skipped and only lines are drawn.
    const bool text = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (text) {
        // The legend: a short line in each axis's colour and its name.
        const QFontMetricsF fm(p.font());
        double x = plot.left();
        // The legend sits 8 px above the plot, inside the top margin. Each entry advances by its
        // text width plus 34 px for its line and gaps.
        const double y = plot.top() - 8;
        for (int a = 0; a < kPathAxes; ++a) {
            const QString name = opt.axisNames[a].isEmpty() ? QString::number(a + 1) : opt.axisNames[a];
            p.setPen(QPen(PathAxisColour(a), 2.5));
            p.drawLine(QPointF(x, y - fm.ascent() / 3.0), QPointF(x + 16, y - fm.ascent() / 3.0));
            p.setPen(pathcolors::kText);
            p.drawText(QPointF(x + 20, y), name);
            x += 20 + fm.horizontalAdvance(name) + 14;
        }
    }

    // Clipping from here keeps bands and lines that reach past the range out of the margins and
    // labels.
    p.setClipRect(plot);
    if (opt.currentItem >= 0 && opt.currentItem < static_cast<int>(plan.items.size()))
        DrawItemBand(p, t, plot, opt.currentItem, pathcolors::kCurrent);
    if (opt.highlightItem >= 0 && opt.highlightItem < static_cast<int>(plan.items.size()))
        DrawItemBand(p, t, plot, opt.highlightItem, pathcolors::kHighlight);

    // Only the items in view; each axis one polyline per run of known
    // positions.
    const int n = static_cast<int>(plan.items.size());
    // Only items that can meet the visible x range are walked, plus one on each side, so lines
    // crossing the edges are still drawn. E.g. a range of 10.5–20.5 walks items 9 to 21.
    const int first = std::clamp(static_cast<int>(std::floor(range.left())) - 1, 0, n);
    const int last = std::clamp(static_cast<int>(std::ceil(range.right())) + 1, 0, n);
    QPolygonF run;
    run.reserve(2 * (last - first) + 2);
    for (int a = 0; a < kPathAxes; ++a) {
        QPen pen(PathAxisColour(a), 1.5);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        run.clear();
        // A run of fewer than two points draws nothing.
        auto flush = [&] {
            if (run.size() > 1)
                p.drawPolyline(run);
            run.clear();
        };
        for (int i = first; i < last; ++i) {
            const PathItem& it = plan.items[static_cast<size_t>(i)];
            const double s = it.startMm[a], e = it.endMm[a];
            // A NaN at either end breaks the run, leaving a gap.
            if (!std::isfinite(s) || !std::isfinite(e)) {
                flush();
                continue;
            }
            const QPointF ps = t.map(QPointF(i, s)), pe = t.map(QPointF(i + 1, e));
            // An item joins the current polyline only if it starts exactly where the last one
            // ended. After a jump a new run begins, so no connecting segment is drawn across the
            // jump.
            if (run.isEmpty() || run.last() != ps) {
                flush();
                run << ps;
            }
            run << pe;
        }
        flush();
        // The highlighted item's segment is redrawn 4 px thick with round caps over the thin line,
        // only when that item is among those walked.
        if (opt.highlightItem >= first && opt.highlightItem < last) {
            const PathItem& it = plan.items[static_cast<size_t>(opt.highlightItem)];
            if (std::isfinite(it.startMm[a]) && std::isfinite(it.endMm[a])) {
                p.setPen(QPen(PathAxisColour(a), 4.0, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(t.map(QPointF(opt.highlightItem, it.startMm[a])),
                           t.map(QPointF(opt.highlightItem + 1, it.endMm[a])));
            }
        }
    }
    p.restore();
    // The live dots are painted after restore; PaintPathAxesLive sets its own clip.
    PaintPathAxesLive(p, target, plan, opt);
}

void PaintPathAxesLive(QPainter& p, const QRectF& target, const PathPlan& plan, const PathAxesOptions& opt)
{
    if (!opt.hasLive)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF plot = PathAxesPlotArea(target, opt);
    const QTransform t = PathAxesTransform(RangeOf(plan, opt), plot);
    p.setClipRect(plot);
    for (int a = 0; a < kPathAxes; ++a) {
        // An axis with an unknown live position gets no dot.
        if (!std::isfinite(opt.liveMm[a]))
            continue;
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(PathAxisColour(a));
        p.drawEllipse(t.map(QPointF(opt.liveItem, opt.liveMm[a])), 5.0, 5.0);
    }
    p.restore();
}

QRectF PathAxesLiveBounds(const QRectF& target, const PathPlan& plan, const PathAxesOptions& opt)
{
    if (!opt.hasLive)
        return QRectF();
    const QRectF plot = PathAxesPlotArea(target, opt);
    // The live item's x on the plot; the column is 16 px wide to cover a 5 px dot and its pen on
    // either side.
    const double x = PathAxesTransform(RangeOf(plan, opt), plot).map(QPointF(opt.liveItem, 0)).x();
    // A column over the whole plot: wherever the six dots are.
    return QRectF(x - 8, plot.top() - 1, 16, plot.height() + 2);
}

int PathAxesItemAt(const QRectF& target, const PathPlan& plan, const PathAxesOptions& opt, const QPointF& px)
{
    const QRectF plot = PathAxesPlotArea(target, opt);
    // Pixels in the margins return -1.
    if (!plot.contains(px))
        return -1;
    // The inverse transform turns the pixel into items and millimetres; floor picks the item whose
    // span holds x. E.g. x = 3.7 gives item 3; x past the item count (possible with a custom
    // range) gives -1.
    const QPointF v = PathAxesTransform(RangeOf(plan, opt), plot).inverted().map(px);
    const double i = std::floor(v.x());
    return i >= 0 && i < static_cast<double>(plan.items.size()) ? static_cast<int>(i) : -1;
}

// Painting a path scene (pathscene.h): into any QPainter (a view's paint
// event, an image, an SVG file), without widgets. Millimetres map to pixels
// with one scale for both axes, so circles stay round, y pointing up; the
// shown extent is centred in the plot area.
//
// Text (tick numbers, axis labels) needs a QGuiApplication, on any platform
// (offscreen will do); without one the picture is drawn without text.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <vector>

#include "pathscene.h"

class QPainter;

struct PathRenderOptions {
    // The area to show, in millimetres; a null or empty rectangle: the scene's
    // extent with `padding` around it.
    QRectF extentMm;
    // Fit: this fraction of the extent's larger side is added on every side
    // (at least 1 mm, so that a path on one line or a single point shows).
    double padding = 0.05;
    // The plot area inside the target: room for tick numbers and labels.
    QMargins margins{72, 16, 24, 56};
    // Grid, tick numbers and axis labels (off: the plot alone).
    bool frame = true;
    // Axis labels; empty: "轴N (mm)" with the axis's number.
    QString labelA, labelB;
    // The item selected in the editor (drawn thick) and the one running
    // (drawn in its own colour); -1 none.
    int highlightItem = -1;
    int currentItem = -1;
    // The live position and the trail of the last positions (oldest first),
    // in millimetres of the scene's plane.
    bool hasLive = false;
    QPointF liveMm;
    std::vector<QPointF> trailMm;
    QColor background = QColor(255, 255, 255);
};

// Colours of the picture, for callers that draw a legend and for tests.
namespace pathcolors {
const QColor kPath(0x1f, 0x4e, 0x9a);
const QColor kHighlight(0xe6, 0x6a, 0x00);
const QColor kCurrent(0x1d, 0x8f, 0x3a);
const QColor kUnplaceable(0xc0, 0x1c, 0x28);
const QColor kLive(0xd0, 0x10, 0x60);
const QColor kGrid(0xdd, 0xdd, 0xdd);
const QColor kText(0x30, 0x30, 0x30);
}  // namespace pathcolors

// The extent a picture of `scene` shows with `opt` (see extentMm, padding).
QRectF PathShownExtent(const CPathScene& scene, const PathRenderOptions& opt);
// The plot area of a target with `opt`'s margins.
QRectF PathPlotArea(const QRectF& target, const PathRenderOptions& opt);
// Millimetres (y up) to pixels: scale s = min(plot width / extent width,
// plot height / extent height); the extent's centre goes to the plot's
// centre; x grows to the right, y upwards.
QTransform PathViewTransform(const QRectF& extentMm, const QRectF& plotPx);

// Paints the scene into `target` (in the painter's coordinates): the
// background, the frame, the path, the highlighted and the current item on
// top, the live position and its trail. The painter's state is restored.
void PaintPathScene(QPainter& painter, const QRectF& target, const CPathScene& scene, const PathRenderOptions& opt);

// Paints only the live position and its trail, where PaintPathScene would:
// a view that keeps the rest of the picture in an image draws these over it.
void PaintPathLive(QPainter& painter, const QRectF& target, const CPathScene& scene, const PathRenderOptions& opt);
// The pixels of `target` that PaintPathLive paints (the marker and every
// trail point, with room for their pens); a null rectangle for neither.
QRectF PathLiveBounds(const QRectF& target, const CPathScene& scene, const PathRenderOptions& opt);

// The grid of a plot: lines every stepX and stepY of the data coordinates
// that `t` maps into `plot`, their numbers, the plot's border and the two
// axis labels (x below, y turned along the left edge).
void PaintPathGrid(QPainter& painter, const QRectF& target, const QRectF& plot, const QTransform& t, double stepX,
                   double stepY, const QString& labelX, const QString& labelY);
// A step of 1, 2 or 5 times a power of ten that gives about `want` lines
// over `span`.
double PathTickStep(double span, int want);

// Any picture through `paint` (given the painter and the whole target): as
// an image filled with `background`, as PNG bytes, as SVG text with a title
// and a description.
using PathPaintFn = std::function<void(QPainter& painter, const QRectF& target)>;
QImage RenderImage(const QSize& size, const QColor& background, const PathPaintFn& paint);
QByteArray RenderPng(const QSize& size, const QColor& background, const PathPaintFn& paint);
QByteArray RenderSvg(const QSize& size, const QString& title, const QString& description, const PathPaintFn& paint);

// The picture as an image of `size` pixels, as PNG bytes, as SVG text.
// The SVG carries `title` and `description` as its title and description.
QImage RenderPathImage(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt);
QByteArray RenderPathPng(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt);
QByteArray RenderPathSvg(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt, const QString& title,
                         const QString& description);

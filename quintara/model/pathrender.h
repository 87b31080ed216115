// Painting a path scene (pathscene.h): into any QPainter (a view's paint
// event, an image, an SVG file), without widgets. Millimetres map to pixels
// with one scale for both axes, so circles stay round, y pointing up; the
// shown extent is centred in the plot area.
//
// Text (tick numbers, axis labels) needs a QGuiApplication, on any platform
// (offscreen will do); without one the picture is drawn without text.
#ifndef QUINTARA_PATHRENDER_H
#define QUINTARA_PATHRENDER_H

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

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
}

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

// The picture as an image of `size` pixels, as PNG bytes, as SVG text.
// The SVG carries `title` and `description` as its title and description.
QImage RenderPathImage(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt);
QByteArray RenderPathPng(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt);
QByteArray RenderPathSvg(const CPathScene& scene, const QSize& size, const PathRenderOptions& opt,
                         const QString& title, const QString& description);

#endif // QUINTARA_PATHRENDER_H

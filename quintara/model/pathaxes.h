// The six axes' positions against the item index of a planned table: each
// item i spans x = i to i + 1, over which every axis goes from its position
// at the item's start to the one at its end (millimetres, y up). Unknown
// positions (NaN) leave a gap. Widget-free, like the plane's picture
// (pathrender.h), which it shares its grid and colours with.
#pragma once

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include "pathplanner.h"

class QPainter;

struct PathAxesOptions {
    // The area to show: x in items, y in millimetres; a null or empty
    // rectangle: PathAxesFitRange.
    QRectF range;
    QMargins margins{72, 30, 24, 56};
    QString labelX, labelY;        // below the plot and along its left edge
    QString axisNames[kPathAxes];  // the legend above the plot; empty: "N"
    int highlightItem = -1;        // drawn as a band with the item's lines thick
    int currentItem = -1;          // the running item's band
    // The live position of the axes, drawn at x = liveItem.
    bool hasLive = false;
    double liveItem = 0.0;
    PathVec liveMm{};
    QColor background = QColor(255, 255, 255);
};

// Colour of axis 0-5's line.
QColor PathAxisColour(int axis);

// Every item (x from 0 to the item count, at least 1) and every known
// position with 5 % (at least 1 mm) more above and below.
QRectF PathAxesFitRange(const PathPlan& plan);
// The plot area of a target with the options' margins.
QRectF PathAxesPlotArea(const QRectF& target, const PathAxesOptions& opt);
// Items and millimetres to pixels, each axis scaled on its own to fill the
// plot (x to the right, y upwards).
QTransform PathAxesTransform(const QRectF& range, const QRectF& plot);

// The chart, the live position included.
void PaintPathAxes(QPainter& painter, const QRectF& target, const PathPlan& plan, const PathAxesOptions& opt);
// Only the live position (see PathRenderOptions' counterpart), and the
// pixels it covers; a null rectangle without one.
void PaintPathAxesLive(QPainter& painter, const QRectF& target, const PathPlan& plan, const PathAxesOptions& opt);
QRectF PathAxesLiveBounds(const QRectF& target, const PathPlan& plan, const PathAxesOptions& opt);
// The item whose span holds the pixel `px` of a picture painted into
// `target`, or -1 outside the plot or the items.
int PathAxesItemAt(const QRectF& target, const PathPlan& plan, const PathAxesOptions& opt, const QPointF& px);

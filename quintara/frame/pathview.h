// The path preview in the middle of the main window: where the action table
// will take the machine, in the plane of two axes the operator picks (axes 1
// and 2 at first) or as all six axes' positions against the item index; the
// item shown in the action table editor, the item running and the live
// position with its trail on top.
//
// A thin widget over CPathPreview (planning, the live position) and the
// painters of quintara::pathrender. It knows nothing of the windows that
// feed it: the frame hands it where to read the tables and parameters
// (Sources), the status and the progress, and listens to itemClicked().
//
// The picture without the live position is kept in an image, so that the
// 10 Hz status repaints only the few pixels around the marker and its trail.
#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "pathpreview.h"

class QComboBox;
class QTimer;
class QToolButton;
struct PathAxesOptions;
struct PathRenderOptions;

class CPathView;

// The picture itself: accessible as "路径预览", its description the
// number of segments and the extent. Wheel: zoom at the pointer; drag: pan;
// click: the item there; keys + and - zoom, the arrows pan, Home fits.
class CPathCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CPathCanvas(CPathView* view);

    // The item under a point of the canvas (-1 for none).
    int ItemAt(const QPointF& px) const;
    // How often the picture without the live position was painted anew.
    int CacheRenders() const { return m_nCacheRenders; }

    void InvalidateCache();
    // Repaints what the live position covered before and covers now.
    void UpdateLive();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF LiveRect() const;

    CPathView* m_pView;
    QImage m_cache;
    bool m_bCacheValid = false;
    QRectF m_lastLive;
    QPointF m_pressPos;
    bool m_bPressed = false;
    bool m_bDragging = false;
    int m_nCacheRenders = 0;
};

class CPathView : public QWidget {
    Q_OBJECT
public:
    // Where the view reads its inputs; each may be empty (the table: no
    // items; the reset table: not known; the parameters: the planner's
    // defaults).
    struct Sources {
        std::function<const std::vector<SerialAction>*()> table;
        std::function<const std::vector<SerialAction>*()> resetTable;
        std::function<std::array<DriverParam, kPathAxes>()> params;
    };

    explicit CPathView(QWidget* parent = nullptr);
    ~CPathView() override;

    void SetSources(Sources sources);
    // Reads the sources now and plans again if anything changed (also done
    // four times a second while the view is visible, so that an edit made
    // anywhere shows; unchanged inputs cost a comparison).
    void Refresh();

    // The item shown in the action table editor (-1 none).
    void SetHighlightItem(int item);
    int HighlightItem() const { return m_nHighlight; }
    // The sequence progress as read from the controller.
    void SetProgress(const SerMotStatus& status);
    // A status of the controller. The table starts where the axes stand
    // while no axis moves and no item runs (during a run or a jog the path
    // stays put); live: also the live position and its trail (auto read).
    void OnStatus(const DevStatus& status, bool live);
    // Disconnected: no live position, no running item, the start at zero.
    void OnDisconnected();

    // The plane (axes 0-5, different), the six-axes view.
    void SetPlane(int axisA, int axisB);
    void SetAxesView(bool on);
    bool IsAxesView() const { return m_bAxesView; }
    // Shows everything again (after zoom and pan).
    void ResetView();
    // Zooms by `factor` (> 1: closer) around the canvas point `at`; pans by
    // a canvas distance.
    void ZoomAt(const QPointF& at, double factor);
    void PanBy(const QPointF& pixels);

    // Writes the picture as shown (the canvas's size) to `path`; svg: SVG,
    // otherwise PNG. False when it could not be written (errno in *error).
    bool ExportTo(const QString& path, bool svg, int* error = nullptr);
    // "导出SVG" / "导出PNG": a save dialog, then ExportTo; a failure is told.
    void OnExport(bool svg);

    const CPathPreview& Preview() const { return m_preview; }
    CPathCanvas* Canvas() const { return m_pCanvas; }
    QComboBox* AxisACombo() const { return m_pAxisA; }
    QComboBox* AxisBCombo() const { return m_pAxisB; }
    QToolButton* AxesViewButton() const { return m_pAxesView; }
    QToolButton* ResetViewButton() const { return m_pReset; }
    QToolButton* ExportSvgButton() const { return m_pExportSvg; }
    QToolButton* ExportPngButton() const { return m_pExportPng; }

    // The options the painters get for a target of `size` (live included).
    PathRenderOptions PlaneOptions() const;
    PathAxesOptions AxesOptions() const;
    // Paints the picture as shown into target; live: with the live position.
    void PaintInto(QPainter& painter, const QRectF& target, bool live) const;
    void PaintLive(QPainter& painter, const QRectF& target) const;
    QRectF LiveBounds(const QRectF& target) const;

signals:
    // The operator clicked the picture of item `index`.
    void itemClicked(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class CPathCanvas;
    void OnPlaneChosen(QComboBox* changed);
    void AfterPlanChange();
    // The canvas's accessible description, for the view shown.
    void UpdateDescription();
    // The area now in sight, in the current view's own coordinates, and its
    // transform to the canvas.
    QRectF ShownRange() const;
    QTransform CurrentTransform() const;
    void SetShownRange(const QRectF& range);

    CPathPreview m_preview;
    Sources m_sources;
    CPathCanvas* m_pCanvas = nullptr;
    QComboBox* m_pAxisA = nullptr;
    QComboBox* m_pAxisB = nullptr;
    QToolButton* m_pAxesView = nullptr;
    QToolButton* m_pReset = nullptr;
    QToolButton* m_pExportSvg = nullptr;
    QToolButton* m_pExportPng = nullptr;
    QTimer* m_pRefreshTimer = nullptr;
    int m_nHighlight = -1;
    bool m_bAxesView = false;
    // Zoomed and panned areas (null: fit): millimetres of the plane, and
    // items x millimetres of the six-axes view.
    QRectF m_planeRange;
    QRectF m_axesRange;
};

/*
 * Shows a planned path: CPathView feeds a CPathPreview from the table, reset table and parameters
 * it reads through its Sources, and re-plans when they change. It does this on a 250 ms timer that
 * runs only while the view is shown, and again before an export. CPathCanvas keeps the picture
 * without the live position in a device-pixel image built by PaintInto, and draws the live overlay
 * over it on each paint. Status updates therefore repaint only the old and new live bounds through
 * UpdateLive. Wheel, drag and key input become a shown range, kept separately for the plane and
 * the six-axes view, where a null range means fit.
 */
#include "frame/pathview.h"

#include <QAccessible>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "pathaxes.h"
#include "pathrender.h"
#include "platform/atomicfile.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"

namespace {

// Pixels a press may move and still count as a click.
constexpr double kClickSlop = 4.0;
// How near (pixels) a click must come to a shape to pick its item.
constexpr double kPickTolerance = 6.0;
// Inputs are compared this often while the view is visible.
constexpr int kRefreshMs = 250;
// The wheel's step: one notch zooms by this factor.
constexpr double kWheelZoom = 1.25;

// True when any of the kPathAxes axes reports a non-zero motion state; OnStatus uses it to hold
// the start point still during a move.
bool IsMoving(const DevStatus& s)
{
    for (int a = 0; a < kPathAxes; ++a)
        if (s.axis[a].motionState != 0)
            return true;
    return false;
}

}  // namespace

// ---- the canvas ----------------------------------------------------------------------

CPathCanvas::CPathCanvas(CPathView* view) : QWidget(view), m_pView(view)
{
    setObjectName(QStringLiteral("PathCanvas"));
    setAccessibleName(tr("路径预览"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(200, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Only marks the image stale; the next paintEvent renders it anew, so several invalidations before
// one paint cost a single render.
void CPathCanvas::InvalidateCache()
{
    m_bCacheValid = false;
    update();
}

QRectF CPathCanvas::LiveRect() const
{
    return m_pView->LiveBounds(QRectF(rect()));
}

void CPathCanvas::UpdateLive()
{
    const QRectF now = LiveRect();
    // Joins the old and new live bounds, so the marker's previous pixels are erased and its new
    // ones drawn; a null side is left out, as when the marker first appears (old null) or goes
    // away (new null).
    const QRectF dirty = m_lastLive.isNull() ? now : now.isNull() ? m_lastLive : m_lastLive.united(now);
    m_lastLive = now;
    // Both null: nothing to repaint.
    if (!dirty.isNull())
        update(dirty.toAlignedRect());
}

void CPathCanvas::paintEvent(QPaintEvent* event)
{
    const qreal dpr = devicePixelRatioF();
    // The cache is sized in device pixels, so at ratio 1.5 a 400x300 canvas gets a 600x450 image;
    // a changed ratio or size rebuilds it even while it is marked valid.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (!m_bCacheValid || m_cache.size() != pixels) {
        m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(dpr);
        QPainter cp(&m_cache);
        // The cache never holds the live position or trail (live false), which is what lets a
        // status update repaint only their bounds.
        m_pView->PaintInto(cp, QRectF(rect()), false);
        cp.end();
        m_bCacheValid = true;
        ++m_nCacheRenders;
    }
    QPainter p(this);
    const QRect r = event->rect();
    // Copies only the exposed rectangle, taking the matching device-pixel area of the image.
    p.drawImage(r, m_cache, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
    m_pView->PaintLive(p, QRectF(rect()));
    // Remembered so the next UpdateLive knows which pixels to erase.
    m_lastLive = LiveRect();
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void CPathCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture depends on the size, so a resize forces a new render.
    m_bCacheValid = false;
}

int CPathCanvas::ItemAt(const QPointF& px) const
{
    const QRectF target(rect());
    if (m_pView->IsAxesView())
        return PathAxesItemAt(target, m_pView->Preview().Plan(), m_pView->AxesOptions(), px);
    const PathRenderOptions opt = m_pView->PlaneOptions();
    // In the plane view a point outside the plot area picks nothing.
    if (!PathPlotArea(target, opt).contains(px))
        return -1;
    const QTransform t = m_pView->CurrentTransform();
    const double scale = t.m11();
    // The point is mapped back to millimetres and the tolerance divided by the scale, so 6 pixels
    // at 2 px/mm become 3 mm.
    return m_pView->Preview().Scene().ItemAt(t.inverted().map(px), kPickTolerance / scale);
}

void CPathCanvas::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch is 120 eighths of a degree, so one notch zooms by 1.25 and a half notch
    // from a fine wheel by about 1.118; a negative delta zooms out.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0.0)
        m_pView->ZoomAt(event->position(), std::pow(kWheelZoom, notches));
    // Accepted even when only a horizontal delta came, so the event does not reach the parent.
    event->accept();
}

void CPathCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_bPressed = true;
    m_bDragging = false;
    // Kept for the click-slop test and then as the pan anchor.
    m_pressPos = event->position();
}

void CPathCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bPressed)
        return;
    const QPointF d = event->position() - m_pressPos;
    // The press counts as a click until the pointer has moved 4 pixels from it; once dragging, it
    // stays dragging until release.
    if (!m_bDragging && std::hypot(d.x(), d.y()) < kClickSlop)
        return;
    m_bDragging = true;
    setCursor(Qt::ClosedHandCursor);
    // Pans by the distance since the last move, then re-anchors, so each move pans only its own
    // step.
    m_pView->PanBy(d);
    m_pressPos = event->position();
}

void CPathCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a matching left press is ignored.
    if (event->button() != Qt::LeftButton || !m_bPressed)
        return;
    m_bPressed = false;
    // A drag ends without picking an item.
    if (m_bDragging) {
        m_bDragging = false;
        unsetCursor();
        return;
    }
    const int item = ItemAt(event->position());
    // Emits the view's signal, reachable through friendship, so listeners connect only to the
    // view.
    if (item >= 0)
        emit m_pView->itemClicked(item);
}

void CPathCanvas::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre = QRectF(rect()).center();
    // Arrow keys pan by an eighth of the shorter side; Left passes a positive distance, as if
    // dragging right, which brings what lies to the left into sight.
    const double step = std::min(width(), height()) / 8.0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: m_pView->ZoomAt(centre, kWheelZoom); break;
    case Qt::Key_Minus: m_pView->ZoomAt(centre, 1.0 / kWheelZoom); break;
    case Qt::Key_Left: m_pView->PanBy(QPointF(step, 0)); break;
    case Qt::Key_Right: m_pView->PanBy(QPointF(-step, 0)); break;
    case Qt::Key_Up: m_pView->PanBy(QPointF(0, step)); break;
    case Qt::Key_Down: m_pView->PanBy(QPointF(0, -step)); break;
    case Qt::Key_Home: m_pView->ResetView(); break;
    // Other keys go to QWidget so they can propagate.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// ---- the view ------------------------------------------------------------------------

CPathView::CPathView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PathView"));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 2);
    bar->setSpacing(6);

    // Each box lists the kPathAxes axes as 轴1 onwards and starts at the given index.
    auto addCombo = [this, bar](const QString& text, const QString& name, int axis) {
        auto* label = new QLabel(text, this);
        auto* combo = new QComboBox(this);
        combo->setObjectName(name);
        combo->setAccessibleName(text);
        for (int a = 0; a < kPathAxes; ++a)
            combo->addItem(tr("轴%1").arg(a + 1));
        combo->setCurrentIndex(axis);
        label->setBuddy(combo);
        bar->addWidget(label);
        bar->addWidget(combo);
        return combo;
    };
    m_pAxisA = addCombo(tr("横轴"), QStringLiteral("PathAxisA"), 0);
    m_pAxisB = addCombo(tr("纵轴"), QStringLiteral("PathAxisB"), 1);
    // Both boxes go through OnPlaneChosen, told which one changed, so a clash is settled against
    // it.
    connect(m_pAxisA, &QComboBox::currentIndexChanged, this, [this] { OnPlaneChosen(m_pAxisA); });
    connect(m_pAxisB, &QComboBox::currentIndexChanged, this, [this] { OnPlaneChosen(m_pAxisB); });

    auto addButton = [this, bar](const QString& text, const QString& name) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setAccessibleName(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFocusPolicy(Qt::StrongFocus);
        bar->addWidget(b);
        return b;
    };
    m_pAxesView = addButton(tr("六轴视图"), QStringLiteral("PathAxesView"));
    m_pAxesView->setCheckable(true);
    // The button drives SetAxesView directly; SetAxesView blocks this signal when it sets the
    // check itself.
    connect(m_pAxesView, &QToolButton::toggled, this, &CPathView::SetAxesView);
    m_pReset = addButton(tr("复位视图"), QStringLiteral("PathResetView"));
    connect(m_pReset, &QToolButton::clicked, this, &CPathView::ResetView);
    m_pExportSvg = addButton(tr("导出SVG"), QStringLiteral("PathExportSvg"));
    connect(m_pExportSvg, &QToolButton::clicked, this, [this] { OnExport(true); });
    m_pExportPng = addButton(tr("导出PNG"), QStringLiteral("PathExportPng"));
    connect(m_pExportPng, &QToolButton::clicked, this, [this] { OnExport(false); });
    bar->addStretch(1);

    m_pCanvas = new CPathCanvas(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_pCanvas, 1);

    // Started and stopped only in showEvent and hideEvent, so a hidden view does no polling.
    m_pRefreshTimer = new QTimer(this);
    m_pRefreshTimer->setInterval(kRefreshMs);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &CPathView::Refresh);
    // Plans the empty input once, so the picture and description exist before any sources arrive.
    m_preview.Update();
    AfterPlanChange();
}

CPathView::~CPathView() = default;

void CPathView::SetSources(Sources sources)
{
    m_sources = std::move(sources);
    // Reads the new sources at once rather than at the next tick.
    Refresh();
}

void CPathView::Refresh()
{
    // An empty table is used when there is no table source or it returns null.
    static const std::vector<SerialAction> kNone;
    const std::vector<SerialAction>* table = m_sources.table ? m_sources.table() : nullptr;
    m_preview.SetTable(table ? *table : kNone);
    m_preview.SetResetTable(m_sources.resetTable ? m_sources.resetTable() : nullptr);
    // Without a params source the parameters are left as they are.
    if (m_sources.params)
        m_preview.SetDriverParams(m_sources.params());
    // Update returning true means the plan changed; only then are the description and the cache
    // renewed.
    if (m_preview.Update())
        AfterPlanChange();
}

void CPathView::AfterPlanChange()
{
    UpdateDescription();
    m_pCanvas->InvalidateCache();
}

void CPathView::UpdateDescription()
{
    const QString text = m_bAxesView ? m_preview.AxesDescription() : m_preview.Description();
    // Unchanged text sends no accessibility event.
    if (text == m_pCanvas->accessibleDescription())
        return;
    m_pCanvas->setAccessibleDescription(text);
    // The event is sent only while an accessibility client is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent e(m_pCanvas, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&e);
    }
}

void CPathView::SetHighlightItem(int item)
{
    // The same item again costs no repaint.
    if (item == m_nHighlight)
        return;
    m_nHighlight = item;
    m_pCanvas->InvalidateCache();
}

void CPathView::SetProgress(const SerMotStatus& status)
{
    // Rebuilds the cached picture only when SetProgress reports a change.
    if (m_preview.SetProgress(status))
        m_pCanvas->InvalidateCache();
}

void CPathView::OnStatus(const DevStatus& status, bool live)
{
    // The start follows the axes only while nothing moves and no item runs; the && chain stops at
    // the first false, so Update runs only after SetStart reports a changed start.
    if (!IsMoving(status) && m_preview.CurrentItem() < 0 && m_preview.SetStart(PathStart::FromStatus(status)) &&
        m_preview.Update())
        AfterPlanChange();
    // Live positions touch only the overlay, never the cache; without live, a marker still shown
    // is cleared once and its pixels erased.
    if (live) {
        if (m_preview.SetLive(status))
            m_pCanvas->UpdateLive();
    } else if (m_preview.HasLive()) {
        m_preview.ClearLive();
        m_pCanvas->UpdateLive();
    }
}

void CPathView::OnDisconnected()
{
    m_preview.ClearLive();
    SerMotStatus idle{};
    m_preview.SetProgress(idle);
    m_preview.SetStart(PathStart::Zero());
    // Plans again and renews the picture whatever Update returns.
    m_preview.Update();
    AfterPlanChange();
}

void CPathView::OnPlaneChosen(QComboBox* changed)
{
    int a = m_pAxisA->currentIndex(), b = m_pAxisB->currentIndex();
    if (a == b) {
        // The other box takes the axis the changed one had: a plane always
        // has two different axes.
        QComboBox* other = changed == m_pAxisA ? m_pAxisB : m_pAxisA;
        // The preview still holds the changed box's former axis; e.g. with axes 1 and 2 (indices 0
        // and 1), choosing index 1 for A sets B to 0. The blocker keeps that change from
        // re-entering OnPlaneChosen.
        const int previous = changed == m_pAxisA ? m_preview.AxisA() : m_preview.AxisB();
        const QSignalBlocker block(other);
        other->setCurrentIndex(previous);
        a = m_pAxisA->currentIndex();
        b = m_pAxisB->currentIndex();
    }
    SetPlane(a, b);
}

void CPathView::SetPlane(int axisA, int axisB)
{
    // When the preview's SetPlane returns false nothing else changes.
    if (!m_preview.SetPlane(axisA, axisB))
        return;
    {
        // The boxes are set without signals, so a call from code does not re-enter OnPlaneChosen.
        const QSignalBlocker blockA(m_pAxisA), blockB(m_pAxisB);
        m_pAxisA->setCurrentIndex(axisA);
        m_pAxisB->setCurrentIndex(axisB);
    }
    // A new plane drops the old plane's zoom and fits again; the six-axes zoom is kept.
    m_planeRange = QRectF();
    m_preview.Update();
    AfterPlanChange();
}

void CPathView::SetAxesView(bool on)
{
    if (on == m_bAxesView)
        return;
    m_bAxesView = on;
    {
        // Blocked because toggled would call back here.
        const QSignalBlocker block(m_pAxesView);
        m_pAxesView->setChecked(on);
    }
    // The plane's boxes say nothing in the six-axes view.
    m_pAxisA->setEnabled(!on);
    m_pAxisB->setEnabled(!on);
    // Only the description and the picture change; the plan stays as it is.
    UpdateDescription();
    m_pCanvas->InvalidateCache();
}

void CPathView::ResetView()
{
    // Resets the zoom of the mode shown; the other mode keeps its own.
    if (m_bAxesView)
        m_axesRange = QRectF();
    else
        m_planeRange = QRectF();
    m_pCanvas->InvalidateCache();
}

QRectF CPathView::ShownRange() const
{
    const QRectF target(m_pCanvas->rect());
    if (m_bAxesView) {
        const PathAxesOptions opt = AxesOptions();
        // An invalid or empty stored range means fit, so the range is derived from the plan.
        return opt.range.isValid() && !opt.range.isEmpty() ? opt.range : PathAxesFitRange(m_preview.Plan());
    }
    // In the plane view the plot area is mapped back through the inverse transform into
    // millimetres.
    return CurrentTransform().inverted().mapRect(PathPlotArea(target, PlaneOptions()));
}

QTransform CPathView::CurrentTransform() const
{
    const QRectF target(m_pCanvas->rect());
    if (m_bAxesView) {
        const PathAxesOptions opt = AxesOptions();
        const QRectF range =
            opt.range.isValid() && !opt.range.isEmpty() ? opt.range : PathAxesFitRange(m_preview.Plan());
        return PathAxesTransform(range, PathAxesPlotArea(target, opt));
    }
    const PathRenderOptions opt = PlaneOptions();
    // The stored range reaches PathShownExtent through the options' extentMm.
    return PathViewTransform(PathShownExtent(m_preview.Scene(), opt), PathPlotArea(target, opt));
}

void CPathView::SetShownRange(const QRectF& range)
{
    // Far enough in to tell steps apart, far enough out for any machine.
    if (!(range.width() > 1e-4 && range.height() > 1e-4 && range.width() < 1e8 && range.height() < 1e8))
        return;
    (m_bAxesView ? m_axesRange : m_planeRange) = range;
    m_pCanvas->InvalidateCache();
}

void CPathView::ZoomAt(const QPointF& at, double factor)
{
    // Rejects zero, negative and NaN factors.
    if (!(factor > 0.0))
        return;
    const QRectF r = ShownRange();
    const QPointF c = CurrentTransform().inverted().map(at);
    // Keeps the point under `at` fixed by dividing each edge's distance from it by the factor;
    // e.g. range 0..100, point at 25, factor 2 gives 12.5..62.5.
    SetShownRange(QRectF(QPointF(c.x() - (c.x() - r.left()) / factor, c.y() - (c.y() - r.top()) / factor),
                         QSizeF(r.width() / factor, r.height() / factor)));
}

void CPathView::PanBy(const QPointF& pixels)
{
    const QTransform t = CurrentTransform();
    // Panning goes on only when the transform's m22 is negative, i.e. millimetre y grows upward on
    // screen, and its negation is the vertical scale; otherwise nothing moves.
    const double sx = t.m11(), sy = -t.m22();
    if (!(sx > 0.0) || !(sy > 0.0))
        return;
    // The range moves against the pointer, so the content follows it; e.g. 20 pixels at 4 px/mm
    // shift the range by 5 mm.
    SetShownRange(ShownRange().translated(-pixels.x() / sx, pixels.y() / sy));
}

PathRenderOptions CPathView::PlaneOptions() const
{
    PathRenderOptions opt;
    opt.extentMm = m_planeRange;
    opt.labelA = tr("轴%1 (mm)").arg(m_preview.AxisA() + 1);
    opt.labelB = tr("轴%1 (mm)").arg(m_preview.AxisB() + 1);
    opt.highlightItem = m_nHighlight;
    opt.currentItem = m_preview.CurrentItem();
    QPointF live;
    // hasLive is LiveInPlane's result; the point means something only when it is true.
    opt.hasLive = m_preview.LiveInPlane(&live);
    opt.liveMm = live;
    opt.trailMm = m_preview.TrailInPlane();
    return opt;
}

PathAxesOptions CPathView::AxesOptions() const
{
    PathAxesOptions opt;
    opt.range = m_axesRange;
    opt.labelX = tr("项序号");
    opt.labelY = tr("位置 (mm)");
    for (int a = 0; a < kPathAxes; ++a)
        opt.axisNames[a] = tr("轴%1").arg(a + 1);
    opt.highlightItem = m_nHighlight;
    opt.currentItem = m_preview.CurrentItem();
    // The live position stands in the running item's span, or after the
    // last item when nothing runs.
    opt.hasLive = m_preview.HasLive();
    // E.g. running item 3 puts the marker at 3.5; with 10 items and nothing running, at 10.
    opt.liveItem = m_preview.CurrentItem() >= 0 ? m_preview.CurrentItem() + 0.5 : m_preview.ItemCount();
    opt.liveMm = m_preview.LiveMm();
    return opt;
}

void CPathView::PaintInto(QPainter& painter, const QRectF& target, bool live) const
{
    if (m_bAxesView) {
        PathAxesOptions opt = AxesOptions();
        // The cache calls with live false; an export calls with true.
        opt.hasLive = opt.hasLive && live;
        PaintPathAxes(painter, target, m_preview.Plan(), opt);
        return;
    }
    PathRenderOptions opt = PlaneOptions();
    if (!live) {
        opt.hasLive = false;
        // The trail belongs to the overlay too, so it is left out of the cached picture.
        opt.trailMm.clear();
    }
    PaintPathScene(painter, target, m_preview.Scene(), opt);
}

void CPathView::PaintLive(QPainter& painter, const QRectF& target) const
{
    if (m_bAxesView)
        PaintPathAxesLive(painter, target, m_preview.Plan(), AxesOptions());
    else
        PaintPathLive(painter, target, m_preview.Scene(), PlaneOptions());
}

QRectF CPathView::LiveBounds(const QRectF& target) const
{
    if (m_bAxesView)
        return PathAxesLiveBounds(target, m_preview.Plan(), AxesOptions());
    return PathLiveBounds(target, m_preview.Scene(), PlaneOptions());
}

bool CPathView::ExportTo(const QString& path, bool svg, int* error)
{
    // Reads the sources first, so the file matches the current table even between timer ticks.
    Refresh();
    QSize size = m_pCanvas->size();
    // A canvas below its 200x150 minimum, as before it is laid out, exports at 1280x800.
    if (size.width() < 200 || size.height() < 150)
        size = QSize(1280, 800);
    const PathPaintFn paint = [this](QPainter& p, const QRectF& target) { PaintInto(p, target, true); };
    const QByteArray bytes = svg ? RenderSvg(size, tr("路径预览"), m_pCanvas->accessibleDescription(), paint)
                                 : RenderPng(size, Qt::white, paint);
    // An empty render is reported as EIO.
    if (bytes.isEmpty()) {
        if (error)
            *error = EIO;
        return false;
    }
    const plat::SafeWriteResult w = plat::WriteFileAtomically(path, bytes);
    // The write's error code is passed on even when it succeeded.
    if (error)
        *error = w.error;
    return w.ok();
}

void CPathView::OnExport(bool svg)
{
    const QString filter = svg ? tr("SVG 图像(*.svg)|*.svg||") : tr("PNG 图像(*.png)|*.png||");
    const QString suffix = svg ? QStringLiteral("svg") : QStringLiteral("png");
    const QString path = plat::GetSaveFileName(this, tr("导出路径预览"), filter, QString(), suffix);
    // An empty path writes nothing.
    if (path.isEmpty())
        return;
    int error = 0;
    // The message names the file and the strerror text of the code ExportTo reported.
    if (!ExportTo(path, svg, &error))
        plat::MessageBox(
            this,
            tr("无法写入文件 %1：%2").arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(error))),
            QString(), plat::MB_OK | plat::MB_ICONWARNING);
}

void CPathView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Refreshes at once, so the picture is current before the first tick 250 ms later.
    Refresh();
    m_pRefreshTimer->start();
}

void CPathView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_pRefreshTimer->stop();
}

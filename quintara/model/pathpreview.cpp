/*
 * Keeps copies of the last table, reset table, driver parameters, start and plane it was given. A
 * setter marks the plan dirty, or only the scene for a plane change, when its input really differs
 * from the stored copy, and returns true only then. Update replans when the plan is dirty and then
 * always rebuilds the scene from the plan. Progress and the live position sit beside the plan and
 * never mark anything dirty, so the running item and the trail can change without planning again.
 */
#include "pathpreview.h"

#include <QCoreApplication>

#include <cmath>
#include <cstring>

namespace {

bool SameRecords(const std::vector<SerialAction>& a, const std::vector<SerialAction>& b)
{
    // Byte-wise equality. Sizes are compared first, so both byte counts match, and the empty check
    // keeps memcmp from being handed an empty vector's data pointer.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(SerialAction)) == 0);
}

}  // namespace

CPathPreview::CPathPreview()
{
    // Every drive is planned as on, whatever the parameters' switch says.
    m_planner.SetHonourDriveEnable(false);
}

bool CPathPreview::SetTable(const std::vector<SerialAction>& items)
{
    // An identical table leaves the plan clean.
    if (SameRecords(items, m_table))
        return false;
    m_table.assign(items.begin(), items.end());
    m_planDirty = true;
    return true;
}

bool CPathPreview::SetResetTable(const std::vector<SerialAction>* items)
{
    // Null and an empty vector differ: null forgets the reset table, while an empty vector is
    // handed to the planner as a table.
    if (!items) {
        if (!m_hasReset)
            return false;
        m_hasReset = false;
        m_reset.clear();
        m_planner.ClearResetTable();
    } else {
        // m_hasReset is needed because m_reset is also empty when no table is known.
        if (m_hasReset && SameRecords(*items, m_reset))
            return false;
        m_hasReset = true;
        m_reset.assign(items->begin(), items->end());
        // The planner gets the stored copy, not the caller's vector.
        m_planner.SetResetTable(m_reset);
    }
    m_planDirty = true;
    return true;
}

bool CPathPreview::SetDriverParams(const std::array<DriverParam, kPathAxes>& params)
{
    // The first call always replans, even when the parameters equal the zeroed copy, because until
    // then the planner's own defaults stand.
    if (m_hasParams && std::memcmp(params.data(), m_params.data(), sizeof(DriverParam) * kPathAxes) == 0)
        return false;
    m_hasParams = true;
    m_params = params;
    for (int a = 0; a < kPathAxes; ++a)
        m_planner.SetAxis(a, m_params[static_cast<size_t>(a)]);
    m_planDirty = true;
    return true;
}

bool CPathPreview::SetStart(const PathStart& start)
{
    // Steps are compared on every axis, including unknown ones, so a change on an unknown axis
    // still replans.
    if (start.known == m_start.known && start.steps == m_start.steps)
        return false;
    m_start = start;
    m_planDirty = true;
    return true;
}

bool CPathPreview::SetPlane(int axisA, int axisB)
{
    if (axisA < 0 || axisA >= kPathAxes || axisB < 0 || axisB >= kPathAxes || axisA == axisB)
        return false;
    if (axisA == m_axisA && axisB == m_axisB)
        return false;
    m_axisA = axisA;
    m_axisB = axisB;
    // The plane only changes the picture, so the plan is kept.
    m_sceneDirty = true;
    return true;
}

bool CPathPreview::Update()
{
    if (!m_planDirty && !m_sceneDirty)
        return false;
    // The scene is built from m_plan, so planning must come first; a plane change alone rebuilds
    // only the scene.
    if (m_planDirty)
        m_planner.PlanInto(m_table, m_start, &m_plan);
    m_scene = CPathScene(m_plan, m_axisA, m_axisB);
    m_planDirty = m_sceneDirty = false;
    return true;
}

bool CPathPreview::SetProgress(const SerMotStatus& status)
{
    // Any status that is not running maps to -1, whatever its item number.
    const int item = status.running ? static_cast<int>(status.currentItem) : -1;
    if (item == m_currentItem)
        return false;
    m_currentItem = item;
    return true;
}

bool CPathPreview::SetLive(const DevStatus& status)
{
    PathVec mm;
    for (int a = 0; a < kPathAxes; ++a)
        mm[static_cast<size_t>(a)] = m_planner.Axis(a).Mm(status.axis[a].stepPosition);
    auto same = [](const PathVec& x, const PathVec& y) {
        for (size_t a = 0; a < x.size(); ++a)
            if (!(x[a] == y[a]) && !(std::isnan(x[a]) && std::isnan(y[a])))
                return false;
        return true;
    };
    if (m_hasLive && same(mm, m_live))
        return false;
    m_hasLive = true;
    m_live = mm;
    m_trail.push_back(mm);
    while (m_trail.size() > kTrailLength)
        m_trail.pop_front();
    return true;
}

void CPathPreview::ClearLive()
{
    // m_live keeps its last value; m_hasLive decides whether it counts.
    m_hasLive = false;
    m_trail.clear();
}

bool CPathPreview::LiveInPlane(QPointF* mm) const
{
    const double x = m_live[static_cast<size_t>(m_axisA)], y = m_live[static_cast<size_t>(m_axisB)];
    if (!m_hasLive || !std::isfinite(x) || !std::isfinite(y))
        return false;
    *mm = QPointF(x, y);
    return true;
}

std::vector<QPointF> CPathPreview::TrailInPlane() const
{
    std::vector<QPointF> out;
    out.reserve(m_trail.size());
    for (const PathVec& v : m_trail) {
        const double x = v[static_cast<size_t>(m_axisA)], y = v[static_cast<size_t>(m_axisB)];
        // Points with an unknown plane coordinate are dropped, so the result can be shorter than
        // m_trail.
        if (std::isfinite(x) && std::isfinite(y))
            out.emplace_back(x, y);
    }
    return out;
}

QString CPathPreview::AxesDescription() const
{
    const QString segments =
        QCoreApplication::translate("CPathView", "%1 项，%2 段路径").arg(ItemCount()).arg(m_scene.SegmentCount());
    double lo = 0.0, hi = 0.0;
    if (!PathPositionRange(m_plan, &lo, &hi))
        return segments;
    return QCoreApplication::translate("CPathView", "%1；六轴位置：%2 至 %3 mm")
        .arg(segments)
        .arg(lo, 0, 'f', 3)
        .arg(hi, 0, 'f', 3);
}

QString CPathPreview::Description() const
{
    const QRectF e = m_scene.Extent();
    const QString segments =
        QCoreApplication::translate("CPathView", "%1 项，%2 段路径").arg(ItemCount()).arg(m_scene.SegmentCount());
    // A null extent (zero width and height) gives only the counts.
    if (e.isNull())
        return segments;
    return QCoreApplication::translate("CPathView", "%1；范围：轴%2 %3 至 %4 mm，轴%5 %6 至 %7 mm")
        .arg(segments)
        .arg(m_axisA + 1)
        .arg(e.left(), 0, 'f', 3)
        .arg(e.right(), 0, 'f', 3)
        .arg(m_axisB + 1)
        .arg(e.top(), 0, 'f', 3)
        .arg(e.bottom(), 0, 'f', 3);
}

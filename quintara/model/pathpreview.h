// What the path preview of the main window shows, without the widget: the
// plan of the action table from the driver parameters, the reset table and
// the start position, its picture in the plane of two axes, the running
// item and the live position with its trail. The view hands it the current
// inputs as often as it likes; it plans again only when one of them really
// changed (a byte-wise comparison with the copy it planned from), so the
// view may offer every edit of a table without knowing where it came from.
#pragma once

#include <QPointF>
#include <QString>

#include <array>
#include <deque>
#include <vector>

#include "pathplanner.h"
#include "pathscene.h"

class CPathPreview {
public:
    // Positions kept in the trail of the live position: half a minute of
    // the 10 Hz status.
    static constexpr size_t kTrailLength = 300;

    CPathPreview();

    // ---- inputs: each returns true when it changed what is planned --------------------
    bool SetTable(const std::vector<SerialAction>& items);
    // The reset table run by reset-table calls; null: not known.
    bool SetResetTable(const std::vector<SerialAction>* items);
    // The driver parameters of axes 1-6 (steps per millimetre, reset
    // speeds). Their drive-enable switch is not looked at: the switch in the
    // program's editor need not be what the controller holds (the editor
    // starts with every drive off, the controller with every drive on).
    bool SetDriverParams(const std::array<DriverParam, kPathAxes>& params);
    bool SetStart(const PathStart& start);
    // Axes 0-5, different; false (nothing changed) otherwise.
    bool SetPlane(int axisA, int axisB);

    // Plans again when an input changed since the last plan; true when it did.
    bool Update();

    const PathPlan& Plan() const { return m_plan; }
    const CPathScene& Scene() const { return m_scene; }
    const CPathPlanner& Planner() const { return m_planner; }
    int AxisA() const { return m_axisA; }
    int AxisB() const { return m_axisB; }
    int ItemCount() const { return static_cast<int>(m_plan.items.size()); }

    // ---- the run ------------------------------------------------------------------------
    // The sequence progress: the running item, or -1 when nothing runs.
    // True when it changed.
    bool SetProgress(const SerMotStatus& status);
    int CurrentItem() const { return m_currentItem; }

    // ---- the live position --------------------------------------------------------------
    // The axes' positions of a status record, in millimetres of the plan's
    // scales. A position that differs from the last one joins the trail
    // (the oldest dropped beyond kTrailLength). True when it moved, or it
    // is the first.
    bool SetLive(const DevStatus& status);
    // No live position and no trail (disconnected, auto read off).
    void ClearLive();
    bool HasLive() const { return m_hasLive; }
    const PathVec& LiveMm() const { return m_live; }
    // The live position and the trail (oldest first) in the plane; a
    // point with an unknown coordinate is left out.
    bool LiveInPlane(QPointF* mm) const;
    std::vector<QPointF> TrailInPlane() const;

    // What a reader hears: the number of segments and the extent in
    // millimetres in the plane; for the six axes' view, the range of their
    // positions.
    QString Description() const;
    QString AxesDescription() const;

private:
    void Replan();

    CPathPlanner m_planner;
    std::vector<SerialAction> m_table;
    std::vector<SerialAction> m_reset;
    bool m_hasReset = false;
    // Until the first SetDriverParams the planner's defaults stand.
    bool m_hasParams = false;
    std::array<DriverParam, kPathAxes> m_params{};
    PathStart m_start = PathStart::Zero();
    int m_axisA = 0, m_axisB = 1;
    bool m_planDirty = true;
    bool m_sceneDirty = true;
    PathPlan m_plan;
    CPathScene m_scene;
    int m_currentItem = -1;
    bool m_hasLive = false;
    PathVec m_live{};
    std::deque<PathVec> m_trail;
};

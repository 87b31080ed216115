/*
 * Implements the preview command: it checks its options, loads optional driver parameters and
 * reset table, loads the action table and plans it from step 0 on every axis. Options are checked
 * before any file is read, so a bad option fails first. The plan feeds three outputs in turn: one
 * JSON line per item on standard output with --json, warning lines on standard error for flagged
 * items, and a picture of the path projected onto two axes. The picture is rendered as SVG or PNG
 * and written atomically, with a QGuiApplication created only when none exists yet.
 */
#include "preview.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "ctlcommand.h"
#include "ctlfiles.h"
#include "ctlformat.h"
#include "drvparamfile.h"
#include "pathplanner.h"
#include "pathrender.h"
#include "pathscene.h"
#include "platform/atomicfile.h"
#include "serialactioncsv.h"
#include "serialactionmodel.h"
#include "zorvctl.h"

namespace {

// "A,B" with two different axis numbers 1-6; a and b become 0-5.
bool ParsePlane(const std::string& text, int& a, int& b)
{
    // Exactly three characters are accepted: a digit 1-6, a comma and a different digit 1-6. "2,5"
    // gives a=1 and b=4, while "1,1", "1, 2" and "7,1" are refused.
    if (text.size() != 3 || text[1] != ',' || text[0] < '1' || text[0] > '6' || text[2] < '1' || text[2] > '6' ||
        text[0] == text[2])
        return false;
    a = text[0] - '1';
    b = text[2] - '1';
    return true;
}

// What preview does with its table files, in their messages.
const ctl::TableFileUse kPreviewUse{"preview", "previewed", "previews"};

// Builds a JSON array with kPathAxes entries, from steps or from millimetres. Bit a of known says
// whether axis a has a value, so known 0b101 gives values at the first and third positions and
// null elsewhere.
std::string Array(const PathVec& mm, const PathSteps& steps, uint8_t known, bool inSteps)
{
    std::string o = "[";
    for (int a = 0; a < kPathAxes; ++a) {
        if (a)
            o += ",";
        if (inSteps)
            o += (known >> a) & 1 ? std::to_string(steps[a]) : std::string("null");
        else
            o += (known >> a) & 1 ? JsonNumber(mm[a], 3) : std::string("null");
    }
    return o + "]";
}

// One item becomes a single-line JSON object. Flags are listed by name for each set bit, and
// unplaceable axes are numbered from 1, so unplaceableAxes 0b10 gives [2].
std::string ItemJson(const PathItem& it, const QString& name)
{
    std::string flags, axes;
    for (int bit = 0; bit < kPathFlagCount; ++bit)
        if (it.flags & (1u << bit))
            flags += std::string(flags.empty() ? "" : ",") + JsonString(PathFlagName(bit));
    for (int a = 0; a < kPathAxes; ++a)
        if ((it.unplaceableAxes >> a) & 1)
            axes += std::string(axes.empty() ? "" : ",") + std::to_string(a + 1);
    return "{\"index\":" + std::to_string(it.index) + ",\"name\":" + JsonString(name.toStdString()) +
           ",\"kind\":" + JsonString(PathKindName(it.kind)) +
           ",\"end_mm\":" + Array(it.endMm, it.endSteps, it.endKnown, false) +
           ",\"end_steps\":" + Array(it.endMm, it.endSteps, it.endKnown, true) + ",\"flags\":[" + flags +
           "],\"unplaceable_axes\":[" + axes + "]}";
}

// One line per kind of trouble the operator should know of, naming the items.
void Warn(const PathPlan& plan, std::ostream& err)
{
    struct Trouble {
        uint32_t flag;
        const char* what;
    };
    const Trouble troubles[] = {
        {kPathUnplaceable, "a target that cannot become steps (millimetres on an axis without travel per revolution, "
                           "or an invalid microstep code): the controller ignores that axis's move"},
        {kPathDriveOff, "moves an axis whose drive is off in the driver parameters: the controller holds it"},
        {kPathSpeedZero, "a move with speed 0: the controller ignores it"},
        {kPathUnknownMode, "a mode code the controller does not know: it ignores that axis's move"},
        {kPathResetTableUnknown,
         "calls the reset table, which was not given (--reset-table): every axis is unknown after it"},
    };
    // For each kind of trouble, the items carrying its flag are counted, but only the first ten
    // indices are named. With 12 flagged items, ten are named and the list ends in ", ... (12 in
    // all)". A kind that no item carries prints nothing.
    for (const Trouble& t : troubles) {
        std::string list;
        int count = 0;
        for (const PathItem& it : plan.items) {
            if (!(it.flags & t.flag))
                continue;
            if (++count <= 10)
                list += std::string(list.empty() ? "" : ", ") + std::to_string(it.index);
        }
        if (count == 0)
            continue;
        if (count > 10)
            list += ", ... (" + std::to_string(count) + " in all)";
        err << "zorvctl: warning: item" << (count > 1 ? "s " : " ") << list << ": " << t.what << "\n";
    }
}

}  // namespace

int PreviewCommand(CtlCommandContext& ctl, const std::vector<std::string>& pos)
{
    // Precondition: pos holds at least the table file's name.
    const std::string& table = pos[0];
    const std::map<std::string, std::string>& opts = ctl.Options();
    std::ostream& out = ctl.Out();
    std::ostream& err = ctl.Err();
    auto has = [&](const char* key) { return opts.count(key) != 0; };
    const bool json = has("--json");
    const bool partial = has("--partial");
    const std::string picture = has("-o") ? opts.at("-o") : std::string();
    // At least one output is required. The picture's type comes from its suffix, compared in lower
    // case, so OUT.PNG is accepted.
    if (picture.empty() && !json)
        return ctl.Usage("preview needs -o OUT.svg or OUT.png, or --json, or both");
    const QString suffix = QFileInfo(QString::fromLocal8Bit(picture.c_str())).suffix().toLower();
    if (!picture.empty() && suffix != QLatin1String("svg") && suffix != QLatin1String("png"))
        return ctl.Usage("the picture's name must end in .svg or .png");
    // Without --plane the picture shows axes 1 and 2.
    int axisA = 0, axisB = 1;
    if (has("--plane") && !ParsePlane(opts.at("--plane"), axisA, axisB))
        return ctl.Usage("--plane needs two different axes 1-6, as 1,2");

    CPathPlanner planner;
    if (has("--params")) {
        CDrvParamRecords records;
        // A nonzero return from a loader is already an exit code, with its message written to err,
        // and is passed straight back.
        if (const int rc = ctl::LoadParamFile(err, opts.at("--params"), records, nullptr))
            return rc;
        planner = CPathPlanner(records);
    }
    CsvLoadResult loaded;
    // The reset table reaches the planner before planning; without it, Warn reports the items that
    // call it.
    if (has("--reset-table")) {
        CSerialActionModel reset;
        if (const int rc = ctl::LoadTableFile(err, opts.at("--reset-table"), kPreviewUse, partial, reset, &loaded))
            return rc;
        planner.SetResetTable(reset.Records());
    }
    CSerialActionModel model;
    if (const int rc = ctl::LoadTableFile(err, table, kPreviewUse, partial, model, &loaded))
        return rc;

    // Planning starts from step 0 on every axis, not from any position read from a controller.
    const PathPlan plan = planner.Plan(model.Records(), PathStart::Zero());
    // JSON lines come before the warnings, and the warnings appear whether or not a picture
    // follows.
    if (json)
        for (const PathItem& it : plan.items)
            out << ItemJson(it, model.GetName(it.index)) << "\n";
    Warn(plan, err);
    if (picture.empty())
        return kZorvctlOk;

    // Text needs a QGuiApplication; without a display the offscreen platform
    // serves. A tool that runs inside another application uses that one.
    static int argc = 3;
    // QGuiApplication keeps references to argc and argv for its whole life, so they are static.
    // "-platform offscreen" lets it start without a display.
    static char arg0[] = "zorvctl", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    std::unique_ptr<QGuiApplication> app;
    // app owns an application only when this call created one, and destroys it when the command
    // returns, after the picture is written.
    if (!QCoreApplication::instance())
        app = std::make_unique<QGuiApplication>(argc, argv);

    const CPathScene scene(plan, axisA, axisB);
    PathRenderOptions ro;
    ro.labelA = QStringLiteral("axis %1 (mm)").arg(axisA + 1);
    ro.labelB = QStringLiteral("axis %1 (mm)").arg(axisB + 1);
    const QSize size(kPreviewWidth, kPreviewHeight);
    // Extent gives the scene's bounds in millimetres; the description prints them with three
    // decimals and serves as the SVG description and as the success line.
    const QRectF e = scene.Extent();
    const QString description = QStringLiteral("%1 items, %2 segments in the plane of axes %3 and %4; extent %5 to %6 "
                                               "mm by %7 to %8 mm")
                                    .arg(plan.items.size())
                                    .arg(scene.SegmentCount())
                                    .arg(axisA + 1)
                                    .arg(axisB + 1)
                                    .arg(e.left(), 0, 'f', 3)
                                    .arg(e.right(), 0, 'f', 3)
                                    .arg(e.top(), 0, 'f', 3)
                                    .arg(e.bottom(), 0, 'f', 3);
    // Only the SVG carries a title, built from the table's file name, and the description; the PNG
    // gets the plain picture.
    const QByteArray bytes =
        suffix == QLatin1String("svg")
            ? RenderPathSvg(
                  scene, size, ro,
                  QStringLiteral("Path of %1").arg(QFileInfo(QString::fromLocal8Bit(table.c_str())).fileName()),
                  description)
            : RenderPathPng(scene, size, ro);
    const plat::SafeWriteResult w = plat::WriteFileAtomically(QString::fromLocal8Bit(picture.c_str()), bytes);
    // An empty render also counts as a failure; since the write itself then succeeded, the message
    // uses EIO's text.
    if (bytes.isEmpty() || !w.ok()) {
        err << "zorvctl: cannot write " << picture << ": " << std::strerror(w.ok() ? EIO : w.error) << "\n";
        return kZorvctlBadFile;
    }
    // With --json the success line is left out, so standard output holds only the item lines.
    if (!json)
        out << description.toStdString() << "; written to " << picture << "\n";
    return kZorvctlOk;
}

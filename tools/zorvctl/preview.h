// zorvctl preview: where a table file takes the machine, without a
// controller and without a display. The path planner of the program plans
// the table from step 0 on every axis; the picture (SVG or PNG) is the one
// the program's view paints, and --json prints each item's planned end.
#ifndef ZORVCTL_PREVIEW_H
#define ZORVCTL_PREVIEW_H

#include <functional>
#include <map>
#include <ostream>
#include <string>

// Runs "zorvctl preview TABLE" with the options of the command line
// (-o, --plane, --params, --reset-table, --partial, --json, as parsed by the
// tool). `usage` reports a usage error and returns its exit code. Returns an
// exit code of the tool (ZorvctlExit).
int ZorvctlPreview(const std::string& table, const std::map<std::string, std::string>& opts, std::ostream& out,
                   std::ostream& err, const std::function<int(const std::string&)>& usage);

// The picture's size in pixels (the SVG's view box).
constexpr int kPreviewWidth = 1280;
constexpr int kPreviewHeight = 800;

#endif // ZORVCTL_PREVIEW_H

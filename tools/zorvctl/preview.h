// zorvctl preview: where a table file takes the machine, without a
// controller and without a display. The path planner of the program plans
// the table from step 0 on every axis; the picture (SVG or PNG) is the one
// the program's view paints, and --json prints each item's planned end.
// The command itself is PreviewCommand (ctlcommand.h).
#pragma once

// The picture's size in pixels (the SVG's view box).
constexpr int kPreviewWidth = 1280;
constexpr int kPreviewHeight = 800;

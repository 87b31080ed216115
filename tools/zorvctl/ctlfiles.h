// The files a command of zorvctl is given, read by the program's own code,
// with one set of messages for what is wrong with one: table files
// (download, preview) and driver parameter files (params set, download
// --params, preview --params).
#pragma once

#include <ostream>
#include <string>

#include "drvparamfile.h"
#include "serialactioncsv.h"

class CDrvDerive;
class CSerialActionModel;

namespace ctl {

// How a command names what it does with a table file in its messages:
// "download" / "downloaded" / "downloads".
struct TableFileUse {
    const char* verb;
    const char* done;
    const char* does;
};

// Loads a table file into model: the current layout, or, with oldLayout,
// the old one, whose step counts become millimetres by oldLayout's steps per
// millimetre. Returns kZorvctlOk with *r telling how the load went (a
// malformed line has been reported; with partial the items before it are in
// model), or kZorvctlBadFile after the message that says why nothing is
// done: the file cannot be read, it is far larger than any table file, it
// has the current layout where the old one was asked for, or it has a
// malformed line and partial is off.
int LoadTableFile(std::ostream& err, const std::string& file, const TableFileUse& use, bool partial,
                  CSerialActionModel& model, CsvLoadResult* r, const CDrvDerive* oldLayout = nullptr);

// Loads a driver parameter file as the program's editor does (and derives
// from it into derive, when given). Returns kZorvctlOk, or kZorvctlBadFile
// after a message that tells a file that cannot be read from one without
// parameters.
int LoadParamFile(std::ostream& err, const std::string& file, CDrvParamRecords& records, CDrvDerive* derive);

}  // namespace ctl

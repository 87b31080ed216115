// The auto-save files of the two sequence editors: AppInfo/SerMotInfo.csv
// (action table) and AppInfo/RstSerInfo.csv (reset table) in the application
// folder, in the current table-file layout. An editor loads its file when it
// is created and writes it when it is destroyed, which happens at every
// orderly end of the program, SIGTERM included (the signal closes the main
// window). The file is replaced only by a complete new one (a temporary
// file beside it is renamed over it), so an interrupted write never leaves
// half a table behind.
//
// A file that is there but does not load to its end (a line the reader
// refuses, a file beyond the size limit, a file that cannot be read) holds
// more than the list: it is renamed aside unchanged before anything could
// write the shorter list over it, and the operator is told once.
#pragma once

#include <QString>

#include "serialactioncsv.h"
#include "seqtransfer.h"

class CSerialActionModel;

// The file's full path.
QString AutoSavePath(SeqTable table);

// What the load at start found, and what became of the file.
struct AutoSaveLoad {
    CsvLoadResult csv;
    bool incomplete = false;  // the file is there but did not load to its end
    QString asidePath;        // incomplete: where the file now lies, unchanged; empty when
                              // it could not be renamed
    int asideError = 0;       // errno of that failed rename
    // The file may be written at the end of the run: not while it still
    // holds a table that did not load whole.
    bool mayWrite() const { return !incomplete || !asidePath.isEmpty(); }
};

// Replaces the model's items with the file's; a missing file (or a missing
// AppInfo folder) leaves the model as it was. A file that did not load to
// its end keeps the items read before the line that stopped it and is
// renamed to AutoSavePath + ".damaged-YYYYMMDD-HHMMSS" (plat::SetFileAside).
AutoSaveLoad LoadAutoSave(CSerialActionModel& model, SeqTable table);

// What the operator is told about a load: the table, the file, the line
// that stopped it (or why nothing was read) and where the file was kept.
// Empty when the file loaded whole or was missing.
QString AutoSaveLoadText(const AutoSaveLoad& load, SeqTable table);

// Writes the whole model, without the open-in-spreadsheet check. Without an
// AppInfo folder nothing is written (the program never creates it).
CsvSaveResult SaveAutoSave(const CSerialActionModel& model, SeqTable table);

// The editors' auto-save file: loaded once at start, written at the end
// unless that load found a file it could neither read whole nor move out of
// the way.
class CAutoSaveFile {
public:
    explicit CAutoSaveFile(SeqTable table) : m_table(table) {}

    // LoadAutoSave; remembers whether Save may write.
    const AutoSaveLoad& Load(CSerialActionModel& model);
    // SaveAutoSave, or nothing (false) when the file must stay as it is.
    bool Save(const CSerialActionModel& model) const;

private:
    SeqTable m_table;
    AutoSaveLoad m_load;
};

// The auto-save files of the two sequence editors: AppInfo/SerMotInfo.csv
// (action table) and AppInfo/RstSerInfo.csv (reset table) in the application
// folder, in the current table-file layout. An editor loads its file when it
// is created and writes it when it is destroyed, which happens at every
// orderly end of the program, SIGTERM included (the signal closes the main
// window). The file is replaced only by a complete new one (a temporary
// file beside it is renamed over it), so an interrupted write never leaves
// half a table behind.
#ifndef QUINTARA_AUTOSAVE_H
#define QUINTARA_AUTOSAVE_H

#include <QString>

#include "serialactioncsv.h"
#include "seqtransfer.h"

class CSerialActionModel;

// The file's full path.
QString AutoSavePath(SeqTable table);

// Replaces the model's items with the file's; a missing file (or a missing
// AppInfo folder) leaves the model as it was.
CsvLoadResult LoadAutoSave(CSerialActionModel& model, SeqTable table);

// Writes the whole model, without the open-in-spreadsheet check. Without an
// AppInfo folder nothing is written (the program never creates it).
CsvSaveResult SaveAutoSave(const CSerialActionModel& model, SeqTable table);

#endif // QUINTARA_AUTOSAVE_H

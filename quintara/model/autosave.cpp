#include "autosave.h"

#include "platform/appfolder.h"
#include "serialactionmodel.h"

QString AutoSavePath(SeqTable table)
{
    return plat::AppInfoPath(table == SeqTable::Reset ? QStringLiteral("RstSerInfo.csv")
                                                      : QStringLiteral("SerMotInfo.csv"));
}

CsvLoadResult LoadAutoSave(CSerialActionModel& model, SeqTable table)
{
    return LoadActionsCsv(model, AutoSavePath(table));
}

CsvSaveResult SaveAutoSave(const CSerialActionModel& model, SeqTable table)
{
    return SaveActionsCsv(model, AutoSavePath(table));
}

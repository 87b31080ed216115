/*
 * Loads one sequence table from its auto-save CSV when an editor starts and writes it back when
 * the editor ends. LoadAutoSave reads the file into the model, then decides whether the file held
 * more than the list now does; if so, it moves the file aside before any save can replace it.
 * AutoSaveLoadText turns that outcome into the one message the operator sees. CAutoSaveFile keeps
 * the load result so that Save can refuse to write. Load must run before Save: a default result
 * counts as complete, so Save would then write.
 */
#include "autosave.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>

#include "platform/appfolder.h"
#include "platform/safewrite.h"
#include "serialactionmodel.h"

namespace {

QString TableName(SeqTable table)
{
    // Any table other than Reset is named as the action table.
    return table == SeqTable::Reset ? QCoreApplication::translate("autosave", "复位表")
                                    : QCoreApplication::translate("autosave", "动作表");
}

QString SystemReason(int err)
{
    // Shows the errno number followed by the system's text for it.
    return QCoreApplication::translate("autosave", "%1（%2）").arg(err).arg(qt_error_string(err));
}

}  // namespace

QString AutoSavePath(SeqTable table)
{
    return plat::AppInfoPath(table == SeqTable::Reset ? QStringLiteral("RstSerInfo.csv")
                                                      : QStringLiteral("SerMotInfo.csv"));
}

AutoSaveLoad LoadAutoSave(CSerialActionModel& model, SeqTable table)
{
    AutoSaveLoad out;
    const QString path = AutoSavePath(table);
    out.csv = LoadActionsCsv(model, path);
    const CsvLoadResult& r = out.csv;
    if (!r.opened) {
        // Nothing there (or no AppInfo folder): nothing to keep.
        const int err = r.sysError;
        // Only a missing file or a missing folder counts as nothing there; any other open failure
        // (for example EACCES) marks the file incomplete, so it is moved aside.
        out.incomplete = err != ENOENT && err != ENOTDIR;
    } else {
        // An opened file is complete only if it is within the size limit, reading raised no error
        // and the reader reached its end.
        out.incomplete = r.tooLarge || r.cause != 0 || !r.wholeFile;
    }
    if (!out.incomplete)
        return out;
    // The list holds less than the file: the file goes out of the way as it
    // is, so that no save of this list can ever replace it.
    const std::string aside = plat::SetFileAside(QFile::encodeName(path).toStdString(), &out.asideError);
    // An empty result means the rename failed, with asideError set; asidePath then stays empty, so
    // mayWrite stops the save.
    if (!aside.empty())
        out.asidePath = QFile::decodeName(QByteArray::fromStdString(aside));
    return out;
}

QString AutoSaveLoadText(const AutoSaveLoad& load, SeqTable table)
{
    if (!load.incomplete)
        return QString();
    const CsvLoadResult& r = load.csv;
    QString what;
    // Size comes first: a file that is too large has no items and no stop line to report.
    if (r.tooLarge)
        what = QCoreApplication::translate("autosave", "过大（%1 字节；动作列表最多%2项，文件最大%3 MB），未读取任何项")
                   .arg(r.fileBytes)
                   .arg(kCsvMaxItems)
                   .arg(kCsvMaxFileBytes / (1024 * 1024));
    else if (!r.opened || r.cause != 0)
        what = QCoreApplication::translate("autosave", "无法读取，文件操作失败的原因是:%1，未读取任何项")
                   .arg(SystemReason(r.sysError));
    else if (r.stopLineKept)
        what = QCoreApplication::translate("autosave", "第%1行格式不正确，读取了到该行为止的%2项，其后的内容未读取")
                   .arg(r.stopLine)
                   .arg(r.items);
    else
        what = QCoreApplication::translate("autosave", "第%1行格式不正确，读取了该行之前的%2项，该行及其后的内容未读取")
                   .arg(r.stopLine)
                   .arg(r.items);
    QString kept;
    // Whether the file could be moved decides the second sentence: either where it now lies, or
    // that this table will not be saved at the end.
    if (!load.asidePath.isEmpty())
        kept = QCoreApplication::translate("autosave", "原文件已原样保留为 %1，不会被覆盖。").arg(load.asidePath);
    else
        kept =
            QCoreApplication::translate("autosave", "原文件无法改名保留（%1），为免覆盖，本次运行结束时不自动保存%2。")
                .arg(SystemReason(load.asideError), TableName(table));
    return QCoreApplication::translate("autosave", "%1的自动保存文件 %2 %3。%4")
        .arg(TableName(table), AutoSavePath(table), what, kept);
}

CsvSaveResult SaveAutoSave(const CSerialActionModel& model, SeqTable table)
{
    return SaveActionsCsv(model, AutoSavePath(table));
}

const AutoSaveLoad& CAutoSaveFile::Load(CSerialActionModel& model)
{
    // A second Load replaces the earlier result, and with it the earlier permission to write.
    m_load = LoadAutoSave(model, m_table);
    return m_load;
}

bool CAutoSaveFile::Save(const CSerialActionModel& model) const
{
    // A file that is incomplete and could not be moved aside stays untouched for the whole run.
    if (!m_load.mayWrite())
        return false;
    return SaveAutoSave(model, m_table).ok();
}

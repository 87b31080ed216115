/*
 * Formats the image lazily: SetImage only stores the byte array, and each data() call builds the
 * text of a single cell through the static helpers LineCount, AddressText and LineText. The
 * helpers are static so they can format a cell without a model. Every row count and cell text is
 * derived from m_image alone, so a reset around its replacement is all views need.
 */
#include "hexdumpmodel.h"

#include <QCoreApplication>

#include <climits>

namespace {

// Upper-case digits, indexed by a 4-bit value.
const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

CHexDumpModel::CHexDumpModel(QObject* parent) : QAbstractTableModel(parent) {}

void CHexDumpModel::SetImage(const QByteArray& image)
{
    // The reset tells attached views that every row may have changed, including the row count.
    beginResetModel();
    m_image = image;
    endResetModel();
}

qsizetype CHexDumpModel::LineCount(qsizetype length)
{
    if (length <= 0)
        return 0;
    // Rounds up: 33 bytes give 2 full lines plus 1 for the single remaining byte, so 3 lines.
    return length / kBytesPerLine + (length % kBytesPerLine != 0 ? 1 : 0);
}

QString CHexDumpModel::AddressText(qsizetype line)
{
    // Offsets of an image that fits the controller's 32-bit size take eight
    // digits; a larger one would simply show more.
    quint64 offset = static_cast<quint64>(line) * kBytesPerLine;
    char text[16];
    int k = sizeof text;
    do {
        text[--k] = kHexDigits[offset & 0xF];
        offset >>= 4;
    } while (offset != 0 || k > 8);
    return QString::fromLatin1(text + k, static_cast<qsizetype>(sizeof text) - k);
}

QString CHexDumpModel::LineText(const QByteArray& image, qsizetype line)
{
    if (line < 0 || line >= LineCount(image.size()))
        return QString();
    const qsizetype start = line * kBytesPerLine;
    const qsizetype count = qMin<qsizetype>(kBytesPerLine, image.size() - start);
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.constData()) + start;
    // Two digits and a blank per byte; a full line drops its last blank.
    char text[kBytesPerLine * 3];
    int k = 0;
    for (qsizetype i = 0; i < count; ++i) {
        text[k++] = kHexDigits[bytes[i] >> 4];
        text[k++] = kHexDigits[bytes[i] & 0xF];
        text[k++] = ' ';
    }
    // Dropping the blank applies only to a full line (47 characters). A shorter last line keeps
    // the blank after its last byte.
    if (count == kBytesPerLine)
        --k;
    return QString::fromLatin1(text, k);
}

int CHexDumpModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // rowCount is an int, so an image needing more lines than INT_MAX shows only the first INT_MAX
    // rows.
    return static_cast<int>(qMin<qsizetype>(LineCount(m_image.size()), INT_MAX));
}

int CHexDumpModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CHexDumpModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return QVariant();
    // checkIndex also rejects a row or column outside rowCount/columnCount and an index of another
    // model, so LineText never gets a line that does not exist.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (index.column() == AddressColumn)
        return AddressText(index.row());
    return LineText(m_image, index.row());
}

QVariant CHexDumpModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical sections and unknown columns give no header, so the view shows its own row numbers.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return section == AddressColumn ? QCoreApplication::translate("CHexDumpModel", "地址")
                                        : QCoreApplication::translate("CHexDumpModel", "数据");
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}

Qt::ItemFlags CHexDumpModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

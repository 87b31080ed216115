// The firmware image as a hexadecimal dump: one row per 16 bytes, column 0
// the line's start offset ("%.8X"), column 1 the bytes ("%.2X" separated by
// one blank; a full line has no blank after its 16th byte, a shorter last
// line has one after every byte). The header row of the grid ("地址",
// "数据") is the model's horizontal header.
//
// Rows are formatted when the view asks for them; the model keeps only the
// image (shared with its owner, not copied), so a large image opens at once
// whatever its size. Qt Core only: tested without a display.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>

class CHexDumpModel : public QAbstractTableModel {
public:
    static constexpr int kBytesPerLine = 16;
    enum Column { AddressColumn = 0, DataColumn = 1, ColumnCount = 2 };

    explicit CHexDumpModel(QObject* parent = nullptr);

    // Replaces the image (a model reset). The bytes are shared with the
    // caller's QByteArray, not copied.
    void SetImage(const QByteArray& image);
    const QByteArray& Image() const { return m_image; }

    // Lines needed for length bytes: length / 16, plus one for a shorter
    // last line. 0 for an empty image.
    static qsizetype LineCount(qsizetype length);
    // "00000060" for line 6.
    static QString AddressText(qsizetype line);
    // The bytes of line `line` of image as shown; empty when the line does
    // not exist.
    static QString LineText(const QByteArray& image, qsizetype line);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole (and AccessibleTextRole) of a valid cell; anything else is
    // an invalid QVariant.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // "地址" and "数据", centred; no vertical header texts.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Enabled and selectable, never editable: nothing is read back.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QByteArray m_image;
};

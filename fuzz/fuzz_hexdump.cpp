// A firmware image ("*.bin", any bytes) as the firmware update dialog takes
// it: read from its file, shown in the hexadecimal view's model, and cut
// into the update's frames. Whatever the bytes: the file reads back whole;
// the model has one row per 16 bytes, each row's address is its offset in
// eight (or more) upper-case hexadecimal digits and its text gives back
// exactly the row's bytes in the dump's format; cells outside the model
// are empty; and the update's data frames carry the image in order, 56
// bytes at most each, with the checksum of all its bytes.
//
// Input: the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QByteArray>
#include <QString>

#include "firmwareimage.h"
#include "hexdumpmodel.h"
#include "softupdate.h"

#include "fuzzcheck.h"
#include "fuzzscratch.h"

namespace {

int HexValue(QChar c)
{
    const char a = c.toLatin1();
    if (a >= '0' && a <= '9')
        return a - '0';
    if (a >= 'A' && a <= 'F')
        return a - 'A' + 10;
    return -1;  // lower case is not the dump's format either
}

// Checks one row's texts against the bytes it shows.
void CheckRow(const CHexDumpModel& model, int row, const QByteArray& image)
{
    const QString address = model.data(model.index(row, CHexDumpModel::AddressColumn)).toString();
    FUZZ_CHECK(address.size() >= 8);
    uint64_t offset = 0;
    for (QChar c : address) {
        FUZZ_CHECK(HexValue(c) >= 0);
        offset = offset * 16 + static_cast<uint64_t>(HexValue(c));
    }
    FUZZ_CHECK(offset == static_cast<uint64_t>(row) * 16);

    const QString text = model.data(model.index(row, CHexDumpModel::DataColumn)).toString();
    FUZZ_CHECK(model.data(model.index(row, CHexDumpModel::DataColumn), Qt::AccessibleTextRole).toString() == text);
    const qsizetype start = static_cast<qsizetype>(row) * 16;
    const qsizetype count = qMin<qsizetype>(16, image.size() - start);
    FUZZ_CHECK(count > 0);
    // "XX XX ... XX" for a full row, "XX XX " (a blank after every byte) for
    // a shorter last one.
    FUZZ_CHECK(text.size() == (count == 16 ? 47 : 3 * count));
    for (qsizetype i = 0; i < count; ++i) {
        const int hi = HexValue(text.at(3 * i)), lo = HexValue(text.at(3 * i + 1));
        FUZZ_CHECK(hi >= 0 && lo >= 0);
        FUZZ_CHECK(static_cast<uint8_t>(hi * 16 + lo) == static_cast<uint8_t>(image.at(start + i)));
        if (3 * i + 2 < text.size())
            FUZZ_CHECK(text.at(3 * i + 2) == QLatin1Char(' '));
    }
}

// A controller that takes every frame and keeps the data frames' bytes.
class RecordingLink : public IFirmwareLink {
public:
    int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int) override
    {
        if (frame->stage == ZORV_FW_BEGIN)
            size = frame->value;
        if (frame->stage == ZORV_FW_DATA) {
            FUZZ_CHECK(frame->length >= 1 && frame->length <= ZORV_FW_CHUNK);
            FUZZ_CHECK(frame->value == static_cast<uint32_t>(data.size()));
            data.append(reinterpret_cast<const char*>(frame->data), frame->length);
        }
        if (frame->stage == ZORV_FW_VERIFY)
            checksum = frame->value;
        reply->stage = frame->stage;
        reply->status = 1;
        return 3;
    }
    bool GetStatus() override { return true; }
    int CloseDevice() override { return 1; }
    int OpenDevice() override { return 1; }

    uint32_t size = 0xFFFFFFFFu;
    uint32_t checksum = 0;
    QByteArray data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratchFile scratch("a.bin");
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = scratch.Write(bytes);

    const FirmwareImageFile file = LoadFirmwareImage(path);
    FUZZ_CHECK(file.status == FirmwareImageFile::Loaded);
    FUZZ_CHECK(FirmwareImageMessage(file).isEmpty());
    FUZZ_CHECK(file.image == bytes);

    CHexDumpModel model;
    model.SetImage(file.image);
    const int rows = model.rowCount();
    FUZZ_CHECK(rows == static_cast<int>((size + 15) / 16));
    FUZZ_CHECK(model.columnCount() == 2);
    for (int row = 0; row < rows; ++row)
        CheckRow(model, row, bytes);
    // Outside the model and in other roles: nothing.
    FUZZ_CHECK(!model.data(model.index(rows, 0)).isValid());
    FUZZ_CHECK(!model.data(model.index(0, 2)).isValid());
    FUZZ_CHECK(CHexDumpModel::LineText(bytes, rows).isEmpty());
    FUZZ_CHECK(CHexDumpModel::LineText(bytes, -1).isEmpty());
    if (rows > 0)
        FUZZ_CHECK(!model.data(model.index(0, 1), Qt::EditRole).isValid());

    // The update's frames carry the image.
    RecordingLink link;
    CSoftUpdateEngine engine(link);
    engine.SetSleep([](int) {});
    int lastProgress = 0;
    engine.SetProgress([&](int percent) {
        FUZZ_CHECK(percent >= lastProgress && percent <= 100);
        lastProgress = percent;
    });
    engine.SetImage(file.image);
    FUZZ_CHECK(engine.Run() == SoftUpdOutcome::Done);
    FUZZ_CHECK(link.size == static_cast<uint32_t>(size));
    FUZZ_CHECK(link.data == bytes);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    FUZZ_CHECK(link.checksum == sum);
    FUZZ_CHECK(engine.BytesSent() == static_cast<uint32_t>(size));
    FUZZ_CHECK(lastProgress == 100);
    return 0;
}

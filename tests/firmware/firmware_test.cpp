// The widget-free parts of the firmware update: the hex dump model (its line
// format, header, row count, and a randomized comparison with a plain
// printf-based reference), the image file reader and its messages, and the
// bytes the engine sends in the stages that carry nothing but their code.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "firmwareimage.h"
#include "hexdumpmodel.h"
#include "softupdate.h"

#include "../support/qtprinters.h"

namespace {

// Bytes 0, 1, 2, … (mod 256): every line's text can be written down by hand.
QByteArray Counting(int n)
{
    // Starts zero-filled, then byte i gets i & 0xFF. A 4096-byte image therefore wraps sixteen
    // times, and its last line reads F0 to FF.
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(i & 0xFF);
    return b;
}

// Reads one cell as text. An index outside the model gives an invalid QVariant, which turns into
// an empty string.
QString Cell(const CHexDumpModel& m, int row, int column, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, column), role).toString();
}

// ---- hex dump model -----------------------------------------------------------------

struct LineCase {
    // The image length to load, the expected row count, and the expected address and data text of
    // the last row.
    int length;
    int rows;
    const char* lastAddress;
    const char* lastLine;
};

// Names each parameterized case by its length in gtest output.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.length << " bytes";
}

class HexDumpLines : public ::testing::TestWithParam<LineCase> {};

// The row count is the length divided by 16, rounded up. An empty image has no last row to check,
// so the test returns after the counts.
TEST_P(HexDumpLines, RowCountAndLastLine)
{
    const LineCase& c = GetParam();
    CHexDumpModel model;
    model.SetImage(Counting(c.length));
    ASSERT_EQ(model.rowCount(), c.rows);
    EXPECT_EQ(model.columnCount(), 2);
    if (c.rows == 0)
        return;
    EXPECT_EQ(Cell(model, c.rows - 1, 0), QLatin1String(c.lastAddress));
    EXPECT_EQ(Cell(model, c.rows - 1, 1), QLatin1String(c.lastLine));
}

// A line shorter than 16 bytes puts a blank after each byte, including the last one, while a full
// line has none at its end. For example, 17 bytes give two rows, and the second row, at 0x10,
// reads "10 ".
INSTANTIATE_TEST_SUITE_P(
    Lengths, HexDumpLines,
    ::testing::Values(LineCase{0, 0, "", ""}, LineCase{1, 1, "00000000", "00 "},
                      LineCase{15, 1, "00000000", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E "},
                      LineCase{16, 1, "00000000", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
                      LineCase{17, 2, "00000010", "10 "},
                      // The grid of a 100-byte image: header and 7 lines, the last one at
                      // 0x60 with four bytes, each followed by a blank.
                      LineCase{100, 7, "00000060", "60 61 62 63 "},
                      LineCase{112, 7, "00000060", "60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F"},
                      LineCase{113, 8, "00000070", "70 "},
                      LineCase{4096, 256, "00000FF0", "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF"}));

// Bytes of 0x80 and above must print as two digits such as FF, not as sign-extended values. The
// 18-byte image gives one full line and one two-byte line.
TEST(HexDumpModel, FullLinesHaveNoTrailingBlankAndBytesAreUnsigned)
{
    CHexDumpModel model;
    model.SetImage(QByteArray::fromHex("ff807f01abcdef10fedcba9876543210"
                                       "80ff"));
    EXPECT_EQ(Cell(model, 0, 0), QStringLiteral("00000000"));
    EXPECT_EQ(Cell(model, 0, 1), QStringLiteral("FF 80 7F 01 AB CD EF 10 FE DC BA 98 76 54 32 10"));
    EXPECT_EQ(Cell(model, 1, 0), QStringLiteral("00000010"));
    EXPECT_EQ(Cell(model, 1, 1), QStringLiteral("80 FF "));
    // The same text for assistive technology.
    EXPECT_EQ(Cell(model, 1, 1, Qt::AccessibleTextRole), QStringLiteral("80 FF "));
}

// Only horizontal sections 0 and 1 have headers. Section 2, section -1 and any vertical section
// give an invalid QVariant.
TEST(HexDumpModel, HeaderIsAddressAndDataCentred)
{
    CHexDumpModel model;
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("地址"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("数据"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::Alignment(Qt::AlignCenter));
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(-1, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
}

// A 20-byte image has rows 0 and 1 only. The model refuses edits and answers only the display
// role, plus the accessible text role tested above.
TEST(HexDumpModel, DisplayOnlyAndNothingOutsideTheImage)
{
    CHexDumpModel model;
    model.SetImage(Counting(20));
    const QModelIndex cell = model.index(1, 1);
    EXPECT_FALSE(model.flags(cell) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(cell) & Qt::ItemIsEnabled);
    EXPECT_FALSE(model.setData(cell, QStringLiteral("00"), Qt::EditRole));
    EXPECT_EQ(Cell(model, 1, 1), QStringLiteral("10 11 12 13 "));

    EXPECT_FALSE(model.index(2, 0).isValid());
    EXPECT_FALSE(model.data(model.index(2, 0)).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_FALSE(model.data(cell, Qt::EditRole).isValid());
    EXPECT_FALSE(model.data(cell, Qt::DecorationRole).isValid());
    EXPECT_EQ(model.rowCount(cell), 0);  // a table: no children
    // LineText answers an empty string for a line past the image or a negative line.
    EXPECT_EQ(CHexDumpModel::LineText(model.Image(), 2), QString());
    EXPECT_EQ(CHexDumpModel::LineText(model.Image(), -1), QString());
}

TEST(HexDumpModel, AddressesKeepEightDigitsUpToTheLargestImage)
{
    EXPECT_EQ(CHexDumpModel::AddressText(0), QStringLiteral("00000000"));
    EXPECT_EQ(CHexDumpModel::AddressText(1), QStringLiteral("00000010"));
    EXPECT_EQ(CHexDumpModel::AddressText(0xABCDE), QStringLiteral("00ABCDE0"));
    // The last line of a 4 GiB - 1 image.
    EXPECT_EQ(CHexDumpModel::AddressText(0x0FFFFFFF), QStringLiteral("FFFFFFF0"));
    // 0xFFFFFFFF bytes round up to 0x10000000 lines of 16.
    EXPECT_EQ(CHexDumpModel::LineCount(0xFFFFFFFFll), 0x10000000);
}

TEST(HexDumpModel, TheImageIsSharedNotCopied)
{
    // 1 << 20 bytes is 65536 lines, the last at 0xFFFF0. Equal constData pointers show the model
    // holds the same shared buffer.
    const QByteArray image = Counting(1 << 20);
    CHexDumpModel model;
    model.SetImage(image);
    EXPECT_EQ(model.Image().constData(), image.constData());
    EXPECT_EQ(model.rowCount(), 65536);
    EXPECT_EQ(Cell(model, 65535, 0), QStringLiteral("000FFFF0"));
}

TEST(HexDumpModel, ResetsAreConsistentForViews)
{
    CHexDumpModel model;
    // The tester checks every signal and count around each reset and stops the test at once on a
    // mismatch. The last image, 33 bytes, gives 3 rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int n : {0, 100, 16, 0, 1, 33})
        model.SetImage(Counting(n));
    EXPECT_EQ(model.rowCount(), 3);
}

// What printf makes of the same bytes, line by line: the reference the
// model must match for any image.
std::string ReferenceAddress(int line)
{
    char text[16];
    // The address is line * 16 as eight uppercase hex digits.
    std::snprintf(text, sizeof text, "%.8X", static_cast<unsigned>(line * 16));
    return text;
}

std::string ReferenceLine(const std::vector<unsigned char>& bytes, int line)
{
    // Line n covers bytes 16n up to 16n + 16, cut off at the end of the image.
    const size_t start = static_cast<size_t>(line) * 16;
    const size_t end = std::min(bytes.size(), start + 16);
    std::string text;
    for (size_t i = start; i < end; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%.2X", bytes[i]);
        text += hex;
        // On a short line every byte gets a blank; on a full line only the first 15 do. Two bytes
        // 0x80 0xFF thus give "80 FF ".
        if (end - start < 16 || i + 1 < end)
            text += ' ';
    }
    return text;
}

TEST(HexDumpModel, RandomImagesMatchThePrintfReference)
{
    // The fixed seed makes a failure repeat on every run. Lengths from 0 to 700 cover empty
    // images, partial lines and full last lines.
    std::mt19937 random(20240917u);
    std::uniform_int_distribution<int> length(0, 700);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round) {
        const int n = length(random);
        std::vector<unsigned char> bytes(static_cast<size_t>(n));
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(byte(random));
        CHexDumpModel model;
        model.SetImage(QByteArray(reinterpret_cast<const char*>(bytes.data()), n));
        // Rounds up: n = 17 gives 2 lines, and n = 0 gives none.
        const int lines = (n + 15) / 16;
        ASSERT_EQ(model.rowCount(), lines) << "length " << n;
        for (int line = 0; line < lines; ++line) {
            ASSERT_EQ(Cell(model, line, 0).toStdString(), ReferenceAddress(line)) << "length " << n;
            ASSERT_EQ(Cell(model, line, 1).toStdString(), ReferenceLine(bytes, line))
                << "length " << n << " line " << line;
        }
        // Indexes around the edges never reach outside the image.
        for (int row : {-1, lines, lines + 1})
            for (int column : {-1, 0, 1, 2})
                EXPECT_FALSE(model.data(model.index(row, column)).isValid());
    }
}

// ---- image files -------------------------------------------------------------------

class FirmwareFile : public ::testing::Test {
protected:
    // Every file test needs the temporary directory, so a failure to create it stops the test
    // there.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // Writes the bytes and returns the full path. The file is closed when f goes out of scope,
    // before the loader opens it.
    QString Write(const char* name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir m_dir;
};

TEST_F(FirmwareFile, ReadsEveryByteAsItIs)
{
    // CR, LF, 0x1A and an embedded NUL must come back unchanged, with no text-mode translation and
    // no stop at the NUL: 256 + 7 = 263 bytes.
    const QByteArray bytes = Counting(256) + QByteArray("\r\n\x1a\0end", 7);
    const FirmwareImageFile file = LoadFirmwareImage(Write("fw.bin", bytes));
    ASSERT_EQ(file.status, FirmwareImageFile::Loaded);
    EXPECT_EQ(file.image, bytes);
    EXPECT_EQ(file.size, 263u);
    EXPECT_EQ(FirmwareImageMessage(file), QString());
}

TEST_F(FirmwareFile, AnEmptyFileLoadsEmpty)
{
    const FirmwareImageFile file = LoadFirmwareImage(Write("empty.bin", QByteArray()));
    EXPECT_EQ(file.status, FirmwareImageFile::Loaded);
    EXPECT_TRUE(file.image.isEmpty());
}

TEST_F(FirmwareFile, ANonAsciiPathIsFound)
{
    const FirmwareImageFile file = LoadFirmwareImage(Write("固件 v2.bin", QByteArray("\x01\x02", 2)));
    ASSERT_EQ(file.status, FirmwareImageFile::Loaded);
    EXPECT_EQ(file.image, QByteArray("\x01\x02", 2));
}

struct FailureCase {
    // Which file to set up, and the status and error number the loader must report for it.
    const char* what;
    FirmwareImageFile::Status status;
    int error;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.what;
}

class FirmwareFileFailure : public FirmwareFile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FirmwareFileFailure, NamesTheSystemsReason)
{
    const FailureCase& c = GetParam();
    // Builds a path that does not exist, a directory, or a FIFO, depending on the case name.
    QString path;
    if (std::strcmp(c.what, "missing") == 0) {
        path = Path("missing.bin");
    } else if (std::strcmp(c.what, "directory") == 0) {
        path = Path("dir.bin");
        ASSERT_TRUE(QDir().mkdir(path));
    } else {
        // A pipe nobody writes to: refused at once instead of hanging.
        path = Path("pipe.bin");
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    const FirmwareImageFile file = LoadFirmwareImage(path);
    EXPECT_EQ(file.status, c.status);
    EXPECT_EQ(file.error, c.error);
    EXPECT_TRUE(file.image.isEmpty());
    // The message must carry the error number and the system's text for it.
    const QString expected = QStringLiteral("文件操作失败的原因是:%1（%2）")
                                 .arg(c.error)
                                 .arg(QString::fromLocal8Bit(std::strerror(c.error)));
    EXPECT_EQ(FirmwareImageMessage(file), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, FirmwareFileFailure,
                         ::testing::Values(FailureCase{"missing", FirmwareImageFile::OpenFailed, 2},
                                           FailureCase{"directory", FirmwareImageFile::ReadFailed, 21},
                                           FailureCase{"pipe", FirmwareImageFile::ReadFailed, 22}));

TEST_F(FirmwareFile, AnImageBeyondWhatTheLoaderTakesIsRefusedWithoutReadingIt)
{
    // Sparse: takes no disk space, and the reader must not allocate it.
    for (const qint64 size : {4194305ll, 4294967296ll}) {
        QFile f(Path("huge.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        f.close();
        const FirmwareImageFile file = LoadFirmwareImage(f.fileName());
        EXPECT_EQ(file.status, FirmwareImageFile::TooLarge);
        EXPECT_EQ(file.size, uint64_t(size));
        EXPECT_TRUE(file.image.isEmpty());
        EXPECT_EQ(FirmwareImageMessage(file),
                  QStringLiteral("文件太大，无法更新：%1 字节，固件最多 4194304 字节。").arg(size));
    }
    // The largest image the loader takes loads whole.
    QFile f(Path("largest.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Exactly 4194304 bytes, the limit itself, must load in full.
    ASSERT_TRUE(f.resize(4194304));
    f.close();
    const FirmwareImageFile largest = LoadFirmwareImage(f.fileName());
    EXPECT_EQ(largest.status, FirmwareImageFile::Loaded);
    EXPECT_EQ(largest.image.size(), 4194304);
}

// ---- engine: the frames of stages 1 and 5 ------------------------------------------

class RecordingLink : public IFirmwareLink {
public:
    // Keeps a copy of every frame and answers each one with its own stage, status 1 and result 3.
    std::vector<SoftUpdFrame> frames;
    int TransmitSoftUpdate(const SoftUpdFrame* f, SoftUpdReply* r, int) override
    {
        frames.push_back(*f);
        r->stage = f->stage;
        r->status = 1;
        return 3;
    }
    // Always present, and closing and opening always succeed, so the run takes no fault path.
    bool GetStatus() override { return true; }
    int CloseDevice() override { return 1; }
    int OpenDevice() override { return 1; }
};

TEST(SoftUpdateFrames, PrepareAndFinishCarryZerosAfterTheStageByte)
{
    RecordingLink link;
    CSoftUpdateEngine engine(link);
    // A no-op sleep, so the waits of stages 1 and 5 take no real time.
    engine.SetSleep([](int) {});
    QByteArray image(100, '\xA5');
    engine.SetImage(image);
    ASSERT_EQ(engine.Run(), SoftUpdOutcome::Done);
    // A 100-byte image goes as six frames: prepare, size, two data frames of 56 and 44 bytes,
    // checksum, finish.
    ASSERT_EQ(link.frames.size(), 6u);
    const unsigned char zeros[sizeof(SoftUpdFrame)] = {};
    // Frames 0 and 5 are stages 1 and 5. Every byte after their stage byte must be zero.
    for (size_t i : {size_t(0), size_t(5)}) {
        const auto* raw = reinterpret_cast<const unsigned char*>(&link.frames[i]);
        EXPECT_EQ(raw[0], i == 0 ? 1 : 5);
        EXPECT_EQ(std::memcmp(raw + 1, zeros, sizeof(SoftUpdFrame) - 1), 0) << "frame " << i;
    }
    // The checksum frame before it did carry the sum: 100 * 0xA5.
    uint32_t sum = 0;
    // The checksum sits in the four bytes right after the stage byte and is read in host byte
    // order: 100 * 165 = 16500.
    std::memcpy(&sum, reinterpret_cast<const unsigned char*>(&link.frames[4]) + 1, 4);
    EXPECT_EQ(sum, 16500u);
}

}  // namespace

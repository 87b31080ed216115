// Trigger records as the editor builds, checks, shows and stores them.
#include <gtest/gtest.h>

#include <cstring>

#include <QFile>
#include <QTemporaryDir>

#include "../support/filebytes.h"
#include "../support/qtprinters.h"
#include "trigsettings.h"

namespace {

// Upper-case hex of the record's bytes in memory order. The expectations below show words low byte
// first, so 0x0400 prints as "0004".
QByteArray RecordBytes(const void* data, size_t size)
{
    return QByteArray(static_cast<const char*>(data), static_cast<int>(size)).toHex().toUpper();
}

// Fills the fields in declaration order: four mask/level pairs.
PortInTrigNor Nor(uint16_t sm, uint16_t sl, uint16_t pm, uint16_t pl, uint16_t tm, uint16_t tl, uint16_t rm,
                  uint16_t rl)
{
    return PortInTrigNor{sm, sl, pm, pl, tm, tl, rm, rl};
}

// Compares the records byte for byte.
bool SameNor(const PortInTrigNor& a, const PortInTrigNor& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(TrigNor, AllListsAtNoPortGiveBit10MasksAndNoEdges)
{
    // A default selection has every port list on "无", which is bit 10 (0x0400) in each mask, and
    // every edge on 从1到0, so every level is 0.
    const PortInTrigNor nor = trig::BuildNor(trig::NorSelection());
    EXPECT_EQ(RecordBytes(&nor, sizeof nor), QByteArray("00040000000400000004000000040000"));
}

TEST(TrigNor, TheStartRuleHoldsBothOfItsPorts)
{
    trig::NorSelection sel;
    // Worked numbers: the start mask is PI2's bit 1 plus the and-start PI5's bit 4, giving 0x0012.
    // Only PI2 rises, so the start level is 0x0002. Pause PI10 is 0x0200 in both words. Stop stays
    // on "无" at 0x0400. Reset PI1 with 从1到0 gives 0x0001 and 0.
    sel.port[trig::kStart] = 1;  // PI2, 从0到1
    sel.edge[trig::kStart] = 1;
    sel.port[trig::kAndStart] = 4;  // PI5, 从1到0
    sel.port[trig::kPause] = 9;     // PI10, 从0到1
    sel.edge[trig::kPause] = 1;
    sel.port[trig::kReset] = 0;
    const PortInTrigNor nor = trig::BuildNor(sel);
    EXPECT_TRUE(SameNor(nor, Nor(0x0012, 0x0002, 0x0200, 0x0200, 0x0400, 0, 0x0001, 0)));
    // "无" with 从0到1 keeps bit 10 in the level word too.
    trig::NorSelection none;
    none.edge[trig::kStop] = 1;
    EXPECT_EQ(V(trig::BuildNor(none).stopLevel), 0x0400);
}

TEST(TrigNor, LoadTimeBoundsReplaceWholeWords)
{
    // Each pair is bounded on its own. The stop mask 0x07FF is over 0x400, so it becomes 0x0400.
    // The start mask 0x0601 is over 0x600, so it becomes 0x0600.
    const struct {
        PortInTrigNor in;
        PortInTrigNor out;
    } cases[] = {
        // Within bounds: kept as stored.
        {Nor(0x0012, 0x0002, 0x0400, 0x0400, 0x0200, 0x0200, 0x0001, 0),
         Nor(0x0012, 0x0002, 0x0400, 0x0400, 0x0200, 0x0200, 0x0001, 0)},
        // Stop mask 0x0500 becomes 0x0400.
        {Nor(0x0400, 0, 0x0400, 0, 0x0500, 0, 0x0400, 0), Nor(0x0400, 0, 0x0400, 0, 0x0400, 0, 0x0400, 0)},
        // Start words bounded by 0x600, the others by 0x400; levels become 0.
        {Nor(0x0601, 0x0601, 0x0401, 0x0401, 0x07FF, 0x0500, 0x0402, 0x0403),
         Nor(0x0600, 0, 0x0400, 0, 0x0400, 0, 0x0400, 0)},
        // Only the low 11 bits are compared.
        {Nor(0x8600, 0xF001, 0x8001, 0x0800, 0x0000, 0, 0x0400, 0),
         Nor(0x8600, 0xF001, 0x8001, 0x0800, 0x0000, 0, 0x0400, 0)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SameNor(trig::CheckNor(c.in), c.out)) << RecordBytes(&c.in, sizeof c.in).constData();
}

TEST(TrigNor, ShownByTheLowestBitsOfTheMasks)
{
    trig::NorSelection sel;
    // Each rule's port is the lowest mask bit among 0-10, and its edge is whether the level has
    // that bit. The start mask's next set bit gives the and-start port. For example, reset 0x0006
    // has lowest bit 1 → PI2, and level 0x0004 lacks bit 1 → 从1到0.
    trig::ShowNor(Nor(0x0012, 0x0002, 0x0200, 0x0200, 0x0400, 0x0400, 0x0006, 0x0004), &sel);
    EXPECT_EQ(sel.port[trig::kStart], 1);
    EXPECT_EQ(sel.edge[trig::kStart], 1);
    EXPECT_EQ(sel.port[trig::kAndStart], 4);
    EXPECT_EQ(sel.edge[trig::kAndStart], 0);
    EXPECT_EQ(sel.port[trig::kPause], 9);
    EXPECT_EQ(sel.edge[trig::kPause], 1);
    EXPECT_EQ(sel.port[trig::kStop], 10);
    EXPECT_EQ(sel.edge[trig::kStop], 1);
    EXPECT_EQ(sel.port[trig::kReset], 1);  // lowest of bits 1 and 2
    EXPECT_EQ(sel.edge[trig::kReset], 0);

    // Masks without a bit among 0-10 leave the lists; a single start bit
    // leaves the and-start lists.
    trig::NorSelection kept;
    kept.port[trig::kAndStart] = 7;
    kept.port[trig::kPause] = 3;
    kept.edge[trig::kPause] = 1;
    trig::NorSelection shown = kept;
    // Start 0x0001 gives PI1 and has no second bit. Pause has only bit 11. Stop is 0, and reset
    // has only bit 15. Each of these leaves the given lists as they were.
    trig::ShowNor(Nor(0x0001, 0, 0x0800, 0x0800, 0, 0, 0x8000, 0), &shown);
    EXPECT_EQ(shown.port[trig::kStart], 0);
    EXPECT_EQ(shown.port[trig::kAndStart], 7);
    EXPECT_EQ(shown.port[trig::kPause], 3);
    EXPECT_EQ(shown.edge[trig::kPause], 1);
    EXPECT_EQ(shown.port[trig::kStop], 10);
    EXPECT_EQ(shown.port[trig::kReset], 10);
}

TEST(TrigAdv, EntriesAndTheirRowTexts)
{
    // Controls are given as port, edge, type, output bits, offset, jump and operation.
    const struct {
        const char* name;
        trig::AdvControls controls;
        PortInTrigAdv entry;
        const char* level;
        const char* mask;
        const char* type;
        const char* value;
    } cases[] = {
        {"PI4 从0到1, PO1 and PO3, 或操作",
         {3, 1, 0, 0x0005, 0, 0, 1},
         {0x0008, 0x0008, 0x0805, 0x0000},
         "0000001000",
         "0000001000",
         "端口输出",
         "或操作:0000000101"},
        {"no port",
         {10, 1, 0, 0x0200, 0, 0, 0},
         {0, 0, 0x0600, 0},
         "0000000000",
         "0000000000",
         "端口输出",
         "设置操作:1000000000"},
        {"PI10 从1到0, 与操作",
         {9, 0, 0, 0x03FF, 0, 0, 2},
         {0x0200, 0, 0x0FFF, 0},
         "0000000000",
         "1000000000",
         "端口输出",
         "与操作:1111111111"},
        {"jump 25",
         {0, 0, 2, 0x0001, -5, 25, 0},
         {0x0001, 0, 25, 0x4000},
         "0000000000",
         "0000000001",
         "动作序列跳转",
         "25"},
        {"offset -7",
         {2, 1, 1, 0, -7, 3, 0},
         {0x0004, 0x0004, 0xFFF9, 0x2000},
         "0000000100",
         "0000000100",
         "动作序列偏移",
         "-7"},
    };
    for (const auto& c : cases) {
        const PortInTrigAdv entry = trig::BuildAdv(c.controls);
        EXPECT_EQ(RecordBytes(&entry, sizeof entry), RecordBytes(&c.entry, sizeof c.entry)) << c.name;
        const trig::AdvRowTexts row = trig::RowTexts(entry);
        EXPECT_EQ(row.level, QString::fromUtf8(c.level)) << c.name;
        EXPECT_EQ(row.mask, QString::fromUtf8(c.mask)) << c.name;
        EXPECT_EQ(row.type, QString::fromUtf8(c.type)) << c.name;
        EXPECT_EQ(row.value, QString::fromUtf8(c.value)) << c.name;
        // And back: the controls the entry tells (no edge without a port).
        const trig::AdvControls back = trig::ControlsOfEntry(entry);
        EXPECT_EQ(back.port, c.controls.port) << c.name;
        EXPECT_EQ(back.edge, c.controls.port == trig::kPortNone ? 0 : c.controls.edge) << c.name;
        EXPECT_EQ(back.type, c.controls.type) << c.name;
        if (c.controls.type == ZORV_TRIGADV_PORTOUT) {
            EXPECT_EQ(back.poBits, c.controls.poBits) << c.name;
            EXPECT_EQ(back.op, c.controls.op) << c.name;
        } else if (c.controls.type == ZORV_TRIGADV_OFFSET) {
            EXPECT_EQ(back.offset, c.controls.offset) << c.name;
        } else {
            EXPECT_EQ(back.jump, c.controls.jump) << c.name;
        }
    }
}

TEST(TrigAdv, RowTextsOfDamagedEntries)
{
    // Operation codes 0 and 4-7 read as "设置操作".
    for (uint16_t op : {0, 4, 7}) {
        // The value's low bits 0x3 still show as output bits. Only the operation name falls back
        // for codes 0 and 4-7.
        const PortInTrigAdv entry{1, 0, static_cast<uint16_t>((op << 10) | 0x3), 0};
        EXPECT_EQ(trig::RowTexts(entry).value, QStringLiteral("设置操作:0000000011")) << op;
    }
    // Type word 0xA000 is type 5, which has no name: it is shown by number, and its value is shown
    // raw.
    const PortInTrigAdv type5{0, 0, 42, 0xA000};
    EXPECT_EQ(trig::RowTexts(type5).type, QStringLiteral("类型5"));
    EXPECT_EQ(trig::RowTexts(type5).value, QStringLiteral("42"));
    // Padded to at least ten digits but never cut, so bit 10 gives an eleventh digit.
    EXPECT_EQ(trig::Binary10(0x0401), QStringLiteral("10000000001"));  // all bits are shown
}

// ---- settings file --------------------------------------------------------------

class TrigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh temporary folder per test, so no settings file carries over between tests.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("PITrgInfo.ini"));
    }
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(TrigFileTest, WritesTheThreeKeys)
{
    trig::AdvControls c{3, 1, 1, 0x0205, -7, 25, 2};
    ASSERT_TRUE(trig::WriteNor(m_path, Nor(0x0012, 0x0002, 0x0400, 0, 0x0200, 0, 0x0400, 0)));
    ASSERT_TRUE(trig::WriteAdvInfo(m_path, c));
    // One entry: the count byte is 1, and the nine slots left of the ten 8-byte slots are written
    // as zeros.
    ASSERT_TRUE(trig::WriteAdvList(m_path, {PortInTrigAdv{0x0008, 0x0008, 0x0805, 0x0000}}));
    // Nor bytes add up to 0x12+0x02+0x04+0x02+0x04 = 0x1E. AdvInfo: edge 0x0008,
    // port 0x0008, type 1, 0, PO 0x0205, offset 0xFFF9, jump 25, op 2, 0:
    // 8+8+1+5+2+0xF9+0xFF+0x19+2 = 0x22B. List: 1, then 08 00 08 00 05 08 00 00
    // and 72 zero bytes: 0x1E.
    EXPECT_EQ(ReadAll(m_path), QByteArray("[PITrgInfo]\r\n"
                                          "PITrgNorInfo=120002000004000000020000000400001E\r\n"
                                          "PITrgAdvInfo=0800080001000502F9FF19000200"
                                          "2B\r\n"
                                          "PITrgAdvList=010800080005080000") +
                                   QByteArray(144, '0') + QByteArray("1E\r\n"));
}

TEST_F(TrigFileTest, ReadsBackWithTheLoadTimeChecks)
{
    // The range ends, offset -1000 and jump 1000, with port 9 must read back unchanged.
    const trig::AdvControls written{9, 1, 2, 0x03FF, -1000, 1000, 2};
    ASSERT_TRUE(trig::WriteAdvInfo(m_path, written));
    trig::AdvControls read;
    ASSERT_TRUE(trig::ReadAdvInfo(m_path, &read));
    EXPECT_TRUE(read == written);

    // Type 3, offset 1001, jump -1, operation 3, port word without a port
    // bit: the checks put each back.
    const trig::AdvControls damaged{-1, 1, 3, 0xFC01, 1001, -1, 3};
    ASSERT_TRUE(trig::WriteAdvInfo(m_path, damaged));
    trig::AdvControls checked;
    // Preset so that values the checks leave alone stay visible after the read.
    checked.port = 4;
    checked.edge = 1;
    ASSERT_TRUE(trig::ReadAdvInfo(m_path, &checked));
    EXPECT_EQ(checked.port, 4);  // kept: no port bit stored
    EXPECT_EQ(checked.edge, 1);
    EXPECT_EQ(checked.type, 0);
    EXPECT_EQ(checked.offset, 0);
    EXPECT_EQ(checked.jump, 0);
    EXPECT_EQ(checked.op, 0);
    // Only the low ten output bits are kept: 0xFC01 & 0x03FF = 0x0001.
    EXPECT_EQ(checked.poBits, 0x0001);
}

TEST_F(TrigFileTest, ListsOfMoreThanTenCountAsEmpty)
{
    std::vector<PortInTrigAdv> entries;
    for (uint16_t i = 0; i < 10; ++i)
        entries.push_back(PortInTrigAdv{uint16_t(1u << i), 0, i, 0x4000});
    ASSERT_TRUE(trig::WriteAdvList(m_path, entries));
    std::vector<PortInTrigAdv> read;
    ASSERT_TRUE(trig::ReadAdvList(m_path, &read));
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(V(read[9].mask), 0x0200);

    // The same slots with the number 11 (checksum adjusted by hand: +10).
    QByteArray text = ReadAll(m_path);
    // 13 is the length of "PITrgAdvList=", so this points at the count byte.
    const int at = text.indexOf("PITrgAdvList=") + 13;
    ASSERT_EQ(text.mid(at, 2), QByteArray("0A"));
    text.replace(at, 2, "0B");
    // The checksum is the two hex digits just before the line end. Raising the count byte by one
    // raises the byte sum by one, taken modulo 256.
    const int sumAt = text.indexOf("\r\n", at) - 2;
    const int sum = text.mid(sumAt, 2).toInt(nullptr, 16);
    text.replace(sumAt, 2, QByteArray::number((sum + 1) & 0xFF, 16).rightJustified(2, '0').toUpper());
    WriteAll(m_path, text);
    // Filled beforehand to show that a count above ten empties the list instead of leaving it as
    // it was.
    read = entries;
    ASSERT_TRUE(trig::ReadAdvList(m_path, &read));
    EXPECT_TRUE(read.empty());
}

TEST_F(TrigFileTest, DamagedValuesAreNotRead)
{
    // Each value is damaged: the standard record's checksum is wrong, and the other two values are
    // far too short.
    WriteAll(m_path, "[PITrgInfo]\r\nPITrgNorInfo=0004000000040000000400000004000011\r\n"
                     "PITrgAdvInfo=00\r\nPITrgAdvList=0000\r\n");
    PortInTrigNor nor = Nor(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_FALSE(trig::ReadNor(m_path, &nor));  // checksum should be 10
    // A failed read leaves the record passed in untouched.
    EXPECT_TRUE(SameNor(nor, Nor(1, 2, 3, 4, 5, 6, 7, 8)));
    trig::AdvControls c;
    c.offset = 5;
    EXPECT_FALSE(trig::ReadAdvInfo(m_path, &c));
    EXPECT_EQ(c.offset, 5);
    std::vector<PortInTrigAdv> list(2);
    EXPECT_FALSE(trig::ReadAdvList(m_path, &list));
    EXPECT_EQ(list.size(), 2u);
}

// The input trigger editor in the main frame against the simulated
// controller: the records it sends, its list of extended entries with the
// context menu, and its settings file.
#include "configtest.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "config/trigsettingdlg.h"

namespace {

// Fixture for the input trigger editor. It drives the editor through its combo boxes, list rows
// and edits. m_frame and m_boxes come from FrameTest: m_frame holds the frame, and m_boxes
// collects the message boxes shown.
class TrigSettingTest : public FrameTest {
protected:
    // Connects a new frame to the simulated controller and opens the editor through its menu
    // command. It then empties the collected message boxes and the simulator's transfer log, so
    // each test sees only what its own clicks produce. EXPECT is used instead of ASSERT because a
    // fatal assertion can't return from a function that returns a value.
    CTrigSettingDlg* Connect()
    {
        CMainFrame* frame = NewFrame();
        frame->Session().ConnectDevice();
        EXPECT_TRUE(frame->Session().IsConnected());
        frame->OnCommand(res::ID_SET_TRIGGER);
        EXPECT_TRUE(frame->TrigSettingDlg()->isVisible());
        m_boxes.clear();
        zorvsim_log_clear();
        return frame->TrigSettingDlg();
    }

    // Chooses by index, not text. ASSERT_NE is allowed here because the helper returns void, but a
    // failure ends only this helper, not the calling test.
    static void Select(CTrigSettingDlg* dlg, int id, int entry)
    {
        QComboBox* combo = dlg->Combo(id);
        ASSERT_NE(combo, nullptr) << id;
        combo->setCurrentIndex(entry);
    }

    // Gives the four column texts of a top-level row. A missing row gives an empty list, so a
    // caller's comparison fails instead of dereferencing null.
    static QStringList RowTexts(CTrigSettingDlg* dlg, int row)
    {
        QTreeWidgetItem* item = dlg->List()->topLevelItem(row);
        if (!item)
            return {};
        return {item->text(0), item->text(1), item->text(2), item->text(3)};
    }

    // Selecting first makes the typed keys replace the old text instead of adding to it.
    static void SetText(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(TrigSettingTest, TheListsStartAtNoPortAndFallingEdges)
{
    // Each of the five port lists of the standard rules, and the extended list 1082, holds
    // PI1..PI10 at 0-9 and "无" at index 10, which is the starting choice.
    CTrigSettingDlg* dlg = Connect();
    for (int id : {33129, 33131, 33133, 33135, 33137, 1082}) {
        QComboBox* c = dlg->Combo(id);
        ASSERT_EQ(c->count(), 11) << id;
        EXPECT_EQ(c->itemText(0), QStringLiteral("PI1"));
        EXPECT_EQ(c->itemText(9), QStringLiteral("PI10"));
        EXPECT_EQ(c->currentText(), QStringLiteral("无")) << id;
    }
    // Each edge list has two entries, and index 0 (从1到0) is the default.
    for (int id : {33130, 33132, 33134, 33136, 33139, 1083}) {
        QComboBox* c = dlg->Combo(id);
        ASSERT_EQ(c->count(), 2) << id;
        EXPECT_EQ(c->currentText(), QStringLiteral("从1到0")) << id;
        EXPECT_EQ(c->itemText(1), QStringLiteral("从0到1"));
    }
    EXPECT_EQ(dlg->Combo(1084)->currentText(), QStringLiteral("端口输出"));
    EXPECT_EQ(dlg->Combo(1100)->currentText(), QStringLiteral("设置操作"));
    EXPECT_EQ(dlg->OffsetEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg->JumpEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 0);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("输入触发设置"));
}

TEST_F(TrigSettingTest, TheStandardRulesGoOutAsOneRecord)
{
    CTrigSettingDlg* dlg = Connect();
    // Button 1080 sends a single packet. After 0x5F come four mask/level pairs, each word low byte
    // first, so 0x0400 goes out as 0x00, 0x04.
    QTest::mouseClick(dlg->Button(1080), Qt::LeftButton);
    // Every rule at "无": masks 0x0400, levels 0.
    EXPECT_EQ(CommandPackets(), std::vector<QByteArray>{Bytes(
                                    {0x5F, 0x00, 0x04, 0, 0, 0x00, 0x04, 0, 0, 0x00, 0x04, 0, 0, 0x00, 0x04, 0, 0})});
    zorvsim_log_clear();
    Select(dlg, 33129, 1);  // start PI2 从0到1
    Select(dlg, 33130, 1);
    Select(dlg, 33131, 4);  // and PI5 从1到0
    Select(dlg, 33135, 9);  // stop PI10 从0到1
    Select(dlg, 33136, 1);
    QTest::mouseClick(dlg->Button(1080), Qt::LeftButton);
    // Worked numbers: the start mask is PI2's bit 1 plus PI5's bit 4, giving 0x0012. The start
    // level holds only PI2's bit (0x0002), since PI5 stays on 从1到0. The stop rule's PI10 sets bit
    // 9 (0x0200) in both its mask and level.
    EXPECT_EQ(CommandPackets(), std::vector<QByteArray>{Bytes({0x5F, 0x12, 0x00, 0x02, 0x00, 0x00, 0x04, 0, 0, 0x00,
                                                               0x02, 0x00, 0x02, 0x00, 0x04, 0, 0})});
    // Read back from the simulator, so the test checks what the controller kept, not only what was
    // sent.
    PortInTrigNor stored;
    zorvsim_get_trig_nor(&stored);
    EXPECT_EQ(V(stored.startMask), 0x0012);
    EXPECT_EQ(V(stored.stopLevel), 0x0200);
}

TEST_F(TrigSettingTest, AnExtendedEntryIsListedAndDownloaded)
{
    CTrigSettingDlg* dlg = Connect();
    Select(dlg, 1082, 3);  // PI4
    Select(dlg, 1083, 1);  // 从0到1
    Select(dlg, 1084, 0);  // 端口输出
    Select(dlg, 1100, 1);  // 或操作
    dlg->PoCheck(0)->setChecked(true);
    dlg->PoCheck(2)->setChecked(true);
    QTest::mouseClick(dlg->Button(1098), Qt::LeftButton);
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 1);
    // PI4 is bit 3, shown as ten binary digits in both the level and mask columns. PO1 and PO3
    // make the output bits 101.
    EXPECT_EQ(RowTexts(dlg, 0), (QStringList{"0000001000", "0000001000", "端口输出", "或操作:0000000101"}));

    // A jump of 25 on "无": mask and value 0, action value 25.
    Select(dlg, 1082, 10);
    Select(dlg, 1084, 2);
    SetText(dlg->JumpEdit(), QStringLiteral("25"));
    QTest::mouseClick(dlg->Button(1098), Qt::LeftButton);
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 2);
    EXPECT_EQ(RowTexts(dlg, 1), (QStringList{"0000000000", "0000000000", "动作序列跳转", "25"}));
    EXPECT_TRUE(CommandPackets().empty());  // nothing goes out before the download

    // Button 1081 sends one 0x64 packet per list entry. The second byte is the slot, followed by
    // the mask, level, value and type words, each low byte first. The jump 25 goes out as 0x19
    // with type word 0x4000.
    QTest::mouseClick(dlg->Button(1081), Qt::LeftButton);
    EXPECT_EQ(CommandPackets(),
              (std::vector<QByteArray>{Bytes({0x64, 0, 0x08, 0x00, 0x08, 0x00, 0x05, 0x08, 0x00, 0x00}),
                                       Bytes({0x64, 1, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x40})}));
    PortInTrigAdv stored;
    ASSERT_EQ(zorvsim_get_trig_adv(1, &stored), 1);
    EXPECT_EQ(V(stored.actionValue), 25);
}

// Only ten entries fit. A download of the empty list must send nothing at all.
TEST_F(TrigSettingTest, TheEleventhAppendDoesNothingAndAnEmptyListSendsNothing)
{
    CTrigSettingDlg* dlg = Connect();
    QTest::mouseClick(dlg->Button(1081), Qt::LeftButton);
    EXPECT_TRUE(CommandPackets().empty());

    Select(dlg, 1084, 1);  // offsets 0..9
    // Offsets -5 through 5. The first ten fill slots 0-9 with -5..4. The eleventh (5) is dropped
    // without any prompt, as the empty m_boxes below shows.
    for (int i = 0; i < 11; ++i) {
        SetText(dlg->OffsetEdit(), QString::number(i - 5));
        QTest::mouseClick(dlg->Button(1098), Qt::LeftButton);
    }
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 10);
    EXPECT_EQ(dlg->Entries().size(), 10u);
    EXPECT_EQ(RowTexts(dlg, 9).value(3), QStringLiteral("4"));
    EXPECT_TRUE(m_boxes.records().isEmpty());

    QTest::mouseClick(dlg->Button(1081), Qt::LeftButton);
    const std::vector<QByteArray> sent = OutPackets(0x64);
    ASSERT_EQ(sent.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(uint8_t(sent[i].at(1)), i);
        // The value word sits in bytes 6-7, low byte first, and is read as signed: -5 arrives as
        // 0xFB, 0xFF.
        const int16_t offset = int16_t(uint8_t(sent[i].at(6)) | (uint8_t(sent[i].at(7)) << 8));
        EXPECT_EQ(offset, i - 5);
    }
}

TEST_F(TrigSettingTest, NumbersOutOfRangeGiveThePromptAndAddNothing)
{
    CTrigSettingDlg* dlg = Connect();
    const struct {
        QLineEdit* edit;
        const char* text;
        const char* prompt;
    } cases[] = {
        {dlg->OffsetEdit(), "1001", "请输入一个 -1000 至 1000 之间的数字。"},
        {dlg->OffsetEdit(), "abc", "请输入一个数字。"},
        {dlg->JumpEdit(), "-1", "请输入一个 0 至 1000 之间的数字。"},
    };
    for (const auto& c : cases) {
        // Both edits are reset to a valid 0, so only the case's edit is out of range. The action
        // stays 端口输出, so the jump case shows that both edits are checked on every append.
        SetText(dlg->OffsetEdit(), QStringLiteral("0"));
        SetText(dlg->JumpEdit(), QStringLiteral("0"));
        SetText(c.edit, QString::fromUtf8(c.text));
        m_boxes.clear();
        QTest::mouseClick(dlg->Button(1098), Qt::LeftButton);
        EXPECT_EQ(m_boxes.texts(), QStringList{QString::fromUtf8(c.prompt)}) << c.text;
        EXPECT_EQ(dlg->List()->topLevelItemCount(), 0) << c.text;
    }
}

TEST_F(TrigSettingTest, TheContextMenuDeletesTheSelectedRowOrClearsTheList)
{
    CTrigSettingDlg* dlg = Connect();
    // Three jump entries of 10, 20 and 30, with the middle one selected for deletion.
    Select(dlg, 1084, 2);
    for (int jump : {10, 20, 30}) {
        SetText(dlg->JumpEdit(), QString::number(jump));
        QTest::mouseClick(dlg->Button(1098), Qt::LeftButton);
    }
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 3);
    dlg->List()->setCurrentItem(dlg->List()->topLevelItem(1));

    // Only a click inside the list opens the menu.
    EXPECT_FALSE(dlg->OpenContextMenu(QPoint(-5, -5)));
    EXPECT_EQ(dlg->ContextMenu(), nullptr);
    // (5, 5) falls inside the list, while (-5, -5) above falls outside it.
    ASSERT_TRUE(dlg->OpenContextMenu(QPoint(5, 5)));
    QMenu* menu = dlg->ContextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("删除选中"));
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("清除"));
    // Each menu action carries its command id in its data.
    EXPECT_EQ(menu->actions().at(0)->data().toInt(), 33149);
    EXPECT_EQ(menu->actions().at(1)->data().toInt(), 33150);
    // Deleting the middle row must remove it from both the tree and Entries(), keeping the two in
    // step for the download below.
    menu->actions().at(0)->trigger();
    menu->close();
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 2);
    EXPECT_EQ(RowTexts(dlg, 1).value(3), QStringLiteral("30"));  // later rows move up
    ASSERT_EQ(dlg->Entries().size(), 2u);
    EXPECT_EQ(V(dlg->Entries()[1].actionValue), 30);

    // Downloaded as the list stands now.
    QTest::mouseClick(dlg->Button(1081), Qt::LeftButton);
    const std::vector<QByteArray> sent = OutPackets(0x64);
    ASSERT_EQ(sent.size(), 2u);
    // The entry that was at slot 2 now goes out as slot 1, with its value 30 in byte 6.
    EXPECT_EQ(uint8_t(sent[1].at(1)), 1);
    EXPECT_EQ(uint8_t(sent[1].at(6)), 30);

    // Events are processed until the editor no longer reports a menu. Only then is a second menu
    // opened on the same dialog.
    ASSERT_TRUE(zorvtest::WaitUntil([dlg] { return dlg->ContextMenu() == nullptr; }, zorvtest::Events::Process));
    ASSERT_TRUE(dlg->OpenContextMenu(QPoint(5, 5)));
    // The second action, 33150, empties both the tree and the entries.
    dlg->ContextMenu()->actions().at(1)->trigger();
    dlg->ContextMenu()->close();
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 0);
    EXPECT_TRUE(dlg->Entries().empty());
}

// ---- the settings file -----------------------------------------------------------

TEST_F(TrigSettingTest, TheStateSurvivesARestart)
{
    CTrigSettingDlg* dlg = Connect();
    Select(dlg, 33129, 1);
    Select(dlg, 33130, 1);
    Select(dlg, 33131, 4);
    // Reset goes to PI1 (index 0), while the pause list 33133 is never touched and must come back
    // at its default 10.
    Select(dlg, 33137, 0);
    Select(dlg, 1082, 3);
    Select(dlg, 1083, 1);
    Select(dlg, 1100, 2);
    dlg->PoCheck(9)->setChecked(true);
    // First entry: PI4 从0到1, port output 与操作 on PO10. The second entry keeps the same port and
    // switches to 偏移 with -7.
    QTest::mouseClick(dlg->Button(1098), Qt::LeftButton);
    Select(dlg, 1084, 1);
    SetText(dlg->OffsetEdit(), QStringLiteral("-7"));
    QTest::mouseClick(dlg->Button(1098), Qt::LeftButton);
    // Typed but never appended: the edit text itself must survive.
    SetText(dlg->JumpEdit(), QStringLiteral("12"));
    m_frame->close();
    m_frame.reset();  // the editor stores its state when it is destroyed

    // No connection and no menu command are needed; the new frame's editor is already filled from
    // the settings file.
    CMainFrame* frame = NewFrame();
    CTrigSettingDlg* again = frame->TrigSettingDlg();
    EXPECT_EQ(again->Combo(33129)->currentIndex(), 1);
    EXPECT_EQ(again->Combo(33130)->currentIndex(), 1);
    EXPECT_EQ(again->Combo(33131)->currentIndex(), 4);
    EXPECT_EQ(again->Combo(33132)->currentIndex(), 0);
    EXPECT_EQ(again->Combo(33133)->currentIndex(), 10);
    EXPECT_EQ(again->Combo(33137)->currentIndex(), 0);
    EXPECT_EQ(again->Combo(1082)->currentIndex(), 3);
    EXPECT_EQ(again->Combo(1083)->currentIndex(), 1);
    EXPECT_EQ(again->Combo(1084)->currentIndex(), 1);
    EXPECT_EQ(again->Combo(1100)->currentIndex(), 2);
    EXPECT_TRUE(again->PoCheck(9)->isChecked());
    EXPECT_FALSE(again->PoCheck(0)->isChecked());
    EXPECT_EQ(again->OffsetEdit()->text(), QStringLiteral("-7"));
    EXPECT_EQ(again->JumpEdit()->text(), QStringLiteral("12"));
    ASSERT_EQ(again->List()->topLevelItemCount(), 2);
    EXPECT_EQ(RowTexts(again, 0), (QStringList{"0000001000", "0000001000", "端口输出", "与操作:1000000000"}));
    EXPECT_EQ(RowTexts(again, 1), (QStringList{"0000001000", "0000001000", "动作序列偏移", "-7"}));
}

TEST_F(TrigSettingTest, StoredStandardRulesAreCheckedWhenLoaded)
{
    // Each value is the eight words as hex plus a checksum byte, which is the low byte of their
    // byte sum. 04+04+02+04 gives 0x0E, and 04+04+05+04 gives 0x11.
    const struct {
        const char* name;
        QByteArray value;
        int stopEntry;
        QByteArray sent;
    } cases[] = {
        // Stop mask 0x0200 (PI10) is kept.
        {"0x0200",
         "0004000000040000000200000004000"
         "00E",
         9, Bytes({0x5F, 0x00, 0x04, 0, 0, 0x00, 0x04, 0, 0, 0x00, 0x02, 0, 0, 0x00, 0x04, 0, 0})},
        // Stop mask 0x0500 becomes 0x0400 ("无").
        {"0x0500",
         "0004000000040000000500000004000"
         "011",
         10, Bytes({0x5F, 0x00, 0x04, 0, 0, 0x00, 0x04, 0, 0, 0x00, 0x04, 0, 0, 0x00, 0x04, 0, 0})},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(
            WriteFile(AppInfoFile(QStringLiteral("PITrgInfo.ini")), "[PITrgInfo]\r\nPITrgNorInfo=" + c.value + "\r\n"));
        // Connect builds a new frame, which reads the file just written. The check on 1080 shows
        // the loaded record, after its checks, is what gets sent.
        CTrigSettingDlg* dlg = Connect();
        EXPECT_EQ(dlg->Combo(33135)->currentIndex(), c.stopEntry) << c.name;
        QTest::mouseClick(dlg->Button(1080), Qt::LeftButton);
        EXPECT_EQ(CommandPackets(), std::vector<QByteArray>{c.sent}) << c.name;
        // Destroying the frame here makes its store-on-destroy happen before the next case writes
        // its own file.
        m_frame.reset();
    }
}

TEST_F(TrigSettingTest, DamagedSettingsLeaveTheInitialState)
{
    // Three flaws at once: the standard record's checksum is FF, while its bytes add up to 0x0E.
    // The AdvInfo value is only two bytes long. The list's count byte is 0x0B, which is more than
    // ten.
    ASSERT_TRUE(WriteFile(AppInfoFile(QStringLiteral("PITrgInfo.ini")),
                          "[PITrgInfo]\r\nPITrgNorInfo=00040000000400000002000000040000FF\r\n"
                          "PITrgAdvInfo=0800\r\nPITrgAdvList=0B" +
                              QByteArray(160, '0') + "0B\r\n"));
    CMainFrame* frame = NewFrame();
    CTrigSettingDlg* dlg = frame->TrigSettingDlg();
    EXPECT_EQ(dlg->Combo(33135)->currentIndex(), 10);
    EXPECT_EQ(dlg->Combo(1082)->currentIndex(), 10);
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 0);  // eleven entries count as none
}

TEST_F(TrigSettingTest, EveryControlIsReachableUnderItsText)
{
    CTrigSettingDlg* dlg = Connect();
    // Buttons, check boxes and edits carry their text as their name.
    const struct {
        QWidget* w;
        const char* name;
    } named[] = {
        {dlg->OffsetEdit(), "偏移数值"},
        {dlg->JumpEdit(), "跳转数值"},
        {dlg->PoCheck(0), "PO1"},
        {dlg->PoCheck(9), "PO10"},
        {dlg->Button(1080), "设置标准触发"},
        {dlg->Button(1098), "添加到列表->"},
        {dlg->Button(1081), "下载扩展触发列表"},
    };
    for (const auto& c : named) {
        // Each control must expose its visible text as its accessible name, for screen readers and
        // UI automation.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.w);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
    // A drop-down list is named by its current entry; its label reaches it
    // through the "labelled by" relation (the group box's title follows).
    const struct {
        int id;
        const char* label;
    } lists[] = {
        {33129, "启动PI端口"}, {33130, "等于"},          {33131, "且PI端口"},   {33132, "等于"},
        {33133, "暂停PI端口"}, {33134, "等于"},          {33135, "终止PI端口"}, {33136, "等于"},
        {33137, "复位PI端口"}, {33139, "等于"},          {1082, "PI端口"},      {1083, "等于"},
        {1084, "触发动作"},    {1100, "端口输出操作: "},
    };
    for (const auto& c : lists) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dlg->Combo(c.id));
        ASSERT_NE(a, nullptr) << c.id;
        QStringList labels;
        // Each relation pairs the labelling interface with the relation kind. Only the first label
        // is compared.
        for (const auto& relation : a->relations(QAccessible::Label))
            labels << relation.first->text(QAccessible::Name);
        EXPECT_EQ(labels.value(0), QString::fromUtf8(c.label)) << c.id;
    }
}

}  // namespace

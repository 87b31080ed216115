// Fixture of the editor widget tests: both editors on a host of the test's
// (motion page values, connection flag, positions) whose controller calls go
// through the library's exports to the simulated controller; spies answer
// every message box and file dialog.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "../customclass/actiontestutil.h"
#include "../support/hermetic.h"
#include "../support/testhooks.h"
#include "../support/waituntil.h"
#include "editors/actionitempanel.h"
#include "editors/rstseractdlg.h"
#include "editors/seractiondlg.h"
#include "platform/appfolder.h"
#include "platform/propertygrid.h"
#include "platform/reportgrid.h"
#include "serialactionlist.h"
#include "session/devlink.h"
#include "zorvseqlink.h"
#include "zorvsim.h"

class TestHost : public ISeqEditorHost {
public:
    bool connected = true;
    std::vector<int> pauses;
    std::array<float, ZORV_AXIS_COUNT> positions{};
    std::array<SelfMotion, 7> self{};
    SynMotion syn = ZeroSyn();
    uint16_t portOut = 0x0A01;
    uint16_t delay = 500;
    bool delayOk = true;
    int collects = 0;
    CSerialActionList* actionTable = nullptr;
    QWidget* mainWindow = nullptr;
    CZorvSequenceLink link;

    TestHost()
    {
        for (size_t i = 0; i < self.size(); ++i)
            self[i] = Motion(2, 0, float(i) + 0.5f, 100, 100, 100, 0, 1);
    }
    bool IsConnected() const override { return connected; }
    void SetPauseReadStatus(int pause) override { pauses.push_back(pause); }
    std::array<float, ZORV_AXIS_COUNT> ReadPositions() const override { return positions; }
    SelfMotion CurrentSelfMotion(int index) override
    {
        ++collects;
        return self.at(size_t(index));
    }
    SynMotion CurrentSynMotion() override
    {
        ++collects;
        return syn;
    }
    uint16_t CurrentPortOut() override
    {
        ++collects;
        return portOut;
    }
    bool CurrentDelay(uint16_t* ms) override
    {
        if (delayOk)
            *ms = delay;
        return delayOk;
    }
    CSerialActionList* ActionTableList() override { return actionTable; }
    QWidget* MainWindow() const override { return mainWindow; }
    ISequenceLink& SequenceLink() override { return link; }
    IZorvLink& Link() override { return ZorvLink(); }
};

// OUT packets in the simulator's log whose first byte is code.
inline std::vector<std::vector<uint8_t>> OutPackets(uint8_t code)
{
    std::vector<std::vector<uint8_t>> out;
    ZorvSimTransfer t;
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i)
        if (t.endpoint == 0x02 && t.length > 0 && t.bytes[0] == code)
            out.emplace_back(t.bytes, t.bytes + t.length);
    return out;
}

class EditorTest : public ::testing::Test {
protected:
    // Each test has an application folder of its own: the editors read and
    // write their auto-save files there.
    QTemporaryDir appFolder;
    QWidget window;
    TestHost* host = nullptr;       // owned by the action table editor
    TestHost* resetHost = nullptr;  // owned by the reset table editor
    CSerActionDlg* editor = nullptr;
    CRstSerActDlg* reset = nullptr;
    plat::MessageBoxSpy boxes;
    plat::FileDialogSpy files;

    void SetUp() override
    {
        ASSERT_TRUE(appFolder.isValid());
        ASSERT_TRUE(QDir(appFolder.path()).mkdir(QStringLiteral("AppInfo")));
        plat::SetAppFolderForTesting(appFolder.path());
        zorvsim_reset();
        zorvsim_set_latency_us(0);
        ASSERT_NE(ZORV_USB_OpenDevice(), 0);
        zorvsim_log_clear();
        MakeEditors();
    }

    void TearDown() override
    {
        DestroyEditors();
        ZORV_USB_CloseDevice();
        plat::SetAppFolderForTesting(zorvtest::ProcessAppFolder::Path());
    }

    void MakeEditors()
    {
        window.resize(1280, 720);
        auto h = std::make_unique<TestHost>();
        host = h.get();
        host->mainWindow = &window;
        editor = new CSerActionDlg(std::move(h), &window);
        auto r = std::make_unique<TestHost>();
        resetHost = r.get();
        resetHost->mainWindow = &window;
        reset = new CRstSerActDlg(std::move(r), &window);
        host->actionTable = editor->ActionList();
        resetHost->actionTable = editor->ActionList();
        editor->setGeometry(0, 0, 1280, 720);
        reset->setGeometry(0, 0, 1280, 720);
        reset->hide();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Destroys both editors, which writes their auto-save files.
    void DestroyEditors()
    {
        delete editor;
        delete reset;
        editor = nullptr;
        reset = nullptr;
    }

    CSerialActionList* List() const { return editor->ActionList(); }
    CActionItemPanel* Panel() const { return editor->ItemPanel(); }

    // A left click on row i as the operator makes it (selects it alone and
    // shows it in the panel once the posted message arrived).
    void Click(CSeqEditorPage* page, int row, Qt::KeyboardModifiers mods = {})
    {
        CSerialActionList* list = page->ActionList();
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualItemRect(list->item(row)).center());
        QCoreApplication::processEvents();
    }
    void Click(int row, Qt::KeyboardModifiers mods = {}) { Click(editor, row, mods); }

    void Select(CSeqEditorPage* page, std::initializer_list<int> rows)
    {
        CSerialActionModel& m = page->ActionList()->Model();
        m.ClearSelection();
        for (int r : rows)
            m.SetSelected(r, true);
        page->ActionList()->Refresh();
    }
};

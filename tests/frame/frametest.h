// Shared fixture of the main frame tests: the simulated controller reset,
// a temporary application folder with AppInfo/, message boxes and file
// dialogs answered by spies. Waits for the frame's threads go through
// zorvtest::WaitUntil with Events::Process (a deadline, never a fixed
// delay).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "../support/hermetic.h"
#include "../support/qtprinters.h"
#include "../support/testhooks.h"
#include "../support/waituntil.h"
#include "frame/mainfrm.h"
#include "platform/appfolder.h"
#include "platform/ribbon.h"
#include "platform/statusbar.h"
#include "resource.h"
#include "session/devicesession.h"
#include "zorvsim.h"

// Number of OUT transfers in the simulator's log whose first byte is code.
inline int CountOutPackets(uint8_t code)
{
    int n = 0;
    ZorvSimTransfer t;
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i) {
        if (t.endpoint == 0x02 && t.length > 0 && t.bytes[0] == code)
            ++n;
    }
    return n;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zorvsim_reset();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("AppInfo")));
        plat::SetAppFolderForTesting(m_dir.path());
    }

    void TearDown() override
    {
        CloseFrame();
        plat::SetAppFolderForTesting(zorvtest::ProcessAppFolder::Path());
        zorvsim_reset();
    }

    // A session on link (the library's exports when null) and a frame over
    // it, as the program makes them. show = false keeps the frame from
    // painting: Qt's raster painting hands work to its own thread pool,
    // which ThreadSanitizer cannot follow since Qt itself is not
    // instrumented.
    CMainFrame* NewFrame(IZorvLink* link = nullptr, bool show = true)
    {
        m_frame.reset();
        m_session.reset();
        m_session = std::make_unique<CDeviceSession>(link);
        m_frame = std::make_unique<CMainFrame>(*m_session);
        if (show)
            m_frame->show();
        return m_frame.get();
    }

    // Destroys the frame, then its session: a test whose link is a local of
    // its own calls it before the link goes.
    void CloseFrame()
    {
        m_frame.reset();
        m_session.reset();
    }

    QString AppInfoFile(const QString& name) const { return m_dir.path() + QStringLiteral("/AppInfo/") + name; }

    // True when every ribbon and quick access control of id is enabled
    // (expected) or every one is disabled (!expected).
    bool ControlsEnabled(int id, bool expected) const
    {
        const QList<QAbstractButton*> controls = m_frame->Ribbon()->controls(id);
        if (controls.isEmpty())
            return false;
        for (QAbstractButton* control : controls) {
            if (control->isEnabled() != expected)
                return false;
        }
        return true;
    }

    QString StatusPaneText() const { return m_frame->CaptionStatusBar()->paneText(res::ID_INDICATOR_STATUS); }

    QTemporaryDir m_dir;
    plat::MessageBoxSpy m_boxes;
    plat::FileDialogSpy m_files;
    // The frame goes first: the session outlives it, as in the program.
    std::unique_ptr<CDeviceSession> m_session;
    std::unique_ptr<CMainFrame> m_frame;
};

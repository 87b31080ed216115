// Shared by the firmware dialog tests: the simulated controller's firmware
// frames read back from its log, a link that holds the update at one data
// frame, and the fixture (frame, dialog, image files, waits).
//
// The simulator runs on its manual clock; the dialog's waits advance it, so
// the restarts of the controller take no wall time.
#pragma once

#include "../frame/frametest.h"

#include <QAction>
#include <QFile>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "../support/forwardinglink.h"
#include "firmware/softupgradedlg.h"
#include "softupdate.h"

// One firmware frame (command 0x80) as the controller received it.
struct WireFrame {
    int stage;
    uint32_t value;
    int length;
    QByteArray data;  // the `length` image bytes
    QByteArray rest;  // bytes 1-61 of the frame
};

inline std::vector<WireFrame> FirmwareFrames()
{
    std::vector<WireFrame> frames;
    ZorvSimTransfer t;
    for (size_t i = 0; zorvsim_log_get(i, &t); ++i) {
        if (t.endpoint != 0x02 || t.length != 63 || t.bytes[0] != 0x80)
            continue;
        WireFrame f;
        f.stage = t.bytes[1];
        f.value =
            uint32_t(t.bytes[2]) | uint32_t(t.bytes[3]) << 8 | uint32_t(t.bytes[4]) << 16 | uint32_t(t.bytes[5]) << 24;
        f.length = t.bytes[6];
        f.data = QByteArray(reinterpret_cast<const char*>(t.bytes + 7), qMin(f.length, 56));
        f.rest = QByteArray(reinterpret_cast<const char*>(t.bytes + 2), 61);
        frames.push_back(f);
    }
    return frames;
}

inline std::vector<int> Stages(const std::vector<WireFrame>& frames)
{
    std::vector<int> stages;
    for (const WireFrame& f : frames)
        stages.push_back(f.stage);
    return stages;
}

// Bytes 0, 1, 2, …: sums and hex lines can be written down by hand.
inline QByteArray Counting(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(i & 0xFF);
    return b;
}

// The session's link, with the firmware frames held at one data frame until
// the dialog asks the update to stop: "the dialog is closed while frame n is
// under way", without any clock.
class HoldingLink : public ForwardingLink {
public:
    explicit HoldingLink(int holdAtDataFrame) : m_nHoldAt(holdAtDataFrame) {}
    const CSoftUpgradeDlg* dialog = nullptr;
    std::atomic<bool> holding{false};

    int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs) override
    {
        if (frame->stage == ZORV_FW_DATA && ++m_nDataFrames == m_nHoldAt) {
            holding.store(true);
            if (!zorvtest::WaitUntil([this] { return dialog->UpdateStopRequested(); }))
                ADD_FAILURE() << "the dialog never asked the update to stop";
        }
        return ForwardingLink::TransmitSoftUpdate(frame, reply, timeoutMs);
    }

private:
    int m_nHoldAt;
    int m_nDataFrames = 0;
};

class SoftUpgradeTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        zorvsim_use_manual_clock(1);
    }

    void TearDown() override
    {
        m_dlg.reset();
        FrameTest::TearDown();
    }

    // The dialog over the frame, on the frame's session, not modal (the
    // test drives it), shown or hidden. Its waits advance the simulator's
    // clock; a stop ends them.
    CSoftUpgradeDlg* NewDialog(bool show = true)
    {
        m_dlg = std::make_unique<CSoftUpgradeDlg>(m_frame->Session(), m_frame.get());
        m_dlg->SetSleepFunction([](int ms, const std::function<bool()>& stop) {
            if (!stop())
                zorvsim_advance_ms(static_cast<unsigned>(ms));
        });
        if (show)
            m_dlg->show();
        return m_dlg.get();
    }

    // A frame with auto read on or off and the dialog over it, both hidden,
    // connected through the dialog's "连接USB" (its "成功启动设备!" box is
    // cleared). Nothing is shown and the dialog exists before the polling
    // threads start: the widgets then post no events of their own while
    // the threads post theirs. Qt's event queue lock is invisible to
    // ThreadSanitizer, which would take the two for a race. link: the
    // session's (the library's exports when null).
    CMainFrame* ConnectedFrame(bool autoRead, IZorvLink* link = nullptr)
    {
        CMainFrame* frame = NewFrame(link, /*show=*/false);
        if (autoRead)
            frame->OnCommand(res::IDC_AUTO_READ);
        NewDialog(/*show=*/false);
        m_dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB)->trigger();
        EXPECT_TRUE(frame->Session().IsConnected());
        EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("成功启动设备!")});
        m_boxes.clear();
        return frame;
    }

    QString WriteImage(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // "打开文件" with the file dialog answered by path.
    void Open(const QString& path)
    {
        m_files.queueAnswer(path);
        m_dlg->CommandAction(res::ID_SOFTUPD_OPEN_FILE)->trigger();
    }

    // "更新软件", then waits for the end of the update.
    void UpdateToTheEnd()
    {
        m_dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->trigger();
        ASSERT_TRUE(m_dlg->IsUpdating());
        ASSERT_TRUE(zorvtest::WaitUntil([&] { return !m_dlg->IsUpdating(); }, zorvtest::Events::Process));
    }

    bool PollingRuns(bool autoRead) const
    {
        return m_frame->Session().Poller().IsWatchDeviceRunning() &&
               m_frame->Session().Poller().IsReadStatusRunning() == autoRead;
    }

    bool PollingStopped() const
    {
        return !m_frame->Session().Poller().IsWatchDeviceRunning() &&
               !m_frame->Session().Poller().IsReadStatusRunning();
    }

    std::unique_ptr<CSoftUpgradeDlg> m_dlg;
};

// The firmware update as the controller expects it, without any window: the
// five stages (prepare and reconnect, announce the size, the data frames,
// the checksum, finish and reconnect), driven through a small link interface
// so that the firmware dialog, the command-line tool and the tests share it.
//
// Run it on a worker thread. It blocks in link calls and in the injected
// sleep function; RequestStop() (any thread) ends the waits early.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

#include "zorvrecords.h"

// The library calls the update needs. CZorvFirmwareLink (zorvfirmwarelink.h)
// forwards them to zorvlink's exports.
class IFirmwareLink {
public:
    virtual ~IFirmwareLink() = default;
    virtual int TransmitSoftUpdate(const SoftUpdFrame* frame, SoftUpdReply* reply, int timeoutMs) = 0;
    virtual bool GetStatus() = 0;
    virtual int CloseDevice() = 0;
    virtual int OpenDevice() = 0;
};

// The three ends of an update, one per message of the firmware dialog.
enum class SoftUpdOutcome {
    Aborted,   // WM_SOFTUPD_ABORTED: a stage was refused (stage 1 and 5 included), stages 2-4 got no
               // reply, or the controller did not come back after stage 1
    Done,      // WM_SOFTUPD_DONE
    DoneNoUsb  // WM_SOFTUPD_DONE_NOUSB: image accepted, but the link could not be reopened after stage 5
};

class CSoftUpdateEngine {
public:
    // Reply time-outs of the stages, in ms.
    static constexpr int kPrepareTimeoutMs = 100;
    static constexpr int kBeginTimeoutMs = 3000;
    static constexpr int kDataTimeoutMs = 1000;
    static constexpr int kVerifyTimeoutMs = 1000;
    static constexpr int kFinishTimeoutMs = 100;
    static constexpr int kSettleMs = 200;        // first wait after stages 1 and 5
    static constexpr int kPollMs = 50;           // between two presence checks
    static constexpr int kPrepareLookups = 100;  // presence checks after stage 1
    static constexpr int kFinishLookups = 70;    // presence checks after stage 5

    explicit CSoftUpdateEngine(IFirmwareLink& link);

    void SetImage(const QByteArray& image) { m_image = image; }
    const QByteArray& Image() const { return m_image; }

    // Sleeps for ms milliseconds. The default uses the wall clock; tests
    // advance a simulated clock instead.
    void SetSleep(std::function<void(int ms)> sleep);
    // Progress positions 0-100, called on the running thread.
    void SetProgress(std::function<void(int percent)> progress) { m_progress = std::move(progress); }
    // Stage texts ("软件更新开始", "下载数据", …), called on the running thread.
    void SetStatusText(std::function<void(const QString& text)> text) { m_text = std::move(text); }

    // Safe from any thread; the running update ends at its next check.
    void RequestStop() { m_stop.store(true); }
    bool StopRequested() const { return m_stop.load(); }

    // Stage 1: asks the controller to prepare. No reply is what a controller
    // that restarts into its loader at once gives and is not a failure; a
    // reply that refuses the stage (status 0) is, and RunAfterPrepare then
    // ends the update at once.
    void SendPrepare();
    // Stages 1 (waiting and reconnecting) to 5. Returns the outcome; a stop
    // request ends stages 1-4 as Aborted and stage 5 as DoneNoUsb. A reply
    // that refuses the finish frame (stage 5) is Aborted: the controller
    // stays in its loader. No reply to it is the controller's reset, and the
    // update goes on to reconnect.
    SoftUpdOutcome RunAfterPrepare();
    // SendPrepare, then RunAfterPrepare.
    SoftUpdOutcome Run();

    // Stage in which the last run ended (1-5), for messages.
    int EndStage() const { return m_endStage; }
    // How the frame of that stage was answered when the run ended on it.
    enum class Reply {
        None,     // no frame of that stage was answered at all (or the run ended elsewhere)
        Refused,  // a valid reply with status 0: the controller refused the stage
        Accepted
    };
    Reply EndReply() const { return m_endReply; }
    uint32_t BytesSent() const { return m_sent; }
    uint32_t Checksum() const { return m_checksum; }

    // Sum of all bytes, each taken as 0-255, modulo 2^32.
    static uint32_t ImageChecksum(const QByteArray& image);
    // Progress after `sent` of `total` bytes: sent * 99 / total + 1. Computed
    // in 64 bits so that images above 43 MB do not wrap.
    static int DataProgress(uint32_t sent, uint32_t total);

private:
    // Sends the frame of `stage`; returns how the controller answered.
    Reply Send(uint8_t stage, int timeoutMs);
    bool WaitForController(int lookups);
    void Text(const QString& t);
    void Progress(int p);

    IFirmwareLink& m_link;
    QByteArray m_image;
    std::function<void(int)> m_sleep;
    std::function<void(int)> m_progress;
    std::function<void(const QString&)> m_text;
    std::atomic<bool> m_stop{false};
    SoftUpdFrame m_frame;
    uint32_t m_sent = 0;
    uint32_t m_checksum = 0;
    int m_endStage = 0;
    Reply m_endReply = Reply::None;
    bool m_prepareRefused = false;
};

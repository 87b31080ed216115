#include "softupdate.h"

#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <thread>

CSoftUpdateEngine::CSoftUpdateEngine(IFirmwareLink& link) : m_link(link)
{
    std::memset(&m_frame, 0, sizeof m_frame);
    SetSleep({});
}

void CSoftUpdateEngine::SetSleep(std::function<void(int)> sleep)
{
    if (sleep)
        m_sleep = std::move(sleep);
    else
        m_sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

uint32_t CSoftUpdateEngine::ImageChecksum(const QByteArray& image)
{
    uint32_t sum = 0;
    for (char c : image)
        sum += static_cast<unsigned char>(c);
    return sum;
}

int CSoftUpdateEngine::DataProgress(uint32_t sent, uint32_t total)
{
    if (total == 0)
        return 100;
    return static_cast<int>(static_cast<uint64_t>(sent) * 99 / total + 1);
}

void CSoftUpdateEngine::Text(const QString& t)
{
    if (m_text)
        m_text(t);
}

void CSoftUpdateEngine::Progress(int p)
{
    if (m_progress)
        m_progress(p);
}

CSoftUpdateEngine::Reply CSoftUpdateEngine::Send(uint8_t stage, int timeoutMs)
{
    m_frame.stage = stage;
    SoftUpdReply reply;
    reply.stage = 0;
    reply.status = 0;
    const int n = m_link.TransmitSoftUpdate(&m_frame, &reply, timeoutMs);
    if (n <= 2)
        m_endReply = Reply::None;
    else
        m_endReply = reply.status != 0 ? Reply::Accepted : Reply::Refused;
    return m_endReply;
}

// After the settle time, checks up to `lookups` times, kPollMs apart, for the
// controller on the bus with the link open. A stop request ends the wait.
bool CSoftUpdateEngine::WaitForController(int lookups)
{
    m_sleep(kSettleMs);
    for (int i = 0; i < lookups; ++i) {
        if (StopRequested())
            return false;
        if (m_link.GetStatus())
            return true;
        if (i + 1 < lookups)
            m_sleep(kPollMs);
    }
    return false;
}

void CSoftUpdateEngine::SendPrepare()
{
    m_sent = 0;
    m_checksum = 0;
    // Bytes after the stage carry nothing for stage 1; send them as zeros.
    std::memset(&m_frame, 0, sizeof m_frame);
    m_endStage = 1;
    m_prepareRefused = Send(ZORV_FW_PREPARE, kPrepareTimeoutMs) == Reply::Refused;
    Text(QCoreApplication::translate("CSoftUpdateEngine", "准备更新软件"));
}

SoftUpdOutcome CSoftUpdateEngine::RunAfterPrepare()
{
    const uint32_t size = static_cast<uint32_t>(m_image.size());
    const auto* image = reinterpret_cast<const unsigned char*>(m_image.constData());
    m_sent = 0;
    m_checksum = 0;

    // Stage 1: the controller restarts into its loader; wait for it and
    // reopen the link. One that refused to prepare does not restart.
    m_endStage = 1;
    m_endReply = m_prepareRefused ? Reply::Refused : Reply::None;
    if (m_prepareRefused)
        return SoftUpdOutcome::Aborted;
    if (!WaitForController(kPrepareLookups))
        return SoftUpdOutcome::Aborted;
    if (m_link.CloseDevice() == 0)
        return SoftUpdOutcome::Aborted;
    m_sleep(100);
    if (m_link.OpenDevice() == 0)
        return SoftUpdOutcome::Aborted;
    Text(QCoreApplication::translate("CSoftUpdateEngine", "软件更新开始"));

    // Stage 2: announce the size.
    m_endStage = 2;
    m_endReply = Reply::None;
    if (StopRequested())
        return SoftUpdOutcome::Aborted;
    m_frame.value = size;
    if (Send(ZORV_FW_BEGIN, kBeginTimeoutMs) != Reply::Accepted)
        return SoftUpdOutcome::Aborted;
    Progress(1);
    Text(QCoreApplication::translate("CSoftUpdateEngine", "下载数据"));

    // Stage 3: the data, back to back, 56 bytes a frame.
    m_endStage = 3;
    while (m_sent < size) {
        m_endReply = Reply::None;
        if (StopRequested())
            return SoftUpdOutcome::Aborted;
        const uint32_t n = size - m_sent < ZORV_FW_CHUNK ? size - m_sent : ZORV_FW_CHUNK;
        m_frame.value = m_sent;
        m_frame.length = static_cast<uint8_t>(n);
        for (uint32_t k = 0; k < n; ++k) {
            m_frame.data[k] = image[m_sent + k];
            m_checksum += image[m_sent + k];
        }
        if (Send(ZORV_FW_DATA, kDataTimeoutMs) != Reply::Accepted)
            return SoftUpdOutcome::Aborted;
        m_sent += n;
        Progress(DataProgress(m_sent, size));
    }
    Text(QCoreApplication::translate("CSoftUpdateEngine", "下载校验"));

    // Stage 4: the checksum.
    m_endStage = 4;
    m_endReply = Reply::None;
    if (StopRequested())
        return SoftUpdOutcome::Aborted;
    m_frame.value = m_checksum;
    if (Send(ZORV_FW_VERIFY, kVerifyTimeoutMs) != Reply::Accepted)
        return SoftUpdOutcome::Aborted;
    Progress(100);
    Text(QCoreApplication::translate("CSoftUpdateEngine", "下载结束，等待复位。"));

    // Stage 5: the controller resets into the new firmware; reconnect.
    // Nothing after the stage byte means anything here; zeros rather than the
    // checksum and the last chunk left over from stages 3 and 4.
    m_endStage = 5;
    m_endReply = Reply::None;
    std::memset(&m_frame, 0, sizeof m_frame);
    // A controller that resets at once sends no reply, and that is the
    // normal end; one that answers and refuses stays in its loader with
    // the old firmware, and the update has failed.
    if (Send(ZORV_FW_FINISH, kFinishTimeoutMs) == Reply::Refused)
        return SoftUpdOutcome::Aborted;
    if (!WaitForController(kFinishLookups) || StopRequested())
        return SoftUpdOutcome::DoneNoUsb;
    if (m_link.CloseDevice() == 0)
        return SoftUpdOutcome::DoneNoUsb;
    for (int i = 0; i < 4 && !StopRequested(); ++i)
        m_sleep(kPollMs);
    if (m_link.OpenDevice() == 0)
        return SoftUpdOutcome::DoneNoUsb;
    return SoftUpdOutcome::Done;
}

SoftUpdOutcome CSoftUpdateEngine::Run()
{
    SendPrepare();
    return RunAfterPrepare();
}

/*
 * Turns captured PCM into paced sends on one connection. Appended bytes collect in m_pending, are
 * cut into m_frames and leave through pump(), which runs under m_mutex and books its own wake-up
 * when the next frame is early. Nothing leaves until open() has supplied the client. finish() ends
 * the intake, before or after open(), and puts the tail behind the waiting frames, so that its
 * continuation can call sendEnd() after the audio.
 */
#include "TencentRealtimeV2LiveSendQueue.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2WebSocketClient.h"
#include "base/Dispatch.h"
#include "util/Logger.h"

#include <QList>

#include <cmath>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

} // namespace

TencentRealtimeV2LiveSendQueue::TencentRealtimeV2LiveSendQueue(FailureHandler onFailure, Clock clock, Scheduler scheduler)
    : m_onFailure(std::move(onFailure)),
      m_clock(clock ? std::move(clock) : Clock([] { return steady_clock::now(); })),
      m_scheduler(scheduler ? std::move(scheduler) : Scheduler([](milliseconds delay, std::function<void()> block) {
          Dispatch::mainAfter(delay, std::move(block));
      }))
{
}

void TencentRealtimeV2LiveSendQueue::appendPcm(const QByteArray& pcm)
{
    std::lock_guard lock(m_mutex);
    if (!m_accepting)
        return;
    if (m_framedBytes + m_pending.size() + pcm.size() > MaxBacklogBytes) {
        if (!std::exchange(m_droppedAudio, true))
            VLOG_WARNING(QStringLiteral("[TencentRealtimeV2] 等待发送的音频已达上限，之后的音频被丢弃"));
        return;
    }
    m_pending.append(pcm);
    qsizetype offset = 0;
    // 3000 pending bytes give two frames and leave 440 for the next append; the offset lets the
    // buffer be shortened once, after the loop.
    for (; m_pending.size() - offset >= ChunkSize; offset += ChunkSize) {
        m_frames.push_back({m_pending.mid(offset, ChunkSize), {}});
        m_framedBytes += ChunkSize;
    }
    m_pending.remove(0, offset);
    pump();
}

void TencentRealtimeV2LiveSendQueue::open(std::shared_ptr<TencentRealtimeV2WebSocketClient> client)
{
    std::lock_guard lock(m_mutex);
    if (m_closed || m_client)
        return;
    m_client = std::move(client);
    // Pacing counts from here, so audio kept earlier earns no credit: the end of a 10 s backlog
    // goes out about 9.5 s after this moment.
    m_openedAt = m_clock();
    pump();
}

std::optional<qsizetype> TencentRealtimeV2LiveSendQueue::finish(std::function<void()> tailSent)
{
    qsizetype tailSize = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_accepting)
            return std::nullopt;
        m_accepting = false;
        QByteArray tail = std::exchange(m_pending, {});
        tailSize = tail.size();
        // Without a client even an empty tail has to queue, since sendEnd() needs the connection
        // that open() brings.
        const bool nothingWaits = m_frames.empty() && m_client;
        if (!(tail.isEmpty() && nothingWaits)) {
            // An empty tail is a mark in the order: what waits goes first.
            m_framedBytes += tail.size();
            m_frames.push_back({std::move(tail), std::move(tailSent)});
            pump();
            return tailSize;
        }
    }
    tailSent();
    return tailSize;
}

void TencentRealtimeV2LiveSendQueue::sendEnd(std::function<void()> endSent)
{
    // No lock: m_client is set once, by open(), before any tail can have gone out; and a client
    // that completes a frame at once calls this under the lock of pump().
    if (!m_client)
        return;
    m_client->sendEnd([onFailure = m_onFailure, endSent = std::move(endSent)](const std::optional<Error>& error) {
        if (error)
            onFailure(*error);
        else
            endSent();
    });
}

void TencentRealtimeV2LiveSendQueue::close()
{
    std::lock_guard lock(m_mutex);
    m_accepting = false;
    m_closed = true;
    m_pending.clear();
    // A tail still queued goes together with its continuation, so its tailSent never runs.
    m_frames.clear();
    m_framedBytes = 0;
}

qsizetype TencentRealtimeV2LiveSendQueue::waitingBytes()
{
    std::lock_guard lock(m_mutex);
    return m_framedBytes + m_pending.size();
}

void TencentRealtimeV2LiveSendQueue::pump()
{
    if (!m_client || m_closed)
        return;
    const double elapsedSeconds = std::chrono::duration<double>(m_clock() - m_openedAt).count();
    const double allowedSeconds = elapsedSeconds + std::chrono::duration<double>(Lead).count();
    QList<std::function<void()>> marks; // the empty tail's continuation, run without the lock
    while (!m_frames.empty()) {
        Frame& frame = m_frames.front();
        // A frame is due when its last byte would have been spoken. Right after open() 500 ms are
        // allowed: twelve frames make 15360 bytes, due at 0.48 s, and go at once; the thirteenth
        // ends at 0.52 s and waits about 20 ms.
        const double dueSeconds = double(m_bytesSent + frame.bytes.size()) / BytesPerSecond;
        if (dueSeconds > allowedSeconds) {
            // One wake-up at a time: appends that call pump() during the wait add no second one.
            if (!std::exchange(m_pumpScheduled, true)) {
                const auto wait = milliseconds(qint64(std::ceil((dueSeconds - allowedSeconds) * 1000)));
                std::weak_ptr<TencentRealtimeV2LiveSendQueue> weak = weak_from_this();
                // The scheduler is called with m_mutex held and its block locks it again, so the
                // block must run later, never inside this call.
                m_scheduler(std::max(wait, milliseconds(1)), [weak] {
                    if (auto self = weak.lock()) {
                        std::lock_guard lock(self->m_mutex);
                        self->m_pumpScheduled = false;
                        self->pump();
                    }
                });
            }
            break;
        }
        if (frame.bytes.isEmpty())
            marks.append(std::move(frame.sent));
        else
            send(frame);
        m_bytesSent += frame.bytes.size();
        m_framedBytes -= frame.bytes.size();
        m_frames.pop_front();
    }
    if (marks.isEmpty())
        return;
    // The marks' continuations must not run under the lock: hand them to the main queue.
    for (auto& mark : marks)
        Dispatch::mainAsync(std::move(mark));
}

void TencentRealtimeV2LiveSendQueue::send(const Frame& frame)
{
    // The completion holds copies of both handlers, not the queue, so it can still run after the
    // queue is gone.
    m_client->send(frame.bytes, [onFailure = m_onFailure, sent = frame.sent](const std::optional<Error>& error) {
        if (error)
            onFailure(*error);
        else if (sent)
            sent();
    });
}

#include "TencentRealtimeV2LiveSendQueue.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2WebSocketClient.h"

TencentRealtimeV2LiveSendQueue::TencentRealtimeV2LiveSendQueue(
    std::shared_ptr<TencentRealtimeV2WebSocketClient> client, FailureHandler onFailure)
    : m_client(std::move(client)), m_onFailure(std::move(onFailure))
{
}

void TencentRealtimeV2LiveSendQueue::appendPcm(const QByteArray& pcm)
{
    std::lock_guard lock(m_mutex);
    if (!m_accepting)
        return;
    m_pending.append(pcm);
    qsizetype offset = 0;
    for (; m_pending.size() - offset >= ChunkSize; offset += ChunkSize)
        send(m_pending.mid(offset, ChunkSize));
    m_pending.remove(0, offset);
}

std::optional<qsizetype> TencentRealtimeV2LiveSendQueue::finish(std::function<void()> tailSent)
{
    QByteArray tail;
    {
        std::lock_guard lock(m_mutex);
        if (!m_accepting)
            return std::nullopt;
        m_accepting = false;
        tail = std::exchange(m_pending, {});
    }
    if (tail.isEmpty())
        tailSent();
    else
        send(tail, std::move(tailSent));
    return tail.size();
}

void TencentRealtimeV2LiveSendQueue::sendEnd(std::function<void()> endSent)
{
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
    m_pending.clear();
}

void TencentRealtimeV2LiveSendQueue::send(const QByteArray& frame, std::function<void()> sent)
{
    m_client->send(frame, [onFailure = m_onFailure, sent = std::move(sent)](const std::optional<Error>& error) {
        if (error)
            onFailure(*error);
        else if (sent)
            sent();
    });
}

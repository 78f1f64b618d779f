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

std::optional<qsizetype> TencentRealtimeV2LiveSendQueue::finish()
{
    std::lock_guard lock(m_mutex);
    if (!m_accepting)
        return std::nullopt;
    m_accepting = false;
    const QByteArray tail = std::exchange(m_pending, {});
    if (!tail.isEmpty())
        send(tail);
    m_client->sendEnd([onFailure = m_onFailure](const std::optional<Error>& error) {
        if (error)
            onFailure(*error);
    });
    return tail.size();
}

void TencentRealtimeV2LiveSendQueue::close()
{
    std::lock_guard lock(m_mutex);
    m_accepting = false;
    m_pending.clear();
}

void TencentRealtimeV2LiveSendQueue::send(const QByteArray& frame)
{
    m_client->send(frame, [onFailure = m_onFailure](const std::optional<Error>& error) {
        if (error)
            onFailure(*error);
    });
}

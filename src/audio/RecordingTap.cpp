/*
 * Handles each captured buffer in a fixed order: count it, write it to the recorder's file, then
 * measure its peak and hand peak, duration and samples to the recorder. A failed write ends the
 * call there, so that buffer adds nothing to the peak, duration or levels; a missing file is only
 * logged and the rest still runs. The two static functions work from the buffer alone and touch no
 * tap state.
 */
#include "RecordingTap.h"

#include "audio/AudioRecorder.h"
#include "audio/RecordingFormatNegotiation.h"
#include "platform/audio/AudioFileWriter.h"
#include "util/Logger.h"

#include <cerrno>
#include <cmath>

RecordingTap::RecordingTap(AudioRecorder* recorder, AudioFormat format)
    : m_recorder(recorder), m_format(format), m_startTime(QDateTime::currentDateTimeUtc())
{
}

void RecordingTap::operator()(const AudioBuffer& buffer)
{
    if (!m_receivedFirstBuffer) {
        m_receivedFirstBuffer = true;
        const double latency = double(m_startTime.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
        VLOG_INFO(QStringLiteral("\n[AudioRecorder] 🎤 收到第一个音频缓冲区:\n- 延迟: %1秒\n- 帧长度: %2\n- 格式: %3")
                      .arg(QString::number(latency, 'f', 3))
                      .arg(buffer.frameCount)
                      .arg(AudioCapture::formatDescription(buffer.format)));
    }
    // Raised before the write, so the buffer numbers in the error logs start at 1.
    ++m_bufferCount;
    m_frameTotal += quint32(buffer.frameCount);
    if (m_bufferCount % 100 == 0) {
        const quint32 rate = quint32(m_format.sampleRateHz);
        // Integer division gives whole seconds: 102400 frames at 48000 Hz log as 2. A rate of 0
        // logs 0 instead of dividing by it.
        VLOG_DEBUG(QStringLiteral("\n[AudioRecorder] 录音进度:\n- 缓冲区数: %1\n- 总帧数: %2\n- 录音时长: %3秒")
                       .arg(m_bufferCount)
                       .arg(m_frameTotal)
                       .arg(rate ? m_frameTotal / rate : 0));
    }

    AudioFileWriter* file = m_recorder->m_outputFile.get();
    if (!file) {
        VLOG_ERROR(QStringLiteral("[AudioRecorder] ❌ 输出文件未初始化"));
    } else if (const std::optional<Error> error = file->write(buffer)) {
        VLOG_ERROR(QStringLiteral("\n[AudioRecorder] ❌ 音频数据写入失败:\n- 错误: %1\n- 缓冲区序号: %2\n- 缓冲区格式: %3\n- 文件格式: %4")
                       .arg(error->localizedDescription(), QString::number(m_bufferCount),
                            AudioCapture::formatDescription(buffer.format), file->fileFormatDescription()));
        VLOG_ERROR(QStringLiteral("\n[AudioRecorder] 错误诊断:\n- 错误代码: %1\n- 错误域: %2\n- 用户信息: %3\n- 建议: %4")
                       .arg(QString::number(error->code), error->domain,
                            RecordingFormatNegotiation::describe(error->userInfo),
                            error->code == -EINVAL ? QStringLiteral("参数错误，检查音频设置的有效性")
                                                   : QStringLiteral("未知错误，查看详细日志")));
        if (m_bufferCount <= 9)
            VLOG_ERROR(QStringLiteral("[AudioRecorder] ⚠️ 录音开始阶段就出现错误，可能是格式问题"));
        return;
    }

    const float peak = getPeakLevel(buffer);
    if (buffer.frameCount == 0)
        VLOG_WARNING(QStringLiteral("[AudioRecorder] ⚠️ 收到空缓冲区"));
    else if (peak < 0.001f && m_bufferCount % 50 == 0)
        VLOG_DEBUG(QStringLiteral("[AudioRecorder] 检测到极低音量: ") + QString::number(peak, 'f', 6));

    m_recorder->notePeak(peak);
    // The duration uses the rate given at construction, not the buffer's own; a rate of 0 adds
    // nothing.
    if (m_format.sampleRateHz > 0)
        m_recorder->addRecordedDuration(double(buffer.frameCount) / m_format.sampleRateHz);
    if (buffer.frameCount > 0 && buffer.samples)
        m_recorder->deliverLevels(buffer);
}

float RecordingTap::getPeakLevel(const AudioBuffer& buffer)
{
    float peak = 0;
    if (!buffer.samples || buffer.format.channelCount <= 0)
        return peak;
    // Widened before multiplying, so a large frame count times the channels cannot overflow an
    // int.
    const qint64 count = qint64(buffer.frameCount) * buffer.format.channelCount;
    for (qint64 i = 0; i < count; ++i) {
        const float magnitude = std::fabs(buffer.samples[i]);
        if (magnitude > peak) // false for NaN
            peak = magnitude;
    }
    return peak;
}

QVector<double> RecordingTap::getWaveformLevels(const AudioBuffer& buffer)
{
    QVector<double> levels;
    if (!buffer.samples || buffer.frameCount <= 0 || buffer.format.channelCount <= 0)
        return levels;
    const int count = std::min(buffer.frameCount, 100);
    // With 1024 frames, count is 100 and stride 10, so frames 0, 10, … 990 are read. With 50
    // frames, each one is read.
    const int stride = buffer.frameCount / count;
    levels.reserve(count);
    for (int i = 0; i < count; ++i) {
        const float a = std::fabs(buffer.sample(i * stride, 0));
        float value = 0;
        // Below 0.015 the level stays 0, as it does for NaN, whose comparison is false.
        if (a >= 0.015f) {
            // The curve meets the straight line at 0.3. An input of 0.03 gives 0.3 × 0.1^0.3 ≈
            // 0.15, then 0.75 after the gain; from about 0.078 up the result is capped at 1.
            float v = a < 0.3f ? 0.3f * std::pow(a / 0.3f, 0.3f) : a;
            v *= 5.0f;
            value = v < 1.0f ? v : 1.0f;
        }
        levels.append(double(value));
    }
    return levels;
}

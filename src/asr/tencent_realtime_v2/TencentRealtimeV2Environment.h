#pragma once

#include "asr/LiveAudioSource.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What a live session reaches outside itself. standard() is the application's: the configured
// engine host, the microphone the audio-input manager chose, the permission manager and the
// cached hot words. Tests replace pieces (a local engine and its CA, a PCM feed).
struct TencentRealtimeV2Environment {
    QString host;                                // endpoint host, ":port" allowed
    QList<QSslCertificate> extraCaCertificates;  // trusted besides the system's, for this session only
    std::function<std::unique_ptr<LiveAudioSource>()> makeAudioSource; // null result: no converter
    // Answers once, on the main thread or before it returns.
    std::function<void(std::function<void(bool granted)>)> requestMicrophonePermission;
    std::function<std::optional<QString>()> hotwordList; // the signed URL's "hotword_list"
    // How long the end message may go unanswered before the session ends with the text so far.
    std::chrono::milliseconds finalResultTimeout{10000};

    static TencentRealtimeV2Environment standard();
};

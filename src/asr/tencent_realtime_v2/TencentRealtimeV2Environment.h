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
// user's hot words (waiting up to a second for their first load). Tests replace pieces (a local
// engine and its CA, a PCM feed).
//
// The functions are called on the main thread; the two that answer do so once, on the main
// thread or before they return.
struct TencentRealtimeV2Environment {
    QString host;                                // endpoint host, ":port" allowed
    QList<QSslCertificate> extraCaCertificates;  // trusted besides the system's, for this session only
    std::function<std::unique_ptr<LiveAudioSource>()> makeAudioSource; // null result: no converter
    std::function<void(std::function<void(bool granted)>)> requestMicrophonePermission;
    // The signed URL's "hotword_list", or none.
    std::function<void(std::function<void(std::optional<QString> hotwordList)>)> hotwordList;
    // How long the microphone keeps streaming after stop(), so that the last word gets through.
    std::chrono::milliseconds tailDelay{300};
    // How long the end message may go unanswered, from the moment it was sent, before the session
    // ends with the text last shown.
    std::chrono::milliseconds finalResultTimeout{10000};

    static TencentRealtimeV2Environment standard();
};

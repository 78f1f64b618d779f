#pragma once

#include "asr/tencent_realtime_v2/TencentRealtimeV2Sentence.h"

#include <QList>
#include <QString>

// What a finished real-time session hands to its owner.
struct TencentRealtimeV2SessionResult {
    QString voiceId;   // the one sent in the signed URL
    QString finalText;
    QList<TencentRealtimeV2Sentence> stableSentences; // ascending by key

    bool operator==(const TencentRealtimeV2SessionResult&) const = default;
};

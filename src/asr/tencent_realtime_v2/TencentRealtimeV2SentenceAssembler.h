#pragma once

#include "asr/tencent_realtime_v2/TencentRealtimeV2Message.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

// Turns the engine's messages of one session into the text shown while speaking and the final
// text. Finished sentences are kept by key (sentence id, or result index) and joined in ascending
// key order. Not thread-safe: one session's messages are applied one at a time.
class TencentRealtimeV2SentenceAssembler {
public:
    // Applies one message and returns the partial texts to report, in order: one for a
    // "sentences" object (even when empty), one for a "result" whose trimmed text is not empty.
    // The message's code and final flag are not looked at.
    QStringList apply(const TencentRealtimeV2Message& message);

    QList<TencentRealtimeV2Sentence> stableSentences() const;
    // The joined stable texts, or the latest recognised text when no sentence has finished.
    QString finalText() const;
    // What the user last saw, for a session that ends without its final result: the stable
    // texts followed by the sentence or slice still being spoken (trimmed); finalText() when
    // nothing is being spoken.
    QString textShown() const;
    QString latestRecognizedText() const { return m_latestRecognizedText; }

    void reset();

private:
    QString stableText() const;

    std::map<qint64, TencentRealtimeV2Sentence> m_stableSentences;
    QString m_latestRecognizedText; // trimmed
    QString m_unfinishedText;       // trimmed; the sentence or slice not finished yet, if any
};

/*
 * Folds the messages of a session into a map of finished sentences plus the text still in
 * progress. apply() feeds both the sentence form and the slice form into the same three members,
 * and the const getters build their texts from those on demand. reset() empties all three, so one
 * object can serve another session.
 */
#include "TencentRealtimeV2SentenceAssembler.h"

QStringList TencentRealtimeV2SentenceAssembler::apply(const TencentRealtimeV2Message& message)
{
    QStringList partialTexts;
    if (const auto& s = message.sentences) {
        m_latestRecognizedText = s->sentence.trimmed();
        if (s->sentenceType == TencentRealtimeV2Sentence::FinishedType) {
            // Assigning by key lets a finished sentence that arrives again replace its earlier
            // text instead of being joined twice.
            m_stableSentences[s->sentenceId] = *s;
            m_unfinishedText.clear();
            partialTexts.append(stableText());
        } else {
            m_unfinishedText = m_latestRecognizedText;
            partialTexts.append(stableText() + s->sentence);
        }
    }
    if (const auto& r = message.result) {
        const QString text = r->voiceTextStr.trimmed();
        if (!text.isEmpty()) {
            m_latestRecognizedText = text;
            // The result form shows only the slice being spoken.
            partialTexts.append(text);
            const bool finished = r->sliceType == TencentRealtimeV2ResultPayload::FinishedSliceType;
            // A finished slice moves to the stable map, so it must leave the unfinished text or
            // textShown() would show it twice.
            m_unfinishedText = finished ? QString() : text;
            // The slice form carries no speaker, hence -1; its index takes the place of the
            // sentence id as key.
            if (finished)
                m_stableSentences[r->index] = TencentRealtimeV2Sentence{
                    .sentence = text,
                    .sentenceType = TencentRealtimeV2Sentence::FinishedType,
                    .sentenceId = r->index,
                    .speakerId = -1,
                    .startTime = r->startTime,
                    .endTime = r->endTime,
                };
        }
    }
    return partialTexts;
}

QList<TencentRealtimeV2Sentence> TencentRealtimeV2SentenceAssembler::stableSentences() const
{
    QList<TencentRealtimeV2Sentence> sentences;
    for (const auto& [key, sentence] : m_stableSentences)
        sentences.append(sentence);
    return sentences;
}

QString TencentRealtimeV2SentenceAssembler::finalText() const
{
    return m_stableSentences.empty() ? m_latestRecognizedText : stableText();
}

QString TencentRealtimeV2SentenceAssembler::textShown() const
{
    return m_unfinishedText.isEmpty() ? finalText() : stableText() + m_unfinishedText;
}

void TencentRealtimeV2SentenceAssembler::reset()
{
    m_stableSentences.clear();
    m_latestRecognizedText.clear();
    m_unfinishedText.clear();
}

QString TencentRealtimeV2SentenceAssembler::stableText() const
{
    QString text;
    for (const auto& [key, sentence] : m_stableSentences)
        text += sentence.sentence;
    return text;
}

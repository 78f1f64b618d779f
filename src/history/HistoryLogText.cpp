/*
 * Masks JSON for printing by handing LogRedaction the keys whose values hold the user's words; the
 * rules are built once, on first use.
 */
#include "HistoryLogText.h"

#include "api/LogRedaction.h"

namespace HistoryLogText {

QString maskedJson(const QJsonValue& value)
{
    static const LogRedaction::Rules rules{
        .privateKeys = {QStringLiteral("recognizedText"), QStringLiteral("text"), QStringLiteral("summary"),
                        QStringLiteral("keypoints"), QStringLiteral("topic")},
    };
    return LogRedaction::maskedJson(value, rules);
}

} // namespace HistoryLogText

#pragma once

#include "api/APIResponseError.h"
#include "api/JsonPayload.h"
#include "api/LogRedaction.h"
#include "base/JsonNode.h"
#include "base/Result.h"

#include <QByteArray>
#include <QJsonValue>

#include <optional>

// The envelope of every reply of the maker's API: an integer "code" (0 is success), an optional
// text "msg" and an optional payload "data" of any JSON shape, kept as the JSON value (and its
// text, for exact numbers) until a caller asks for it as a type.
struct Envelope {
    qint64 code = 0;
    std::optional<QString> msg;
    std::optional<QJsonValue> rawData; // absent for a missing or null "data"
    QByteArray rawDataText;            // the text of "data" in the reply
    std::optional<int> httpStatus;     // the reply's HTTP status, as APIClient received it
    // What the payload's log lines may not show (APIClient sets its request's rules).
    LogRedaction::Rules logRules{.maskedKeys = {QStringLiteral("token")}};

    // Fails with a decoding error when the body is not a JSON object with an integer "code",
    // a text or null "msg", or is nested deeper than kMaxDepth.
    static Result<Envelope> decode(const QByteArray& body);
    // A JSON document of bounded depth over the text of body (which must outlive the node);
    // the decoding error otherwise.
    static Result<JsonNode> parseJson(const QByteArray& body);
    static constexpr int kMaxDepth = 64;
    // The error of a body or record that does not read: "未能读取数据，因为它的格式不正确。(problem)".
    static Error decodingError(const QString& problem);

    // The message of a failure envelope: msg, or "Unknown error" when absent.
    QString failureMessage() const;
};

namespace EnvelopeLog {
// The text form of a JSON value for log lines, masked under the rules.
QString valueText(const QJsonValue& value, const LogRedaction::Rules& rules);
void conversionAttempt(const QJsonValue& value, const QString& typeName, const LogRedaction::Rules& rules);
void simpleConversion(const QJsonValue& value, const LogRedaction::Rules& rules);
void booleanBranch();
void notSerializable(const QJsonValue& value, const LogRedaction::Rules& rules);
void converted(const QJsonValue& value, const LogRedaction::Rules& rules);
void conversionFailed(const QString& problem);
} // namespace EnvelopeLog

// An envelope whose payload is read as T (see JsonPayload).
template <typename T>
struct APIResponse : Envelope {
    APIResponse() = default;
    explicit APIResponse(Envelope envelope) : Envelope(std::move(envelope)) {}

    // The payload as T, or none (absent, null, or not convertible; conversions are logged).
    std::optional<T> data() const
    {
        if (!rawData)
            return std::nullopt;
        const QJsonValue& value = *rawData;
        const JsonNode node{value, rawDataText};
        EnvelopeLog::conversionAttempt(value, JsonPayload<T>::name(), logRules);
        if constexpr (std::is_same_v<T, bool>) {
            if (value.isBool()) {
                EnvelopeLog::simpleConversion(value, logRules);
                return value.toBool();
            }
            EnvelopeLog::booleanBranch();
        }
        // Records and lists only come from a JSON object or array.
        if (!value.isArray() && !value.isObject()) {
            EnvelopeLog::notSerializable(value, logRules);
            return std::nullopt;
        }
        QString problem;
        std::optional<T> payload = JsonPayload<T>::decode(node, &problem);
        if (payload)
            EnvelopeLog::converted(value, logRules);
        else
            EnvelopeLog::conversionFailed(problem);
        return payload;
    }

    // serverError for a non-zero code; otherwise the payload, or unknownError when there is none.
    Result<T> toResult() const
    {
        if (code != 0)
            return APIResponseError::serverError(failureMessage(), code);
        if (auto payload = data())
            return std::move(*payload);
        if constexpr (kAbsentPayloadIsEmptyList<T>) {
            if (!rawData)
                return T{};
        }
        return APIResponseError::unknownError();
    }
};

// The verdict of a success envelope with a Boolean payload: its data, or true when it has none
// that reads as a Boolean.
inline bool booleanVerdict(const APIResponse<bool>& response)
{
    return response.data().value_or(true);
}

/*
 * Turns a reply body into an Envelope and writes the log lines for reading its payload. decode()
 * takes the document from parseJson(), reads the fields and keeps "data" both as a value and as
 * text, so that APIResponse<T>::data() can convert it later. That template calls the EnvelopeLog
 * functions, which keep the wording and the masking out of the header.
 */
#include "APIResponse.h"

#include "api/JsonFields.h"
#include "api/LogRedaction.h"
#include "util/LogText.h"
#include "util/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A scalar counts 0 and each array or object adds one level to its deepest child: [] gives 1,
// {"a":[1]} gives 2.
int depthOf(const QJsonValue& value)
{
    int deepest = 0;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            deepest = std::max(deepest, depthOf(element));
        return deepest + 1;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            deepest = std::max(deepest, depthOf(it.value()));
        return deepest + 1;
    }
    return 0;
}

QString kindName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("NSNull");
    case QJsonValue::Bool:
        return QStringLiteral("Bool");
    case QJsonValue::Double:
        // JSON has a single number type, so the variant tells how the value is held: 5 logs as
        // Int64, 5.5 as Double.
        return value.toVariant().typeId() == QMetaType::LongLong ? QStringLiteral("Int64") : QStringLiteral("Double");
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Array:
        return QStringLiteral("Array");
    case QJsonValue::Object:
        return QStringLiteral("Dictionary");
    default:
        return QStringLiteral("Undefined");
    }
}

} // namespace

// Syntax errors, excess depth and bad fields share this domain and code; only the problem text
// tells them apart.
Error Envelope::decodingError(const QString& problem)
{
    return Error{
        .domain = QStringLiteral("DecodingError"),
        .code = 1,
        .description = QStringLiteral("未能读取数据，因为它的格式不正确。(%1)").arg(problem),
    };
}

Result<JsonNode> Envelope::parseJson(const QByteArray& body)
{
    QJsonParseError parseError;
    const std::optional<JsonNode> root = JsonNode::parse(body, &parseError);
    if (!root)
        return decodingError(parseError.errorString());
    // Exactly 64 levels pass and 65 are refused, which bounds the recursion of whatever walks the
    // value later.
    if (depthOf(root->value) > kMaxDepth)
        return decodingError(QStringLiteral("嵌套层数超过 %1").arg(kMaxDepth));
    return *root;
}

Result<Envelope> Envelope::decode(const QByteArray& body)
{
    auto parsed = parseJson(body);
    if (!parsed.ok())
        return parsed.error();
    Envelope envelope;
    // The reads below note their problems in fields instead of returning, so the one ok() check at
    // the end covers them all.
    JsonFields fields(parsed.value(), QStringLiteral("APIResponse"));
    fields.required(QStringLiteral("code"), envelope.code);
    fields.optional(QStringLiteral("msg"), envelope.msg);
    if (const auto data = fields.optionalValue(QStringLiteral("data"))) {
        envelope.rawData = data->value;
        // The node's text lies in body, which the envelope may outlive, so the envelope needs its
        // own copy.
        envelope.rawDataText = data->text.toByteArray();
    }
    if (!fields.ok())
        return decodingError(fields.problem());
    return envelope;
}

QString Envelope::failureMessage() const
{
    // The fallback covers an absent msg only; an empty one comes back empty.
    return msg.value_or(QStringLiteral("Unknown error"));
}

namespace EnvelopeLog {

QString valueText(const QJsonValue& value, const LogRedaction::Rules& rules)
{
    if (value.isArray() || value.isObject())
        return LogRedaction::maskedJson(value, rules);
    // A bare text has no member name to mask by, so it is searched for the known secrets and
    // private texts instead.
    if (value.isString())
        return LogRedaction::maskSecrets(value.toString(), rules.secrets + rules.privateTexts);
    if (value.isNull())
        return QStringLiteral("<null>");
    if (value.isBool())
        return LogText::boolean(value.toBool());
    return value.toVariant().toString();
}

void conversionAttempt(const QJsonValue& value, const QString& typeName, const LogRedaction::Rules& rules)
{
    const QString kind = kindName(value);
    // All three texts go into one arg() call, because chained calls would also replace a "%2" that
    // occurs inside the value.
    VLOG_DEBUG(QStringLiteral("尝试转换数据: 值=%1, 类型=%2, 目标类型=%3").arg(valueText(value, rules), kind, typeName));
    VLOG_DEBUG(QStringLiteral("类型检查: _data类型=AnyDecodable, T类型=%1, _data.value类型=%2").arg(typeName, kind));
}

void simpleConversion(const QJsonValue& value, const LogRedaction::Rules& rules)
{
    VLOG_DEBUG(QStringLiteral("简单类型转换成功: ") + valueText(value, rules));
}

// Logged when a bool is wanted and the value is no JSON Boolean. data() then goes on to its
// general checks, so a 1 or "true" ends in notSerializable() and gives no payload.
void booleanBranch()
{
    VLOG_DEBUG(QStringLiteral("进入布尔值特殊处理分支"));
}

void notSerializable(const QJsonValue& value, const LogRedaction::Rules& rules)
{
    VLOG_ERROR(QStringLiteral("数据无法序列化为JSON: ") + valueText(value, rules));
}

void converted(const QJsonValue& value, const LogRedaction::Rules& rules)
{
    VLOG_DEBUG(QStringLiteral("JSON转换成功: ") + valueText(value, rules));
}

void conversionFailed(const QString& problem)
{
    VLOG_ERROR(QStringLiteral("数据类型转换失败: ") + problem);
}

} // namespace EnvelopeLog

/*
 * Reads members of one JSON object into typed fields. The optional() overloads go through
 * present(), the required() ones through requiredValue(), which also reports a missing key. Both
 * return none once m_problem is set, so a record is read as a run of calls with no checks between
 * them. A field whose read fails keeps its earlier value; ok() or result() tells whether the
 * record can be used.
 */
#include "JsonFields.h"

#include "base/JsonInteger.h"

#include <QJsonArray>

JsonFields::JsonFields(const JsonNode& node, const QString& typeName) : m_node(node), m_typeName(typeName)
{
    // Setting the problem here makes ok() false, so no later read asks a non-object for a member.
    if (!node.value.isObject())
        m_problem = typeName + QStringLiteral(": 需要一个对象");
}

std::optional<QString> JsonFields::textMember(const QJsonObject& object, const QString& key)
{
    // An absent key gives an undefined value, which is not a string and so ends as none too.
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Gate of all the member reads: an earlier problem, an absent key and a null all give none, and
// none of them is reported here.
std::optional<JsonNode> JsonFields::present(const QString& key)
{
    if (!ok())
        return std::nullopt;
    std::optional<JsonNode> member = m_node.member(key);
    if (!member || member->value.isNull())
        return std::nullopt;
    return member;
}

void JsonFields::typeMismatch(const QString& key, const QString& expected)
{
    // For type "Hotword" and key "weight" the text starts with "Hotword.weight: ".
    fail(m_typeName + QLatin1Char('.') + key + QStringLiteral(": 类型不符，需要") + expected);
}

// Expects a non-empty text: ok() tests m_problem for emptiness, so an empty one would record
// nothing.
void JsonFields::fail(const QString& problem)
{
    if (ok())
        m_problem = problem;
}

void JsonFields::optional(const QString& key, std::optional<QString>& field)
{
    if (auto member = present(key)) {
        if (member->value.isString())
            field = member->value.toString();
        else
            typeMismatch(key, QStringLiteral("文本"));
    }
}

void JsonFields::optional(const QString& key, std::optional<bool>& field)
{
    if (auto member = present(key)) {
        if (member->value.isBool())
            field = member->value.toBool();
        else
            typeMismatch(key, QStringLiteral("布尔值"));
    }
}

void JsonFields::optional(const QString& key, std::optional<qint64>& field)
{
    if (auto member = present(key)) {
        // Takes the whole node, not just its value, because the integer is read from the node's
        // text; no number back counts as a type mismatch.
        if (const auto number = JsonInteger::read<qint64>(*member))
            field = *number;
        else
            typeMismatch(key, QStringLiteral("整数"));
    }
}

void JsonFields::optional(const QString& key, std::optional<quint64>& field)
{
    if (auto member = present(key)) {
        if (const auto number = JsonInteger::read<quint64>(*member))
            field = *number;
        else
            typeMismatch(key, QStringLiteral("非负整数"));
    }
}

void JsonFields::optional(const QString& key, std::optional<QStringList>& field)
{
    if (auto member = present(key)) {
        if (!member->value.isArray())
            return typeMismatch(key, QStringLiteral("文本数组"));
        // Gathered aside and assigned only at the end, so ["a", 1] or ["a", null] is a mismatch
        // that leaves field untouched, while [] gives a present, empty list.
        QStringList texts;
        for (const QJsonValue& element : member->value.toArray()) {
            if (!element.isString())
                return typeMismatch(key, QStringLiteral("文本数组"));
            texts.append(element.toString());
        }
        field = texts;
    }
}

void JsonFields::optional(const QString& key, std::optional<double>& field)
{
    if (auto member = present(key)) {
        if (member->value.isDouble())
            field = member->value.toDouble();
        else
            typeMismatch(key, QStringLiteral("数字"));
    }
}

void JsonFields::required(const QString& key, QString& field)
{
    // A missing key has been reported by requiredValue(), so only the type is left to check.
    if (auto member = requiredValue(key)) {
        if (member->value.isString())
            field = member->value.toString();
        else
            typeMismatch(key, QStringLiteral("文本"));
    }
}

void JsonFields::required(const QString& key, qint64& field)
{
    if (auto member = requiredValue(key)) {
        if (const auto number = JsonInteger::read<qint64>(*member))
            field = *number;
        else
            typeMismatch(key, QStringLiteral("整数"));
    }
}

void JsonFields::required(const QString& key, double& field)
{
    if (auto member = requiredValue(key)) {
        if (member->value.isDouble())
            field = member->value.toDouble();
        else
            typeMismatch(key, QStringLiteral("数字"));
    }
}

void JsonFields::required(const QString& key, bool& field)
{
    if (auto member = requiredValue(key)) {
        if (member->value.isBool())
            field = member->value.toBool();
        else
            typeMismatch(key, QStringLiteral("布尔值"));
    }
}

// The caller decodes the node itself and reports trouble with it through fail().
std::optional<JsonNode> JsonFields::optionalValue(const QString& key)
{
    return present(key);
}

std::optional<JsonNode> JsonFields::requiredValue(const QString& key)
{
    // Tells a none caused by an earlier problem from a missing key, which present() does not
    // distinguish.
    if (!ok())
        return std::nullopt;
    auto member = present(key);
    if (!member)
        fail(m_typeName + QStringLiteral(": 缺少键 \"") + key + QLatin1Char('"'));
    return member;
}

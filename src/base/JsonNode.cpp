#include "JsonNode.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Finds the texts of members and elements again in a document QJsonDocument accepted. Positions
// index the text; each function answers -1 where the text is not what it expects.
class Scanner {
public:
    explicit Scanner(QByteArrayView text) : m_text(text) {}

    char at(qsizetype position) const { return position >= 0 && position < m_text.size() ? m_text[position] : '\0'; }
    QByteArrayView slice(qsizetype from, qsizetype to) const { return m_text.sliced(from, to - from); }

    qsizetype skipSpace(qsizetype position) const
    {
        while (isSpace(at(position)))
            ++position;
        return position;
    }

    // Just after the closing quote of the string that opens at position.
    qsizetype stringEnd(qsizetype position) const
    {
        if (at(position) != '"')
            return -1;
        for (++position; position < m_text.size(); ++position) {
            if (m_text[position] == '\\')
                ++position;
            else if (m_text[position] == '"')
                return position + 1;
        }
        return -1;
    }

    // Just after the value that starts at position.
    qsizetype valueEnd(qsizetype position) const
    {
        const char first = at(position);
        if (first == '"')
            return stringEnd(position);
        if (first == '{' || first == '[') {
            int depth = 0;
            while (position < m_text.size()) {
                const char c = m_text[position];
                if (c == '"') {
                    position = stringEnd(position);
                    if (position < 0)
                        return -1;
                    continue;
                }
                if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0)
                        return position + 1;
                }
                ++position;
            }
            return -1;
        }
        qsizetype end = position; // a number, true, false or null
        while (end < m_text.size() && !isSpace(m_text[end]) && !isDelimiter(m_text[end]))
            ++end;
        return end > position ? end : -1;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isDelimiter(char c) { return c == ',' || c == ':' || c == ']' || c == '}'; }

    QByteArrayView m_text;
};

QString decodeKey(QByteArrayView quoted)
{
    const QByteArrayView inner = quoted.sliced(1, quoted.size() - 2);
    if (!inner.contains('\\'))
        return QString::fromUtf8(inner);
    // Escapes ("tok\u0065n") are decoded as the parser decodes them.
    const QByteArray wrapped = '[' + quoted.toByteArray() + ']';
    return QJsonDocument::fromJson(wrapped).array().at(0).toString();
}

// Calls item(position) for each item of the container that text holds, which opens with open
// and closes with close; item answers the position just after its item, or -1. False when the
// text is no such container.
template <typename Item>
bool forEachItem(const Scanner& scanner, char open, char close, Item item)
{
    qsizetype position = scanner.skipSpace(0);
    if (scanner.at(position) != open)
        return false;
    position = scanner.skipSpace(position + 1);
    if (scanner.at(position) == close)
        return true;
    while (true) {
        const qsizetype end = item(position);
        if (end < 0)
            return false;
        position = scanner.skipSpace(end);
        if (scanner.at(position) == close)
            return true;
        if (scanner.at(position) != ',')
            return false;
        position = scanner.skipSpace(position + 1);
    }
}

// The members of the object text, in document order, repeated keys included; empty when the
// text is not an object.
QList<std::pair<QString, QByteArrayView>> memberTexts(QByteArrayView text)
{
    const Scanner scanner(text);
    QList<std::pair<QString, QByteArrayView>> members;
    const bool scanned = forEachItem(scanner, '{', '}', [&](qsizetype position) -> qsizetype {
        const qsizetype keyEnd = scanner.stringEnd(position);
        if (keyEnd < 0)
            return -1;
        const qsizetype colon = scanner.skipSpace(keyEnd);
        if (scanner.at(colon) != ':')
            return -1;
        const qsizetype valueStart = scanner.skipSpace(colon + 1);
        const qsizetype valueEnd = scanner.valueEnd(valueStart);
        if (valueEnd >= 0)
            members.append({decodeKey(scanner.slice(position, keyEnd)), scanner.slice(valueStart, valueEnd)});
        return valueEnd;
    });
    return scanned ? members : QList<std::pair<QString, QByteArrayView>>();
}

// The elements of the array text in order; empty when the text is not an array.
QList<QByteArrayView> elementTexts(QByteArrayView text)
{
    const Scanner scanner(text);
    QList<QByteArrayView> elements;
    const bool scanned = forEachItem(scanner, '[', ']', [&](qsizetype position) -> qsizetype {
        const qsizetype end = scanner.valueEnd(position);
        if (end >= 0)
            elements.append(scanner.slice(position, end));
        return end;
    });
    return scanned ? elements : QList<QByteArrayView>();
}

} // namespace

std::optional<JsonNode> JsonNode::parse(QByteArrayView json, QJsonParseError* error)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), error);
    if (document.isObject())
        return JsonNode{document.object(), json};
    if (document.isArray())
        return JsonNode{document.array(), json};
    return std::nullopt;
}

std::optional<JsonNode> JsonNode::member(const QString& key) const
{
    const QJsonObject object = value.toObject();
    const auto found = object.constFind(key);
    if (!value.isObject() || found == object.constEnd())
        return std::nullopt;
    const auto texts = memberTexts(text);
    for (auto it = texts.crbegin(); it != texts.crend(); ++it) {
        if (it->first == key)
            return JsonNode{*found, it->second};
    }
    return JsonNode{*found, {}};
}

QList<std::pair<QString, JsonNode>> JsonNode::members() const
{
    if (!value.isObject())
        return {};
    QHash<QString, QByteArrayView> lastText;
    for (const auto& [key, memberText] : memberTexts(text))
        lastText.insert(key, memberText);
    QList<std::pair<QString, JsonNode>> members;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        members.append({it.key(), JsonNode{it.value(), lastText.value(it.key())}});
    return members;
}

QList<JsonNode> JsonNode::elements() const
{
    const QJsonArray array = value.toArray();
    const QList<QByteArrayView> texts = elementTexts(text);
    const bool found = texts.size() == array.size();
    QList<JsonNode> elements;
    for (qsizetype i = 0; i < array.size(); ++i)
        elements.append(JsonNode{array.at(i), found ? texts.at(i) : QByteArrayView()});
    return elements;
}

/*
 * Rewrites JSON values and plain texts so that they can be logged. loggableBody() checks and
 * parses a reply, then hands it to maskedJson(), which works in two passes: textsUnder() first
 * collects the texts inside masked and private members, then masked() rebuilds the value and
 * replaces those texts wherever else they occur. Numbers and Booleans are not collected.
 * maskSecrets() does the replacing in both keys and texts.
 */
#include "LogRedaction.h"

#include "util/LogText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

namespace LogRedaction {

namespace {

// Every text in value, at any depth.
void collectTexts(const QJsonValue& value, QStringList* found)
{
    if (value.isString()) {
        found->append(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectTexts(element, found);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectTexts(it.value(), found);
    }
}

// The texts inside the members named in keys, at any depth.
void collectUnder(const QJsonValue& value, const QStringList& keys, QStringList* found)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectUnder(element, keys, found);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Below a matching key every text counts, whatever the names of the members inside it.
            if (keys.contains(it.key()))
                collectTexts(it.value(), found);
            else
                collectUnder(it.value(), keys, found);
        }
    }
}

// The texts to mask, the longest first, so that one inside another is not left half masked.
QStringList longestFirst(QStringList texts)
{
    // With "ab" and "abcd", the longer goes first and "abcd" becomes "***"; the other order would
    // leave "***cd".
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return texts;
}

// What maskedJson masks: credentials in keys and texts, the user's words in texts.
struct Known {
    QStringList inKeys;
    QStringList inTexts;
};

// A private member's value: its texts and numbers by their length, in the same shape.
QJsonValue lengths(const QJsonValue& value, const QStringList& secrets)
{
    if (value.isString())
        return LogText::length(value.toString());
    // A number counts by its written form: 12345 gives "长度 5".
    if (value.isDouble())
        return LogText::length(value.toVariant().toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(lengths(element, secrets));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject original = value.toObject();
        for (auto it = original.begin(); it != original.end(); ++it)
            object.insert(maskSecrets(it.key(), secrets), lengths(it.value(), secrets));
        return object;
    }
    // Booleans and null pass unchanged.
    return value;
}

// Rebuilds the value member by member; a number outside masked and private members is kept as it
// is.
QJsonValue masked(const QJsonValue& value, const Rules& rules, const Known& known)
{
    if (value.isString())
        return maskSecrets(value.toString(), known.inTexts);
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(masked(element, rules, known));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject original = value.toObject();
        for (auto it = original.begin(); it != original.end(); ++it) {
            const QString key = maskSecrets(it.key(), known.inKeys);
            // Matched on the original key, since key may already contain a mask. maskedKeys is
            // asked first, so a name in both lists shows the mask and not a length.
            if (rules.maskedKeys.contains(it.key()))
                object.insert(key, Mask);
            else if (rules.privateKeys.contains(it.key()))
                object.insert(key, lengths(it.value(), known.inKeys));
            else
                object.insert(key, masked(it.value(), rules, known));
        }
        return object;
    }
    return value;
}

} // namespace

QString maskedJson(const QJsonValue& value, const Rules& rules)
{
    // Collected from the whole value before anything is rewritten, because QJsonObject iterates in
    // key order and an echo can come before the member it repeats, as "echo" does before "text".
    const QStringList credentials = rules.secrets + textsUnder(value, rules.maskedKeys);
    const QStringList words = rules.privateTexts + textsUnder(value, rules.privateKeys);
    // Credentials and words are sorted as one list for texts, so that a short credential inside a
    // longer word, or the reverse, is not replaced first.
    const Known known{.inKeys = longestFirst(credentials), .inTexts = longestFirst(credentials + words)};
    const QJsonValue safe = masked(value, rules, known);
    if (safe.isObject())
        return QString::fromUtf8(QJsonDocument(safe.toObject()).toJson(QJsonDocument::Compact));
    if (safe.isArray())
        return QString::fromUtf8(QJsonDocument(safe.toArray()).toJson(QJsonDocument::Compact));
    // A lone value: written as the one element of an array, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{safe}).toJson(QJsonDocument::Compact);
    // The text "hi" is written as ["hi"], six bytes; taking four from index 1 leaves "hi" with its
    // quotes.
    return QString::fromUtf8(wrapped.sliced(1, wrapped.size() - 2));
}

std::optional<QString> loggableBody(const QByteArray& body, const Rules& rules)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder does its work on conversion to QString, so this must come before hasError() is
    // asked.
    const QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // An empty body fails to parse as well and is logged with 0 as its length.
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("[不是JSON，%1 字节，未记录内容]").arg(body.size());
    const QJsonValue root = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    return maskedJson(root, rules);
}

QString maskSecrets(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets) {
        // Replacing an empty text would put the mask between all the characters.
        if (!secret.isEmpty())
            text.replace(secret, Mask);
    }
    // Secrets are replaced in the order given; a caller with overlapping ones sorts them first, as
    // maskedJson() does.
    return text;
}

QStringList textsUnder(const QJsonValue& value, const QStringList& keys)
{
    QStringList found;
    collectUnder(value, keys, &found);
    return found;
}

} // namespace LogRedaction

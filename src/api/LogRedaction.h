#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Keeps credentials, the user's words and personal fields out of texts that go to the log.
namespace LogRedaction {

inline const QString Mask = QStringLiteral("***");

// What a log line may not show of a JSON value. Keys are matched on the parsed value, at any
// depth, however they were escaped.
struct Rules {
    // Credentials: the value of every member of these names becomes the mask.
    QStringList maskedKeys;
    // The user's words and personal fields: inside a member of these names every text and
    // number becomes its length ("长度 N"); Booleans, null and the shape stay.
    QStringList privateKeys;
    // Credentials masked wherever they appear, in any other text or key.
    QStringList secrets;
    // The user's words known beforehand (what a request sent): masked wherever they appear in a
    // text. Keys are left alone, so that a word of one letter does not garble the structure.
    QStringList privateTexts;
};

// The compact JSON text of value under the rules. A text found inside a masked member is then
// masked wherever else it appears too, as the secrets are; one inside a private member as the
// private texts are. With "token" masked and "text" private,
// {"token":"abc","note":"abc!","text":"你好","echo":"你好"} becomes
// {"echo":"***","note":"***!","text":"长度 2","token":"***"}.
QString maskedJson(const QJsonValue& value, const Rules& rules);
// A reply body as a log line shows it: none when it is not UTF-8; else its parsed document as
// maskedJson gives it; for a body that is not JSON only its length, since nothing in it could be
// masked.
std::optional<QString> loggableBody(const QByteArray& body, const Rules& rules);
// Replaces every occurrence of each non-empty secret in a text that is not JSON.
QString maskSecrets(QString text, const QStringList& secrets);
// The texts inside the members named in keys, at any depth: what a reply may echo of a request.
QStringList textsUnder(const QJsonValue& value, const QStringList& keys);

} // namespace LogRedaction

#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Masks credentials in texts that go to the log.
namespace LogRedaction {

inline const QString Mask = QStringLiteral("***");

// The compact JSON text of value with credentials masked on the parsed value before it is
// written: the value of every member named in keys, at any depth and however its key was
// escaped, becomes the mask, and so does every occurrence of such a value, or of a secret,
// inside any other text or key. {"token":"abc","note":"abc!"} becomes {"note":"***!","token":"***"}.
QString maskedJson(const QJsonValue& value, const QStringList& keys, const QStringList& secrets = {});
// A reply body as a log line shows it: none when it is not UTF-8; else its parsed document masked
// as maskedJson does; for a body that is not JSON only its length, since nothing in it could be
// masked.
std::optional<QString> loggableBody(const QByteArray& body, const QStringList& keys, const QStringList& secrets);
// Replaces every occurrence of each non-empty secret in a text that is not JSON.
QString maskSecrets(QString text, const QStringList& secrets);

} // namespace LogRedaction

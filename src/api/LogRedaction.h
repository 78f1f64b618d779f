#pragma once

#include <QString>
#include <QStringList>

// Masks credentials in texts that go to the log.
namespace LogRedaction {

inline const QString Mask = QStringLiteral("***");

// Replaces the text value of each named key in JSON text, at any depth, also in a body that
// was cut off: {"token":"abc"} becomes {"token":"***"}.
QString maskJsonKeys(QString text, const QStringList& keys);
// Replaces every occurrence of each non-empty secret.
QString maskSecrets(QString text, const QStringList& secrets);

} // namespace LogRedaction

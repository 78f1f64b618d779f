#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QVariant>

// Reads an XML property list: dict → QVariantMap, array → QVariantList, string → QString,
// true/false → bool, integer → qint64, real → double, date → QDateTime (UTC), data → QByteArray.
// Malformed input (bad XML, an unknown element, a key without a value, a bad number) is an error.
// Pure; any thread.
namespace PropertyListReader {

Result<QVariant> read(const QByteArray& xml);

} // namespace PropertyListReader

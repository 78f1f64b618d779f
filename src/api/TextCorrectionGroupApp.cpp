/*
 * Reads and writes one application entry of a group and defines its equality and hash. Reading
 * requires all three members, and toJson writes the same three names, empty texts included.
 */
#include "TextCorrectionGroupApp.h"

#include "api/JsonFields.h"
#include "util/CanonicalText.h"

#include <QHashFunctions>

std::optional<TextCorrectionGroupApp> TextCorrectionGroupApp::fromJson(const JsonNode& node, QString* problem)
{
    TextCorrectionGroupApp app;
    JsonFields fields(node, typeName());
    fields.required(QStringLiteral("app_id"), app.appID);
    fields.required(QStringLiteral("app_name"), app.appName);
    fields.required(QStringLiteral("os_type"), app.osType);
    return fields.result(app, problem);
}

QJsonObject TextCorrectionGroupApp::toJson() const
{
    return {{QStringLiteral("app_id"), appID}, {QStringLiteral("app_name"), appName}, {QStringLiteral("os_type"), osType}};
}

bool TextCorrectionGroupApp::operator==(const TextCorrectionGroupApp& other) const
{
    return canonicalText(appID) == canonicalText(other.appID) && canonicalText(appName) == canonicalText(other.appName)
        && canonicalText(osType) == canonicalText(other.osType);
}

// Takes the same canonical forms as operator==. An "é" stored as one code point equals an "e" with
// a combining accent, so both must give the same hash; hashing the raw strings would break that.
size_t qHash(const TextCorrectionGroupApp& app, size_t seed)
{
    return qHashMulti(seed, canonicalText(app.appID), canonicalText(app.appName), canonicalText(app.osType));
}

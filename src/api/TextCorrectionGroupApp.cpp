#include "TextCorrectionGroupApp.h"

#include "api/JsonFields.h"

#include <QHashFunctions>

namespace {

QString canonical(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

std::optional<TextCorrectionGroupApp> TextCorrectionGroupApp::fromJson(const QJsonValue& value, QString* problem)
{
    TextCorrectionGroupApp app;
    JsonFields fields(value, typeName());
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
    return canonical(appID) == canonical(other.appID) && canonical(appName) == canonical(other.appName)
        && canonical(osType) == canonical(other.osType);
}

size_t qHash(const TextCorrectionGroupApp& app, size_t seed)
{
    return qHashMulti(seed, canonical(app.appID), canonical(app.appName), canonical(app.osType));
}

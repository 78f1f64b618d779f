#include "api/LogRedaction.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(LogRedaction, MasksOnTheParsedValue)
{
    const auto masked = [](const QByteArray& json, const QStringList& secrets = {}) {
        return LogRedaction::maskedJson(QJsonDocument::fromJson(json).object(), {QStringLiteral("token")}, secrets);
    };
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"token":"abc","phone":"138"})", QStringLiteral(R"({"phone":"138","token":"***"})")},
        {R"({"tok\u0065n":"abc"})", QStringLiteral(R"({"token":"***"})")},
        {R"({"a":[{"token":{"deep":"x"}}],"note":"abc-abc","abc":1,"token":"abc"})",
         QStringLiteral(R"({"***":1,"a":[{"token":"***"}],"note":"***-***","token":"***"})")},
        {R"({"echo":"Bearer jwt\"1"})", QStringLiteral(R"({"echo":"Bearer ***"})")},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(masked(json, {QStringLiteral("jwt\"1")}), expected) << json.toStdString();
    EXPECT_EQ(LogRedaction::maskedJson(QJsonValue(QStringLiteral("x")), {}), QStringLiteral("\"x\""));
}

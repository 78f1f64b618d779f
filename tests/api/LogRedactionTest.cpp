/*
 * Pins the exact text LogRedaction writes for JSON under masked keys, literal secrets and private
 * members or texts. The cases parse their JSON first and compare the whole compact output, so a
 * missed escape, a changed key or a lost member shows up. Expected members stand in key order
 * because QJsonObject sorts them, whatever order the input had.
 */
#include "api/LogRedaction.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(LogRedaction, MasksOnTheParsedValue)
{
    const auto masked = [](const QByteArray& json, const QStringList& secrets = {}) {
        return LogRedaction::maskedJson(QJsonDocument::fromJson(json).object(),
                                        {.maskedKeys = {QStringLiteral("token")}, .secrets = secrets});
    };
    // A value under a masked key becomes *** whole, even an object, and its text is masked
    // elsewhere too: token abc turns the note abc-abc into ***-*** and the key abc into ***.
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"token":"abc","phone":"138"})", QStringLiteral(R"({"phone":"138","token":"***"})")},
        {R"({"tok\u0065n":"abc"})", QStringLiteral(R"({"token":"***"})")},
        {R"({"a":[{"token":{"deep":"x"}}],"note":"abc-abc","abc":1,"token":"abc"})",
         QStringLiteral(R"({"***":1,"a":[{"token":"***"}],"note":"***-***","token":"***"})")},
        {R"({"echo":"Bearer jwt\"1"})", QStringLiteral(R"({"echo":"Bearer ***"})")},
    };
    // This secret holds a quote, which raw JSON spells with a backslash, so only a match on the
    // parsed string finds it.
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(masked(json, {QStringLiteral("jwt\"1")}), expected) << json.toStdString();
    EXPECT_EQ(LogRedaction::maskedJson(QJsonValue(QStringLiteral("x")), {}), QStringLiteral("\"x\""));
}

TEST(LogRedaction, PrivateMembersShowTheirLengthAndTheirTextsNowhereElse)
{
    const LogRedaction::Rules rules{
        .maskedKeys = {QStringLiteral("token")},
        .privateKeys = {QStringLiteral("text"), QStringLiteral("invite"), QStringLiteral("todos")},
        .privateTexts = {QStringLiteral("早上好"), QStringLiteral("e")},
    };
    // A private text gives way to its length: 你好世界 becomes 长度 4, and the number 12 counts as two
    // digits.
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"code":0,"data":{"text":"你好世界","id":"r1"}})", QStringLiteral(R"({"code":0,"data":{"id":"r1","text":"长度 4"}})")},
        // Echoes of a private text or of a word the request sent are masked in texts; keys stay.
        {R"({"te\u0078t":"秘密","msg":"收到：秘密","秘密":true})", QStringLiteral(R"({"msg":"收到：***","text":"长度 2","秘密":true})")},
        {R"({"note":"已翻译「早上好」","e":"e"})", QStringLiteral(R"({"e":"***","note":"已翻译「***」"})")},
        // Inside a private member every text and number goes, Booleans, null and the shape stay.
        {R"({"invite":{"code":"A1B2","total_invites":12,"open":true,"none":null}})",
         QStringLiteral(R"({"invite":{"code":"长度 4","none":null,"open":true,"total_invites":"长度 2"}})")},
        {R"({"todos":["买菜",["寄信"]],"summary":"买菜"})", QStringLiteral(R"({"summary":"***","todos":["长度 2",["长度 2"]]})")},
        {R"({"list":[{"text":"a1"},{"text":""}]})", QStringLiteral(R"({"list":[{"text":"长度 2"},{"text":"长度 0"}]})")},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(LogRedaction::maskedJson(QJsonDocument::fromJson(json).object(), rules), expected) << json.toStdString();
    // Strings are gathered at any depth below the named key, x from the list and z from the object
    // inside it; w under b is passed over.
    EXPECT_EQ(LogRedaction::textsUnder(QJsonDocument::fromJson(R"({"a":{"text":["x",{"y":"z"}]},"b":"w"})").object(),
                                       {QStringLiteral("text")}),
              (QStringList{QStringLiteral("x"), QStringLiteral("z")}));
}

/*
 * Checks that integers in JSON are read from their source text, not through a double, and that
 * JsonNode keeps the right text for each value. JsonNode::parse gives a tree whose nodes carry
 * both a parsed value and its text; JsonInteger::read turns a node, or a plain QJsonValue, into
 * the requested integer type, or into nullopt if the value is not whole or does not fit.
 */
#include "base/JsonInteger.h"
#include "base/JsonNode.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The elements of a JSON array text, read against their own texts.
QList<JsonNode> elements(const QByteArray& json)
{
    // A parse failure is reported here and yields an empty list.
    QJsonParseError error;
    const std::optional<JsonNode> root = JsonNode::parse(json, &error);
    EXPECT_TRUE(root) << json.toStdString();
    return root ? root->elements() : QList<JsonNode>();
}

} // namespace

TEST(JsonInteger, WholeNumbersAreReadExactlyWithinTheCallersBounds)
{
    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992.
    static const QByteArray json = R"([0, -0, 12, 1.0, 2e3, 1.50e1, 9007199254740993, 9007199254740993.0,
        9223372036854775807, -9223372036854775808, 9223372036854775808, 18446744073709551615,
        18446744073709551616, 1.5, 1e-1, 1e300, "7", true, null])";
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr quint64 kUnsignedMax = std::numeric_limits<quint64>::max();
    // An empty optional means that read() must refuse the number for that type.
    struct Case {
        std::optional<qint64> asSigned;
        std::optional<quint64> asUnsigned;
    };
    // One row for each element above, in the same order. 2^63 fits only the unsigned type and the
    // lowest qint64 only the signed one; the seven empty rows run from 2^64 to null.
    const Case cases[] = {
        {0, 0u}, {0, 0u}, {12, 12u}, {1, 1u}, {2000, 2000u}, {15, 15u},
        {Q_INT64_C(9007199254740993), Q_UINT64_C(9007199254740993)},
        {Q_INT64_C(9007199254740993), Q_UINT64_C(9007199254740993)},
        {kMax, quint64(kMax)}, {kMin, {}}, {{}, quint64(kMax) + 1}, {{}, kUnsignedMax},
        {}, {}, {}, {}, {}, {}, {},
    };
    const QList<JsonNode> nodes = elements(json);
    ASSERT_EQ(nodes.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(nodes[i].text.toByteArray().toStdString());
        EXPECT_EQ(JsonInteger::read<qint64>(nodes[i]), cases[i].asSigned);
        EXPECT_EQ(JsonInteger::read<quint64>(nodes[i]), cases[i].asUnsigned);
    }

    // Both bounds are inclusive: 1 and 10 pass, 0 and 11 do not.
    const QList<JsonNode> bounded = elements("[0, 1, 10, 11, -1]");
    EXPECT_EQ(JsonInteger::read<int>(bounded[0], 1, 10), std::nullopt);
    EXPECT_EQ(JsonInteger::read<int>(bounded[1], 1, 10), 1);
    EXPECT_EQ(JsonInteger::read<int>(bounded[2], 1, 10), 10);
    EXPECT_EQ(JsonInteger::read<int>(bounded[3], 1, 10), std::nullopt);
    EXPECT_EQ(JsonInteger::read<int>(bounded[4], -1, 0), -1);
    // Values built in code have no text: read as QJsonValue holds them.
    EXPECT_EQ(JsonInteger::read<qint64>(QJsonValue(qint64(-5))), -5);
    // 1e19 lies between 2^63 and 2^64 and is exact as a double, so it reads as unsigned but not as
    // signed.
    EXPECT_EQ(JsonInteger::read<quint64>(QJsonValue(1e19)), Q_UINT64_C(10000000000000000000));
    EXPECT_EQ(JsonInteger::read<qint64>(QJsonValue(1e19)), std::nullopt);
    EXPECT_EQ(JsonInteger::read<qint64>(QJsonValue(2.5)), std::nullopt);
}

TEST(JsonNode, MembersKeepTheirTextsWhateverTheKeysLookLike)
{
    static const QByteArray json = R"( { "a" : 18446744073709551615 , "tok\u0065n": "x", "s": "}]\"{", "n": {"a": [1, {"b": 2}]},
                                        "a": 18446744073709551614, "z": [] } )";
    QJsonParseError error;
    const std::optional<JsonNode> root = JsonNode::parse(json, &error);
    ASSERT_TRUE(root);
    // The two values of "a" differ only in the last digit and would be equal as doubles, so this
    // also proves that the text belongs to the last one.
    EXPECT_EQ(JsonInteger::read<quint64>(*root->member(QStringLiteral("a"))), Q_UINT64_C(18446744073709551614)); // the last
    EXPECT_EQ(root->member(QStringLiteral("token"))->text, QByteArrayView("\"x\""));
    EXPECT_EQ(root->member(QStringLiteral("s"))->value.toString(), QStringLiteral("}]\"{"));
    const JsonNode nested = *root->member(QStringLiteral("n"))->member(QStringLiteral("a"));
    EXPECT_EQ(JsonInteger::read<int>(*nested.elements().at(1).member(QStringLiteral("b"))), 2);
    EXPECT_FALSE(root->member(QStringLiteral("missing")));
    QStringList keys;
    for (const auto& [key, member] : root->members())
        keys << key;
    // Six members are written, but "a" is listed once, and the keys come sorted, not in document
    // order.
    EXPECT_EQ(keys, (QStringList{"a", "n", "s", "token", "z"}));
    EXPECT_FALSE(JsonNode::parse("[1,", &error));
}

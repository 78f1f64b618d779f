// tokens.json in its three forms, and ids to text.
#include "localASR/TokenDecoder.h"
#include "localASR/TokenDecoderError.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Writes JSON to a tokens file, loads it and checks the decoded text or the error. decoderWith()
// reuses one path in the test's home and truncates it each time, so every case sees only its own
// JSON. It hands back the decoder even when loading failed, with the load's outcome in `error` if
// the caller asked for it. That lets the failure cases look at the vocabulary left behind.
TokenDecoder decoderWith(const QByteArray& json, std::optional<Error>* error = nullptr)
{
    const QString path = TestEnvironment::home() + QStringLiteral("/tokens.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(json);
    // Closing flushes the buffered bytes, which the decoder reads through a handle of its own.
    file.close();
    TokenDecoder decoder(path);
    const auto loaded = decoder.loadTokens();
    if (error)
        *error = loaded;
    return decoder;
}

} // namespace

TEST(TokenDecoder, DecodesWithTheTextRules)
{
    // An id is the position in this list: 1 is "▁hello", 4 is "<space>", 12 is "你".
    const TokenDecoder decoder = decoderWith(
        R"(["<blank>", "▁hello", "▁world", "!", "<space>", "<s>", "</s>", "<|zh|>", "<", "a>", "▁", "a▁b", "你", "好"])");
    struct Case { std::vector<qint64> ids; QString text; };
    // A leading ▁ becomes a space and the joined text is trimmed: 1, 10, 2 gives " hello", " " and
    // " world", so two spaces remain inside. A ▁ within a token stays. Markers are dropped token
    // by token, so "<" and "a>" may still join to "<a>".
    const std::vector<Case> cases = {
        {{1, 2, 3}, QStringLiteral("hello world!")},
        {{1}, QStringLiteral("hello")},
        {{3, 4, 4, 3}, QStringLiteral("!  !")},
        {{4, 3, 4}, QStringLiteral("!")},
        {{0, 5, 6, 7, 12}, QStringLiteral("你")},
        {{8, 9}, QStringLiteral("<a>")},
        {{1, 10, 2}, QStringLiteral("hello  world")},
        {{11}, QStringLiteral("a▁b")},
        {{12, 13}, QStringLiteral("你好")},
        {{12, 99, -1, 13}, QStringLiteral("你好")}, // unknown ids leave no trace
        {{}, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoder.decode(c.ids), c.text) << c.text.toStdString();

    // Without loadTokens() no id is known, so the text is empty.
    EXPECT_EQ(TokenDecoder(QStringLiteral("/never/loaded.json")).decode({1, 2}), QString());
}

TEST(TokenDecoder, ReadsTheThreeForms)
{
    struct Case { QByteArray json; std::vector<qint64> ids; QString text; };
    // Ids are the object's values here, not positions. An empty list loads without error and
    // simply knows no id.
    const std::vector<Case> cases = {
        {R"({"vocab": {"a": 5}})", {5}, QStringLiteral("a")},
        {R"({"a": 5, "b": 6})", {5, 6}, QStringLiteral("ab")},
        {R"({"vocab": 3, "b": 6})", {3, 6}, QStringLiteral("vocabb")}, // not an object: a direct member
        {R"([])", {0}, QString()},
    };
    for (const Case& c : cases) {
        std::optional<Error> error;
        const TokenDecoder decoder = decoderWith(c.json, &error);
        EXPECT_FALSE(error) << c.json.toStdString();
        EXPECT_EQ(decoder.decode(c.ids), c.text) << c.json.toStdString();
    }
}

TEST(TokenDecoder, BadFilesAreErrors)
{
    struct Case { QByteArray json; TokenDecoderError::Code code; QString prefix; };
    // An object with a value that isn't a whole number is an unsupported format, a list with a
    // non-string is an invalid file, and a bare scalar or broken JSON fails to load.
    const std::vector<Case> cases = {
        {R"({"a": "x"})", TokenDecoderError::Code::UnsupportedFormat, QStringLiteral("不支持的 tokens 文件格式")},
        {R"({"vocab": {"a": "x"}})", TokenDecoderError::Code::UnsupportedFormat, QStringLiteral("不支持的 tokens 文件格式")},
        {R"({"a": 1.5})", TokenDecoderError::Code::UnsupportedFormat, QStringLiteral("不支持的 tokens 文件格式")},
        {R"(["a", 1])", TokenDecoderError::Code::InvalidTokensFile, QStringLiteral("无效的 tokens 文件格式")},
        {"5", TokenDecoderError::Code::LoadFailed, QStringLiteral("加载 tokens 失败: ")},
        {R"("text")", TokenDecoderError::Code::LoadFailed, QStringLiteral("加载 tokens 失败: ")},
        {"[\"a\",", TokenDecoderError::Code::LoadFailed, QStringLiteral("加载 tokens 失败: ")},
    };
    for (const Case& c : cases) {
        std::optional<Error> error;
        const TokenDecoder decoder = decoderWith(c.json, &error);
        ASSERT_TRUE(error) << c.json.toStdString();
        EXPECT_EQ(error->code, int(c.code)) << c.json.toStdString();
        EXPECT_TRUE(error->description.startsWith(c.prefix)) << error->description.toStdString();
        // Nothing is kept from a rejected file, not even the valid "a" before the 1 in the list.
        EXPECT_EQ(decoder.vocabularySize(), 0);
    }
    TokenDecoder missing(TestEnvironment::home() + QStringLiteral("/missing.json"));
    EXPECT_EQ(missing.loadTokens()->code, int(TokenDecoderError::Code::LoadFailed));
}

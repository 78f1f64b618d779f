/*
 * Loads a token vocabulary from JSON and joins token ids into text. loadTokens() reads the file
 * and lets parse() try the accepted forms in turn, filling the id-to-text table that decode() then
 * looks up without changing it. Loading therefore has to finish before decoding starts.
 */
#include "TokenDecoder.h"

#include "base/JsonInteger.h"
#include "localASR/TokenDecoderError.h"
#include "util/LogText.h"
#include "util/Logger.h"

#include <QFile>
#include <QJsonArray>

namespace {

constexpr char16_t WordMark = u'\u2581';

// {text: id, …} with every value an integer.
std::optional<QHash<qint64, QString>> textToIdObject(const JsonNode& object)
{
    QHash<qint64, QString> vocabulary;
    for (const auto& [text, node] : object.members()) {
        // One value that is no integer rejects the whole object, which lets parse() go on to
        // another form.
        const auto id = JsonInteger::read<qint64>(node);
        if (!id)
            return std::nullopt;
        // The file maps text to id and the table id to text, so of two texts with the same id the
        // one visited later stays.
        vocabulary.insert(*id, text);
    }
    return vocabulary;
}

} // namespace

TokenDecoder::TokenDecoder(QString tokensPath) : m_tokensPath(std::move(tokensPath)) {}

std::optional<Error> TokenDecoder::loadTokens()
{
    VLOG_INFO(QStringLiteral("[TokenDecoder] 开始加载 tokens: ") + m_tokensPath);
    QFile file(m_tokensPath);
    std::optional<Error> error;
    if (!file.open(QIODevice::ReadOnly))
        error = TokenDecoderError::loadFailed(file.errorString());
    else
        error = parse(file.readAll());
    if (error) {
        // The array form inserts as it goes: ["a", "b", 3] has already stored ids 0 and 1 when the
        // 3 fails.
        m_tokenToText.clear();
        VLOG_ERROR(QStringLiteral("[TokenDecoder] ❌ 加载失败: ") + error->description);
        return error;
    }
    VLOG_INFO(QStringLiteral("[TokenDecoder] ✅ 加载完成，词汇量: %1").arg(m_tokenToText.size()));
    return std::nullopt;
}

std::optional<Error> TokenDecoder::parse(const QByteArray& json)
{
    QJsonParseError parseError;
    const std::optional<JsonNode> document = JsonNode::parse(json, &parseError);
    if (!document)
        return TokenDecoderError::loadFailed(parseError.errorString());

    if (document->value.isArray()) {
        const QJsonArray array = document->value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array[i].isString())
                return TokenDecoderError::invalidTokensFile();
            m_tokenToText.insert(i, array[i].toString());
        }
        VLOG_INFO(QStringLiteral("[TokenDecoder] 使用数组格式加载"));
        return std::nullopt;
    }
    // A "vocab" that is no object of integers is not an error yet: in {"vocab": 7, "a": 8} it is
    // an ordinary token, and the direct form below accepts it.
    const std::optional<JsonNode> vocab = document->member(QStringLiteral("vocab"));
    if (vocab && vocab->value.isObject()) {
        if (auto vocabulary = textToIdObject(*vocab)) {
            m_tokenToText = std::move(*vocabulary);
            VLOG_INFO(QStringLiteral("[TokenDecoder] 使用 vocab 对象格式加载"));
            return std::nullopt;
        }
    }
    if (auto vocabulary = textToIdObject(*document)) {
        m_tokenToText = std::move(*vocabulary);
        VLOG_INFO(QStringLiteral("[TokenDecoder] 使用直接对象格式加载"));
        return std::nullopt;
    }
    return TokenDecoderError::unsupportedFormat();
}

QString TokenDecoder::decode(const std::vector<qint64>& tokenIds) const
{
    VLOG_INFO(QStringLiteral("[TokenDecoder] 开始解码，token 数量: %1").arg(tokenIds.size()));
    QString text;
    for (qint64 id : tokenIds) {
        const auto found = m_tokenToText.constFind(id);
        if (found == m_tokenToText.constEnd()) {
            VLOG_WARNING(QStringLiteral("[TokenDecoder] 未知 token ID: %1").arg(id));
            continue; // "<unk>", which the special-token rule drops
        }
        const QString& token = found.value();
        // Both brackets are needed: "<unk>" is dropped, while a lone "<" is kept as text.
        if (token.startsWith(QLatin1Char('<')) && token.endsWith(QLatin1Char('>'))) {
            if (token == QLatin1String("<space>"))
                text += QLatin1Char(' ');
        } else if (token.startsWith(QChar(WordMark))) {
            // The first word gets no space before it: "▁he", "llo", "▁world" become "he", "hello",
            // "hello world".
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            text += QString(token).remove(QChar(WordMark));
        } else {
            text += token;
        }
    }
    // Removes spaces that "<space>" tokens left at either end.
    text = text.trimmed();
    VLOG_INFO(QStringLiteral("[TokenDecoder] ✅ 解码完成: ") + LogText::length(text));
    return text;
}

/*
 * Turns lists of unlock records into JSON text and back. Writing joins the objects by hand, and
 * reading takes each number's source text from JsonNode, so neither a moment's digits nor a 64-bit
 * total depends on a JSON document's double. Decoding stops at the first bad element, so a caller
 * gets the whole list or an error that says which record failed and why.
 */
#include "AchievementUnlockRecord.h"

#include "base/JsonNode.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kErrorDomain = QStringLiteral("AchievementUnlockRecordCoding");
const QString kLevel = QStringLiteral("level");
const QString kUnlockedAt = QStringLiteral("unlockedAt");
const QString kTotalWords = QStringLiteral("totalWords");

Error decodingError(const QString& problem)
{
    return Error{
        .domain = kErrorDomain,
        .code = 1,
        .description = QStringLiteral("未能读取数据，因为它的格式不正确。(%1)").arg(problem),
    };
}

Error encodingError(const QString& problem)
{
    return Error{
        .domain = kErrorDomain,
        .code = 2,
        .description = QStringLiteral("未能写入数据，因为它的格式不正确。(%1)").arg(problem),
    };
}

// The pattern refuses signs, fractions, exponents and leading zeros, so "1e3" and "1.0" give none;
// toULongLong then refuses what passes 64 bits, such as 18446744073709551616.
std::optional<quint64> wordCount(const QByteArray& literal)
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("0|[1-9][0-9]*")));
    if (!digits.match(QString::fromLatin1(literal)).hasMatch())
        return std::nullopt;
    bool ok = false;
    const quint64 count = literal.toULongLong(&ok);
    return ok ? std::optional<quint64>(count) : std::nullopt;
}

// A number member's text as written: the document keeps neither 2^64 − 1 nor a moment's digits.
QByteArray numberText(const JsonNode& element, const QString& key)
{
    const std::optional<JsonNode> member = element.member(key);
    // Empty text matches neither caller's number pattern, so a member of another type ends in that
    // caller's own error.
    return member && member->value.isDouble() ? member->text.toByteArray() : QByteArray();
}

Result<AchievementUnlockRecord> decodeRecord(const JsonNode& element, qsizetype index)
{
    const QString where = QStringLiteral("第 %1 条记录").arg(index + 1);
    if (!element.value.isObject())
        return decodingError(where + QStringLiteral("不是对象"));
    const QJsonObject object = element.value.toObject();
    // A null counts as missing, so it gets this message and not the one about a wrong type.
    for (const QString& key : {kLevel, kUnlockedAt, kTotalWords}) {
        if (!object.contains(key) || object.value(key).isNull())
            return decodingError(QStringLiteral("%1缺少 \"%2\"").arg(where, key));
    }
    AchievementUnlockRecord record;
    const QJsonValue level = object.value(kLevel);
    // A level that is no string reads as empty text here; the isString() test below refuses it
    // whatever fromRawValue makes of that.
    const auto decodedLevel = AchievementLevels::fromRawValue(level.toString());
    if (!level.isString() || !decodedLevel)
        return decodingError(QStringLiteral("%1的 \"level\" 不是已知的等级").arg(where));
    record.level = *decodedLevel;

    const auto moment = UnlockMoment::fromJsonNumber(numberText(element, kUnlockedAt));
    if (!moment)
        return decodingError(QStringLiteral("%1的 \"unlockedAt\" 不是数字").arg(where));
    record.unlockedAt = *moment;

    const auto total = wordCount(numberText(element, kTotalWords));
    if (!total)
        return decodingError(QStringLiteral("%1的 \"totalWords\" 不是 0 到 2^64 − 1 之间的整数").arg(where));
    record.totalWords = *total;
    return record;
}

} // namespace

Result<QByteArray> AchievementUnlockRecord::encodeList(const QList<AchievementUnlockRecord>& records)
{
    QByteArrayList objects;
    for (const AchievementUnlockRecord& record : records) {
        const auto moment = record.unlockedAt.jsonNumber();
        // One moment without a finite number fails the whole list, so no partial array is
        // returned.
        if (!moment)
            return encodingError(QStringLiteral("\"unlockedAt\" 不是有限的数字"));
        // The raw value goes in unescaped, so a level's raw value must stay plain ASCII without
        // quotes or backslashes.
        objects.append("{\"level\":\"" + AchievementLevels::rawValue(record.level).toLatin1() + "\",\"unlockedAt\":"
                       + *moment + ",\"totalWords\":" + QByteArray::number(record.totalWords) + '}');
    }
    return QByteArray('[' + objects.join(',') + ']');
}

Result<QList<AchievementUnlockRecord>> AchievementUnlockRecord::decodeList(const QByteArray& data)
{
    QJsonParseError parseError;
    const std::optional<JsonNode> document = JsonNode::parse(data, &parseError);
    // Checked first so that the parser's own message reaches the error; the next test is for valid
    // JSON that is no array.
    if (parseError.error != QJsonParseError::NoError)
        return decodingError(parseError.errorString());
    if (!document || !document->value.isArray())
        return decodingError(QStringLiteral("需要一个数组"));
    const QList<JsonNode> elements = document->elements();
    QList<AchievementUnlockRecord> records;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        auto record = decodeRecord(elements.at(i), i);
        if (!record.ok())
            return record.error();
        records.append(record.value());
    }
    return records;
}

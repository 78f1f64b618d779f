/*
 * Reads a JSON settings file into memory once, answers lookups from there and rewrites the file on
 * a change. A value is stored as an object with a single member named after its type, so its kind
 * survives the round trip. Secret keys go to the SecretStore in the same encoded form, with a
 * cache in front. The getters all go through object(), which takes the lock and returns a copy, so
 * they convert without holding it.
 */
#include "SettingsStore.h"

#include "platform/CorruptFile.h"
#include "platform/PrivateFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>

namespace {

// These names are part of the file format: with one renamed, existing entries of that type become
// malformed and load() rejects the file.
const QString kString = QStringLiteral("string");
const QString kBool = QStringLiteral("bool");
const QString kInt = QStringLiteral("int");
const QString kDouble = QStringLiteral("double");
const QString kDate = QStringLiteral("date");
const QString kData = QStringLiteral("data");

// JSON has no numbers for infinity and NaN, so they are written as texts.
QJsonValue doubleToJson(double value)
{
    if (std::isfinite(value))
        return value;
    if (std::isnan(value))
        return QStringLiteral("nan");
    return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
}

// The reverse of doubleToJson(); anything but a number or one of its three texts is malformed.
std::optional<double> doubleFromJson(const QJsonValue& json)
{
    if (json.isDouble())
        return json.toDouble();
    const QString text = json.toString();
    if (text == QLatin1String("nan"))
        return std::nan("");
    if (text == QLatin1String("inf"))
        return INFINITY;
    if (text == QLatin1String("-inf"))
        return -INFINITY;
    return std::nullopt;
}

QJsonObject toJson(const SettingsStore::Value& value)
{
    struct Visitor {
        QJsonObject operator()(const QString& v) const { return {{kString, v}}; }
        QJsonObject operator()(bool v) const { return {{kBool, v}}; }
        QJsonObject operator()(qint64 v) const { return {{kInt, v}}; }
        QJsonObject operator()(double v) const { return {{kDouble, doubleToJson(v)}}; }
        QJsonObject operator()(const QDateTime& v) const
        {
            // Stored in UTC, so the instant does not depend on the machine's time zone: 12:00 at
            // +02:00 is written as 10:00Z. After a reload the date comes back in UTC.
            return {{kDate, v.toUTC().toString(Qt::ISODateWithMs)}};
        }
        QJsonObject operator()(const QByteArray& v) const { return {{kData, QString::fromLatin1(v.toBase64())}}; }
    };
    return std::visit(Visitor{}, value);
}

std::optional<SettingsStore::Value> fromJson(const QJsonValue& json)
{
    const QJsonObject entry = json.toObject();
    // Anything that is not an object counts as an empty one here, so it is refused too.
    if (entry.size() != 1)
        return std::nullopt;
    const QString type = entry.begin().key();
    const QJsonValue v = entry.begin().value();
    if (type == kString && v.isString())
        return v.toString();
    if (type == kBool && v.isBool())
        return v.toBool();
    // JSON has a single number type, so the fraction decides: 3.0 is accepted as 3, while 3.5 is
    // malformed.
    if (type == kInt && v.isDouble() && v.toDouble() == std::floor(v.toDouble()))
        return v.toInteger();
    if (type == kDouble) {
        if (auto d = doubleFromJson(v))
            return *d;
        return std::nullopt;
    }
    if (type == kDate && v.isString()) {
        QDateTime date = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (date.isValid())
            return date;
        return std::nullopt;
    }
    if (type == kData && v.isString()) {
        // Strict decoding: a stray character makes the value malformed instead of being skipped.
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            return *decoded;
    }
    return std::nullopt;
}

// The leading number of a text, as the platform's text-to-number conversions read it:
// white space, an optional sign, digits (and for doubles a fraction and exponent); 0 when none.
qint64 leadingInteger(const QString& text)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    // Stops at the first character that does not fit: "12px" gives 12, "px" gives 0. A number out
    // of range becomes the nearest limit of the type.
    return std::strtoll(bytes.constData(), nullptr, 10);
}

double leadingDouble(const QString& text)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    // "1.5e3 ms" gives 1500, as the exponent belongs to the number.
    return std::strtod(bytes.constData(), nullptr);
}

bool textAsBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    // "2 items" is true; "0" and "no" are false.
    return leadingInteger(t) != 0;
}

// The file form of one value, also used for secrets: {"string": "…"}, {"bool": true}, …
QByteArray encodeValue(const SettingsStore::Value& value)
{
    return QJsonDocument(toJson(value)).toJson(QJsonDocument::Compact);
}

std::optional<SettingsStore::Value> decodeValue(const QByteArray& encoded)
{
    // Text that is not a typed object gives no value, so a secret stored as bare text reads as
    // absent.
    const QJsonDocument document = QJsonDocument::fromJson(encoded);
    if (!document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

} // namespace

SettingsStore::SettingsStore(Options options)
    : m_options(std::move(options))
{
    // Needs no lock, since no other thread can have the object yet. The warning callback may run
    // before the constructor returns.
    load();
}

// set(), remove() and saveLocked() call this with m_mutex held, and the mutex is not recursive:
// the callback must not call back into this store.
void SettingsStore::warn(const QString& message) const
{
    if (m_options.warning)
        m_options.warning(message);
}

void SettingsStore::load()
{
    QFile file(m_options.filePath);
    // No file yet is the normal first start and gives no warning.
    if (!file.exists())
        return;
    QString problem;
    // Filled apart from m_values and taken over only when the whole file was good.
    QHash<QString, Value> values;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        file.close();
        if (parseError.error != QJsonParseError::NoError) {
            problem = parseError.errorString();
        } else if (!document.isObject()) {
            problem = QStringLiteral("not a JSON object");
        } else {
            const QJsonObject root = document.object();
            for (auto it = root.begin(); it != root.end(); ++it) {
                auto value = fromJson(it.value());
                // One bad entry rejects the whole file. Skipping it would lose it for good at the
                // next save, which writes only what is in memory.
                if (!value) {
                    problem = QStringLiteral("malformed value for key \"%1\"").arg(it.key());
                    break;
                }
                values.insert(it.key(), *value);
            }
        }
    }
    if (problem.isEmpty()) {
        m_values = std::move(values);
        return;
    }
    // Keep the unreadable file for the user; start with an empty store.
    const std::optional<QString> aside = CorruptFile::moveAside(m_options.filePath, QDateTime::currentDateTime());
    warn(aside ? QStringLiteral("settings file %1 is unreadable (%2); moved aside to %3, starting empty")
                     .arg(m_options.filePath, problem, *aside)
               : QStringLiteral("settings file %1 is unreadable (%2) and could not be moved aside")
                     .arg(m_options.filePath, problem));
}

// The caller holds m_mutex. The whole map is written each time, so after a failed write the values
// stay in memory and the next successful save includes them.
void SettingsStore::saveLocked()
{
    QJsonObject root;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        root.insert(it.key(), toJson(it.value()));
    if (!PrivateFile::writeAtomically(m_options.filePath, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        warn(QStringLiteral("could not write the settings file %1").arg(m_options.filePath));
}

// The caller holds m_mutex. The cache remembers absence too: an entry holding no value means the
// store was asked and had none, or the key was removed. Changes made to the secret store from
// elsewhere are therefore not seen once a key is cached.
std::optional<SettingsStore::Value> SettingsStore::secretLocked(const QString& key) const
{
    auto cached = m_secretCache.constFind(key);
    if (cached != m_secretCache.constEnd())
        return *cached;
    std::optional<Value> value;
    if (m_options.secrets) {
        // A key that is missing, a failed read and an undecodable text all end up as absent.
        if (auto encoded = m_options.secrets->read(key))
            value = decodeValue(encoded->toUtf8());
    }
    m_secretCache.insert(key, value);
    return value;
}

std::optional<SettingsStore::Value> SettingsStore::object(const QString& key) const
{
    // Held during a secret store read as well, so a slow backend delays the other callers.
    QMutexLocker lock(&m_mutex);
    if (m_options.secretKeys.contains(key))
        return secretLocked(key);
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool SettingsStore::contains(const QString& key) const
{
    return object(key).has_value();
}

std::optional<QString> SettingsStore::string(const QString& key) const
{
    auto value = object(key);
    // Nothing is converted to text: a stored number or Boolean reads as absent here.
    if (value && std::holds_alternative<QString>(*value))
        return std::get<QString>(*value);
    return std::nullopt;
}

bool SettingsStore::boolean(const QString& key) const
{
    auto value = object(key);
    if (!value)
        return false;
    if (auto* b = std::get_if<bool>(&*value))
        return *b;
    if (auto* i = std::get_if<qint64>(&*value))
        return *i != 0;
    if (auto* d = std::get_if<double>(&*value))
        return *d != 0.0;
    if (auto* s = std::get_if<QString>(&*value))
        return textAsBool(*s);
    // Dates and data have no truth value.
    return false;
}

qint64 SettingsStore::integer(const QString& key) const
{
    auto value = object(key);
    if (!value)
        return 0;
    if (auto* b = std::get_if<bool>(&*value))
        return *b ? 1 : 0;
    if (auto* i = std::get_if<qint64>(&*value))
        return *i;
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. Infinity and NaN
    // have no integer form, so they give 0.
    if (auto* d = std::get_if<double>(&*value))
        return std::isfinite(*d) ? static_cast<qint64>(*d) : 0;
    if (auto* s = std::get_if<QString>(&*value))
        return leadingInteger(*s);
    return 0;
}

double SettingsStore::doubleValue(const QString& key) const
{
    auto value = object(key);
    if (!value)
        return 0.0;
    if (auto* b = std::get_if<bool>(&*value))
        return *b ? 1.0 : 0.0;
    // Beyond 2^53 a double cannot hold every integer, so large values may be rounded.
    if (auto* i = std::get_if<qint64>(&*value))
        return static_cast<double>(*i);
    // Infinity and NaN are passed on as they are, unlike in integer().
    if (auto* d = std::get_if<double>(&*value))
        return *d;
    if (auto* s = std::get_if<QString>(&*value))
        return leadingDouble(*s);
    return 0.0;
}

std::optional<QDateTime> SettingsStore::date(const QString& key) const
{
    auto value = object(key);
    if (value && std::holds_alternative<QDateTime>(*value))
        return std::get<QDateTime>(*value);
    return std::nullopt;
}

std::optional<QByteArray> SettingsStore::data(const QString& key) const
{
    auto value = object(key);
    if (value && std::holds_alternative<QByteArray>(*value))
        return std::get<QByteArray>(*value);
    return std::nullopt;
}

void SettingsStore::set(const QString& key, const Value& value)
{
    QMutexLocker lock(&m_mutex);
    if (m_options.secretKeys.contains(key)) {
        // Cached before the write, so later lookups find the value even when the store refuses it.
        m_secretCache.insert(key, value);
        if (!m_options.secrets || !m_options.secrets->write(key, QString::fromUtf8(encodeValue(value))))
            warn(QStringLiteral("could not store the secret \"%1\"; it is kept for this session only").arg(key));
        return;
    }
    // The file is rewritten even when the value is the same as before.
    m_values.insert(key, value);
    saveLocked();
}

// Takes no lock itself: the functions it calls do, and locking twice would deadlock.
void SettingsStore::set(const QString& key, const std::optional<Value>& value)
{
    if (value)
        set(key, *value);
    else
        remove(key);
}

void SettingsStore::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    if (m_options.secretKeys.contains(key)) {
        // Absence is cached instead of dropping the entry. Otherwise the next lookup would ask the
        // store again and, after a failed removal, could bring the old secret back.
        m_secretCache.insert(key, std::nullopt);
        if (m_options.secrets && !m_options.secrets->remove(key))
            warn(QStringLiteral("could not remove the secret \"%1\" from the secret store").arg(key));
        return;
    }
    // True only when the key was there, so removing an unknown key does not touch the file.
    if (m_values.remove(key))
        saveLocked();
}


/*
 * Keeps typed settings in memory and rewrites the whole JSON file when they change, while the
 * values of secret keys go to the SecretStore and are cached here. m_mutex guards the values, the
 * cache and the pending removals; m_secretCalls lets one read, write or removal at a time reach
 * the secret store and is taken first, with m_mutex released during the call. set and remove
 * change the cache before storeSecret passes its current state on. A refused removal leaves a
 * reminder in the file, and retryRemoval repeats it from the background queue, in later sessions
 * too.
 */
#include "SettingsStore.h"

#include "base/JsonInteger.h"
#include "base/SerialQueue.h"
#include "platform/store/CorruptFile.h"
#include "platform/store/PrivateFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const QString kString = QStringLiteral("string");
const QString kBool = QStringLiteral("bool");
const QString kInt = QStringLiteral("int");
const QString kDouble = QStringLiteral("double");
const QString kDate = QStringLiteral("date");
const QString kData = QStringLiteral("data");
// The file's entry for a secret whose removal the secret store refused: no value, a reminder.
const QString kPendingRemoval = QStringLiteral("pendingRemoval");

constexpr std::chrono::milliseconds kLongestRetryDelay = std::chrono::minutes(5);

// JSON has no numbers for NaN and the infinities, so they are stored as texts that doubleFromJson
// turns back.
QJsonValue doubleToJson(double value)
{
    if (std::isfinite(value))
        return value;
    if (std::isnan(value))
        return QStringLiteral("nan");
    return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
}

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

// The kind is stored beside the value because JSON alone could not tell a date or bytes from a
// string, or 1 from 1.0. A date is converted to UTC, so 12:00 at +02:00 is stored as 10:00 and
// comes back as the same moment without its zone.
QJsonObject toJson(const SettingsStore::Value& value)
{
    struct Visitor {
        QJsonObject operator()(const QString& v) const { return {{kString, v}}; }
        QJsonObject operator()(bool v) const { return {{kBool, v}}; }
        QJsonObject operator()(qint64 v) const { return {{kInt, v}}; }
        QJsonObject operator()(double v) const { return {{kDouble, doubleToJson(v)}}; }
        QJsonObject operator()(const QDateTime& v) const
        {
            return {{kDate, v.toUTC().toString(Qt::ISODateWithMs)}};
        }
        QJsonObject operator()(const QByteArray& v) const { return {{kData, QString::fromLatin1(v.toBase64())}}; }
    };
    return std::visit(Visitor{}, value);
}

// One entry of the file: an object with one member, the kind, holding the value.
std::optional<SettingsStore::Value> fromJson(const JsonNode& entry)
{
    const QList<std::pair<QString, JsonNode>> members = entry.members();
    if (members.size() != 1)
        return std::nullopt;
    const QString& type = members.front().first;
    const JsonNode& node = members.front().second;
    const QJsonValue& v = node.value;
    if (type == kString && v.isString())
        return v.toString();
    if (type == kBool && v.isBool())
        return v.toBool();
    if (type == kInt) {
        if (const auto number = JsonInteger::read<qint64>(node))
            return *number;
        return std::nullopt;
    }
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
        // Aborting on a bad character refuses damaged data instead of returning the part that
        // decodes.
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            return *decoded;
    }
    return std::nullopt;
}

bool isPendingRemoval(const JsonNode& entry)
{
    return entry.value.toObject() == QJsonObject{{kPendingRemoval, true}};
}

// The leading number of a text, as the platform's text-to-number conversions read it:
// white space, an optional sign, digits (and for doubles a fraction and exponent); 0 when none.
qint64 leadingInteger(const QString& text)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    // strtoll stops at the first character that does not fit and clamps at the ends of the 64-bit
    // range: "42px" gives 42, "px" gives 0.
    return std::strtoll(bytes.constData(), nullptr, 10);
}

double leadingDouble(const QString& text)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    return std::strtod(bytes.constData(), nullptr);
}

// Only true and yes count as words; other text goes by its leading integer, so "2" is true while
// "on" and "0.5" are false.
bool textAsBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    return leadingInteger(t) != 0;
}

// A double truncated to an integer: NaN is 0, anything beyond the 64-bit range its nearest end.
qint64 truncated(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exact as a double; every double below it truncates into range.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // The bounds are tested first because casting a double outside the range is undefined. The
    // lower test is strict, since -2^63 itself fits; the upper one is not, since the largest
    // qint64 is 2^63 - 1.
    if (value >= kTwoTo63)
        return std::numeric_limits<qint64>::max();
    if (value < -kTwoTo63)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

// The file form of one value, also used for secrets: {"string": "…"}, {"bool": true}, …
QByteArray encodeValue(const SettingsStore::Value& value)
{
    return QJsonDocument(toJson(value)).toJson(QJsonDocument::Compact);
}

std::optional<SettingsStore::Value> decodeValue(const QByteArray& encoded)
{
    QJsonParseError parseError;
    const std::optional<JsonNode> entry = JsonNode::parse(encoded, &parseError);
    if (!entry)
        return std::nullopt;
    return fromJson(*entry);
}

} // namespace

SettingsStore::SettingsStore(Options options)
    : m_options(std::move(options))
{
    load();
    // The queued retries may remove their key from m_pendingRemovals; holding the mutex keeps the
    // set unchanged until the loop is done.
    QMutexLocker lock(&m_mutex);
    for (const QString& key : std::as_const(m_pendingRemovals))
        backgroundLocked().async([this, key] { retryRemoval(key, m_options.secretRetryDelay); });
}

SettingsStore::~SettingsStore() = default;

// Some callers hold m_mutex here (saveLocked, retryRemoval), so the callback must not call back
// into this store.
void SettingsStore::warn(const QString& message) const
{
    if (m_options.warning)
        m_options.warning(message);
}

// Runs in the constructor before other threads can know the object, hence without the mutex. A
// missing file is an empty store; for a file that is no JSON object a move aside is tried, and
// single bad entries are skipped while the good ones are kept.
void SettingsStore::load()
{
    QFile file(m_options.filePath);
    if (!file.exists())
        return;
    QString problem;
    QByteArray contents;
    std::optional<JsonNode> root;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        contents = file.readAll();
        file.close();
        QJsonParseError parseError;
        root = JsonNode::parse(contents, &parseError);
        if (!root)
            problem = parseError.errorString();
        else if (!root->value.isObject())
            problem = QStringLiteral("not a JSON object");
    }
    if (!problem.isEmpty()) {
        // Nothing of the file can be read: keep it for the user and start empty.
        const std::optional<QString> aside = CorruptFile::moveAside(m_options.filePath, QDateTime::currentDateTime());
        warn(aside ? QStringLiteral("settings file %1 is unreadable (%2); moved aside to %3, starting empty")
                         .arg(m_options.filePath, problem, *aside)
                   : QStringLiteral("settings file %1 is unreadable (%2) and could not be moved aside")
                         .arg(m_options.filePath, problem));
        return;
    }

    QStringList skipped;
    for (const auto& [key, entry] : root->members()) {
        if (m_options.secretKeys.contains(key)) {
            // A secret's value never belongs here; only the reminder of a removal does.
            if (isPendingRemoval(entry)) {
                m_pendingRemovals.insert(key);
                // The empty cache entry makes the secret read as absent at once, although the
                // secret store may still hold it.
                m_secretCache.insert(key, std::nullopt);
            } else {
                skipped.append(key);
            }
            continue;
        }
        if (auto value = fromJson(entry))
            m_values.insert(key, *value);
        else
            skipped.append(key);
    }
    if (skipped.isEmpty())
        return;
    // The next write drops the skipped entries: the copy keeps the file as it was.
    const std::optional<QString> copy = CorruptFile::copyAside(m_options.filePath, QDateTime::currentDateTime());
    for (const QString& key : skipped) {
        warn(copy ? QStringLiteral("settings file %1: the entry \"%2\" is malformed or of an unknown kind and was "
                                   "skipped; the original file is kept as %3")
                        .arg(m_options.filePath, key, *copy)
                  : QStringLiteral("settings file %1: the entry \"%2\" is malformed or of an unknown kind and was "
                                   "skipped; no copy of the original file could be kept")
                        .arg(m_options.filePath, key));
    }
}

// The caller holds m_mutex. The file is built anew from memory, so what load skipped is gone after
// the first successful save. The two loops cannot write the same key: m_values holds no secret
// key, and pending removals are secret keys only.
void SettingsStore::saveLocked()
{
    QJsonObject root;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        root.insert(it.key(), toJson(it.value()));
    for (const QString& key : std::as_const(m_pendingRemovals))
        root.insert(key, QJsonObject{{kPendingRemoval, true}});
    if (!PrivateFile::writeAtomically(m_options.filePath, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        warn(QStringLiteral("could not write the settings file %1").arg(m_options.filePath));
}

SerialQueue& SettingsStore::backgroundLocked()
{
    if (!m_background)
        m_background = std::make_unique<SerialQueue>(QStringLiteral("com.vorlin.settings.secrets"));
    return *m_background;
}

// Answers from the cache when it can, also with a cached absence, and otherwise asks the secret
// store, which may block. m_mutex is free during that call, so plain settings stay usable
// meanwhile.
std::optional<SettingsStore::Value> SettingsStore::secret(const QString& key) const
{
    {
        QMutexLocker lock(&m_mutex);
        if (auto cached = m_secretCache.constFind(key); cached != m_secretCache.constEnd())
            return *cached;
    }
    QMutexLocker calls(&m_secretCalls);
    {
        QMutexLocker lock(&m_mutex);
        if (auto cached = m_secretCache.constFind(key); cached != m_secretCache.constEnd())
            return *cached; // loaded, set or removed while this read waited
    }
    const SecretStore::Lookup lookup = m_options.secrets ? m_options.secrets->read(key) : SecretStore::Lookup::absent();
    std::optional<Value> value;
    if (lookup.outcome == SecretStore::Lookup::Outcome::Failed) {
        warn(QStringLiteral("could not read the secret \"%1\"; it reads as absent until the secret store answers").arg(key));
        // Nothing is cached, so the next read asks again; an absence, by contrast, is cached
        // below.
        return std::nullopt;
    }
    if (lookup.outcome == SecretStore::Lookup::Outcome::Found) {
        value = decodeValue(lookup.value.toUtf8());
        if (!value)
            warn(QStringLiteral("the secret \"%1\" holds no value of this store; it reads as absent").arg(key));
    }
    QMutexLocker lock(&m_mutex);
    // set and remove change the cache without waiting for m_secretCalls, so a newer state may have
    // arrived during the read; it wins over what was read.
    if (auto cached = m_secretCache.constFind(key); cached != m_secretCache.constEnd())
        return *cached;
    m_secretCache.insert(key, value);
    return value;
}

QString SettingsStore::secretBackendName() const
{
    return m_options.secrets ? m_options.secrets->backendName() : QString();
}

// Brings the secret store to the state in the cache: a value is written, an empty entry is a
// removal. The state is read only after m_secretCalls is held, so of several waiting calls the
// last one to run passes on the newest state, whatever their order.
bool SettingsStore::storeSecret(const QString& key)
{
    QMutexLocker calls(&m_secretCalls);
    std::optional<Value> wanted;
    {
        QMutexLocker lock(&m_mutex);
        // A key missing from the cache would look like a removal as well, so callers need an entry
        // there first.
        wanted = m_secretCache.value(key);
    }
    const bool done = !m_options.secrets ? false
        : wanted ? m_options.secrets->write(key, QString::fromUtf8(encodeValue(*wanted)))
                 : m_options.secrets->remove(key);
    QMutexLocker lock(&m_mutex);
    if (m_secretCache.value(key) != wanted)
        return done; // changed meanwhile; that change brings the secret store to its own value
    // A success clears the reminder after a write too, since the new value replaces the one that
    // was to go.
    if (done && m_pendingRemovals.remove(key))
        saveLocked();
    else if (!done && !wanted && !m_pendingRemovals.contains(key)) {
        // Saved so that the next session still hides the secret and tries again; a reminder
        // already there needs no second save.
        m_pendingRemovals.insert(key);
        saveLocked();
    }
    return done;
}

// Makes one attempt and, if it fails, queues the next one after delay. It goes through
// storeSecret, so a value set since the removal is written instead of removed.
void SettingsStore::retryRemoval(const QString& key, std::chrono::milliseconds delay)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_pendingRemovals.contains(key))
            return;
    }
    if (storeSecret(key))
        return;
    QMutexLocker lock(&m_mutex);
    if (!m_pendingRemovals.contains(key))
        return;
    warn(QStringLiteral("the secret store still refuses to remove the secret \"%1\"; trying again later").arg(key));
    // The wait doubles up to kLongestRetryDelay: after a removal with a secretRetryDelay of 60 s
    // the waits are 60, 120, 240, 300 and again 300 s.
    const auto next = std::min(delay * 2, std::chrono::duration_cast<std::chrono::milliseconds>(kLongestRetryDelay));
    backgroundLocked().asyncAfter(delay, [this, key, next] { retryRemoval(key, next); });
}

// The results are dropped; the reads only fill the cache, so that later ones need not wait for the
// secret store.
void SettingsStore::loadSecretsInBackground()
{
    QMutexLocker lock(&m_mutex);
    for (const QString& key : std::as_const(m_options.secretKeys))
        backgroundLocked().async([this, key] { secret(key); });
}

std::optional<SettingsStore::Value> SettingsStore::object(const QString& key) const
{
    if (m_options.secretKeys.contains(key))
        return secret(key);
    QMutexLocker lock(&m_mutex);
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool SettingsStore::contains(const QString& key) const
{
    return object(key).has_value();
}

// Converts nothing: a number stored under the key gives nullopt, whereas boolean, integer and
// doubleValue convert between kinds.
std::optional<QString> SettingsStore::string(const QString& key) const
{
    auto value = object(key);
    if (value && std::holds_alternative<QString>(*value))
        return std::get<QString>(*value);
    return std::nullopt;
}

// A missing key, a date and bytes give false; a number is true unless it is zero, so NaN is true.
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
    return false;
}

// A stored 2.9 gives 2 and the text "3 items" gives 3; dates and bytes give 0, the same as a
// missing key.
qint64 SettingsStore::integer(const QString& key) const
{
    auto value = object(key);
    if (!value)
        return 0;
    if (auto* b = std::get_if<bool>(&*value))
        return *b ? 1 : 0;
    if (auto* i = std::get_if<qint64>(&*value))
        return *i;
    if (auto* d = std::get_if<double>(&*value))
        return truncated(*d);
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
    if (auto* i = std::get_if<qint64>(&*value))
        return static_cast<double>(*i);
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
    if (m_options.secretKeys.contains(key)) {
        {
            QMutexLocker lock(&m_mutex);
            // The cache changes first, so readers see the new value while the secret store is
            // still being written, and keep it if the write fails.
            m_secretCache.insert(key, value);
        }
        if (!storeSecret(key))
            warn(QStringLiteral("could not store the secret \"%1\"; it is kept for this session only").arg(key));
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
    saveLocked();
}

void SettingsStore::set(const QString& key, const std::optional<Value>& value)
{
    if (value)
        set(key, *value);
    else
        remove(key);
}

// False means that the secret store did not carry out the removal; the key reads as absent all the
// same. A plain key gives true, whether or not it was there.
bool SettingsStore::remove(const QString& key)
{
    if (m_options.secretKeys.contains(key)) {
        {
            QMutexLocker lock(&m_mutex);
            m_secretCache.insert(key, std::nullopt);
        }
        if (storeSecret(key))
            return true;
        warn(QStringLiteral("could not remove the secret \"%1\" from the secret store; it reads as absent and the "
                            "removal is tried again")
                 .arg(key));
        QMutexLocker lock(&m_mutex);
        // This call waits the first delay itself, so the retry gets twice that for the wait after
        // it.
        backgroundLocked().asyncAfter(m_options.secretRetryDelay,
                                      [this, key, delay = m_options.secretRetryDelay] { retryRemoval(key, delay * 2); });
        return false;
    }
    QMutexLocker lock(&m_mutex);
    if (m_values.remove(key))
        saveLocked();
    return true;
}

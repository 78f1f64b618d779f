/*
 * Decodes and encodes entries of the model catalogue and finds a model's files on disk. Decoding
 * runs through a small reader that notes the first bad member and carries on with placeholder
 * values, so the caller checks for an error once at the end instead of after each key. Nested
 * objects get readers of their own, whose errors are passed up to the outer one. The install path
 * is kept as written and expanded only when the disk is consulted.
 */
#include "AvailableModel.h"

#include "base/JsonInteger.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Reads typed members and remembers the first one that is missing or of another type.
class StrictReader {
public:
    // The context is put in front of each message, for example "files[2]: ", so that an error
    // tells which nested object it came from.
    StrictReader(const JsonNode& object, QString context) : m_object(object), m_context(std::move(context)) {}

    QString text(const char* key)
    {
        const QJsonValue value = m_object.value.toObject().value(QLatin1String(key));
        // The comma expression records the error and then returns a placeholder. The value means
        // nothing until error() has been found empty.
        if (!value.isString())
            return fail(key), QString();
        return value.toString();
    }
    qint64 integer(const char* key)
    {
        const auto member = m_object.member(QLatin1String(key));
        const auto number = member ? JsonInteger::read<qint64>(*member) : std::nullopt;
        if (!number)
            return fail(key), 0;
        return *number;
    }
    double number(const char* key)
    {
        const QJsonValue value = m_object.value.toObject().value(QLatin1String(key));
        if (!value.isDouble())
            return fail(key), 0.0;
        return value.toDouble();
    }
    bool boolean(const char* key)
    {
        const QJsonValue value = m_object.value.toObject().value(QLatin1String(key));
        if (!value.isBool())
            return fail(key), false;
        return value.toBool();
    }
    // The member when it is of the kind; an empty node otherwise.
    JsonNode node(const char* key, bool (QJsonValue::*isKind)() const)
    {
        // The kind is a pointer to a QJsonValue test such as isArray, which lets one method serve
        // both arrays and objects.
        const auto member = m_object.member(QLatin1String(key));
        if (!member || !(member->value.*isKind)()) {
            fail(key);
            return {};
        }
        return *member;
    }
    void fail(const QString& detail)
    {
        // Later failures are ignored, so the message names the first bad member in the order of
        // reading.
        if (m_error.isEmpty())
            m_error = m_context + detail;
    }
    const QString& error() const { return m_error; }

private:
    void fail(const char* key) { fail(QStringLiteral("\"%1\" is missing or not of its type").arg(QLatin1String(key))); }

    // A reference, not a copy: the node has to outlive the reader, so a temporary must not be
    // passed in.
    const JsonNode& m_object;
    QString m_context;
    QString m_error;
};

} // namespace

const QStringList& AvailableModel::modelFileNames()
{
    static const QStringList names = {QStringLiteral("model_quant.onnx"), QStringLiteral("model.onnx"),
                                      QStringLiteral("encoder.onnx")};
    return names;
}

QString AvailableModel::existingModelFile(const QString& folder)
{
    // The order of the names decides: with both model_quant.onnx and model.onnx in the folder, the
    // quantised one is returned.
    for (const QString& name : modelFileNames()) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFile::exists(path))
            return path;
    }
    return {};
}

QString AvailableModel::expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // Dropping only the "~" keeps the slash: "~/models" becomes the home folder followed by
    // "/models". A form such as "~name/models" is not expanded.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString AvailableModel::expandedInstallPath() const
{
    if (installPath.contains(QLatin1String("Library/Application Support"))) {
        QString rest = installPath;
        // The longer prefix has to go first; removing the shorter one first would leave a stray
        // "~/" behind. For example, "~/Library/Application Support/App/m" is reduced to "App/m",
        // which is then placed under the generic data folder.
        rest.remove(QStringLiteral("~/Library/Application Support/"));
        rest.remove(QStringLiteral("Library/Application Support/"));
        return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
                               + rest);
    }
    return expandTilde(installPath);
}

bool AvailableModel::isDownloaded() const
{
    // One existing model file is enough; the other files of the entry and their digests are not
    // looked at.
    return !existingModelFile(expandedInstallPath()).isEmpty();
}

std::optional<AvailableModel> AvailableModel::fromJson(const JsonNode& object, QString* error)
{
    StrictReader read(object, QString());
    // Braced initialisers are evaluated in the order written, so with several bad keys the
    // earliest in this list is the one reported.
    AvailableModel model{
        .id = read.text("id"),
        .name = read.text("name"),
        .description = read.text("description"),
        .version = read.text("version"),
        .language = read.text("language"),
        .sizeMb = read.integer("size_mb"),
        .accuracy = read.text("accuracy"),
        .speed = read.text("speed"),
        .downloadUrl = read.text("download_url"),
        .installPath = read.text("install_path"),
    };
    const QList<JsonNode> files = read.node("files", &QJsonValue::isArray).elements();
    // A missing "files" has already set the error, so the loop does not run; an empty array is
    // accepted and gives a model without files.
    for (qsizetype i = 0; i < files.size() && read.error().isEmpty(); ++i) {
        if (!files[i].value.isObject()) {
            read.fail(QStringLiteral("files[%1] is not an object").arg(i));
            break;
        }
        const QJsonObject fileObject = files[i].value.toObject();
        StrictReader file(files[i], QStringLiteral("files[%1]: ").arg(i));
        ModelFile entry{.name = file.text("name"), .url = file.text("url"), .sizeMb = file.number("size_mb"),
                        .required = file.boolean("required"), .description = file.text("description")};
        // Only absence is allowed: a "sha256" that is present but null or of another type fails
        // like any required key.
        if (fileObject.contains(QLatin1String("sha256"))) {
            entry.sha256 = file.text("sha256");
            static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
            // Upper-case digits are refused here, not converted.
            if (file.error().isEmpty() && !hex.match(entry.sha256).hasMatch())
                file.fail(QStringLiteral("\"sha256\" is not 64 lower-case hex digits"));
        }
        // Passing the error up also ends the loop through its condition. The incomplete entry is
        // still appended below, but the whole model is then discarded.
        if (!file.error().isEmpty())
            read.fail(file.error());
        model.files.push_back(entry);
    }
    const JsonNode requirements = read.node("requirements", &QJsonValue::isObject);
    if (read.error().isEmpty()) {
        StrictReader needs(requirements, QStringLiteral("requirements: "));
        model.requirements = {.minMacos = needs.text("min_macos"), .minRamGb = needs.integer("min_ram_gb")};
        if (!needs.error().isEmpty())
            read.fail(needs.error());
    }
    // Up to here the model may contain placeholders, so it is given out only when no error was
    // recorded. The caller may pass null if the reason is of no interest.
    if (!read.error().isEmpty()) {
        if (error)
            *error = read.error();
        return std::nullopt;
    }
    return model;
}

QJsonObject AvailableModel::toJson() const
{
    QJsonArray fileArray;
    for (const ModelFile& file : files) {
        QJsonObject entry{{QStringLiteral("name"), file.name}, {QStringLiteral("url"), file.url},
                          {QStringLiteral("size_mb"), file.sizeMb}, {QStringLiteral("required"), file.required},
                          {QStringLiteral("description"), file.description}};
        // An empty digest is left out rather than written as "", because fromJson() accepts a
        // missing key but rejects a text that is not 64 hex digits.
        if (!file.sha256.isEmpty())
            entry.insert(QStringLiteral("sha256"), file.sha256);
        fileArray.append(entry);
    }
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("description"), description},
            {QStringLiteral("version"), version},
            {QStringLiteral("language"), language},
            {QStringLiteral("size_mb"), sizeMb},
            {QStringLiteral("accuracy"), accuracy},
            {QStringLiteral("speed"), speed},
            {QStringLiteral("download_url"), downloadUrl},
            {QStringLiteral("files"), fileArray},
            {QStringLiteral("install_path"), installPath},
            {QStringLiteral("requirements"),
             QJsonObject{{QStringLiteral("min_macos"), requirements.minMacos},
                         {QStringLiteral("min_ram_gb"), requirements.minRamGb}}}};
}

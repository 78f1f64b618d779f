#include "AvailableModel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>

namespace {

// Reads typed members and remembers the first one that is missing or of another type.
class StrictReader {
public:
    StrictReader(const QJsonObject& object, QString context) : m_object(object), m_context(std::move(context)) {}

    QString text(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isString())
            return fail(key), QString();
        return value.toString();
    }
    qint64 integer(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        const double number = value.toDouble();
        if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > 9.2e18)
            return fail(key), 0;
        return qint64(number);
    }
    double number(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isDouble())
            return fail(key), 0.0;
        return value.toDouble();
    }
    bool boolean(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isBool())
            return fail(key), false;
        return value.toBool();
    }
    QJsonValue value(const char* key, bool (QJsonValue::*isKind)() const)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!(value.*isKind)())
            fail(key);
        return value;
    }
    void fail(const QString& detail)
    {
        if (m_error.isEmpty())
            m_error = m_context + detail;
    }
    const QString& error() const { return m_error; }

private:
    void fail(const char* key) { fail(QStringLiteral("\"%1\" is missing or not of its type").arg(QLatin1String(key))); }

    const QJsonObject& m_object;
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
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString AvailableModel::expandedInstallPath() const
{
    if (installPath.contains(QLatin1String("Library/Application Support"))) {
        QString rest = installPath;
        rest.remove(QStringLiteral("~/Library/Application Support/"));
        rest.remove(QStringLiteral("Library/Application Support/"));
        return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
                               + rest);
    }
    return expandTilde(installPath);
}

bool AvailableModel::isDownloaded() const
{
    return !existingModelFile(expandedInstallPath()).isEmpty();
}

std::optional<AvailableModel> AvailableModel::fromJson(const QJsonObject& object, QString* error)
{
    StrictReader read(object, QString());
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
    const QJsonArray files = read.value("files", &QJsonValue::isArray).toArray();
    for (qsizetype i = 0; i < files.size() && read.error().isEmpty(); ++i) {
        if (!files[i].isObject()) {
            read.fail(QStringLiteral("files[%1] is not an object").arg(i));
            break;
        }
        const QJsonObject fileObject = files[i].toObject();
        StrictReader file(fileObject, QStringLiteral("files[%1]: ").arg(i));
        ModelFile entry{.name = file.text("name"), .url = file.text("url"), .sizeMb = file.number("size_mb"),
                        .required = file.boolean("required"), .description = file.text("description")};
        if (fileObject.contains(QLatin1String("sha256"))) {
            entry.sha256 = file.text("sha256");
            static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
            if (file.error().isEmpty() && !hex.match(entry.sha256).hasMatch())
                file.fail(QStringLiteral("\"sha256\" is not 64 lower-case hex digits"));
        }
        if (!file.error().isEmpty())
            read.fail(file.error());
        model.files.push_back(entry);
    }
    const QJsonObject requirements = read.value("requirements", &QJsonValue::isObject).toObject();
    if (read.error().isEmpty()) {
        StrictReader needs(requirements, QStringLiteral("requirements: "));
        model.requirements = {.minMacos = needs.text("min_macos"), .minRamGb = needs.integer("min_ram_gb")};
        if (!needs.error().isEmpty())
            read.fail(needs.error());
    }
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

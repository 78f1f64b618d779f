/*
 * Asks pactl for a JSON listing, keeps the entries whose process id matches this process, and
 * turns them into stream records or a count. Both queries run pactl anew through the same filter,
 * so a result shows the server at that moment. They differ on failure: the stream list is then
 * empty, as it is without streams, while the client count is -1 and not 0.
 */
#include "SoundServerListing.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace SoundServerListing {

namespace {

// The entries of `pactl list <kind>` that this process made; nothing when pactl failed.
std::optional<QJsonArray> ownEntries(const QString& kind)
{
    QString listing;
    if (TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("--format=json"), QStringLiteral("list"), kind},
                             &listing)
        != 0)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(listing.toUtf8());
    if (!document.isArray())
        return std::nullopt;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QJsonArray own;
    for (const QJsonValue& entry : document.array()) {
        // Compared as text: an entry without the property, or with one that is not a JSON string,
        // reads as an empty string and is left out.
        if (entry[QLatin1String("properties")][QLatin1String("application.process.id")].toString() == pid)
            own.append(entry);
    }
    return own;
}

} // namespace

QList<PlaybackStream> ownPlaybackStreams()
{
    QList<PlaybackStream> streams;
    for (const QJsonValue& entry : ownEntries(QStringLiteral("sink-inputs")).value_or(QJsonArray())) {
        // The object is keyed by channel, and QJsonObject keeps its keys sorted, so begin() is the
        // first channel by name. An empty object has no element to read there.
        const QJsonObject volume = entry[QLatin1String("volume")].toObject();
        streams.append({.index = entry[QLatin1String("index")].toInt(-1),
                        .gainDb = volume.isEmpty() ? QString()
                                                   : volume.begin()->toObject()[QLatin1String("db")].toString()});
    }
    return streams;
}

int ownClients()
{
    const std::optional<QJsonArray> clients = ownEntries(QStringLiteral("clients"));
    return clients ? int(clients->size()) : -1;
}

} // namespace SoundServerListing

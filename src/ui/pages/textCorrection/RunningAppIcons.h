#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// The icons of the applications the picker lists last, for QML's "appicon" image provider. QML
// reaches an icon only by the application's identifier, never by a file path. Main thread
// only (a pixmap image provider is asked there).
namespace RunningAppIcons {

// Replaces every icon known so far.
void replace(QHash<QString, QIcon> iconsByIdentifier);
// Null for an identifier not listed.
QIcon icon(const QString& identifier);
// "image://appicon/" and the percent-encoded identifier.
QString source(const QString& identifier);
// The identifier of an image id that source() made (after "image://appicon/").
QString identifierOfImageId(const QString& imageId);

inline const QString ProviderName = QStringLiteral("appicon");

} // namespace RunningAppIcons

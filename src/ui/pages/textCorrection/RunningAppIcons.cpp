#include "RunningAppIcons.h"

#include <QUrl>

namespace {

// Never destroyed: icons must not outlive the application object in a static's destructor.
QHash<QString, QIcon>& icons()
{
    static auto* known = new QHash<QString, QIcon>;
    return *known;
}

} // namespace

namespace RunningAppIcons {

void replace(QHash<QString, QIcon> iconsByIdentifier)
{
    icons() = std::move(iconsByIdentifier);
}

QIcon icon(const QString& identifier)
{
    return icons().value(identifier);
}

QString source(const QString& identifier)
{
    return QStringLiteral("image://") + ProviderName + QLatin1Char('/')
        + QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

QString identifierOfImageId(const QString& imageId)
{
    return QUrl::fromPercentEncoding(imageId.toUtf8());
}

} // namespace RunningAppIcons

#pragma once

#include <QQuickImageProvider>

// "image://appicon/<percent-encoded identifier>": the icon the application picker listed for that
// identifier, drawn at exactly the requested size (32 × 32 when none is asked); an empty image for an
// identifier it does not know. The id only ever selects a listed icon: it is never a path.
class AppIconImageProvider : public QQuickImageProvider {
public:
    AppIconImageProvider();

    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;
};

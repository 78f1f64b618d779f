#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// Named notifications with a user-info map, posted from any thread. An observer runs on the
// thread of its context object (at once when that is the posting thread) and is disconnected
// when the context is destroyed.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Observer = std::function<void(const QVariantMap& userInfo)>;

    static NotificationCenter& defaultCenter();

    void post(const QString& name, const QVariantMap& userInfo = {});
    QMetaObject::Connection observe(const QString& name, QObject* context, Observer observer);

Q_SIGNALS:
    void posted(const QString& name, const QVariantMap& userInfo);
};

/*
 * Sends every post through one signal, and each observer's connection picks out its own name.
 */
#include "NotificationCenter.h"

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Created on first use and never deleted, so it stays usable during static destruction.
    static auto* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    Q_EMIT posted(name, userInfo);
}

QMetaObject::Connection NotificationCenter::observe(const QString& name, QObject* context, Observer observer)
{
    return connect(this, &NotificationCenter::posted, context,
                   [name, observer = std::move(observer)](const QString& postedName, const QVariantMap& userInfo) {
                       if (postedName == name)
                           observer(userInfo);
                   });
}

#pragma once

#include "base/NotificationCenter.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// Counts the posts of the named notifications on the default centre while it lives.
class NotificationRecorder {
public:
    explicit NotificationRecorder(const QStringList& names)
    {
        for (const QString& name : names)
            NotificationCenter::defaultCenter().observe(name, &m_context, [this, name](const QVariantMap&) { ++m_counts[name]; });
    }

    int count(const QString& name) const { return m_counts.value(name); }

private:
    QObject m_context;
    QHash<QString, int> m_counts;
};

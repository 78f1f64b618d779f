#pragma once

#include <QDateTime>

// The one persistent model type. Identity and equality are those of its persistent id.
struct Item {
    qint64 persistentId = 0; // 0: not stored yet
    QDateTime timestamp;

    bool operator==(const Item& other) const { return persistentId == other.persistentId; }
};

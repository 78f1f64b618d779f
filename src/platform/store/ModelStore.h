#pragma once

#include "base/Error.h"
#include "platform/store/Item.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;

// The persistent store of our one model type, Item, in an SQLite file. The schema has a version;
// a file of another version, or one that is no database, cannot be opened (there is no
// migration). One connection; use it from one thread at a time.
class ModelStore {
public:
    static constexpr const char* SchemaVersion = "1.0.0";

    // Opens or creates the store at path (creating its folder); null with the reason in error.
    static std::shared_ptr<ModelStore> open(const QString& path, Error* error);
    ~ModelStore();
    ModelStore(const ModelStore&) = delete;
    ModelStore& operator=(const ModelStore&) = delete;

    // Every Item, unfiltered and unsorted.
    std::optional<QList<Item>> items(Error* error) const;

    QString path() const { return m_path; }

private:
    ModelStore(sqlite3* database, QString path);

    sqlite3* m_database; // owned
    QString m_path;
};

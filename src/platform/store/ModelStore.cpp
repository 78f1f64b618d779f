/*
 * Opens an SQLite file as the store and reads its items, turning SQLite failures into an Error of
 * the ModelStore domain. open makes the folder and the connection, then creates the tables and
 * checks or writes the schema version in one transaction, so a file refused for its version keeps
 * the contents it had. The connection belongs to the ModelStore from the moment it exists, and
 * items runs its query on it.
 */
#include "ModelStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <sqlite3.h>

namespace {

const QString kDomain = QStringLiteral("ModelStore");

// Must run before another call on the same connection, since SQLite keeps only the latest error
// there. A null database means that SQLite could not allocate the connection, so there is nothing
// to ask and SQLITE_NOMEM is reported.
Error storeError(sqlite3* database, const QString& what)
{
    const QString reason = database ? QString::fromUtf8(sqlite3_errmsg(database)) : QStringLiteral("out of memory");
    return {.domain = kDomain, .code = database ? sqlite3_extended_errcode(database) : SQLITE_NOMEM,
            .description = what + QStringLiteral(": ") + reason};
}

bool execute(sqlite3* database, const char* sql)
{
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The version the file was made with; empty for a new file.
std::optional<QString> storedVersion(sqlite3* database)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "SELECT value FROM metadata WHERE key = 'schema_version'", -1, &statement,
                           nullptr) != SQLITE_OK)
        return std::nullopt;
    QString version;
    if (sqlite3_step(statement) == SQLITE_ROW)
        version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return version;
}

} // namespace

std::shared_ptr<ModelStore> ModelStore::open(const QString& path, Error* error)
{
    const auto fail = [error](Error reason) {
        if (error)
            *error = std::move(reason);
        return nullptr;
    };
    if (!QDir().mkpath(QFileInfo(path).path()))
        return fail({.domain = kDomain, .code = SQLITE_CANTOPEN,
                     .description = QStringLiteral("cannot create the folder of %1").arg(path)});

    sqlite3* database = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &database,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // Owning the handle before opened is checked lets the destructor close it on each early return
    // below; SQLite usually hands out a handle even when opening fails. The constructor is
    // private, so make_shared cannot reach it.
    std::shared_ptr<ModelStore> store(new ModelStore(database, path));
    if (opened != SQLITE_OK)
        return fail(storeError(database, QStringLiteral("cannot open %1").arg(path)));

    // Gives up inside the transaction; the reason is taken before the rollback resets it.
    const auto abandon = [&](Error reason) {
        execute(database, "ROLLBACK");
        return fail(std::move(reason));
    };
    // IMMEDIATE takes the write lock before the version is read, so no other connection can write
    // a version between that read and the insert below.
    if (!execute(database, "BEGIN IMMEDIATE")
        || !execute(database, "CREATE TABLE IF NOT EXISTS metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
        || !execute(database, "CREATE TABLE IF NOT EXISTS item (id INTEGER PRIMARY KEY, timestamp REAL NOT NULL)"))
        return abandon(storeError(database, QStringLiteral("cannot create the schema in %1").arg(path)));
    const std::optional<QString> version = storedVersion(database);
    if (!version)
        return abandon(storeError(database, QStringLiteral("cannot read the schema version of %1").arg(path)));
    if (!version->isEmpty() && *version != QLatin1String(SchemaVersion))
        return abandon({.domain = kDomain, .code = SQLITE_MISMATCH,
                        .description = QStringLiteral("%1 has schema version %2, not %3")
                                           .arg(path, *version, QLatin1String(SchemaVersion))});
    // The literal has to stay equal to SchemaVersion: a new file is stamped with it here and
    // compared with the constant at the next open.
    if (version->isEmpty()
        && !execute(database, "INSERT INTO metadata (key, value) VALUES ('schema_version', '1.0.0')"))
        return abandon(storeError(database, QStringLiteral("cannot write the schema version of %1").arg(path)));
    if (!execute(database, "COMMIT"))
        return abandon(storeError(database, QStringLiteral("cannot create the schema in %1").arg(path)));
    return store;
}

ModelStore::ModelStore(sqlite3* database, QString path)
    : m_database(database), m_path(std::move(path))
{
}

ModelStore::~ModelStore()
{
    sqlite3_close_v2(m_database);
}

std::optional<QList<Item>> ModelStore::items(Error* error) const
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_database, "SELECT id, timestamp FROM item", -1, &statement, nullptr) != SQLITE_OK) {
        if (error)
            *error = storeError(m_database, QStringLiteral("cannot read the items"));
        return std::nullopt;
    }
    QList<Item> items;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        // The column holds seconds since 1970 in UTC; what is finer than a millisecond is cut off,
        // so 1.2345 becomes 1234.
        const auto msecs = qint64(sqlite3_column_double(statement, 1) * 1000.0);
        items.append({.persistentId = sqlite3_column_int64(statement, 0),
                      .timestamp = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc())});
    }
    sqlite3_finalize(statement);
    // The loop also ends on an error; a list read only in part is dropped rather than returned as
    // complete.
    if (step != SQLITE_DONE) {
        if (error)
            *error = storeError(m_database, QStringLiteral("cannot read the items"));
        return std::nullopt;
    }
    return items;
}

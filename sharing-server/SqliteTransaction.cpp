/*
 * Opens a write transaction on construction and rolls it back on destruction unless commit() has
 * succeeded.
 */
#include "SqliteTransaction.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace {

void execute(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db));
}

} // namespace

SqliteTransaction::SqliteTransaction(sqlite3 *db) : mDb(db)
{
    execute(mDb, "BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (mOpen)
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit()
{
    execute(mDb, "COMMIT");
    // Left true when COMMIT throws, so the destructor then still rolls back.
    mOpen = false;
}

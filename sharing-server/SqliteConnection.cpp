/*
 * Ties an SQLite handle to the lifetime of one object.
 */
#include "SqliteConnection.h"

#include <sqlite3.h>

#include <stdexcept>

SqliteConnection::SqliteConnection(const std::filesystem::path &file)
{
    if (sqlite3_open(file.c_str(), &mDb) != SQLITE_OK) {
        // Even a failed open can leave a handle, and no destructor follows the throw.
        sqlite3_close(mDb);
        throw std::runtime_error("cannot open the database " + file.string());
    }
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close(mDb);
}

#include "SqliteConnection.h"

#include <sqlite3.h>

#include <stdexcept>

SqliteConnection::SqliteConnection(const std::filesystem::path &file)
{
    // A link in place of the database, or of its journal, would have SQLite write elsewhere.
    if (sqlite3_open_v2(file.c_str(), &mDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        const bool link = sqlite3_extended_errcode(mDb) == SQLITE_CANTOPEN_SYMLINK;
        sqlite3_close(mDb);
        throw std::runtime_error("cannot open the database " + file.string() +
                                 (link ? ": it is a symbolic link" : ""));
    }
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close(mDb);
}

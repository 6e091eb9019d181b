/*
 * Wraps one SQL statement from preparing to finalising: values are bound first, then each step
 * makes a row's columns readable, and a failed prepare or step throws SQLite's message.
 */
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <stdexcept>

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql) : mDb(db)
{
    if (sqlite3_prepare_v2(db, sql, -1, &mStatement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(mStatement);
}

SqliteStatement &SqliteStatement::bind(int index, std::int64_t value)
{
    // Parameters count from 1, but the columns read after a step count from 0.
    sqlite3_bind_int64(mStatement, index, value);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view need not outlive this
    // call.
    sqlite3_bind_text(mStatement, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(mStatement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw std::runtime_error(sqlite3_errmsg(mDb));
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(mStatement, column);
}

std::string SqliteStatement::text(int column) const
{
    // NULL comes back as a null pointer and becomes an empty string; the length is asked after the
    // text, whose conversion can change it.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(mStatement, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(mStatement, column)))
                : std::string();
}

#pragma once

#include <filesystem>

struct sqlite3;

// An open SQLite database, closed with its owner, also when the owner's constructor throws
// after opening it. Stands for the sqlite3 handle wherever one is asked for.
class SqliteConnection
{
public:
    // Throws when the file cannot be opened, or when the path leads through a symbolic link.
    explicit SqliteConnection(const std::filesystem::path &file);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    operator sqlite3 *() const { return mDb; }

private:
    sqlite3 *mDb = nullptr;
};

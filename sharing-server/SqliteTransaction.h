#pragma once

struct sqlite3;

// A transaction that ends with commit(), or is rolled back when it goes without one (an error
// text returned or an exception thrown half way).
class SqliteTransaction
{
public:
    // Takes the write lock at once, so that a transaction never fails half way for a lock.
    explicit SqliteTransaction(sqlite3 *db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    // Throws when the changes cannot be written; they are rolled back then.
    void commit();

private:
    sqlite3 *mDb;
    bool mOpen = true;
};

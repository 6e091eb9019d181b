/*
 * Keeps a count of failures and the time of the last one in a table row for each key, where a
 * login has two keys: its pair and its address. Each method is one statement, atomic without a
 * transaction block. The work returns 0 where it has no result, because the pool stores what it
 * returns.
 */
#include "PostgresLoginFailures.h"

#include "PostgresPool.h"

#include <pqxx/pqxx>

LoginFailures::Records PostgresLoginFailures::find(const std::string &pair,
                                                   const std::string &address)
{
    return mPool.statement([&](pqxx::transaction_base &db) {
        // Rows come in no fixed order, so each is told by its key; a key without a row keeps the
        // default record.
        Records records;
        for (const pqxx::row &row : db.exec_params("SELECT key, failures, last FROM login_failures "
                                                   "WHERE key = $1 OR key = $2",
                                                   pair, address)) {
            Record &record = row[0].as<std::string>() == pair ? records.pair : records.address;
            record = {row[1].as<int>(), row[2].as<std::int64_t>()};
        }
        return records;
    });
}

void PostgresLoginFailures::failed(const std::string &pair, const std::string &address,
                                   std::int64_t now)
{
    // The two keys must differ, as ON CONFLICT DO UPDATE refuses to change one row twice in a
    // statement.
    mPool.statement([&](pqxx::transaction_base &db) {
        // Both keys in one statement, whose rows are locked in one order: two servers that
        // count at once do not wait for each other in a circle.
        db.exec_params("INSERT INTO login_failures (key, failures, last) "
                       "SELECT k, 1, $3 FROM unnest(ARRAY[$1, $2]::text[]) AS k ORDER BY k "
                       "ON CONFLICT (key) DO UPDATE "
                       "SET failures = login_failures.failures + 1, last = EXCLUDED.last",
                       pair, address, now);
        return 0;
    });
}

void PostgresLoginFailures::succeeded(const std::string &pair, const std::string &address)
{
    mPool.statement([&](pqxx::transaction_base &db) {
        // The DELETE runs although nothing reads from it. The address loses one failure, say from
        // 5 to 4, and never drops below 0.
        db.exec_params("WITH gone AS (DELETE FROM login_failures WHERE key = $1) "
                       "UPDATE login_failures SET failures = failures - 1 "
                       "WHERE key = $2 AND failures > 0",
                       pair, address);
        return 0;
    });
}

void PostgresLoginFailures::forgetBefore(std::int64_t time)
{
    mPool.statement([&](pqxx::transaction_base &db) {
        db.exec_params("DELETE FROM login_failures WHERE last < $1", time);
        return 0;
    });
}

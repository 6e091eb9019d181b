#include "PostgresLoginFailures.h"

#include "PostgresPool.h"

LoginFailures::Record PostgresLoginFailures::find(const std::string &key)
{
    return mPool.transact([&](pqxx::work &db) {
        const pqxx::result row =
            db.exec_params("SELECT failures, last FROM login_failures WHERE key = $1", key);
        if (row.empty())
            return Record{};
        return Record{row[0][0].as<int>(), row[0][1].as<std::int64_t>()};
    });
}

void PostgresLoginFailures::failed(const std::string &pair, const std::string &address,
                                   std::int64_t now)
{
    mPool.transact([&](pqxx::work &db) {
        // One statement for both keys, so that two servers that count at once take the rows'
        // locks in one order.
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
    mPool.transact([&](pqxx::work &db) {
        db.exec_params("DELETE FROM login_failures WHERE key = $1", pair);
        db.exec_params("UPDATE login_failures SET failures = GREATEST(failures - 1, 0) "
                       "WHERE key = $1",
                       address);
        return 0;
    });
}

void PostgresLoginFailures::forgetBefore(std::int64_t time)
{
    mPool.transact([&](pqxx::work &db) {
        db.exec_params("DELETE FROM login_failures WHERE last < $1", time);
        return 0;
    });
}

#pragma once

#include <pqxx/connection>
#include <pqxx/nontransaction>
#include <pqxx/transaction>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Connections to one PostgreSQL database for the server's threads: opened when first needed,
// kept for the next use, at most a given number at once (a thread beyond them waits). A
// connection that broke is dropped, and the next use opens a new one.
class PostgresPool
{
public:
    // url: a libpq connection string or URI.
    PostgresPool(std::string url, std::size_t size);
    ~PostgresPool();
    PostgresPool(const PostgresPool &) = delete;
    PostgresPool &operator=(const PostgresPool &) = delete;

    // Runs work(pqxx::work &) in a transaction and commits it; its result. A transaction that
    // the database rolled back to end a deadlock or a conflict runs again, as does one whose
    // connection broke, so work must be safe to run again.
    template <typename Work> auto transact(Work &&work)
    {
        return run<pqxx::work>(std::forward<Work>(work));
    }
    // The same without a transaction, for work that is one statement (atomic alone): a round
    // trip to the database instead of three.
    template <typename Work> auto statement(Work &&work)
    {
        return run<pqxx::nontransaction>(std::forward<Work>(work));
    }

private:
    static constexpr int kAttempts = 3;

    template <typename Transaction, typename Work> auto run(Work &&work)
    {
        for (int attempt = 1;; ++attempt) {
            Lease connection(*this);
            try {
                Transaction transaction(connection.get());
                auto result = work(transaction);
                transaction.commit();
                return result;
            } catch (const pqxx::transaction_rollback &) {
                if (attempt == kAttempts)
                    throw;
            } catch (const pqxx::broken_connection &) {
                connection.drop();
                if (attempt == kAttempts)
                    throw;
            }
        }
    }

    class Lease
    {
    public:
        explicit Lease(PostgresPool &pool);
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        pqxx::connection &get() { return *mConnection; }
        // The connection is not given back.
        void drop() { mConnection.reset(); }

    private:
        PostgresPool &mPool;
        std::unique_ptr<pqxx::connection> mConnection;
    };

    std::unique_ptr<pqxx::connection> take();
    void giveBack(std::unique_ptr<pqxx::connection> connection);

    const std::string mUrl;
    const std::size_t mSize;
    std::mutex mMutex;
    std::condition_variable mReturned;
    std::vector<std::unique_ptr<pqxx::connection>> mIdle;
    std::size_t mInUse = 0;
};

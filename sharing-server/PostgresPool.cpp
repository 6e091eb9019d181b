/*
 * Lends connections to threads and takes them back, with mInUse counting the places taken.
 */
#include "PostgresPool.h"

PostgresPool::PostgresPool(std::string url, std::size_t size) : mUrl(std::move(url)), mSize(size)
{
}

PostgresPool::~PostgresPool() = default;

std::unique_ptr<pqxx::connection> PostgresPool::take()
{
    std::unique_lock lock(mMutex);
    mReturned.wait(lock, [this] { return !mIdle.empty() || mInUse < mSize; });
    // The place is taken before the connection exists, so that opening it without the lock cannot
    // exceed mSize.
    ++mInUse;
    if (!mIdle.empty()) {
        auto connection = std::move(mIdle.back());
        mIdle.pop_back();
        return connection;
    }
    lock.unlock();
    try {
        return std::make_unique<pqxx::connection>(mUrl);
    } catch (...) {
        // A failed attempt frees its place, or the pool would shrink for good.
        giveBack(nullptr);
        throw;
    }
}

void PostgresPool::giveBack(std::unique_ptr<pqxx::connection> connection)
{
    {
        std::lock_guard lock(mMutex);
        --mInUse;
        // A dropped connection arrives as null.
        if (connection && connection->is_open())
            mIdle.push_back(std::move(connection));
    }
    mReturned.notify_one();
}

PostgresPool::Lease::Lease(PostgresPool &pool) : mPool(pool), mConnection(pool.take())
{
}

PostgresPool::Lease::~Lease()
{
    mPool.giveBack(std::move(mConnection));
}

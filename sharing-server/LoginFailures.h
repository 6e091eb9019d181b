#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The failed logins a LoginThrottle counts, by key (an address, or an account name tried from an
// address), with the time of the last one in milliseconds since 1970. Kept in the memory of one
// server, or in the database that several share so that guesses count across all of them.
class LoginFailures
{
public:
    struct Record
    {
        int failures = 0;
        std::int64_t last = 0;
    };

    // The records of an account name tried from an address, and of the address.
    struct Records
    {
        Record pair;
        Record address;
    };

    virtual ~LoginFailures() = default;

    // No failures for a key that has none.
    virtual Records find(const std::string &pair, const std::string &address) = 0;
    // A finished check of the pair's password failed at now: both keys count it.
    virtual void failed(const std::string &pair, const std::string &address, std::int64_t now) = 0;
    // The pair's password was right: the pair starts afresh, and the address has one failure
    // fewer, as its other failures were guesses at other accounts.
    virtual void succeeded(const std::string &pair, const std::string &address) = 0;
    // Forgets the records whose last failure came before.
    virtual void forgetBefore(std::int64_t time) = 0;
};

// The failures known to this process only.
class MemoryLoginFailures : public LoginFailures
{
public:
    Records find(const std::string &pair, const std::string &address) override;
    void failed(const std::string &pair, const std::string &address, std::int64_t now) override;
    void succeeded(const std::string &pair, const std::string &address) override;
    void forgetBefore(std::int64_t time) override;

private:
    Record recordOf(const std::string &key) const;

    std::mutex mMutex;
    std::map<std::string, Record> mRecords;
};

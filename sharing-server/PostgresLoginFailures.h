#pragma once

#include "LoginFailures.h"

class PostgresPool;

// The failed logins in the database, so that every server of it counts the same guesses.
class PostgresLoginFailures : public LoginFailures
{
public:
    explicit PostgresLoginFailures(PostgresPool &pool) : mPool(pool) {}

    Records find(const std::string &pair, const std::string &address) override;
    void failed(const std::string &pair, const std::string &address, std::int64_t now) override;
    void succeeded(const std::string &pair, const std::string &address) override;
    void forgetBefore(std::int64_t time) override;

private:
    PostgresPool &mPool;
};

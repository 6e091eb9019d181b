#pragma once

#include <QString>

#include <optional>

// The account password as one item of the desktop's Secret Service keyring (through
// QtKeychain). Calls wait for the keyring's answer; they run a local event loop meanwhile.
class KeyringPassword
{
public:
    explicit KeyringPassword(QString service, QString key = QStringLiteral("Password"))
        : mService(std::move(service)), mKey(std::move(key))
    {
    }

    enum class Status
    {
        Ok,
        NotFound,
        Unreachable
    };
    struct Result
    {
        Status status = Status::Unreachable;
        QString text;  // the password when status is Ok
        QString error; // the keyring's reason when it is Unreachable
    };

    Result read() const;
    // Stores the text; an empty text removes the item. Returns the keyring's reason on failure.
    std::optional<QString> write(const QString &text) const;

private:
    QString mService;
    QString mKey;
};

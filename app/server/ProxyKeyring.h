#pragma once

#include <QString>

// Proxy credentials in the Secret Service keyring: network-password items (as the desktop's
// own tools store them) whose "server" attribute is the proxy host, with the account in "user".
namespace ProxyKeyring {

// The first such item for host: true with its account and password.
bool find(const QString &host, QString &account, QString &password);

} // namespace ProxyKeyring

#pragma once

#include <QString>

#include <chrono>

class PasswordStore;

namespace Cli {
// How long a command waits for the keyring, as long as a D-Bus call waits for its answer. A
// keyring that asks the user for its own password (a locked collection) may never answer.
constexpr std::chrono::seconds kKeyringTimeLimit{25};

// Asks store for the password and waits until the keyring has answered all that the store
// asked, kKeyringTimeLimit at most. False when it has not answered by then.
bool waitForKeyring(PasswordStore &store);
// What a command says when the keyring has not answered.
QString keyringSilentText();
} // namespace Cli

#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace Cli {
// How long a command waits for the keyring, as long as a D-Bus call waits for its answer. A
// keyring that asks the user for its own password (a locked collection) may never answer.
constexpr std::chrono::seconds kKeyringTimeLimit{25};

// Asks the keyring for the password and goes on with `then` once it has answered all that the
// store asked, kKeyringTimeLimit at most; `answered` is false when it has not by then. What
// run() returns: then's status at once when nothing is asked, else Cli::kInEventLoop.
int afterKeyring(std::function<int(bool answered)> then);
// What a command says when the keyring has not answered.
QString keyringSilentText();
} // namespace Cli

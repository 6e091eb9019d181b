#pragma once

#include "OmvoPrefs.h"
#include "PasswordStore.h"

#include <QString>

// The sharing account as the Kwibbel page stores it: host and user name in the settings, the
// password in the keyring (or the session when there is none).
inline void storeAccount(const QString &host, const QString &user, const QString &password)
{
    OmvoPrefs::setString(host, OmvoPrefs::kServerHostName);
    OmvoPrefs::setString(user, OmvoPrefs::kUserName);
    PasswordStore::shared().setPassword(password);
}

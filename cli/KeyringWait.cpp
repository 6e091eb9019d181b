#include "KeyringWait.h"

#include "PasswordStore.h"

#include <QEventLoop>
#include <QTimer>

bool Cli::waitForKeyring(PasswordStore &store)
{
    store.load();
    if (!store.isBusy())
        return true;
    // The command has nothing else to do meanwhile, and no window: its one thread runs the
    // event loop that brings the keyring's answer, until it comes or the time is up.
    QEventLoop loop;
    QObject::connect(&store, &PasswordStore::settled, &loop, &QEventLoop::quit);
    QTimer::singleShot(kKeyringTimeLimit, &loop, &QEventLoop::quit);
    loop.exec();
    return !store.isBusy();
}

QString Cli::keyringSilentText()
{
    return QStringLiteral("the keyring did not answer within %1 s (is it asking for its own "
                          "password?)")
        .arg(kKeyringTimeLimit.count());
}

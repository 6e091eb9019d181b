#include "KeyringWait.h"

#include "CliCommand.h"
#include "PasswordStore.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <memory>

int Cli::afterKeyring(std::function<int(bool answered)> then)
{
    PasswordStore &store = PasswordStore::shared();
    store.load();
    if (!store.isBusy())
        return then(true);
    // The command has nothing else to do meanwhile, and no window: main's event loop brings
    // the keyring's answer, and ends when it has come or the time is up.
    auto watch = std::make_shared<QObject>();
    QObject::connect(&store, &PasswordStore::settled, watch.get(), [&store] {
        if (!store.isBusy())
            QCoreApplication::quit();
    });
    QTimer::singleShot(kKeyringTimeLimit, watch.get(), &QCoreApplication::quit);
    return inEventLoop([watch, then = std::move(then)]() mutable {
        watch.reset();
        return then(!PasswordStore::shared().isBusy());
    });
}

QString Cli::keyringSilentText()
{
    return QStringLiteral("the keyring did not answer within %1 s (is it asking for its own "
                          "password?)")
        .arg(kKeyringTimeLimit.count());
}

/*
 * Keeps an alert's message, then calls closed() before alert() returns.
 */
#include "ConsoleDialogs.h"

void ConsoleDialogs::alert(const QString &, const QString &message, const QString &, QObject *,
                           std::function<void()> closed)
{
    mLastMessage = message;
    closed();
}

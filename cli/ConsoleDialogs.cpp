/*
 * Keeps an alert's message until the next one replaces it.
 */
#include "ConsoleDialogs.h"

void ConsoleDialogs::alert(const QString &, const QString &message, const QString &)
{
    mLastMessage = message;
}

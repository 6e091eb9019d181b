/*
 * Puts this application into the list of programs started at login, or takes it out.
 * setAutoLaunch() reads the autostart folder into a list, changes the list in memory and writes it
 * back; the list methods it uses touch no file themselves.
 */
#include "LoginItems.h"

#include "Log.h"
#include "Variant.h"

#include <QFileInfo>

LoginItems::LoginItems() : LoginItems(installedApplicationPath(), AutostartFolder())
{
}

LoginItems::LoginItems(QString applicationPath, AutostartFolder folder)
    : mApplicationPath(std::move(applicationPath)), mFolder(std::move(folder))
{
}

QString LoginItems::installedApplicationPath()
{
    // Only the folder of the running program is used: /opt/app/helper leads to /opt/app/ and the
    // main program's name.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(self).absolutePath() + QLatin1Char('/') + QLatin1String(Variant::kMonitorName);
}

bool LoginItems::isInLoginItems(const LoginItemList &list) const
{
    for (const LoginItem &item : list) {
        if (item.path == mApplicationPath)
            return true;
    }
    return false;
}

void LoginItems::addAppToLoginItems(LoginItemList &list) const
{
    list.append({mApplicationPath, false, QString()});
}

void LoginItems::removeAppFromLoginItems(LoginItemList &list) const
{
    const QString name = QFileInfo(mApplicationPath).fileName();
    // Runs backwards, so that a removal does not shift entries still to be checked.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (QFileInfo(list.at(i).path).fileName() == name)
            list.removeAt(i);
    }
}

void LoginItems::setAutoLaunch(bool flag) const
{
    LoginItemList items = mFolder.read();
    if (isInLoginItems(items) == flag)
        return;
    // Needed before adding too: it drops copies in other folders, which would otherwise start
    // alongside this one.
    removeAppFromLoginItems(items);
    if (flag)
        addAppToLoginItems(items);
    if (!mFolder.write(items))
        Log::warning(
            QStringLiteral("Could not update the autostart folder %1").arg(mFolder.folder()));
}

#pragma once

#include "AutostartFolder.h"

#include <QString>

// The programs the desktop starts when the user logs in, as this application sees them: it is
// in the list when an entry has its exact path; it leaves by every entry with its program's file
// name, so that a copy of the program in another folder goes too; it joins at the end.
class LoginItems
{
public:
    // This installation's main program in the user's autostart folder.
    LoginItems();
    LoginItems(QString applicationPath, AutostartFolder folder);

    // The main program sits in the same folder as every program of the package, whichever of
    // them runs.
    static QString installedApplicationPath();

    const QString &applicationPath() const { return mApplicationPath; }

    bool isInLoginItems(const LoginItemList &list) const;
    void addAppToLoginItems(LoginItemList &list) const;
    void removeAppFromLoginItems(LoginItemList &list) const;
    // Puts the application into the autostart folder or takes it out; writes nothing when the
    // folder already agrees.
    void setAutoLaunch(bool flag) const;

private:
    QString mApplicationPath;
    AutostartFolder mFolder;
};

#pragma once

#include <QList>
#include <QString>

// One program started at login: its full path and whether it starts hidden. fileName is the
// .desktop file the entry came from (empty for an entry not written yet).
struct LoginItem
{
    QString path;
    bool hide = false;
    QString fileName;

    bool operator==(const LoginItem &) const = default;
};
using LoginItemList = QList<LoginItem>;

// The user's XDG autostart folder ($XDG_CONFIG_HOME/autostart, default ~/.config/autostart)
// seen as a list of login items, one per .desktop file, in file-name order.
class AutostartFolder
{
public:
    AutostartFolder();
    explicit AutostartFolder(QString folder) : mFolder(std::move(folder)) {}

    const QString &folder() const { return mFolder; }
    LoginItemList read() const;
    // Makes the folder hold exactly these items: files of items no longer listed are removed,
    // items without a file get a new one named after their program. Returns false when a file
    // could not be written or removed.
    bool write(const LoginItemList &items) const;

    // The program path of a desktop entry's Exec value: its first argument, unquoted.
    static QString programOfExec(const QString &exec);

private:
    bool writeEntry(const LoginItem &item) const;

    QString mFolder;
};

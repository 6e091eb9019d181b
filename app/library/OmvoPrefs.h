#pragma once

#include "AutostartFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <span>

// The single door to the application's settings. Defaults live in memory (they are never
// written to the settings file): a key the user never changed reads as its default.
class OmvoPrefs
{
public:
    OmvoPrefs() = delete;

    enum class Kind
    {
        Integer,
        Boolean,
        String,
        Data,
        Date,
        Array
    };
    struct KeyInfo
    {
        const char *key;
        Kind kind;
    };

    static inline const QString kRecordedFilesLocation = QStringLiteral("RecordedFilesLocation");
    static inline const QString kAudioEncoding = QStringLiteral("AudioEncoding");
    static inline const QString kButtonAMode = QStringLiteral("ButtonAMode");
    static inline const QString kButtonBMode = QStringLiteral("ButtonBMode");
    static inline const QString kLaunchAtUserLogin = QStringLiteral("LaunchAtUserLogin");
    static inline const QString kClickButtonAMode = QStringLiteral("ClickButtonAMode");
    static inline const QString kClickButtonBMode = QStringLiteral("ClickButtonBMode");
    static inline const QString kUseExternalEncoder = QStringLiteral("Use external MP3 encoder");
    static inline const QString kPathToExecutable = QStringLiteral("Path to executable");
    static inline const QString kAdditionalParameters = QStringLiteral("Additional parameters");
    static inline const QString kFileNamePrefix = QStringLiteral("File name prefix");
    static inline const QString kFileNameFormat = QStringLiteral("File name format");
    static inline const QString kMinimumRecordingTime = QStringLiteral("Minimum recording time");
    static inline const QString kLastTimeCheckedUpdate = QStringLiteral("Last time checked update");
    static inline const QString kServerHostName = QStringLiteral("Server host name");
    static inline const QString kUserName = QStringLiteral("User name");
    static inline const QString kPassword = QStringLiteral("Password");
    static inline const QString kLinkPreference = QStringLiteral("Link preference");
    static inline const QString kInsertNewLine = QStringLiteral("Insert new line");
    static inline const QString kDoPreview = QStringLiteral("Do preview");
    static inline const QString kListOfRecordings = QStringLiteral("List of recordings");

    // Every key with its kind, in the order of the settings table.
    static std::span<const KeyInfo> keys();
    static std::optional<Kind> kindOf(const QString &key);
    static const QVariantMap &registeredDefaults();

    static QSettings &prefs();

    static int getIntForKey(const QString &key);
    static void setInt(int value, const QString &key);
    static std::optional<QString> getStringForKey(const QString &key);
    // The text of a string setting, or the empty text when it has none.
    static QString getTextForKey(const QString &key)
    {
        return getStringForKey(key).value_or(QString());
    }
    static void setString(const QString &text, const QString &key);
    static QVariant getDataForKey(const QString &key);
    static void setData(const QVariant &data, const QString &key);
    static std::optional<QStringList> getArrayForKey(const QString &key);
    static void setArray(const QStringList &array, const QString &key);
    static QVariant getDateForKey(const QString &key);
    static void setDate(const QDateTime &date, const QString &key);

    // The compressed text form: 4-byte big-endian length of the UTF-16 form (with its byte-order
    // mark), then a zlib stream of that form.
    static QByteArray zCompress(const QString &text);
    static QString zUncompress(const QByteArray &data);

    // The login items of this application, as LoginItems() sees them.
    static bool isInLoginItems(const LoginItemList &list);
    static void addAppToLoginItems(LoginItemList &list);
    static void removeAppFromLoginItems(LoginItemList &list);
    static void setAutoLaunch(bool flag);
};

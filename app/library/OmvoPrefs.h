#pragma once

#include "AutostartFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <optional>
#include <span>

// The settings, one line each: the constant callers name it by, its key in the settings file
// (exact, spaces and capitals included: older settings files must still read the same), its kind
// and its default. OmvoPrefs makes its key constants, keys() and registeredDefaults() from this
// one list.
//
// A default is the number of an Integer or Boolean key, or the text of a String key, where "~/"
// at the front stands for the user's home folder. Date, Data and Array keys default to the empty
// value of their kind: the distant past, the compressed empty text, the empty list. The server
// is the sharing service's own host; users of another server set theirs on the server page.
// "Password" is where older versions kept the password; PasswordStore moves it to the keyring.
#define OMVO_PREFS_TABLE(X)                                                                        \
    X(kRecordedFilesLocation, "RecordedFilesLocation", String, "~/Desktop")                        \
    X(kAudioEncoding, "AudioEncoding", Integer, 1)                                                 \
    X(kButtonAMode, "ButtonAMode", Integer, 1)                                                     \
    X(kButtonBMode, "ButtonBMode", Integer, 2)                                                     \
    X(kLaunchAtUserLogin, "LaunchAtUserLogin", Boolean, true)                                      \
    X(kClickButtonAMode, "ClickButtonAMode", Boolean, false)                                       \
    X(kClickButtonBMode, "ClickButtonBMode", Boolean, true)                                        \
    X(kUseExternalEncoder, "Use external MP3 encoder", Boolean, false)                             \
    X(kPathToExecutable, "Path to executable", String, "")                                         \
    X(kAdditionalParameters, "Additional parameters", String, "")                                  \
    X(kFileNamePrefix, "File name prefix", String, "vm")                                           \
    X(kFileNameFormat, "File name format", Integer, 0)                                             \
    X(kMinimumRecordingTime, "Minimum recording time", Integer, 1)                                 \
    X(kLastTimeCheckedUpdate, "Last time checked update", Date, {})                                \
    X(kServerHostName, "Server host name", String, "www.kwibbel.com")                              \
    X(kUserName, "User name", String, "")                                                          \
    X(kPassword, "Password", Data, {})                                                             \
    X(kLinkPreference, "Link preference", String,                                                  \
      QT_TRANSLATE_NOOP("OmvoPrefs",                                                               \
                        "Please, listen to my spoken Omvo-message by the following link: "))       \
    X(kInsertNewLine, "Insert new line", Boolean, true)                                            \
    X(kDoPreview, "Do preview", Boolean, true)                                                     \
    X(kPasteLinksForMe, "Paste links for me", Boolean, false)                                      \
    X(kListOfRecordings, "List of recordings", Array, {})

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
    // One column of the table above: a number, a text, or the empty value of the kind.
    struct Default
    {
        constexpr Default() = default;
        constexpr Default(int value) : number(value) {}
        constexpr Default(bool value) : number(value ? 1 : 0) {}
        constexpr Default(const char *value) : text(value) {}

        int number = 0;
        const char *text = nullptr;
    };
    struct KeyInfo
    {
        const char *key;
        Kind kind;
        Default byDefault;
    };

#define OMVO_PREFS_CONSTANT(constant, key, kind, byDefault)                                        \
    static inline const QString constant = QStringLiteral(key);
    OMVO_PREFS_TABLE(OMVO_PREFS_CONSTANT)
#undef OMVO_PREFS_CONSTANT

    // Every key with its kind and default, in the order of the table.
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

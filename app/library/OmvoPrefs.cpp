#include "OmvoPrefs.h"

#include "KeyringPassword.h"
#include "Log.h"
#include "Variant.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <QtEndian>

#include <zlib.h>

#include <array>
#include <mutex>

namespace {

using Kind = OmvoPrefs::Kind;

constexpr std::array<OmvoPrefs::KeyInfo, 21> kKeys{{
    {"RecordedFilesLocation", Kind::String},
    {"AudioEncoding", Kind::Integer},
    {"ButtonAMode", Kind::Integer},
    {"ButtonBMode", Kind::Integer},
    {"LaunchAtUserLogin", Kind::Boolean},
    {"ClickButtonAMode", Kind::Boolean},
    {"ClickButtonBMode", Kind::Boolean},
    {"Use external MP3 encoder", Kind::Boolean},
    {"Path to executable", Kind::String},
    {"Additional parameters", Kind::String},
    {"File name prefix", Kind::String},
    {"File name format", Kind::Integer},
    {"Minimum recording time", Kind::Integer},
    {"Last time checked update", Kind::Date},
    {"Server host name", Kind::String},
    {"User name", Kind::String},
    {"Password", Kind::Data},
    {"Link preference", Kind::String},
    {"Insert new line", Kind::Boolean},
    {"Do preview", Kind::Boolean},
    {"List of recordings", Kind::Array},
}};

// The sharing service's own host; users of another server set theirs on the server page.
const QString kDefaultServerHost = QStringLiteral("www.kwibbel.com");

// Larger "lengths" can only come from a damaged value; refuse them rather than allocate.
constexpr quint32 kMaxUncompressedBytes = 1u << 24;

QVariantMap buildDefaults()
{
    const QString home = QDir::homePath();
    return {
        {OmvoPrefs::kRecordedFilesLocation, QStringLiteral("%1/Desktop").arg(home)},
        {OmvoPrefs::kAudioEncoding, 1},
        {OmvoPrefs::kButtonAMode, 1},
        {OmvoPrefs::kButtonBMode, 2},
        {OmvoPrefs::kLaunchAtUserLogin, true},
        {OmvoPrefs::kClickButtonAMode, false},
        {OmvoPrefs::kClickButtonBMode, true},
        {OmvoPrefs::kUseExternalEncoder, false},
        {OmvoPrefs::kPathToExecutable, QString()},
        {OmvoPrefs::kAdditionalParameters, QString()},
        {OmvoPrefs::kFileNamePrefix, QStringLiteral("vm")},
        {OmvoPrefs::kFileNameFormat, 0},
        {OmvoPrefs::kMinimumRecordingTime, 1},
        // The distant past: the update check has never run.
        {OmvoPrefs::kLastTimeCheckedUpdate,
         QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc())},
        {OmvoPrefs::kServerHostName, kDefaultServerHost},
        {OmvoPrefs::kUserName, QString()},
        {OmvoPrefs::kPassword, OmvoPrefs::zCompress(QString())},
        {OmvoPrefs::kLinkPreference,
         QStringLiteral("Please, listen to my spoken Omvo-message by the following link: ")},
        {OmvoPrefs::kInsertNewLine, true},
        {OmvoPrefs::kDoPreview, true},
        {OmvoPrefs::kListOfRecordings, QStringList()},
    };
}

QVariant valueOf(const QString &key)
{
    return OmvoPrefs::prefs().value(key, OmvoPrefs::registeredDefaults().value(key));
}

// The password as this process knows it. When no keyring could take it, it is kept here for
// the running process only and never written anywhere.
struct SessionPassword
{
    std::mutex mutex;
    bool loaded = false;
    bool inKeyring = false;
    QString text;

    void set(const QString &value, bool keyringHoldsIt)
    {
        loaded = true;
        text = value;
        inKeyring = keyringHoldsIt && !value.isEmpty();
    }
};
SessionPassword &sessionPassword()
{
    static SessionPassword session;
    return session;
}

void logSessionOnly(const QString &reason)
{
    Log::warning(QStringLiteral("The keyring is not reachable (%1): the password is kept for "
                                "this session only")
                     .arg(reason));
}

KeyringPassword keyring()
{
    return KeyringPassword(QLatin1String(Variant::kMonitorName));
}

} // namespace

std::span<const OmvoPrefs::KeyInfo> OmvoPrefs::keys()
{
    return kKeys;
}

std::optional<OmvoPrefs::Kind> OmvoPrefs::kindOf(const QString &key)
{
    for (const KeyInfo &info : kKeys) {
        if (key == QLatin1String(info.key))
            return info.kind;
    }
    return std::nullopt;
}

const QVariantMap &OmvoPrefs::registeredDefaults()
{
    static const QVariantMap defaults = buildDefaults();
    return defaults;
}

QSettings &OmvoPrefs::prefs()
{
    // Created on first use on the main thread, before any worker starts; kept for the process.
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                              QLatin1String(Variant::kPrefix),
                              QLatin1String(Variant::kMonitorName));
    registeredDefaults();
    return settings;
}

int OmvoPrefs::getIntForKey(const QString &key)
{
    const QVariant value = valueOf(key);
    // A hand-edited file may say true or false where a number belongs.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return 1;
        if (text == QLatin1String("false"))
            return 0;
    }
    return value.toInt();
}

void OmvoPrefs::setInt(int value, const QString &key)
{
    prefs().setValue(key, value);
}

std::optional<QString> OmvoPrefs::getStringForKey(const QString &key)
{
    const QVariant value = valueOf(key);
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

void OmvoPrefs::setString(const QString &text, const QString &key)
{
    prefs().setValue(key, text);
}

QVariant OmvoPrefs::getDataForKey(const QString &key)
{
    return valueOf(key);
}

void OmvoPrefs::setData(const QVariant &data, const QString &key)
{
    prefs().setValue(key, data);
}

std::optional<QStringList> OmvoPrefs::getArrayForKey(const QString &key)
{
    const QVariant value = valueOf(key);
    if (!value.isValid()) {
        // The settings file writes an empty list as an invalid value.
        if (prefs().contains(key))
            return QStringList();
        return std::nullopt;
    }
    // A list of one element reads back as a plain string; toStringList() covers both.
    return value.toStringList();
}

void OmvoPrefs::setArray(const QStringList &array, const QString &key)
{
    prefs().setValue(key, array);
}

QVariant OmvoPrefs::getDateForKey(const QString &key)
{
    return valueOf(key);
}

void OmvoPrefs::setDate(const QDateTime &date, const QString &key)
{
    prefs().setValue(key, date);
}

QByteArray OmvoPrefs::zCompress(const QString &text)
{
    // UTF-16 with a byte-order mark, in big-endian order.
    QByteArray utf16;
    utf16.reserve(2 * (text.size() + 1));
    utf16.append(char(0xfe)).append(char(0xff));
    for (const QChar c : text)
        utf16.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));

    const auto n = static_cast<uLong>(utf16.size());
    uLongf compressedLength = compressBound(n);
    QByteArray out(4 + static_cast<qsizetype>(compressedLength), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef *>(out.data() + 4), &compressedLength,
             reinterpret_cast<const Bytef *>(utf16.constData()), n);
    qToBigEndian(static_cast<quint32>(n), out.data());
    out.resize(4 + static_cast<qsizetype>(compressedLength));
    return out;
}

QString OmvoPrefs::zUncompress(const QByteArray &data)
{
    if (data.size() < 4)
        return QString();
    const quint32 n = qFromBigEndian<quint32>(data.constData());
    if (n > kMaxUncompressedBytes)
        return QString();
    QByteArray utf16(static_cast<qsizetype>(n), '\0');
    uLongf length = n;
    const int status =
        uncompress(reinterpret_cast<Bytef *>(utf16.data()), &length,
                   reinterpret_cast<const Bytef *>(data.constData() + 4), data.size() - 4);
    // A stream that is not zlib at all gives no text; a short or long one gives its N bytes.
    if (status != Z_OK && status != Z_BUF_ERROR)
        return QString();

    const auto *bytes = reinterpret_cast<const uchar *>(utf16.constData());
    qsizetype start = 0;
    bool bigEndian = true;
    if (n >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) {
        bigEndian = false;
        start = 2;
    } else if (n >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff) {
        start = 2;
    }
    QString text;
    text.reserve((n - start) / 2);
    for (qsizetype i = start; i + 1 < qsizetype(n); i += 2) {
        const char16_t unit = bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1])
                                        : char16_t(bytes[i + 1] << 8 | bytes[i]);
        text.append(QChar(unit));
    }
    return text;
}

QString OmvoPrefs::password()
{
    SessionPassword &session = sessionPassword();
    std::lock_guard lock(session.mutex);
    if (session.loaded)
        return session.text;

    QSettings &settings = prefs();
    if (settings.contains(kPassword)) {
        // A password from an older settings file moves into the keyring once. Until a keyring
        // takes it, it stays where it was, so that it is not lost.
        const QString legacy = zUncompress(settings.value(kPassword).toByteArray());
        if (const auto error = keyring().write(legacy)) {
            logSessionOnly(*error);
            session.set(legacy, false);
            return legacy;
        }
        settings.remove(kPassword);
        settings.sync();
        session.set(legacy, true);
        return legacy;
    }

    const KeyringPassword::Result stored = keyring().read();
    switch (stored.status) {
    case KeyringPassword::Status::Ok:
        session.set(stored.text, true);
        break;
    case KeyringPassword::Status::NotFound:
        session.set(QString(), false);
        break;
    case KeyringPassword::Status::Unreachable:
        logSessionOnly(stored.error);
        session.set(QString(), false);
        break;
    }
    return session.text;
}

void OmvoPrefs::setPassword(const QString &text)
{
    SessionPassword &session = sessionPassword();
    std::lock_guard lock(session.mutex);
    // The user replaced it: an older value in the settings file is stale either way.
    prefs().remove(kPassword);
    if (const auto error = keyring().write(text)) {
        logSessionOnly(*error);
        session.set(text, false);
        return;
    }
    session.set(text, true);
}

OmvoPrefs::PasswordState OmvoPrefs::passwordState()
{
    const QString text = password();
    SessionPassword &session = sessionPassword();
    std::lock_guard lock(session.mutex);
    if (text.isEmpty())
        return PasswordState::NotSet;
    return session.inKeyring ? PasswordState::InKeyring : PasswordState::SessionOnly;
}

void OmvoPrefs::reloadPassword()
{
    SessionPassword &session = sessionPassword();
    std::lock_guard lock(session.mutex);
    session.loaded = false;
    session.inKeyring = false;
    session.text.clear();
}

namespace {
QString &applicationPathOverride()
{
    static QString path;
    return path;
}
} // namespace

QString OmvoPrefs::applicationPath()
{
    if (!applicationPathOverride().isEmpty())
        return applicationPathOverride();
    // The main program sits in the same folder as every program of the package.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(self).absolutePath() + QLatin1Char('/') + QLatin1String(Variant::kMonitorName);
}

void OmvoPrefs::setApplicationPath(const QString &path)
{
    applicationPathOverride() = path;
}

bool OmvoPrefs::isInLoginItems(const LoginItemList &list)
{
    const QString self = applicationPath();
    for (const LoginItem &item : list) {
        if (item.path == self)
            return true;
    }
    return false;
}

void OmvoPrefs::addAppToLoginItems(LoginItemList &list)
{
    list.append({applicationPath(), false, QString()});
}

void OmvoPrefs::removeAppFromLoginItems(LoginItemList &list)
{
    const QString name = QFileInfo(applicationPath()).fileName();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (QFileInfo(list.at(i).path).fileName() == name)
            list.removeAt(i);
    }
}

void OmvoPrefs::setAutoLaunch(bool flag, const AutostartFolder &folder)
{
    LoginItemList items = folder.read();
    if (isInLoginItems(items) == flag)
        return;
    removeAppFromLoginItems(items);
    if (flag)
        addAppToLoginItems(items);
    if (!folder.write(items))
        Log::warning(
            QStringLiteral("Could not update the autostart folder %1").arg(folder.folder()));
}

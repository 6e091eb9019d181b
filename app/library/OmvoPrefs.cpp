#include "OmvoPrefs.h"

#include "LoginItems.h"
#include "Variant.h"

#include <QDir>
#include <QTimeZone>
#include <QtEndian>

#include <zlib.h>

#include <array>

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

bool OmvoPrefs::isInLoginItems(const LoginItemList &list)
{
    return LoginItems().isInLoginItems(list);
}

void OmvoPrefs::addAppToLoginItems(LoginItemList &list)
{
    LoginItems().addAppToLoginItems(list);
}

void OmvoPrefs::removeAppFromLoginItems(LoginItemList &list)
{
    LoginItems().removeAppFromLoginItems(list);
}

void OmvoPrefs::setAutoLaunch(bool flag)
{
    LoginItems().setAutoLaunch(flag);
}

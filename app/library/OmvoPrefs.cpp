/*
 * Keeps the settings in one INI file and supplies defaults from a fixed table of keys. The table
 * is expanded into kKeys and checked at compile time, and registeredDefaults() builds the default
 * values from it once. The typed getters go through valueOf(), which prefers the stored value to
 * the default; the setters write to QSettings without checking key or kind. zCompress() and
 * zUncompress() are a pair that must agree on one byte layout, and the login calls pass on to
 * LoginItems.
 */
#include "OmvoPrefs.h"

#include "LoginItems.h"
#include "Variant.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimeZone>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <string_view>

namespace {

using Kind = OmvoPrefs::Kind;

// Takes the key, kind and default from each row of the table; the constant's name is not needed
// here.
#define OMVO_PREFS_KEY_INFO(constant, key, kind, byDefault) {key, Kind::kind, byDefault},
constexpr OmvoPrefs::KeyInfo kKeys[] = {OMVO_PREFS_TABLE(OMVO_PREFS_KEY_INFO)};
#undef OMVO_PREFS_KEY_INFO

// A default that does not fit its kind would be registered as a value of another type.
constexpr bool hasDefaultOfItsKind(const OmvoPrefs::KeyInfo &info)
{
    switch (info.kind) {
    case Kind::Integer:
        return info.byDefault.text == nullptr;
    case Kind::Boolean:
        return info.byDefault.text == nullptr &&
               (info.byDefault.number == 0 || info.byDefault.number == 1);
    case Kind::String:
        return info.byDefault.text != nullptr;
    case Kind::Data:
    case Kind::Date:
    case Kind::Array:
        return info.byDefault.text == nullptr && info.byDefault.number == 0;
    }
    return false;
}
// A row that breaks the rule stops the build instead of giving a wrong value at run time.
static_assert(std::ranges::all_of(kKeys, hasDefaultOfItsKind));

// With a key listed twice, kindOf() would answer from the first row while buildDefaults() would
// keep the default of the last.
constexpr bool keysAreUnique()
{
    for (auto a = std::begin(kKeys); a != std::end(kKeys); ++a) {
        for (auto b = a + 1; b != std::end(kKeys); ++b) {
            // Compares the texts; the bare pointers would compare addresses.
            if (std::string_view(a->key) == std::string_view(b->key))
                return false;
        }
    }
    return true;
}
static_assert(keysAreUnique());

// Larger "lengths" can only come from a damaged value; refuse them rather than allocate.
constexpr quint32 kMaxUncompressedBytes = 1u << 24;

QVariant defaultOf(const OmvoPrefs::KeyInfo &info)
{
    switch (info.kind) {
    case Kind::Integer:
        return info.byDefault.number;
    case Kind::Boolean:
        return info.byDefault.number != 0;
    case Kind::String: {
        // Only the texts marked in the table have translations; the others come back as they are.
        const QString text = QCoreApplication::translate("OmvoPrefs", info.byDefault.text);
        // mid(1) keeps the slash, so "~/Music" becomes the home path followed by "/Music".
        if (text.startsWith(QLatin1String("~/")))
            return QDir::homePath() + text.mid(1);
        return text;
    }
    case Kind::Data:
        // Not an empty array but the compressed form of an empty text, which zUncompress() turns
        // back into an empty string.
        return OmvoPrefs::zCompress(QString());
    case Kind::Date:
        // The distant past: the update check has never run.
        return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    case Kind::Array:
        return QStringList();
    }
    return QVariant();
}

QVariantMap buildDefaults()
{
    QVariantMap defaults;
    for (const OmvoPrefs::KeyInfo &info : kKeys)
        defaults.insert(QLatin1String(info.key), defaultOf(info));
    return defaults;
}

QVariant valueOf(const QString &key)
{
    // A key in neither the file nor the table gives an invalid value, which getIntForKey() turns
    // into 0 and the string and array getters into nullopt.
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
    // Built at the first call and then kept, so the translated texts and the home path are those
    // of that moment.
    static const QVariantMap defaults = buildDefaults();
    return defaults;
}

QSettings &OmvoPrefs::prefs()
{
    // Created on first use on the main thread, before any worker starts; kept for the process.
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                              QLatin1String(Variant::kPrefix),
                              QLatin1String(Variant::kMonitorName));
    // Called only to build the defaults along with the settings; the result is not needed.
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
    // Stored text that is no number gives 0, not the key's default.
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
    // Two bytes for each UTF-16 unit and two for the mark: "Hi" takes 2 * (2 + 1) = 6, as FE FF 00
    // 48 00 69.
    utf16.reserve(2 * (text.size() + 1));
    utf16.append(char(0xfe)).append(char(0xff));
    for (const QChar c : text)
        utf16.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));

    const auto n = static_cast<uLong>(utf16.size());
    // The largest size the result can have, so compress() does not run out of room. The variable
    // goes in as the room available and comes back as the size used.
    uLongf compressedLength = compressBound(n);
    QByteArray out(4 + static_cast<qsizetype>(compressedLength), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef *>(out.data() + 4), &compressedLength,
             reinterpret_cast<const Bytef *>(utf16.constData()), n);
    // The length before compression leads the data, high byte first: 00 00 00 06 for "Hi".
    // zUncompress() sizes its buffer by it, since the zlib stream does not state it.
    qToBigEndian(static_cast<quint32>(n), out.data());
    out.resize(4 + static_cast<qsizetype>(compressedLength));
    return out;
}

QString OmvoPrefs::zUncompress(const QByteArray &data)
{
    // Too short to hold even the length in front.
    if (data.size() < 4)
        return QString();
    const quint32 n = qFromBigEndian<quint32>(data.constData());
    if (n > kMaxUncompressedBytes)
        return QString();
    // Filled with zeros, so that bytes a shorter stream does not reach still have a defined value.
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
    // Without a mark the text is read as big-endian from its first byte; only FF FE switches the
    // order.
    bool bigEndian = true;
    if (n >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) {
        bigEndian = false;
        start = 2;
    } else if (n >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff) {
        start = 2;
    }
    QString text;
    text.reserve((n - start) / 2);
    // An odd last byte is dropped: with n = 5 and a mark, the unit at 2 and 3 is read, and the
    // byte at 4 has no partner.
    for (qsizetype i = start; i + 1 < qsizetype(n); i += 2) {
        // The high byte is shifted up and joined with the low one: 00 48 in big-endian order and
        // 48 00 in little-endian order both give 0x0048, "H".
        const char16_t unit = bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1])
                                        : char16_t(bytes[i + 1] << 8 | bytes[i]);
        text.append(QChar(unit));
    }
    return text;
}

bool OmvoPrefs::isInLoginItems(const LoginItemList &list)
{
    // A new LoginItems is made for each call, so no state is kept between these functions.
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

/*
 * Builds a recording's record from its file's attributes and turns it into one line of JSON and
 * back. The path goes through initWithFileName(), which wipes the record and reads date and size
 * with statx(); the server's values are put on top afterwards. encode() writes the JSON by hand
 * with the helpers below, while decode() parses it with Qt and refuses the whole record at the
 * first value of a wrong kind. Dates are held in UTC to the millisecond, which is also what the
 * JSON carries.
 */
#include "OmvoRecording.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>

namespace {

void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    qsizetype plain = 0; // where the run of characters written as UTF-8 began
    const auto flush = [&](qsizetype end) {
        out += QStringView(text).mid(plain, end - plain).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                          QChar::isLowSurrogate(text.at(i + 1).unicode());
        // Both halves stay in the same run, because toUtf8() can only encode the character when it
        // sees the two together.
        if (pair) {
            ++i;
            continue;
        }
        // A lone surrogate has no UTF-8 form: escaped, it reads back as it was.
        if (unit != u'"' && unit != u'\\' && unit >= 0x20 && !QChar::isSurrogate(unit))
            continue;
        flush(i);
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += char(unit);
        } else {
            out += QByteArrayLiteral("\\u");
            out += QByteArray::number(unit, 16).rightJustified(4, '0');
        }
        plain = i + 1;
    }
    flush(text.size());
    out += '"';
}

// The leading comma means another member must already be in the object. The key is copied without
// escaping, so it has to be plain text.
void appendOptional(QByteArray &out, const char *key, const std::optional<QString> &text)
{
    out += ",\"";
    out += key;
    out += "\":";
    if (text)
        appendJsonString(out, *text);
    else
        out += "null";
}

// Nanoseconds are cut to whole milliseconds, the precision encode() writes, so a date is equal to
// itself after a round trip: 5 s and 123456789 ns become 5123 ms.
QDateTime fromTimestamp(int64_t seconds, uint32_t nanoseconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, QTimeZone::utc());
}

// A value that is either null (or absent) or of the expected kind; false for any other kind.
bool readOptionalText(const QJsonObject &object, const char *key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

// initWithFileName() has to come first: it resets every member, and would erase the server's
// values if they were set before it.
OmvoRecording::OmvoRecording(const QString &path, const QString &url, const QString &uid,
                             const QString &link)
{
    initWithFileName(path);
    mUploadUrl = url;
    mUploadID = uid;
    mLink = link;
}

void OmvoRecording::initWithFileName(const QString &path)
{
    *this = OmvoRecording();
    mFilePath = path;
    if (!path.isEmpty())
        reloadFileAttr();
}

// For a missing file the date becomes none and the size 0, since creationDate() clears the size
// before it looks.
void OmvoRecording::reloadFileAttr()
{
    int64_t size = 0;
    mFileDate = creationDate(mFilePath, &size);
    // The stored size is a 32-bit number.
    mFileSize = static_cast<int32_t>(size);
}

// The title belonged to the previous upload, so it is dropped until setTitle() gives a new one.
void OmvoRecording::setUrl(const QString &url, const QString &uid, const QString &link)
{
    mUploadUrl = url;
    mUploadID = uid;
    mLink = link;
    mTitle.reset();
}

void OmvoRecording::clearLink()
{
    mUploadUrl.reset();
    mLink.reset();
    mUploadID.reset();
    mTitle.reset();
}

// For display only: the date is converted to local time here, while the member keeps its own time
// zone.
std::optional<QString> OmvoRecording::fdate() const
{
    if (!mFileDate)
        return std::nullopt;
    return mFileDate->toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

std::optional<QDateTime> OmvoRecording::creationDate(const QString &path, int64_t *size)
{
    if (size)
        *size = 0;
    if (path.isEmpty())
        return std::nullopt;
    // The word struct is required, since statx is also the name of the function called below.
    struct statx info
    {
    };
    const QByteArray native = path.toLocal8Bit();
    if (statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW,
              STATX_BTIME | STATX_MTIME | STATX_SIZE, &info) != 0)
        return std::nullopt;
    if (size)
        *size = static_cast<int64_t>(info.stx_size);
    // The kernel sets this bit only when it filled in the birth time; without the test, a file
    // system that has none would yield a date in 1970.
    if (info.stx_mask & STATX_BTIME)
        return fromTimestamp(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
    return fromTimestamp(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
}

// Written member by member because QJsonObject would sort the keys and lose their order. Absent
// values are written as null, not left out.
QByteArray OmvoRecording::encode() const
{
    QByteArray out;
    out.reserve(128 + mFilePath.size());
    out += "{\"fpath\":";
    appendJsonString(out, mFilePath);
    out += ",\"fdate\":";
    if (mFileDate)
        appendJsonString(out, mFileDate->toUTC().toString(Qt::ISODateWithMs));
    else
        out += "null";
    out += ",\"fsize\":";
    out += QByteArray::number(mFileSize);
    appendOptional(out, "furl", mUploadUrl);
    appendOptional(out, "fUID", mUploadID);
    appendOptional(out, "flink", mLink);
    appendOptional(out, "ftitle", mTitle);
    out += '}';
    return out;
}

// The record is returned only after every check has passed, so a caller never sees a half-filled
// one. Nothing is read from the disk here: date and size are the stored ones, even if the file has
// changed or gone.
std::shared_ptr<OmvoRecording> OmvoRecording::decode(const QByteArray &json, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    if (!document.isObject())
        return fail(QStringLiteral("not an object"));
    const QJsonObject object = document.object();

    auto record = std::make_shared<OmvoRecording>();
    const QJsonValue path = object.value(QLatin1String("fpath"));
    if (!path.isString())
        return fail(QStringLiteral("no file path"));
    record->mFilePath = path.toString();

    const QJsonValue date = object.value(QLatin1String("fdate"));
    if (date.isString()) {
        const QDateTime parsed = QDateTime::fromString(date.toString(), Qt::ISODateWithMs);
        if (!parsed.isValid())
            return fail(QStringLiteral("bad date"));
        record->mFileDate = parsed;
    } else if (!date.isNull() && !date.isUndefined()) {
        return fail(QStringLiteral("bad date"));
    }

    // NAN stands in for a missing or non-numeric size. It fails both comparisons, so the negated
    // range test rejects it; 1.5 passes the range but fails the trunc() test.
    const double size = object.value(QLatin1String("fsize")).toDouble(NAN);
    if (!(size >= INT32_MIN && size <= INT32_MAX) || std::trunc(size) != size)
        return fail(QStringLiteral("bad size"));
    record->mFileSize = static_cast<int32_t>(size);

    if (!readOptionalText(object, "furl", record->mUploadUrl) ||
        !readOptionalText(object, "fUID", record->mUploadID) ||
        !readOptionalText(object, "flink", record->mLink) ||
        !readOptionalText(object, "ftitle", record->mTitle))
        return fail(QStringLiteral("a server value is not text"));
    return record;
}

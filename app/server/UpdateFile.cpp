/*
 * Picks one product's entry out of an update file's text and tells which piece of it is missing or
 * unusable. UpdateFile::read looks for the signature, then an EntryReader takes the version and
 * the address from the text behind it, in that order; the first step that fails decides the
 * outcome, which faultText words for the log. addressOn and isNewer serve the steps around it:
 * where to fetch the file, and whether the version found is worth offering. No state is kept
 * between calls.
 */
#include "UpdateFile.h"

#include <QUrl>

#include <optional>

namespace {

const QString kFilePath = QStringLiteral("/drivers/osu.ini");

// The characters that end a version or an address.
bool isSeparator(QChar c)
{
    return c == u' ' || c == u';' || c == u'\r' || c == u'\n';
}

// Skipped before a version or an address: the separators, and any other white space or line end.
bool isSkipped(QChar c)
{
    // A tab is skipped before a field but does not end one, as isSeparator does not list it.
    return isSeparator(c) || c.isSpace();
}

// Reads the fields of an entry one after the other.
class EntryReader
{
public:
    EntryReader(const QString &text, qsizetype from, bool whole)
        : mText(text), mPos(from), mWhole(whole)
    {
    }

    // The next run of characters that are not separators, after whatever is skipped.
    std::optional<QString> nextField()
    {
        while (mPos < mText.size() && isSkipped(mText[mPos]))
            ++mPos;
        const qsizetype start = mPos;
        while (mPos < mText.size() && !isSeparator(mText[mPos]))
            ++mPos;
        // In a cut text a field that touches the end is dropped: "1.2" could be the start of
        // "1.2.1". In a whole text the end closes a field as a separator does.
        if (mPos == start || (mPos == mText.size() && !mWhole))
            return std::nullopt;
        return mText.mid(start, mPos - start);
    }

private:
    // Held by reference, so the text must outlive the reader.
    const QString &mText;
    qsizetype mPos;
    bool mWhole;
};

bool isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

QString UpdateFile::addressOn(const QString &host)
{
    if (host.isEmpty())
        return QString();
    if (host.startsWith(u"http://", Qt::CaseInsensitive) ||
        host.startsWith(u"https://", Qt::CaseInsensitive)) {
        QString base = host;
        while (base.endsWith(u'/'))
            base.chop(1);
        return base + kFilePath;
    }
    return QStringLiteral("http://") + host + kFilePath;
}

UpdateFile::Entry UpdateFile::read(const QByteArray &data, const QString &signature, bool whole)
{
    const QString text = QString::fromUtf8(data);
    // indexOf would find an empty signature at 0, so that case is ruled out first.
    const qsizetype at = signature.isEmpty() ? -1 : text.indexOf(signature, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {Outcome::NoSignature, {}, {}};
    EntryReader reader(text, at + signature.size(), whole);
    const std::optional<QString> version = reader.nextField();
    if (!version)
        return {Outcome::NoVersion, {}, {}};
    const std::optional<QString> address = reader.nextField();
    if (!address)
        return {Outcome::NoAddress, *version, {}};
    // The rejected address stays in the entry because faultText quotes it.
    if (!isWebAddress(*address))
        return {Outcome::AddressNotWeb, *version, *address};
    return {Outcome::Found, *version, *address};
}

QString UpdateFile::faultText(const Entry &entry, const QString &signature)
{
    switch (entry.outcome) {
    case Outcome::Found:
        break;
    case Outcome::NoSignature:
        return QStringLiteral("Cann not find \"%1\" signature in the update file").arg(signature);
    case Outcome::NoVersion:
        return QStringLiteral("Cann not find version in the update file");
    case Outcome::NoAddress:
        return QStringLiteral("Cann not find URL in the update file");
    case Outcome::AddressNotWeb:
        return QStringLiteral("The download address \"%1\" in the update file is not an http or "
                              "https address")
            .arg(entry.address);
    }
    return QString();
}

bool UpdateFile::isNewer(const QString &own, const QString &offered)
{
    // Equal texts compare as 0, so the same version is not newer.
    return QString::compare(own, offered, Qt::CaseSensitive) < 0;
}

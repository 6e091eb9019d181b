#pragma once

#include <QByteArray>
#include <QString>

// The update description file that the update host serves at "/drivers/osu.ini": UTF-8 text
// that may hold anything, the entries of other products too. A product's entry is its
// signature (in any letter case), then its newest version, then the address to download it
// from, separated by spaces, ";", carriage returns or line feeds:
//
//     OmvoMonitor USB Mac;1.2.1;http://example.org/omvo-1.2.1.tar.gz;
//
// Only the entry after the first occurrence of the signature counts.
class UpdateFile
{
public:
    UpdateFile() = delete;

    // No more of the file than this is read: an update file is a few lines.
    static constexpr qsizetype kMaxBytes = 64 * 1024;

    // Where the update file lies on host ("name" or "name:port" for http, or an address that
    // begins with "http://" or "https://"); the empty text for an empty host.
    static QString addressOn(const QString &host);

    enum class Outcome
    {
        Found,
        NoSignature,
        NoVersion,
        NoAddress,
        AddressNotWeb,
    };
    struct Entry
    {
        Outcome outcome = Outcome::NoSignature;
        QString version;
        QString address;
    };

    // The entry that follows the first occurrence of signature in data. `whole` is false when
    // data is only the beginning of a longer file: a version or address that runs up to the cut
    // may be missing its end, so it does not count. Only http and https download addresses
    // count, since the window offers the address as a link to open.
    static Entry read(const QByteArray &data, const QString &signature, bool whole = true);

    // The system-log line that says why an entry was not found.
    static QString faultText(const Entry &entry, const QString &signature);

    // Whether `offered` is a newer version than `own`. The versions are compared as texts,
    // character code by character code, with no numeric reading of their parts; a text that
    // begins the other sorts first. So 1.2.1 is newer than 1.2, and 1.10 is not newer than 1.9.
    static bool isNewer(const QString &own, const QString &offered);
};

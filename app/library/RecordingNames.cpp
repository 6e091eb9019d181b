/*
 * Builds the path for a new recording from the settings, the recordings list and the files on
 * disk. nextOutputPath gathers the settings and the current time for outputPath, which picks a
 * numbered or a dated name. Numbered names rely on lowestFreeNumber, which parses the existing
 * names with NameScanner; dated names are tried in turn until one is free. Nothing here creates or
 * reserves a file, so a returned path can be returned again until it is listed or exists.
 */
#include "RecordingNames.h"

#include "OmvoPrefs.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <set>

namespace {

// Reads a name the way a text scanner does: white space before each token is skipped.
class NameScanner
{
public:
    explicit NameScanner(const QString &text) : mText(text) {}

    bool scanText(const QString &expected)
    {
        skipSpace();
        // Near the end of the text mid() yields a shorter piece, which compares unequal; an empty
        // expected text matches anywhere.
        if (QStringView(mText).mid(mPos, expected.size()).compare(expected, Qt::CaseInsensitive))
            return false;
        mPos += expected.size();
        return true;
    }

    // A decimal integer with an optional sign; out-of-range values saturate.
    bool scanInt(long long &value)
    {
        skipSpace();
        qsizetype pos = mPos;
        bool negative = false;
        if (pos < mText.size() &&
            (mText[pos] == QLatin1Char('+') || mText[pos] == QLatin1Char('-')))
            negative = mText[pos++] == QLatin1Char('-');
        const qsizetype digits = pos;
        long long magnitude = 0;
        // Capping at 2^40 leaves room for the next multiplication by ten, so no run of digits
        // overflows; the clamp below then narrows the value to int.
        for (; pos < mText.size() && mText[pos].isDigit() && mText[pos].unicode() < 128; ++pos)
            magnitude =
                std::min<long long>(magnitude * 10 + (mText[pos].unicode() - '0'), 1LL << 40);
        if (pos == digits)
            return false;
        mPos = pos;
        value = std::clamp<long long>(negative ? -magnitude : magnitude, INT_MIN, INT_MAX);
        return true;
    }

private:
    void skipSpace()
    {
        while (mPos < mText.size() && mText[mPos].isSpace())
            ++mPos;
    }

    // Held by reference: the scanned string must outlive the scanner.
    const QString &mText;
    qsizetype mPos = 0;
};

} // namespace

namespace RecordingNames {

int lowestFreeNumber(const QStringList &paths, const QString &prefix)
{
    std::set<long long> used;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        NameScanner scanner(name);
        long long number = 0;
        // With prefix "Rec", "rec 07.wav" counts as 7, while "Rec7-2.wav" is passed over because
        // no dot follows the number. A dated name saturates to INT_MAX and so leaves the low
        // numbers free.
        if (scanner.scanText(prefix) && scanner.scanInt(number) &&
            scanner.scanText(QStringLiteral(".")))
            used.insert(number);
    }
    // Used 0, 1 and 3 give 2; negative numbers in the set have no effect.
    int free = 0;
    while (used.count(free))
        ++free;
    return free;
}

QString outputPath(const QString &folder, const QString &prefix, int format,
                   const AudioEncoding &encoding, const QDateTime &now,
                   const QStringList &listedPaths)
{
    const QString extension = encoding.extension();
    const auto pathOf = [&](const QString &name) {
        return QStringLiteral("%1/%2.%3").arg(folder, name, extension);
    };
    // A new take never takes the name of a file that is there already, listed or not.
    if (format != 0) {
        // Full paths and bare file names can be mixed, as lowestFreeNumber looks at the file name
        // alone.
        const QStringList taken = listedPaths + QDir(folder).entryList(QDir::Files);
        return pathOf(prefix + QString::number(lowestFreeNumber(taken, prefix)));
    }
    const QString name = prefix + now.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    const auto isTaken = [&](const QString &path) {
        return listedPaths.contains(path) || QFileInfo::exists(path);
    };
    QString path = pathOf(name);
    for (int n = 2; isTaken(path); ++n)
        path = pathOf(QStringLiteral("%1-%2").arg(name).arg(n));
    return path;
}

QString withExtension(const QString &chosen, const QString &extension)
{
    // The comparison is case-sensitive and sees just the part after the last dot: for "mp3",
    // "a.MP3" becomes "a.MP3.mp3".
    if (QFileInfo(chosen).suffix() == extension)
        return chosen;
    return QStringLiteral("%1.%2").arg(chosen, extension);
}

QString nextOutputPath(int format, const QStringList &listedPaths)
{
    return outputPath(OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation),
                      OmvoPrefs::getTextForKey(OmvoPrefs::kFileNamePrefix), format,
                      AudioEncoding::current(), QDateTime::currentDateTime(), listedPaths);
}

} // namespace RecordingNames

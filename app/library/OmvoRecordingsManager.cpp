/*
 * Keeps the list of recordings in memory, fills it from the settings and from the recordings
 * folder, and writes it back. A path index beside the list answers whether a file is already
 * known, which is how the folder scan avoids adding a stored recording twice. Changes stay in
 * memory until saveToPref() is called, and refresh() discards those not saved.
 */
#include "OmvoRecordingsManager.h"

#include "Log.h"
#include "OmvoPrefs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

OmvoRecordingsManager &OmvoRecordingsManager::sharedInstance()
{
    static OmvoRecordingsManager recordings;
    return recordings;
}

void OmvoRecordingsManager::clear()
{
    mList.clear();
    mIndex.clear();
    mIndexStale = false;
}

// try_emplace() leaves an existing entry alone, so the first of several equal paths wins: for A,
// B, A the index holds A at 0 and B at 1.
void OmvoRecordingsManager::rebuildIndex() const
{
    mIndex.clear();
    mIndex.reserve(mList.size());
    for (qsizetype i = 0; i < mList.size(); ++i)
        mIndex.try_emplace(mList.at(i)->fpath(), i);
    mIndexStale = false;
}

// When the path is not found, *index is left as it was.
OmvoRecordingPtr OmvoRecordingsManager::containFile(const QString &path, qsizetype *index) const
{
    if (mIndexStale)
        rebuildIndex();
    const auto found = mIndex.find(path);
    if (found == mIndex.end())
        return nullptr;
    if (index)
        *index = found->second;
    return mList.at(found->second);
}

// With a stale index the entry is skipped; the rebuild at the next lookup picks the record up from
// the list.
void OmvoRecordingsManager::append(const OmvoRecordingPtr &rec)
{
    mList.append(rec);
    if (!mIndexStale)
        mIndex.try_emplace(rec->fpath(), mList.size() - 1);
}

// Adds to whatever the list holds, without looking for duplicates. One unreadable entry is logged
// and skipped, and the rest still load.
void OmvoRecordingsManager::loadFromPref()
{
    const QStringList stored =
        OmvoPrefs::getArrayForKey(OmvoPrefs::kListOfRecordings).value_or(QStringList());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        QString error;
        OmvoRecordingPtr rec = OmvoRecording::decode(stored.at(i).toUtf8(), &error);
        if (!rec) {
            Log::warning(QStringLiteral("Skipped stored recording %1: %2").arg(i).arg(error));
            continue;
        }
        if (!QFileInfo::exists(rec->fpath())) {
            // Without a link nothing is left of it; with one it stands for the server copy.
            if (!rec->flink())
                continue;
            // With the date gone, a later load that finds the file again takes the branch below
            // and reads its attributes afresh.
            rec->clearDate();
        } else if (!rec->fileDate()) {
            rec->reloadFileAttr();
        }
        append(rec);
    }
}

// The suffix test is case-sensitive, so "a.MP3" is not picked up.
void OmvoRecordingsManager::loadFromDir(const QString &folder)
{
    // An empty setting must not turn into a scan of the working folder.
    if (folder.isEmpty())
        return;
    const QDir root(folder);
    const QString prefix = folder + QLatin1Char('/');
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString found = it.next();
        if (!found.endsWith(QLatin1String(".mp3")) && !found.endsWith(QLatin1String(".wav")))
            continue;
        // Paths are the folder as set, a slash and the path inside it.
        const QString path =
            found.startsWith(prefix) ? found : prefix + root.relativeFilePath(found);
        // Because stored records are loaded first, a file known from the settings keeps that
        // record, with its link and title.
        if (!containFile(path))
            append(std::make_shared<OmvoRecording>(path));
    }
}

void OmvoRecordingsManager::saveToPref() const
{
    QStringList stored;
    stored.reserve(mList.size());
    for (const OmvoRecordingPtr &rec : mList)
        stored.append(QString::fromUtf8(rec->encode()));
    OmvoPrefs::setArray(stored, OmvoPrefs::kListOfRecordings);
}

void OmvoRecordingsManager::refresh()
{
    clear();
    loadFromPref();
    loadFromDir(OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation));
}

// Compares the object itself, not its path, so another record with the same path stays. A pointer
// that is not in the list changes nothing.
void OmvoRecordingsManager::removeRecording(const OmvoRecording *rec)
{
    for (qsizetype i = 0; i < mList.size(); ++i) {
        if (mList.at(i).get() == rec) {
            removeRecordingAtIndex(i);
            return;
        }
    }
}

// The index i must be valid. Later records move down one place, which makes their indexed
// positions wrong: removing 0 from A, B, A leaves B at 0 and A at 1.
void OmvoRecordingsManager::removeRecordingAtIndex(qsizetype i)
{
    mList.removeAt(i);
    mIndexStale = true;
}

// A record with the same path is replaced in its place, so the order and the index both remain
// valid.
void OmvoRecordingsManager::addRecording(const OmvoRecordingPtr &rec)
{
    qsizetype index = -1;
    if (containFile(rec->fpath(), &index))
        mList[index] = rec;
    else
        append(rec);
}

QStringList OmvoRecordingsManager::paths() const
{
    QStringList result;
    result.reserve(mList.size());
    for (const OmvoRecordingPtr &rec : mList)
        result.append(rec->fpath());
    return result;
}

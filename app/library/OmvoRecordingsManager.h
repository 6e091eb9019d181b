#pragma once

#include "OmvoRecording.h"

#include <QList>
#include <QString>

#include <unordered_map>

// The recordings list: the stored records in stored order, then the files found in the
// recordings folder. Lives on the main thread.
class OmvoRecordingsManager
{
public:
    static OmvoRecordingsManager &sharedInstance();

    void clear();
    // The first record with exactly this path, and its index.
    OmvoRecordingPtr containFile(const QString &path, qsizetype *index) const;
    bool containFile(const QString &path) const { return containFile(path, nullptr) != nullptr; }

    void loadFromPref();
    void loadFromDir(const QString &folder);
    void saveToPref() const;
    // clear(), loadFromPref(), then loadFromDir() of the recordings folder setting.
    void refresh();

    OmvoRecordingPtr recordingAtIndex(qsizetype i) const { return mList.at(i); }
    void removeRecording(const OmvoRecording *rec);
    void removeRecordingAtIndex(qsizetype i);
    qsizetype size() const { return mList.size(); }
    void addRecording(const OmvoRecordingPtr &rec);

    // A copy of every path, for a worker thread that must not walk the list itself.
    QStringList paths() const;

private:
    void append(const OmvoRecordingPtr &rec);
    void rebuildIndex() const;

    QList<OmvoRecordingPtr> mList;
    // Path to the index of its first record. Appends keep it current; removals mark it stale
    // and the next lookup rebuilds it, so a refresh stays linear in the number of records.
    mutable std::unordered_map<QString, qsizetype> mIndex;
    mutable bool mIndexStale = false;
};

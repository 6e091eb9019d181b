#pragma once

#include "OmvoRecording.h"

#include <QList>
#include <QtGlobal>

// One row of the synchronisation: an uploaded recording whose two sides differ, what is missing
// and what the user chose to do about it.
class OmvoSyncRec
{
public:
    // What is missing.
    enum Status
    {
        LocalOnly = 0,   // the local file is there, the server copy is not
        ServerOnly = 1,  // the server copy is there, the local file is not
        BothMissing = 2, // neither
        Unchecked = 3,   // the server could not be asked: nothing is known to be missing
    };
    // What to do.
    enum Action
    {
        Nothing = -1,
        Upload = 0,       // upload the local file again
        Download = 1,     // download the server copy to the recording's path
        TrashAndDrop = 2, // move the local file to the trash and drop the record
        RemoveServer = 3, // remove the copy on the server
        Drop = 4,         // drop the record from the list
    };

    OmvoSyncRec() = default;
    OmvoSyncRec(OmvoRecordingPtr rec, int status, int action, qsizetype index)
        : mRec(std::move(rec)), mStatus(status), mAction(action), mInd(index)
    {
    }

    static int defaultAction(int status)
    {
        switch (status) {
        case LocalOnly:
            return Upload;
        case ServerOnly:
            return Download;
        case BothMissing:
            return Drop;
        default:
            return Nothing;
        }
    }

    const OmvoRecordingPtr &getRec() const { return mRec; }
    int getStatus() const { return mStatus; }
    int getAction() const { return mAction; }
    qsizetype getIndex() const { return mInd; }
    void setRec(OmvoRecordingPtr rec) { mRec = std::move(rec); }
    void setStatus(int status) { mStatus = status; }
    void setAction(int action) { mAction = action; }
    void setIndex(qsizetype index) { mInd = index; }
    // Why an Unchecked row could not be compared: the failure of its title request.
    const QString &uncheckedReason() const { return mUncheckedReason; }
    void setUncheckedReason(const QString &reason) { mUncheckedReason = reason; }

private:
    // Shared with the recordings list, so that a row outlives the record's removal from it.
    OmvoRecordingPtr mRec;
    int mStatus = LocalOnly;
    int mAction = Nothing;
    qsizetype mInd = -1;
    QString mUncheckedReason;
};

using OmvoSyncList = QList<OmvoSyncRec>;

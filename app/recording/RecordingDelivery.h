#pragma once

#include "OmvoRecording.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Dialogs;
class OmvoRecordingsManager;

// What becomes of recordings outside the program, without any window: the name and extension
// of a new take, a new e-mail message with recordings attached, the link text on the
// clipboard, the default player, and recordings moved to the trash. The Recordings page and
// the take's post-processing both call it. Main thread only (the clipboard and the questions).
class RecordingDelivery
{
public:
    RecordingDelivery(OmvoRecordingsManager &recordings, Dialogs &dialogs);

    OmvoRecordingsManager &recordings() const { return mRecordings; }

    // "wav" or "mp3", by the "AudioEncoding" setting.
    static QString getOutputExtension();
    // A new path in the recordings folder: by date for format 0, otherwise by the lowest number
    // no listed name uses.
    QString createOutputPath(int format) const;

    // A new e-mail message with the files attached (xdg-email). 0 when the mail program
    // started; a file that is gone is logged and left out.
    static int attachFiles(const QStringList &paths);
    static int attachFile(const QString &path) { return attachFiles({path}); }

    // The "Link preference" text, a second space when it ends in one, and the recording's link.
    static QString linkText(const OmvoRecording &recording);
    // linkText on the clipboard, replacing what was there.
    static void copyLinkToClipboard(const OmvoRecording &recording);

    // Opens the file in the desktop's player for its type: 0, ENOENT for a missing file, -1
    // when no player can be started. Failures are logged, not shown.
    static int openInMediaPlayer(const QString &path);

    // Asks once, then moves the recordings' files to the trash and rebuilds and stores the
    // recordings list: a recording with a server link stays without its file, the others are gone.
    // A file the trash refuses is only logged. `done` hears whether the user said yes, once
    // the files are gone.
    void deleteRecordings(const QList<OmvoRecordingPtr> &recordings,
                          std::function<void(bool deleted)> done);

private:
    void moveToTrash(const QList<OmvoRecordingPtr> &recordings);

    OmvoRecordingsManager &mRecordings;
    Dialogs &mDialogs;
    // The question's answer comes to it; gone with the delivery.
    QObject mContext;
};

#pragma once

#include "OmvoRecording.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <functional>

class Dialogs;
class OmvoLoginController;
class OmvoRecordingsManager;
class WaitPanel;

// A recording of the recordings list and its copy on the sharing server: the upload that stores
// the server's link with the recording, the removal of the server copy, the title, and the
// recording's page on the account. Every request about an uploaded recording goes to the host
// stored with it. The transfers run behind the wait panel and nothing waits for them; the alerts
// and the changes to the recordings happen on the main thread. Saving the list is left to the
// caller.
class RecordingSharing
{
    Q_DECLARE_TR_FUNCTIONS(RecordingSharing)

public:
    // Shows the page at address with link beside it, and returns at once; `closed` hears, once
    // the user closed it, whether the page loaded without a failure. The web preview window.
    using Preview = std::function<void(const QString &link, const QString &address,
                                       std::function<void(bool loaded)> closed)>;

    RecordingSharing(OmvoRecordingsManager &recordings, OmvoLoginController &login,
                     Dialogs &dialogs, WaitPanel &waitPanel);

    void setPreview(Preview preview) { mPreview = std::move(preview); }
    OmvoLoginController &login() const { return mLogin; }
    Dialogs &dialogs() const { return mDialogs; }
    WaitPanel &waitPanel() const { return mWaitPanel; }

    // What an operation reports once it has ended, on the main thread: true when it did what it
    // was asked. It never runs once the sharing has gone.
    using Done = std::function<void(bool ok)>;

    // Each operation returns at once and reports to `done` (which may be empty) once it has
    // ended, its alert closed; with the command line's panel, before it returns.
    //
    // Uploads the recording's file under the current login and stores host, user id and link
    // (clearing the title); with showPreview and "Do preview" on, shows its page and ends once
    // that is closed. False, with the "Upload Error" alert (none when cancelled), when it
    // failed.
    void uploadFile(const OmvoRecordingPtr &recording, bool showPreview, Done done = {});
    // Removes the server copy, then clears the link of a recording with a local file or drops
    // one without from the list. False, with the "Delete Upload Error" alert (none when
    // cancelled), when the server still has it.
    void deleteUploadFile(const OmvoRecordingPtr &recording, Done done = {});
    // Asks the server for the title and stores it (possibly empty). Nothing is shown on failure.
    void extractRecTitle(const OmvoRecordingPtr &recording, Done done = {});
    // The recording's page on the account in the preview; once it is closed the title of the
    // listed recording of that file is refreshed, unless a page failed to load, and then
    // `closed` runs (not when no page could be shown: it runs at once then).
    void showBrowser(OmvoRecording &recording, std::function<void()> closed = {});

    // The account's page of the recording: host, user id and link stored with it. Empty when
    // the link names no record.
    static QString recordingPageAddress(const OmvoRecording &recording);
    // The request address of mode ("gettitle_rec", "getpath_rec", "del_rec") about the record
    // the link names, at the host stored with the recording; nothing when it names none.
    static std::optional<QString> recordAddress(const OmvoRecording &recording, const char *mode);

private:
    void uploaded(const OmvoRecordingPtr &recording, const QString &host, const QString &userId,
                  const QString &reply, bool showPreview, const Done &done);
    // An alert whose closing ends the operation with a failure.
    void fail(const QString &title, const QString &message, const Done &done);

    OmvoRecordingsManager &mRecordings;
    OmvoLoginController &mLogin;
    Dialogs &mDialogs;
    WaitPanel &mWaitPanel;
    Preview mPreview;
    // The waits' and alerts' answers come to it: none once the sharing has gone.
    QObject mContext;
};

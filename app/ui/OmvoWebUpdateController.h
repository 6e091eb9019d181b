#pragma once

#include "OmvoAbstractController.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class LinkTextView;
class QWidget;
class UpdateFileDownload;

// The update check: at start-up, unless an update was shown less than a day before, it fetches
// the update file in the background, finds this program's entry and, when the entry names a
// newer version, shows a window that says so with a link to the download address. Nothing
// else ever reaches the user: every problem is one line in the system log.
class OmvoWebUpdateController : public OmvoAbstractController
{
    Q_OBJECT

public:
    // Where the update file is and what this program is.
    struct Source
    {
        QString fileAddress; // empty: this build has no update host, nothing is checked
        QString signature;
        QString ownVersion;

        // The update host, signature and version of this build.
        static Source ofThisBuild();
    };

    // An update shown this long ago or less is not checked for again.
    static constexpr qint64 kIntervalSeconds = 24 * 60 * 60;

    // Builds the update window, hidden.
    explicit OmvoWebUpdateController(Source source, QObject *parent = nullptr);
    ~OmvoWebUpdateController() override;

    // Tells the user of a newer `version` with a way to `show` the window; false when it
    // cannot, and the window is shown at once instead.
    using Notifier = std::function<bool(const QString &version, std::function<void()> show)>;
    void setNotifier(Notifier notifier) { mNotifier = std::move(notifier); }

    // Starts the check; called once, when the program's windows have been built.
    void initializeWidgets();
    // Starts the download unless "Last time checked update" is less than a day ago, or ahead.
    void checkForAutoUpdate();
    // Reads the downloaded file and offers the update when it names a newer version.
    void parseAutoUpdate();
    // Fills in the message with `version`, links its word "here" to `url`, and offers the
    // window through the notifier, or shows it.
    void showWindowWithVersion(const QString &version, const QString &url);

    // Whether checkForAutoUpdate() started a download.
    bool checkStarted() const { return mDownload != nullptr; }

    // Outlets.
    QWidget *updateWindow = nullptr;
    LinkTextView *text = nullptr;

signals:
    // The started check is over: the window shown, nothing newer, or a failure logged.
    void checkEnded();

private:
    void buildWindow();
    void showWindow();

    Source mSource;
    std::unique_ptr<QWidget> mWindow;
    QByteArray mUpdateData;
    bool mWholeFile = true;
    std::unique_ptr<UpdateFileDownload> mDownload;
    Notifier mNotifier;
};

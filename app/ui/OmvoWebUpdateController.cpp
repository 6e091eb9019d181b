#include "OmvoWebUpdateController.h"

#include "LinkTextView.h"
#include "Log.h"
#include "OmvoPrefs.h"
#include "UpdateFile.h"
#include "UpdateFileDownload.h"
#include "Variant.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>

OmvoWebUpdateController::Source OmvoWebUpdateController::Source::ofThisBuild()
{
    return {UpdateFile::addressOn(QLatin1String(Variant::kUpdateHost)),
            QLatin1String(Variant::kUpdateSignature), QLatin1String(Variant::kVersion)};
}

OmvoWebUpdateController::OmvoWebUpdateController(Source source, QObject *parent)
    : OmvoAbstractController(parent), mSource(std::move(source))
{
    buildWindow();
}

OmvoWebUpdateController::~OmvoWebUpdateController() = default;

void OmvoWebUpdateController::buildWindow()
{
    mWindow = std::make_unique<QWidget>(nullptr, Qt::Window);
    updateWindow = mWindow.get();
    updateWindow->setWindowTitle(
        tr("%1 Software Update").arg(QLatin1String(Variant::kMonitorName)));
    text = new LinkTextView(updateWindow);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    // The message template: "%@" stands for the new version, and the word "here" becomes the
    // link to the download.
    text->setPlainText(tr("A new version of %1 is available: version %@. You can download it "
                          "here.")
                           .arg(QLatin1String(Variant::kMonitorName)));
    auto *buttons = new QDialogButtonBox(updateWindow);
    QPushButton *close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    connect(close, &QPushButton::clicked, updateWindow, &QWidget::hide);

    auto *column = new QVBoxLayout(updateWindow);
    column->addWidget(text);
    column->addWidget(buttons);
    updateWindow->resize(440, 150);
}

void OmvoWebUpdateController::initializeWidgets()
{
    Log::info(QStringLiteral("OmvoWebUpdateController awaked from NIB"));
    checkForAutoUpdate();
}

void OmvoWebUpdateController::checkForAutoUpdate()
{
    if (mDownload)
        return; // one check per run
    if (mSource.fileAddress.isEmpty()) {
        Log::info(QStringLiteral("No update host was set for this build: no update check"));
        return;
    }
    // A date ahead of now (the clock was set back) also waits until a day after it. A stored
    // value that is no date at all does not stop the check for good.
    const QDateTime last = OmvoPrefs::getDateForKey(OmvoPrefs::kLastTimeCheckedUpdate).toDateTime();
    if (last.isValid() && last.secsTo(QDateTime::currentDateTimeUtc()) < kIntervalSeconds)
        return;

    mUpdateData.clear();
    mWholeFile = true;
    mDownload = std::make_unique<UpdateFileDownload>();
    mDownload->start(mSource.fileAddress, [this](const UpdateFileDownload::Result &result) {
        // A failed download was logged by the server client; the next start checks again.
        if (result.ok) {
            mUpdateData = result.data;
            mWholeFile = result.whole;
            parseAutoUpdate();
        }
        emit checkEnded();
    });
}

void OmvoWebUpdateController::parseAutoUpdate()
{
    if (!mWholeFile)
        Log::info(QStringLiteral("The update file is longer than %1 bytes: only its beginning "
                                 "is read")
                      .arg(UpdateFile::kMaxBytes));
    const UpdateFile::Entry entry = UpdateFile::read(mUpdateData, mSource.signature, mWholeFile);
    if (entry.outcome != UpdateFile::Outcome::Found) {
        Log::warning(UpdateFile::faultText(entry, mSource.signature));
        return;
    }
    if (!UpdateFile::isNewer(mSource.ownVersion, entry.version))
        return;
    showWindowWithVersion(entry.version, entry.address);
    // Only a shown update makes the next check wait a day.
    OmvoPrefs::setDate(QDateTime::currentDateTimeUtc(), OmvoPrefs::kLastTimeCheckedUpdate);
}

void OmvoWebUpdateController::showWindowWithVersion(const QString &version, const QString &url)
{
    const QString format = text->toPlainText();
    const QString here = tr("here");
    QString message = format;
    // The link is the template's own word, wherever the version puts it and whatever the
    // version holds.
    qsizetype link = format.indexOf(here);
    if (const qsizetype slot = format.indexOf(u"%@"); slot >= 0) {
        message = format.left(slot) + version + format.mid(slot + 2);
        if (link > slot)
            link += version.size() - 2;
    }
    text->setPlainText(message);

    if (link >= 0 && !here.isEmpty()) {
        QTextCharFormat linkFormat;
        linkFormat.setAnchor(true);
        linkFormat.setAnchorHref(url);
        linkFormat.setForeground(Qt::blue);
        linkFormat.setFontUnderline(true);
        QTextCursor cursor(text->document());
        cursor.setPosition(int(link));
        cursor.setPosition(int(link + here.size()), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(linkFormat);
    }
    // The pointing hand shows over the link at once.
    text->resetCursorRects();

    if (!mNotifier || !mNotifier(version, [this] { showWindow(); }))
        showWindow();
}

void OmvoWebUpdateController::showWindow()
{
    updateWindow->show();
    updateWindow->raise();
    updateWindow->activateWindow();
}

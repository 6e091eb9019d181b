#include "OmvoWebController.h"

#include "Dialogs.h"
#include "Log.h"
#include "OmvoButton.h"
#include "OmvoImages.h"
#include "OmvoWebPage.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>
#include <QWidget>

namespace {

OmvoWebController *sharedController = nullptr;

// Chromium's code for a load that was stopped or replaced by another one: not a failure.
constexpr int kLoadAborted = -3;

} // namespace

OmvoWebController::OmvoWebController(Dialogs &dialogs)
    : mDialogs(dialogs), mWindow(std::make_unique<QWidget>())
{
    buildWindow();
    initializeWidgets();
}

OmvoWebController::~OmvoWebController()
{
    if (sharedController == this)
        sharedController = nullptr;
}

OmvoWebController *OmvoWebController::sharedInstance()
{
    return sharedController;
}

void OmvoWebController::buildWindow()
{
    QWidget *window = mWindow.get();
    window->setWindowTitle(tr("Recording Page"));
    window->resize(900, 700);

    linkText = new QLineEdit(window);
    linkText->setReadOnly(true);
    buttonCopyLink = new OmvoButton(window);
    buttonCopyLink->setImage(OmvoImages::named(QStringLiteral("btnCopyLink")));
    buttonCopyLink->setToolTip(tr("Copy the recording's link"));
    buttonClose = new OmvoButton(window);
    buttonClose->setImage(OmvoImages::named(QStringLiteral("btnClose")));
    buttonClose->setToolTip(tr("Close the window"));

    webView = new QWebEngineView(window);
    mPage = new OmvoWebPage(webView);
    webView->setPage(mPage);

    auto *top = new QHBoxLayout;
    top->addWidget(linkText, 1);
    top->addWidget(buttonCopyLink);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(buttonClose);
    auto *column = new QVBoxLayout(window);
    column->addLayout(top);
    column->addWidget(webView, 1);
    column->addLayout(bottom);
}

void OmvoWebController::initializeWidgets()
{
    sharedController = this;
    buttonClose->setDisabledImage(QStringLiteral("btnCloseDisabled.bmp"));
    buttonCopyLink->setDisabledImage(QStringLiteral("btnCopyLinkDisabled.bmp"));
    connect(buttonClose, &OmvoButton::clicked, this, &OmvoWebController::closePressed);
    connect(buttonCopyLink, &OmvoButton::clicked, this, &OmvoWebController::copyLinkPressed);
    connect(mPage, &QWebEnginePage::loadingChanged, this, &OmvoWebController::loadingChanged);
    connect(mPage, &OmvoWebPage::resourceFailed, this,
            [this](const QString &address, const QString &reason) {
                resourceFailed(reason.isEmpty()
                                   ? tr("%1 could not be loaded.").arg(address)
                                   : tr("%1 could not be loaded: %2").arg(address, reason));
            });
    // The title bar's close button ends the window's loop as Close does.
    mWindow->installEventFilter(this);
    mWindow->setWindowModality(Qt::ApplicationModal);
}

void OmvoWebController::setShownLink(const QString &link)
{
    mURL = link;
    linkText->setText(link);
}

void OmvoWebController::open(const QString &address, std::function<void(bool loaded)> closed)
{
    if (mOpen) {
        Log::warning(QStringLiteral("[OmvoWebController] The preview window is open already"));
        closed(false);
        return;
    }
    // Device events wait until the window is closed, as the other windows make them wait.
    mMoment.emplace();
    mOpen = true;
    mClosed = std::move(closed);
    bError = false;
    mErrorDesc.clear();
    mFailures.clear();
    setAboveAll(true);
    webView->load(QUrl(address));
}

void OmvoWebController::closePressed()
{
    const bool wasOpen = std::exchange(mOpen, false);
    mFailures.clear();
    mWindow->hide();
    // Nothing of the page goes on behind the hidden window: no sound, no requests.
    webView->stop();
    webView->setUrl(QUrl(QStringLiteral("about:blank")));
    if (!wasOpen)
        return;
    mMoment.reset();
    if (const auto closed = std::exchange(mClosed, {}))
        closed(!bError);
}

void OmvoWebController::copyLinkPressed()
{
    QGuiApplication::clipboard()->setText(mURL);
}

bool OmvoWebController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mWindow.get() && event->type() == QEvent::Close)
        closePressed();
    return OmvoAbstractController::eventFilter(watched, event);
}

void OmvoWebController::loadingChanged(const QWebEngineLoadingInfo &loading)
{
    // An HTTP error answer is a page like any other: the web view shows what the server says.
    if (loading.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
        loading.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
        loading.errorCode() == kLoadAborted)
        return;
    resourceFailed(tr("%1 could not be loaded: %2")
                       .arg(loading.url().toString(QUrl::RemoveUserInfo), loading.errorString()));
}

void OmvoWebController::resourceFailed(const QString &description)
{
    // A page that goes on loading after its window was closed fails nobody's call.
    if (!mOpen)
        return;
    Log::info(QStringLiteral("[OmvoWebController] ") + description);
    bError = true;
    mErrorDesc = description;
    mFailures.append(description);
    showNextFailure();
}

void OmvoWebController::showNextFailure()
{
    if (mAlertShown || mFailures.isEmpty() || !mOpen)
        return;
    const QString description = mFailures.takeFirst();
    // Below the alert while it is shown, above everything again afterwards.
    mAlertShown = true;
    setAboveAll(false);
    mDialogs.alert(tr("Error"), description, tr("OK"), this, [this] {
        mAlertShown = false;
        if (!mOpen)
            return;
        setAboveAll(true);
        showNextFailure();
    });
}

void OmvoWebController::setAboveAll(bool above)
{
    // Changing the flag hides the window; it is shown again at once.
    mWindow->setWindowFlag(Qt::WindowStaysOnTopHint, above);
    mWindow->show();
    if (above) {
        mWindow->raise();
        mWindow->activateWindow();
    }
}

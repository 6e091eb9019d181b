#pragma once

#include "OmvoAbstractController.h"
#include "PreviewWindow.h"

#include <QString>
#include <QStringList>

#include <memory>

class Dialogs;
class OmvoButton;
class OmvoWebPage;
class QEventLoop;
class QLineEdit;
class QWebEngineLoadingInfo;
class QWebEngineView;
class QWidget;

// The web preview window: a recording's page on the server in an embedded web view, with the
// recording's link and a button that copies it. loadURL shows the window above every other
// window and returns only when the user closes it; each resource that fails to load meanwhile
// is reported in an alert, and makes loadURL answer false.
class OmvoWebController : public OmvoAbstractController, public PreviewWindow
{
    Q_OBJECT

public:
    // The controller owns its window; alerts go through dialogs.
    explicit OmvoWebController(Dialogs &dialogs);
    ~OmvoWebController() override;

    // The instance made last that still lives, or none.
    static OmvoWebController *sharedInstance();

    // The link shown in the window and copied by Copy Link.
    void setShownLink(const QString &link) override;
    // Shows the window with address loaded and waits, as a modal moment, until the user closes
    // it: true when no resource failed to load while it was open.
    bool loadURL(const QString &address) override;
    void closePressed();
    // Puts exactly the shown link on the clipboard, as plain text.
    void copyLinkPressed();

    // Outlets.
    OmvoButton *buttonClose = nullptr;
    OmvoButton *buttonCopyLink = nullptr;
    QLineEdit *linkText = nullptr;
    QWebEngineView *webView = nullptr;
    QWidget *window() const { return mWindow.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void initializeWidgets();
    void loadingChanged(const QWebEngineLoadingInfo &loading);
    void resourceFailed(const QString &description);
    void showFailures();
    void setAboveAll(bool above);

    Dialogs &mDialogs;
    std::unique_ptr<QWidget> mWindow;
    OmvoWebPage *mPage = nullptr;
    // The loop of loadURL while it waits for an event; none while an alert is shown.
    QEventLoop *mLoop = nullptr;
    bool mOpen = false;
    bool mClosed = false;
    bool bError = false;
    QString mErrorDesc;
    QString mURL;
    // Failures not yet shown.
    QStringList mFailures;
};

#pragma once

#include "ModalMoment.h"
#include "OmvoAbstractController.h"
#include "PreviewWindow.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Dialogs;
class OmvoButton;
class OmvoWebPage;
class QLineEdit;
class QWebEngineLoadingInfo;
class QWebEngineView;
class QWidget;

// The web preview window: a recording's page on the server in an embedded web view, with the
// recording's link and a button that copies it. open() shows the window above every other
// window, as a modal moment until the user closes it; each resource that fails to load
// meanwhile is reported in an alert, and makes the window's end answer false.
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
    // Shows the window with address loaded; `closed` hears, once the user closed it, whether
    // every resource loaded while it was open.
    void open(const QString &address, std::function<void(bool loaded)> closed) override;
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
    // The next failure's alert, when none is shown.
    void showNextFailure();
    void setAboveAll(bool above);

    Dialogs &mDialogs;
    std::unique_ptr<QWidget> mWindow;
    OmvoWebPage *mPage = nullptr;
    // From open() until the user closed the window: device events wait meanwhile.
    std::optional<ModalMoment> mMoment;
    std::function<void(bool loaded)> mClosed;
    bool mOpen = false;
    bool mAlertShown = false;
    bool bError = false;
    QString mErrorDesc;
    QString mURL;
    // Failures not yet shown.
    QStringList mFailures;
};

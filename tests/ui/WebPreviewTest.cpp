// The web preview window under a private X server with Qt WebEngine: pages of kwibbel-server
// and of the test server, the alerts of failed resources, Copy Link and both ways to close it.
#include "KwibbelServerProcess.h"
#include "ModalMoment.h"
#include "OmvoButton.h"
#include "OmvoWebController.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "UserIdCodes.h"
#include "WebPageScript.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

using testing::HasSubstr;

namespace {

// Dialogs that record each alert with the state of the preview window at that moment, then let
// the test go on.
class WatchingDialogs : public ScriptedDialogs
{
public:
    // One alert as it was asked for, together with the preview window's state read during that
    // same call.
    struct Seen
    {
        QString title;
        QString message;
        QString button;
        bool windowVisible = false;
        bool windowAboveAll = false;
    };
    QList<Seen> seen;
    // Runs inside alert(), before closed, so a test that wants to see the window after the alert
    // has to defer its work to the event loop.
    std::function<void()> afterAlert;

    using Dialogs::alert;
    // No dialog is shown and nothing waits: closed is called before this returns, which is why the
    // context object is not needed.
    void alert(const QString &title, const QString &message, const QString &button, QObject *,
               std::function<void()> closed) override
    {
        // Reads the shared instance, so a controller with a window must exist whenever an alert
        // comes; SetUp builds it.
        const QWidget *window = OmvoWebController::sharedInstance()->window();
        seen.append({title, message, button, window->isVisible(),
                     window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)});
        if (afterAlert)
            afterAlert();
        closed();
    }
};

// A port on 127.0.0.1 that nothing listens on.
int closedPort()
{
    // Without a port argument the system picks a free one. The server's destructor closes it on
    // return, so a later connection is refused as long as no other process takes that port.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A PNG that really decodes, because the test of /good checks naturalWidth == 1 on the page.
QByteArray pngPixel()
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The address goes into the src attribute unescaped, so it must not contain a double quote.
std::string pageWithImage(const QString &imageAddress)
{
    return ("<!DOCTYPE html><html><body><p>A page</p><img id=\"picture\" src=\"" + imageAddress +
            "\"></body></html>")
        .toStdString();
}

// A test hands its step to whenLoaded and then calls load, which blocks until the controller
// reports the window closed. The step runs meanwhile and has to close the window itself, or bring
// about another load whose step does.
class WebPreviewTest : public testing::Test
{
protected:
    // Runs once, before the first SetUp builds a controller, so the folders are set before this
    // suite creates a web view. The variable's name serves as the folder's name too.
    static void SetUpTestSuite()
    {
        // Qt WebEngine's caches and data stay in the test's folders.
        for (const char *variable : {"XDG_CACHE_HOME", "XDG_DATA_HOME"})
            qputenv(variable, QFile::encodeName(TestEnvironment::makeFolder(variable)));
    }

    void SetUp() override
    {
        // The image's address is formed while a request is answered, thus after start(), not when
        // the handler is registered.
        mTestServer.server().Get("/good", [this](const httplib::Request &, httplib::Response &r) {
            r.set_content(pageWithImage(mTestServer.url("/pixel.png")), "text/html");
        });
        mTestServer.server().Get("/pixel.png",
                                 [](const httplib::Request &, httplib::Response &response) {
                                     response.set_content(pngPixel().toStdString(), "image/png");
                                 });
        // The page itself arrives and only its image fails, so the page's load and the result of
        // load() can differ.
        mTestServer.server().Get(
            "/broken-image", [this](const httplib::Request &, httplib::Response &response) {
                response.set_content(pageWithImage(mUnreachableImage), "text/html");
            });
        // The body matters: the test looks for its text on the page to see that the server's own
        // answer is shown.
        mTestServer.server().Get("/missing",
                                 [](const httplib::Request &, httplib::Response &response) {
                                     response.status = 404;
                                     response.set_content("Error: not here", "text/plain");
                                 });
        // The handlers are registered first, since httplib keeps them without a lock and the
        // server may answer as soon as it runs.
        mTestServer.start();
        mController = std::make_unique<OmvoWebController>(mDialogs);
        watchLoads();
    }

    // The end of every load of a test's page is kept, and handed to the step that waits for
    // it; the blank page that a closed window is left with does not count.
    void watchLoads()
    {
        QObject::connect(mController->webView->page(), &QWebEnginePage::loadingChanged,
                         [this](const QWebEngineLoadingInfo &loading) {
                             if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
                                 loading.url().scheme() == QLatin1String("about"))
                                 return;
                             // A stopped load counts as false, just as a failed one does.
                             const bool ok =
                                 loading.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
                             // Recorded before the step is taken, so a step that looks at mLoads
                             // finds the load that triggered it.
                             mLoads.append(ok);
                             // Once: the step is taken before it runs.
                             const auto step = std::exchange(mOnLoad, nullptr);
                             if (step)
                                 step(ok);
                         });
    }

    QVariant evaluate(const QString &script)
    {
        return WebPageScript::evaluate(*mController->webView->page(), script);
    }
    bool pageEventually(const QString &script)
    {
        return WebPageScript::eventually(*mController->webView->page(), script);
    }

    // Runs step once the page has loaded, from inside loadURL's loop.
    void whenLoaded(std::function<void(bool ok)> step)
    {
        // There is one slot: a new call replaces a step that has not run yet. A step may call
        // whenLoaded itself to wait for the next load.
        mOnLoad = [this, step](bool ok) {
            // Not from within the engine's signal.
            QTimer::singleShot(0, mController.get(), [step, ok] { step(ok); });
        };
    }

    // loadURL, closed by force when the test's own step has not closed it within 30 s.
    bool load(const QString &address)
    {
        // Tells a close by the watchdog from one by the test, so that a step that did not close
        // the window shows as a failed expectation instead of a test that hangs.
        bool forced = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            forced = true;
            mController->closePressed();
        });
        watchdog.start(30000);
        // Empty until the controller answers, which keeps "no answer yet" apart from the answer
        // false.
        std::optional<bool> loaded;
        QEventLoop loop;
        mController->open(address, [&](bool everything) {
            loaded = everything;
            loop.quit();
        });
        // The answer may come before open returns. Then quit() was called on a loop that did not
        // run, which has no effect, and exec() would wait for a second quit.
        if (!loaded)
            loop.exec();
        EXPECT_FALSE(forced) << "the window was not closed by the test";
        return loaded.value_or(false);
    }

    void pressClose() { QTest::mouseClick(mController->buttonClose, Qt::LeftButton); }

    // Declared before mController, which is built on it and is therefore destroyed first.
    WatchingDialogs mDialogs;
    TestHttpServer mTestServer;
    // Fixed when the fixture is built, so the page served at /broken-image and the alert expected
    // for it name the same address.
    QString mUnreachableImage = QStringLiteral("http://127.0.0.1:%1/missing.png").arg(closedPort());
    // kwibbel-server with Alice's account and a recording of hers (a short MP3): its link, and
    // the page of the account opened on it, as the application's preview window asks for it.
    void startKwibbel()
    {
        const QString userId = mKwibbel.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
        mKwibbel.start();
        httplib::Client client("127.0.0.1", mKwibbel.port());
        client.set_basic_auth("alice", "secret");
        const QByteArray mp3 =
            TestEnvironment::readFile(QStringLiteral(OMVO_TEST_SOURCE_DIR "/fixtures/short.mp3"));
        // A failed ASSERT leaves this helper but not the test that called it, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(mp3.isEmpty());
        const auto upload = client.Post(
            ("/omvomonitorserver/go.aspx?mode=upl_rec&duration=1&userid=" + userId.toStdString())
                .c_str(),
            httplib::MultipartFormDataItems{
                {"sendfile", mp3.toStdString(), "a.mp3", "application/octet-stream"}});
        // The result is empty when no response came, so it is checked before its body is read.
        ASSERT_TRUE(upload);
        ASSERT_THAT(upload->body, HasSubstr("id="));
        mLink = QString::fromStdString(upload->body);
        const auto codes = UserIdCodes::encode(userId.toInt());
        // Takes the link from "id=" on: a link ending in ?id=12&code=345 gives
        // /profile.aspx?i=1&mode=re&id=12&code=345&c1=...&c2=... with the two codes made from the
        // user's id. Each arg() fills the lowest marker left, so the link must not contain a %
        // followed by a digit.
        mPreviewPage = mKwibbel.url(QStringLiteral("/profile.aspx?i=1&mode=re&%1&c1=%2&c2=%3")
                                        .arg(mLink.mid(mLink.indexOf(QLatin1String("id="))))
                                        .arg(codes.c1)
                                        .arg(codes.c2));
    }

    // Runs a script on the page.
    void run(const QString &script) { mController->webView->page()->runJavaScript(script); }

    std::unique_ptr<OmvoWebController> mController;
    // The results of finished loads in their order, true for success; a test clears it to start
    // counting anew.
    QList<bool> mLoads;
    // Empty while no step waits; a load that ends then is just recorded.
    std::function<void(bool)> mOnLoad;
    KwibbelServerProcess mKwibbel;
    QString mLink;
    QString mPreviewPage;
};

// All pages go through one controller, so the later rows also show that a closed window can be
// opened again.
TEST_F(WebPreviewTest, APageThatLoadsWholeAnswersTrueWhenClosed)
{
    ASSERT_NO_FATAL_FAILURE(startKwibbel());
    const QString recordingPage = mPreviewPage;
    const QString link = mLink;

    // The scripts ask the page itself, as the end of its load does not prove that its media
    // arrived. For the audio element, a readyState of 1 means that its metadata is known.
    const struct
    {
        const char *name;
        QString address;
        // True on the page once everything on it has loaded.
        QString loaded;
    } pages[] = {
        {"the recording's page on kwibbel-server", recordingPage,
         QStringLiteral("document.querySelector('audio').readyState >= 1")},
        {"a page with an image on the test server", mTestServer.url(QStringLiteral("/good")),
         QStringLiteral("document.images[0].complete && document.images[0].naturalWidth == 1")},
        // As in a browser: the server's answer is shown, nothing failed to arrive.
        {"an HTTP error answer", mTestServer.url(QStringLiteral("/missing")),
         QStringLiteral("document.body.innerText.includes('Error: not here')")},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.name);
        mController->setShownLink(link);
        bool heldDeviceEvents = false;
        bool aboveAll = false;
        whenLoaded([&](bool) {
            // EXPECT and not ASSERT: a fatal failure would leave the step before pressClose, and
            // the window would stay open until the watchdog.
            EXPECT_TRUE(pageEventually(page.loaded));
            // Both states are read here because load returns after the window has closed, when
            // they are expected to be gone.
            heldDeviceEvents = ModalMoment::active();
            aboveAll = mController->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            pressClose();
        });
        EXPECT_TRUE(load(page.address));
        EXPECT_TRUE(heldDeviceEvents);
        EXPECT_TRUE(aboveAll);
        EXPECT_FALSE(mController->window()->isVisible());
        EXPECT_FALSE(ModalMoment::active());
        EXPECT_TRUE(mDialogs.seen.isEmpty()) << mDialogs.seen.value(0).message.toStdString();
    }
}

TEST_F(WebPreviewTest, TheOwnerLogsInAndChangesTheTitleInTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(startKwibbel());
    mController->setShownLink(mLink);
    // The recording's page asks for a login, which leads back to it with the title editor.
    whenLoaded([this](bool) {
        // Three loads follow one another: the login page, the page with the title editor and the
        // page after saving. Each step sets its successor before it submits a form, so that the
        // load caused by the submit finds it waiting.
        whenLoaded([this](bool) {
            whenLoaded([this](bool) { pressClose(); });
            // The form's csrf field is awaited before the title is filled in. A failed ASSERT
            // leaves just this lambda, and then the watchdog ends the load.
            ASSERT_TRUE(pageEventually(QStringLiteral("!!document.querySelector('[name=csrf]')")));
            run(QStringLiteral("document.querySelector('[name=title]').value = 'A new title';"
                               "document.querySelector('form').submit();"));
        });
        run(QStringLiteral("document.querySelector('[name=name]').value = 'alice';"
                           "document.querySelector('[name=password]').value = 'secret';"
                           "document.querySelector('form').submit();"));
    });
    EXPECT_TRUE(load(mPreviewPage));
    EXPECT_TRUE(mDialogs.seen.isEmpty()) << mDialogs.seen.value(0).message.toStdString();

    // The title is read back from the server, so a change that showed only on the page would not
    // pass.
    httplib::Client client("127.0.0.1", mKwibbel.port());
    // Turns the link's parameters into those of gettitle_rec: id=12&code=345 becomes
    // recid=12&code=345 and then recid=12&reccode=345.
    const QString record = mLink.mid(mLink.indexOf(QLatin1String("id=")))
                               .replace(QLatin1String("id="), QLatin1String("recid="))
                               .replace(QLatin1String("&code="), QLatin1String("&reccode="));
    const auto title = client.Get(
        ("/omvomonitorserver/go.aspx?mode=gettitle_rec&" + record.toStdString()).c_str());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->body, "A new title");
}

TEST_F(WebPreviewTest, EachFailedResourceGivesOneAlertAboveTheWindowAndFalse)
{
    const QString unreachablePage = QStringLiteral("http://127.0.0.1:%1/page").arg(closedPort());
    const struct
    {
        const char *name;
        QString address;
        QString failed; // the address the alert names
        const char *reason;
    } cases[] = {
        {"the page's host cannot be reached", unreachablePage, unreachablePage,
         "ERR_CONNECTION_REFUSED"},
        {"an image's host cannot be reached", mTestServer.url(QStringLiteral("/broken-image")),
         mUnreachableImage, ""},
    };
    for (const auto &failure : cases) {
        SCOPED_TRACE(failure.name);
        // closeWhenDone takes an entry in both lists as the sign that this case is done, so
        // leftovers of the previous case would close the window too early.
        mDialogs.seen.clear();
        mLoads.clear();
        bool aboveAgain = false;
        // Closed once the page has loaded (or failed) and its alert was shown.
        const auto closeWhenDone = [&] {
            // The load's end and the alert may come in either order. Both lead here, and whichever
            // comes first finds the other list empty and returns.
            if (mLoads.isEmpty() || mDialogs.seen.isEmpty())
                return;
            aboveAgain = mController->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            QTimer::singleShot(0, mController.get(), [this] { pressClose(); });
        };
        // Deferred because afterAlert runs before closed: the window's flag is to be read after
        // the controller has dealt with the closed alert.
        mDialogs.afterAlert = [&] { QTimer::singleShot(0, mController.get(), closeWhenDone); };
        whenLoaded([&](bool) { closeWhenDone(); });

        EXPECT_FALSE(load(failure.address));
        // Exactly one alert per failure; the ASSERT also guards first(), which needs a list that
        // is not empty.
        ASSERT_EQ(mDialogs.seen.size(), 1);
        const auto &alert = mDialogs.seen.first();
        EXPECT_EQ(alert.title, QStringLiteral("Error"));
        EXPECT_EQ(alert.button, QStringLiteral("OK"));
        EXPECT_THAT(alert.message.toStdString(), HasSubstr(failure.failed.toStdString()));
        EXPECT_THAT(alert.message.toStdString(), HasSubstr(failure.reason));
        EXPECT_TRUE(alert.windowVisible) << "the window stays open";
        EXPECT_FALSE(alert.windowAboveAll) << "the alert shows above the window";
        EXPECT_TRUE(aboveAgain);
        // The lambda refers to locals of this loop pass, so it must not stay behind for the next
        // one.
        mDialogs.afterAlert = nullptr;
    }

    // A later call that loads well answers true again.
    whenLoaded([&](bool) { pressClose(); });
    mDialogs.seen.clear();
    EXPECT_TRUE(load(mTestServer.url(QStringLiteral("/good"))));
    EXPECT_TRUE(mDialogs.seen.isEmpty());
}

TEST_F(WebPreviewTest, CopyLinkCopiesExactlyTheLinkAndTheTitleBarCloseEndsTheWindow)
{
    // This link is shown and copied but not requested; load gets another address, so the two
    // cannot be confused.
    const QString link = QStringLiteral("http://127.0.0.1:1/rec.aspx?id=12&code=345");
    mController->setShownLink(link);
    EXPECT_EQ(mController->linkText->text(), link);
    QStringList formats;
    QString copied;
    whenLoaded([&](bool) {
        QTest::mouseClick(mController->buttonCopyLink, Qt::LeftButton);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        // Compared below with text/plain alone, so a copy that also offered HTML or a URL list
        // would fail.
        formats = data ? data->formats() : QStringList();
        copied = QGuiApplication::clipboard()->text();
        // What the window manager's close button sends.
        mController->window()->close();
    });
    EXPECT_TRUE(load(mTestServer.url(QStringLiteral("/good"))));
    EXPECT_EQ(copied, link);
    EXPECT_EQ(formats, QStringList{QStringLiteral("text/plain")});
    EXPECT_FALSE(mController->window()->isVisible());
    // Closing the window leaves the controller in place as the shared instance.
    EXPECT_EQ(OmvoWebController::sharedInstance(), mController.get());
}

} // namespace

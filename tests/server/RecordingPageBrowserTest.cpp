// A recording's page in a real browser (Qt WebEngine, Chromium's engine) on a phone-wide and a
// desktop-wide window, in the colour scheme that the test's environment asks the engine for
// (OMVO_COLOUR_SCHEME=dark, registered as a test of its own): nothing scrolls sideways, the
// reader sees who sent it, when (in the time zone of the browser, which this test sets to
// India's, half an hour off UTC), how long, and the Download button, in the browser's language;
// the player made for voice plays, seeks by a click and by the arrow keys and speeds up; the
// owner copies a link and removes a recording; an expired link tells so. axe-core checks each
// page against WCAG 2.1 AA.
#include "KwibbelServerProcess.h"
#include "QStringPrinter.h"
#include "RecordingLink.h"
#include "TestMp3.h"
#include "UserIdCodes.h"
#include "WebPageScript.h"

#include <QClipboard>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gmock/gmock.h>
#include <httplib.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

using testing::HasSubstr;

namespace {

constexpr const char *kPassword = "secret";

// Whether the engine was asked for its dark colour scheme.
bool darkScheme()
{
    const char *scheme = std::getenv("OMVO_COLOUR_SCHEME");
    return scheme && std::string_view(scheme) == "dark";
}

// A recording's upload to a server: its page's address.
QString uploadTo(KwibbelServerProcess &server, const QString &userId, double seconds,
                 int toldSeconds)
{
    httplib::Client client("127.0.0.1", server.port());
    client.set_basic_auth("alice", kPassword);
    const auto reply = client.Post(
        ("/omvomonitorserver/go.aspx?mode=upl_rec&duration=" + std::to_string(toldSeconds) +
         "&userid=" + userId.toStdString())
            .c_str(),
        httplib::MultipartFormDataItems{
            {"sendfile", TestMp3::encode(TestMp3::tone(seconds, 0.5f)).toStdString(), "take.mp3",
             "audio/mpeg"}});
    return reply && reply->body.find("/rec.aspx?id=") != std::string::npos
               ? QString::fromStdString(reply->body)
               : QString();
}

class RecordingPageBrowserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mUserId = mServer.addUser(QStringLiteral("alice"), kPassword);
        mServer.start();
        // Twelve seconds of tone, told as 1:15 long: the page shows what the upload said.
        mPage = uploadTo(mServer, mUserId, 12, 75);
        ASSERT_FALSE(mPage.isEmpty());
        mView = std::make_unique<QWebEngineView>(new QWebEngineProfile);
        mView->page()->profile()->setParent(mView.get());
        mView->show();
    }

    // Starts a load and waits for its end: true when the browser shows a page, also one that
    // came with an HTTP error status.
    bool shown(const std::function<void()> &startLoad)
    {
        std::optional<bool> loaded;
        const auto connection = QObject::connect(
            mView->page(), &QWebEnginePage::loadingChanged, [&](const QWebEngineLoadingInfo &info) {
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                loaded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                         info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
            });
        startLoad();
        QDeadlineTimer deadline(30000);
        while (!loaded && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QObject::disconnect(connection);
        return loaded.value_or(false);
    }

    // Shows the address at this width (CSS pixels).
    bool load(const QString &address, int width)
    {
        mView->resize(width, 740);
        // The window has its new size, and the page is drawn, before a click is aimed at it.
        if (!shown([&] { mView->load(QUrl(address)); }) ||
            !WebPageScript::eventually(*mView->page(),
                                       QStringLiteral("window.innerWidth === %1").arg(width)))
            return false;
        evaluate(QStringLiteral("window.drawn = false; requestAnimationFrame(() => "
                                "requestAnimationFrame(() => { window.drawn = true; }))"));
        return WebPageScript::eventually(*mView->page(), QStringLiteral("window.drawn"));
    }

    QVariant evaluate(const QString &script)
    {
        return WebPageScript::evaluate(*mView->page(), script);
    }

    // What the reader sees on the page, measured by the browser.
    QJsonObject seen()
    {
        return json(QStringLiteral(R"js((() => {
            const text = (selector) => {
                const element = document.querySelector(selector);
                return element ? element.textContent : null;
            };
            const box = (selector) => {
                const element = document.querySelector(selector);
                return element ? element.getBoundingClientRect() : null;
            };
            const track = box(".track"), download = box("a.download"), waveform = box(".waveform");
            const time = box(".meta time");
            return {
                lang: document.documentElement.lang,
                dark: matchMedia("(prefers-color-scheme: dark)").matches,
                scrollWidth: document.documentElement.scrollWidth,
                innerWidth: window.innerWidth,
                // Without a scroll bar, which a phone lays over the page.
                clientWidth: document.documentElement.clientWidth,
                documentTitle: document.title,
                title: text("h1"),
                avatar: text(".avatar"),
                sender: text(".sender"),
                time: text(".meta time"),
                timeLines: time ? Math.round(time.height /
                    parseFloat(getComputedStyle(document.querySelector(".meta time")).lineHeight))
                    : 0,
                duration: text(".duration"),
                download: text("a.download"),
                downloadAddress: document.querySelector("a.download")
                    ? document.querySelector("a.download").getAttribute("href") : null,
                trackWidth: track ? track.width : 0,
                downloadHeight: download ? download.height : 0,
                waveformWidth: waveform ? waveform.width : 0,
                waveformLoaded: !!document.querySelector(".waveform") &&
                    document.querySelector(".waveform").naturalWidth > 0,
                forms: document.forms.length,
                notice: text(".notice"),
            };
        })())js"));
    }

    // A script's value that is JSON-like, passed through JSON.
    QJsonObject json(const QString &expression)
    {
        return QJsonDocument::fromJson(
                   evaluate(QStringLiteral("JSON.stringify(%1)").arg(expression))
                       .toString()
                       .toUtf8())
            .object();
    }

    // The WCAG 2.1 A and AA rules that axe-core finds broken on the page, as "rule: where".
    QStringList accessibilityViolations()
    {
        static const QString axe = [] {
            QFile file(QStringLiteral(AXE_SCRIPT));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }();
        if (axe.isEmpty())
            return {QStringLiteral("axe-core not found at " AXE_SCRIPT)};
        evaluate(axe + QStringLiteral(R"js(;
            window.axeFound = undefined;
            axe.run(document, {runOnly: {type: "tag",
                                         values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"]}})
                .then((results) => {
                    window.axeFound = results.violations.flatMap((violation) =>
                        violation.nodes.map((node) => `${violation.id}: ${node.target.join(" ")}`));
                }, (error) => { window.axeFound = [`axe failed: ${error}`]; });
            true;)js"));
        if (!WebPageScript::eventually(*mView->page(),
                                       QStringLiteral("window.axeFound !== undefined")))
            return {QStringLiteral("axe-core gave no answer")};
        QStringList found;
        for (const auto &violation :
             QJsonDocument::fromJson(
                 evaluate(QStringLiteral("JSON.stringify(window.axeFound)")).toString().toUtf8())
                 .array())
            found << violation.toString();
        return found;
    }

    // Checks the page with axe-core, in the colour scheme of this run.
    void expectAccessible(const char *what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(
            evaluate(QStringLiteral("matchMedia('(prefers-color-scheme: dark)').matches")).toBool(),
            darkScheme());
        EXPECT_EQ(accessibilityViolations(), QStringList());
    }

    // The centre of an element in the view's pixels, which are CSS pixels here.
    QPoint centreOf(const QString &selector, double share = 0.5)
    {
        const QJsonObject box = json(
            QStringLiteral("document.querySelector('%1').getBoundingClientRect()").arg(selector));
        return QPoint(int(box["left"].toDouble() + box["width"].toDouble() * share),
                      int(box["top"].toDouble() + box["height"].toDouble() / 2));
    }

    // A click as the reader makes it: a real mouse event, which lets a page play sound.
    void click(const QString &selector, double share = 0.5)
    {
        evaluate(QStringLiteral("document.querySelector('%1').scrollIntoView({block: 'center'})")
                     .arg(selector));
        QTest::mouseClick(mView->focusProxy(), Qt::LeftButton, {}, centreOf(selector, share));
    }

    void press(Qt::Key key) { QTest::keyClick(mView->focusProxy(), key); }

    double audio(const char *property)
    {
        return evaluate(QStringLiteral("document.querySelector('audio').%1")
                            .arg(QLatin1String(property)))
            .toDouble();
    }

    // Logs in through the form on the page shown, as a reader would.
    bool logInThroughTheForm()
    {
        return shown([&] {
            mView->page()->runJavaScript(
                QStringLiteral("document.querySelector('[name=name]').value = 'alice';"
                               "document.querySelector('[name=password]').value = '%1';"
                               "document.querySelector('form.login').submit();")
                    .arg(kPassword));
        });
    }

    KwibbelServerProcess mServer;
    QString mUserId;
    QString mPage;
    std::unique_ptr<QWebEngineView> mView;
};

TEST_F(RecordingPageBrowserTest, ThePageReadsOnAPhoneAndOnADesktopAndPlays)
{
    for (const int width : {360, 1280}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(load(mPage, width));
        const QJsonObject page = seen();
        EXPECT_EQ(page["lang"].toString(), "en");
        EXPECT_EQ(page["innerWidth"].toInt(), width);
        EXPECT_LE(page["scrollWidth"].toInt(), page["innerWidth"].toInt());
        EXPECT_EQ(page["dark"].toBool(), darkScheme());
        // Who sent it, first: in the heading and the tab's title, with their initial.
        EXPECT_EQ(page["title"].toString(), "alice sent you a voice message");
        EXPECT_EQ(page["documentTitle"].toString(), "alice sent you a voice message");
        EXPECT_EQ(page["avatar"].toString(), "A");
        EXPECT_EQ(page["duration"].toString(), "1:15");
        EXPECT_EQ(page["download"].toString(), "Download");
        EXPECT_TRUE(page["waveformLoaded"].toBool());
        // The moment stays on one line, also on a phone.
        EXPECT_EQ(page["timeLines"].toInt(), 1);
        // The player's progress bar spans most of the column: on a phone nearly the whole width,
        // for a thumb; the waveform is that bar.
        EXPECT_GE(page["trackWidth"].toDouble(), std::min(page["clientWidth"].toInt(), 640) * 0.65);
        EXPECT_GE(page["downloadHeight"].toDouble(), 44);
        EXPECT_NEAR(page["waveformWidth"].toDouble(), page["trackWidth"].toDouble(), 1);
        expectAccessible("the recording's page");

        // The page's script wrote the moment for India's time zone: half an hour off UTC, and
        // not the server's UTC text.
        const QString time = page["time"].toString();
        EXPECT_THAT(time.toStdString(), testing::Not(HasSubstr("UTC")));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // India keeps UTC+5:30 all year: no time zone database needed to know its minutes.
        const QString kolkataMinutes = now.addSecs(5 * 3600 + 1800).toString(QStringLiteral(":mm"));
        const QString utcMinutes = now.toString(QStringLiteral(":mm"));
        // Unless a minute turned meanwhile.
        if (time.contains(utcMinutes) ||
            !time.contains(now.addSecs(-60).toString(QStringLiteral(":mm")))) {
            EXPECT_THAT(time.toStdString(), HasSubstr(kolkataMinutes.toStdString()));
        }

        // The audio element loads the recording and knows its length (twelve seconds), which the
        // player then shows rather than what the upload said.
        ASSERT_TRUE(WebPageScript::eventually(
            *mView->page(),
            QStringLiteral("(() => { const a = document.querySelector('audio'); a.preload = 'auto';"
                           " return isFinite(a.duration) && a.duration > 0; })()")));
        EXPECT_NEAR(audio("duration"), 12.0, 0.2);
        EXPECT_EQ(
            evaluate(QStringLiteral("document.querySelector('.time').textContent")).toString(),
            "0:00 / 0:12");
    }
}

TEST_F(RecordingPageBrowserTest, TheBrowsersLanguageChoosesThePages)
{
    mView->page()->profile()->setHttpAcceptLanguage(QStringLiteral("fr-FR,fr;q=0.9,en;q=0.5"));
    ASSERT_TRUE(load(mPage, 360));
    QJsonObject page = seen();
    EXPECT_EQ(page["lang"].toString(), "fr");
    EXPECT_EQ(page["title"].toString(), "alice vous a envoyé un message vocal");
    EXPECT_EQ(page["download"].toString(), "Télécharger");
    EXPECT_EQ(
        evaluate(QStringLiteral("document.querySelector('button.play').ariaLabel")).toString(),
        "Lire");

    mView->page()->profile()->setHttpAcceptLanguage(QStringLiteral("de-DE"));
    ASSERT_TRUE(load(mPage, 360));
    page = seen();
    EXPECT_EQ(page["lang"].toString(), "de");
    EXPECT_EQ(page["download"].toString(), "Herunterladen");
    // German words are long: still nothing wider than the phone.
    EXPECT_LE(page["scrollWidth"].toInt(), page["innerWidth"].toInt());
}

TEST_F(RecordingPageBrowserTest, TheOwnersPagesAndTheNotFoundPageReadAtBothWidths)
{
    std::int32_t id = 0, code = 0;
    ASSERT_TRUE(ExtractRecIDRecCodeFromLink(mPage.toStdString(), id, code));
    for (const int width : {360, 1280}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(load(mServer.url(QStringLiteral("/rec.aspx?id=%1&code=1").arg(id)), width));
        QJsonObject page = seen();
        EXPECT_EQ(page["title"].toString(), "Recording not found");
        EXPECT_LE(page["scrollWidth"].toInt(), page["innerWidth"].toInt());
        expectAccessible("the not-found page");

        // The login form, sent as a reader would: its answer leads to the account's page. Its
        // button is on a row of its own, below the password.
        ASSERT_TRUE(load(mServer.url(QStringLiteral("/profile.aspx?c1=1&c2=1")), width));
        EXPECT_LE(seen()["scrollWidth"].toInt(), width);
        EXPECT_GE(centreOf(QStringLiteral("form.login button")).y(),
                  centreOf(QStringLiteral("[name=password]")).y() + 30);
        expectAccessible("the login page");
        // Why a login failed is as legible as the rest, in either colour scheme.
        ASSERT_TRUE(shown([&] {
            mView->page()->runJavaScript(
                QStringLiteral("document.querySelector('[name=name]').value = 'alice';"
                               "document.querySelector('[name=password]').value = 'wrong';"
                               "document.querySelector('form.login').submit();"));
        }));
        EXPECT_EQ(
            evaluate(QStringLiteral("document.querySelector('.failure').textContent")).toString(),
            "Wrong user name or password.");
        expectAccessible("the login page after a wrong password");
        ASSERT_TRUE(logInThroughTheForm());
        page = seen();
        EXPECT_EQ(page["title"].toString(), "Recordings of alice");
        EXPECT_EQ(page["forms"].toInt(), 5); // logout, name; the title, expiry and removal
        EXPECT_TRUE(page["waveformLoaded"].toBool());
        EXPECT_LE(page["scrollWidth"].toInt(), page["innerWidth"].toInt());
        EXPECT_GE(page["trackWidth"].toDouble(), std::min(page["clientWidth"].toInt(), 640) * 0.65);
        expectAccessible("the account's page");

        // The shown name saved, and said so.
        ASSERT_TRUE(shown([&] {
            mView->page()->runJavaScript(
                QStringLiteral("document.querySelector('form[action=\"/name.aspx\"]').submit();"));
        }));
        EXPECT_EQ(seen()["notice"].toString(), "Saved.");
        expectAccessible("the account's page with its notice");

        // The recording as the application's preview shows it to its owner.
        const auto codes = UserIdCodes::encode(mUserId.toInt());
        ASSERT_TRUE(load(mServer.url(QStringLiteral("/profile.aspx?i=1&mode=re&id=%1&code=%2"
                                                    "&c1=%3&c2=%4")
                                         .arg(id)
                                         .arg(code)
                                         .arg(codes.c1)
                                         .arg(codes.c2)),
                         width));
        EXPECT_EQ(seen()["forms"].toInt(), 3); // the title, expiry and removal
        EXPECT_LE(seen()["scrollWidth"].toInt(), width);
        expectAccessible("the owner's page of the recording");
        ASSERT_TRUE(load(
            mServer.url(QStringLiteral("/profile.aspx?c1=%1&c2=%2").arg(codes.c1).arg(codes.c2)),
            width));
        // Logged out again for the next width.
        ASSERT_TRUE(shown([&] {
            mView->page()->runJavaScript(QStringLiteral(
                "document.querySelector('form[action=\"/logout.aspx\"]').submit();"));
        }));
        EXPECT_EQ(seen()["title"].toString(), "Log in");
    }
}

TEST_F(RecordingPageBrowserTest, ThePlayerPlaysSeeksByClickAndKeyAndSpeedsUp)
{
    // The page's own clock for as long as the recording takes to play on by so much.
    const auto elapsedWhile = [&](double seconds) {
        evaluate(QStringLiteral(R"js(window.elapsed = undefined; (() => {
            const audio = document.querySelector("audio");
            const from = audio.currentTime, start = performance.now();
            const check = () => audio.currentTime - from >= %1
                ? window.elapsed = (performance.now() - start) / 1000 : setTimeout(check, 20);
            check();
        })())js")
                     .arg(seconds));
        return WebPageScript::eventually(*mView->page(),
                                         QStringLiteral("window.elapsed !== undefined"))
                   ? audio("ownerDocument.defaultView.elapsed")
                   : -1.0;
    };
    for (const int width : {360, 1280}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(load(mPage, width));
        // The browser's own player stays for readers without script only.
        EXPECT_FALSE(evaluate(QStringLiteral("document.querySelector('audio').controls")).toBool());
        const QString slider = QStringLiteral(".track[role=slider]");
        EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('%1').ariaLabel").arg(slider))
                      .toString(),
                  "Position");

        // Play with a click, as a reader does: it plays on, and the button offers the pause.
        click(QStringLiteral("button.play"));
        ASSERT_TRUE(WebPageScript::eventually(
            *mView->page(), QStringLiteral("document.querySelector('audio').currentTime > 0.3")));
        EXPECT_FALSE(evaluate(QStringLiteral("document.querySelector('audio').paused")).toBool());
        EXPECT_EQ(
            evaluate(QStringLiteral("document.querySelector('button.play').ariaLabel")).toString(),
            "Pause");
        click(QStringLiteral("button.play"));
        ASSERT_TRUE(WebPageScript::eventually(
            *mView->page(), QStringLiteral("document.querySelector('audio').paused")));
        EXPECT_EQ(
            evaluate(QStringLiteral("document.querySelector('button.play').ariaLabel")).toString(),
            "Play");

        // A click three quarters along the bars goes to nine of the twelve seconds; the played
        // part reaches there, and the slider tells a screen reader where it is.
        click(slider, 0.05 + 0.9 * 0.75);
        ASSERT_TRUE(WebPageScript::eventually(
            *mView->page(),
            QStringLiteral("Math.abs(document.querySelector('audio').currentTime - 9) < 0.3")));
        EXPECT_EQ(
            evaluate(QStringLiteral("document.querySelector('%1').getAttribute('aria-valuenow')")
                         .arg(slider))
                .toString(),
            "9");
        EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('%1').ariaValueText").arg(slider))
                      .toString(),
                  "0:09 of 0:12");
        const double played =
            evaluate(
                QStringLiteral("document.querySelector('.played').getBoundingClientRect().width"
                               " / document.querySelector('.track').offsetWidth"))
                .toDouble();
        EXPECT_NEAR(played, 0.05 + 0.9 * 0.75, 0.02);

        // The arrow keys go five seconds back and on, Home to the start.
        evaluate(QStringLiteral("document.querySelector('%1').focus()").arg(slider));
        press(Qt::Key_Left);
        ASSERT_TRUE(WebPageScript::eventually(
            *mView->page(),
            QStringLiteral("Math.abs(document.querySelector('audio').currentTime - 4) < 0.3")));
        press(Qt::Key_Right);
        ASSERT_TRUE(WebPageScript::eventually(
            *mView->page(),
            QStringLiteral("Math.abs(document.querySelector('audio').currentTime - 9) < 0.3")));
        press(Qt::Key_Home);
        ASSERT_TRUE(WebPageScript::eventually(
            *mView->page(), QStringLiteral("document.querySelector('audio').currentTime < 0.1")));

        // At 2x two seconds of the recording pass in well under two seconds.
        click(QStringLiteral("button.speed[data-rate=\"2\"]"));
        ASSERT_TRUE(WebPageScript::eventually(
            *mView->page(), QStringLiteral("document.querySelector('audio').playbackRate === 2")));
        EXPECT_EQ(evaluate(QStringLiteral(
                      "document.querySelector('button.speed[data-rate=\"2\"]').ariaPressed")),
                  "true");
        click(QStringLiteral("button.play"));
        const double elapsed = elapsedWhile(2.0);
        EXPECT_GT(elapsed, 0.5);
        EXPECT_LT(elapsed, 1.7);
        click(QStringLiteral("button.play"));
        expectAccessible("the recording's page while it plays");
    }
}

TEST_F(RecordingPageBrowserTest, TheOwnerCopiesALinkAndRemovesARecording)
{
    for (const int width : {360, 1280}) {
        SCOPED_TRACE(width);
        const QString removed = uploadTo(mServer, mUserId, 2, 2);
        ASSERT_FALSE(removed.isEmpty());
        ASSERT_TRUE(load(mServer.url(QStringLiteral("/profile.aspx?c1=1&c2=1")), width));
        ASSERT_TRUE(logInThroughTheForm());
        ASSERT_EQ(seen()["title"].toString(), "Recordings of alice");
        // The newest first: its link, copied with a click.
        QGuiApplication::clipboard()->clear();
        EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('input.link').value")), removed);
        // A click while the page still settles after its scroll may land beside the button.
        bool copied = false;
        for (int attempt = 0; attempt < 3 && !copied; ++attempt) {
            click(QStringLiteral("button.copy"));
            copied = WebPageScript::eventually(
                *mView->page(),
                QStringLiteral("document.querySelector('.copied').textContent === 'Copied'"));
        }
        ASSERT_TRUE(copied);
        QDeadlineTimer deadline(10000);
        while (QGuiApplication::clipboard()->text() != removed && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), removed);
        expectAccessible("the account's page after a copy");

        // Remove asks once more before it removes.
        click(QStringLiteral("details.remove summary"));
        ASSERT_TRUE(WebPageScript::eventually(
            *mView->page(), QStringLiteral("document.querySelector('details.remove').open")));
        expectAccessible("the account's page asking to remove");
        ASSERT_TRUE(shown([&] { click(QStringLiteral("details.remove button.danger")); }));
        EXPECT_EQ(seen()["notice"].toString(), "Removed.");
        EXPECT_EQ(evaluate(QStringLiteral("[...document.querySelectorAll('input.link')]"
                                          ".some((link) => link.value === '%1')")
                               .arg(removed)),
                  false);
        EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('input.link').length")), 1);
        ASSERT_TRUE(load(removed, width));
        EXPECT_EQ(seen()["title"].toString(), "Recording not found");
        ASSERT_TRUE(load(mPage, width));
        EXPECT_EQ(seen()["title"].toString(), "alice sent you a voice message");
        // Logged out again for the next width.
        ASSERT_TRUE(load(mServer.url(QStringLiteral("/")), width));
        ASSERT_TRUE(shown([&] {
            mView->page()->runJavaScript(QStringLiteral(
                "document.querySelector('form[action=\"/logout.aspx\"]').submit();"));
        }));
    }
}

TEST_F(RecordingPageBrowserTest, AnExpiredLinkSaysSo)
{
    KwibbelServerProcess server;
    const QString userId = server.addUser(QStringLiteral("alice"), kPassword);
    server.start({QStringLiteral("--recording-expiry"), QStringLiteral("1")});
    const QString page = uploadTo(server, userId, 2, 2);
    ASSERT_FALSE(page.isEmpty());
    httplib::Client client("127.0.0.1", server.port());
    const std::string path =
        QUrl(page).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString();
    QDeadlineTimer deadline(30000);
    while (client.Get(path)->status != 410 && !deadline.hasExpired())
        QTest::qWait(50);
    for (const int width : {360, 1280}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(load(page, width));
        const QJsonObject seenPage = seen();
        EXPECT_EQ(seenPage["title"].toString(), "This recording has expired");
        EXPECT_EQ(seenPage["documentTitle"].toString(), "This recording has expired");
        EXPECT_LE(seenPage["scrollWidth"].toInt(), seenPage["innerWidth"].toInt());
        EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('audio').length")), 0);
        expectAccessible("the expired page");
    }
}

} // namespace

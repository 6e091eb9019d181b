// A recording's page in a real browser (Qt WebEngine, Chromium's engine) on a phone-wide and a
// desktop-wide window: nothing scrolls sideways, the reader sees who spoke, when (in the time
// zone of the browser, which this test sets to India's, half an hour off UTC), how long, the
// waveform, a player wide enough for a thumb that loads the audio, and the Download button, in
// the browser's language; the owner's pages and the not-found page read at both widths too.
#include "KwibbelServerProcess.h"
#include "RecordingLink.h"
#include "TestMp3.h"
#include "WebPageScript.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gmock/gmock.h>
#include <httplib.h>

#include <functional>
#include <memory>
#include <optional>

using testing::HasSubstr;

namespace {

constexpr const char *kPassword = "secret";

class RecordingPageBrowserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString userId = mServer.addUser(QStringLiteral("alice"), kPassword);
        mServer.start();
        httplib::Client client("127.0.0.1", mServer.port());
        client.set_basic_auth("alice", kPassword);
        // Four seconds of tone, told as 1:15 long: the page shows what the upload said.
        const auto reply = client.Post(
            ("/omvomonitorserver/go.aspx?mode=upl_rec&duration=75&userid=" + userId.toStdString())
                .c_str(),
            httplib::MultipartFormDataItems{{"sendfile",
                                             TestMp3::encode(TestMp3::tone(4, 0.5f)).toStdString(),
                                             "take.mp3", "audio/mpeg"}});
        ASSERT_TRUE(reply);
        ASSERT_THAT(reply->body, HasSubstr("/rec.aspx?id="));
        mPage = QString::fromStdString(reply->body);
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
        return shown([&] { mView->load(QUrl(address)); });
    }

    QVariant evaluate(const QString &script)
    {
        return WebPageScript::evaluate(*mView->page(), script);
    }

    // What the reader sees on the page, measured by the browser.
    QJsonObject seen()
    {
        return QJsonDocument::fromJson(evaluate(QStringLiteral(R"(JSON.stringify((() => {
            const text = (selector) => {
                const element = document.querySelector(selector);
                return element ? element.textContent : null;
            };
            const box = (selector) => {
                const element = document.querySelector(selector);
                return element ? element.getBoundingClientRect() : null;
            };
            const track = box(".track"), download = box("a.download"), waveform = box(".waveform");
            return {
                lang: document.documentElement.lang,
                scrollWidth: document.documentElement.scrollWidth,
                innerWidth: window.innerWidth,
                // Without a scroll bar, which a phone lays over the page.
                clientWidth: document.documentElement.clientWidth,
                title: text("h1"),
                sender: text(".sender"),
                time: text("time"),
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
            };
        })()))"))
                                           .toString()
                                           .toUtf8())
            .object();
    }

    KwibbelServerProcess mServer;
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
        EXPECT_EQ(page["title"].toString(), "alice sent you a voice message");
        EXPECT_EQ(page["duration"].toString(), "1:15");
        EXPECT_EQ(page["download"].toString(), "Download");
        EXPECT_TRUE(page["waveformLoaded"].toBool());
        // The player's progress bar spans most of the column: on a phone nearly the whole width,
        // for a thumb; the waveform is that bar.
        EXPECT_GE(page["trackWidth"].toDouble(), std::min(page["clientWidth"].toInt(), 640) * 0.65);
        EXPECT_GE(page["downloadHeight"].toDouble(), 44);
        EXPECT_NEAR(page["waveformWidth"].toDouble(), page["trackWidth"].toDouble(), 1);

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

        // The audio element loads the recording and knows its length (four seconds).
        ASSERT_TRUE(WebPageScript::eventually(
            *mView->page(),
            QStringLiteral("(() => { const a = document.querySelector('audio'); a.preload = 'auto';"
                           " return isFinite(a.duration) && a.duration > 0; })()")));
        EXPECT_NEAR(evaluate(QStringLiteral("document.querySelector('audio').duration")).toDouble(),
                    4.0, 0.2);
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

        // The login form, sent as a reader would: its answer leads to the account's page.
        ASSERT_TRUE(load(mServer.url(QStringLiteral("/profile.aspx?c1=1&c2=1")), width));
        EXPECT_LE(seen()["scrollWidth"].toInt(), width);
        ASSERT_TRUE(shown([&] {
            mView->page()->runJavaScript(
                QStringLiteral("document.querySelector('[name=name]').value = 'alice';"
                               "document.querySelector('[name=password]').value = '%1';"
                               "document.querySelector('form.login').submit();")
                    .arg(kPassword));
        }));
        page = seen();
        EXPECT_EQ(page["title"].toString(), "Recordings of alice");
        EXPECT_EQ(page["forms"].toInt(), 5); // logout, name; the title, expiry and removal
        EXPECT_TRUE(page["waveformLoaded"].toBool());
        EXPECT_LE(page["scrollWidth"].toInt(), page["innerWidth"].toInt());
        EXPECT_GE(page["trackWidth"].toDouble(), std::min(page["clientWidth"].toInt(), 640) * 0.65);
        // Logged out again for the next width.
        ASSERT_TRUE(shown([&] {
            mView->page()->runJavaScript(QStringLiteral(
                "document.querySelector('form[action=\"/logout.aspx\"]').submit();"));
        }));
        EXPECT_EQ(seen()["title"].toString(), "Log in");
    }
}

} // namespace

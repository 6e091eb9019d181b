// kwibbel-server's pages as their readers meet them: what a recording's page tells, in which
// language, the preview-card metadata and every address it names, the download, caching and
// the headers that keep the pages to themselves, and the owner's name and logout.
#include "KwibbelServerProcess.h"
#include "LoginForm.h"
#include "QStringPrinter.h"
#include "RawConnection.h"
#include "RecordingLink.h"
#include "TestMp3.h"
#include "UserIdCodes.h"

#include <QColor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <gmock/gmock.h>
#include <httplib.h>

#include <zlib.h>

#include <functional>
#include <map>

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

// The password start() gives alice. upload() sends it as Basic authentication and logIn() through
// the form, so the account and both ways in have to agree on this one value.
constexpr const char *kPassword = "secret";

// A recording's link split into what the server's addresses need.
struct Recording
{
    // The body of the upload's answer as it came; empty when the upload got no reply.
    std::string link;
    // The id and the code are kept as decimal text, because the tests only paste them into
    // addresses and form fields.
    std::string id;
    std::string code;

    // The id comes first, then the code. Some tests compare whole addresses, such as "og:url" and
    // the uploaded link, with what page() and waveform() build from this, so the order has to
    // match the one the server writes.
    std::string query() const { return "?id=" + id + "&code=" + code; }
    std::string page() const { return "/rec.aspx" + query(); }
    std::string audio() const { return "/audio.aspx" + query(); }
    std::string waveform() const { return "/waveform.aspx" + query(); }
};

// Turns HTML entities back into characters, so that an attribute's value can be compared with an
// address or fetched as one: "?id=7&amp;code=9" becomes "?id=7&code=9".
std::string unescaped(std::string text)
{
    for (const auto &[entity, character] : std::map<std::string, std::string>{
             {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at))
            text.replace(at, entity.size(), character);
    }
    return text;
}

// The page's <meta> values by property or name, and the oEmbed link as "oembed".
std::map<std::string, std::string> metadataOf(const std::string &html)
{
    // A name that occurs twice keeps its last value, and a name the page lacks has no entry, which
    // lets a test ask with contains().
    std::map<std::string, std::string> metadata;
    const QString page = QString::fromStdString(html);
    // The pattern wants the property or name first, the content second and nothing after it. A tag
    // written in another order is passed over without an error and shows up as a missing entry.
    // Content may be empty.
    static const QRegularExpression meta(
        QStringLiteral("<meta (?:property|name)=\"([^\"]+)\" content=\"([^\"]*)\">"));
    for (const auto &match : meta.globalMatch(page))
        metadata[match.captured(1).toStdString()] = unescaped(match.captured(2).toStdString());
    static const QRegularExpression oembed(QStringLiteral(
        "<link rel=\"alternate\" type=\"application/json\\+oembed\" href=\"([^\"]+)\""));
    // Without an oEmbed link no "oembed" entry is made, rather than an empty one.
    if (const auto match = oembed.match(page); match.hasMatch())
        metadata["oembed"] = unescaped(match.captured(1).toStdString());
    return metadata;
}

// An absolute address fetched as a browser or a card builder would.
httplib::Result fetch(const std::string &address)
{
    // The host and port come from the address itself, so an address that names the wrong server
    // fails here instead of reaching the one under test by chance. Port 80 stands in when none is
    // named.
    const QUrl url(QString::fromStdString(address));
    httplib::Client client(url.host().toStdString(), url.port(80));
    return client.Get(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
}

// A gzip stream's content; empty when it is not one.
std::string gunzipped(const std::string &compressed)
{
    z_stream stream{};
    // 15 is zlib's largest window, and the added 16 makes it accept a gzip header only. Plain text
    // or a bare zlib stream then fails in the first inflate() call, and the result is empty.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    std::string content;
    char buffer[16 * 1024];
    // zlib's input pointer is not const unless it is built so; inflate() only reads through it, so
    // the caller's string stays as it was.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    int result = Z_OK;
    // Each round fills the buffer anew and appends what was written: 40000 bytes of content arrive
    // as 16384, 16384 and 7232. The loop ends with the stream or with an error. Input that is cut
    // short ends it too, since inflate() reports an error once it can make no progress.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        content.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    // Content that was unpacked before an error is thrown away, so a damaged or cut stream can't
    // pass for a shorter text. An empty result may also mean a valid stream of nothing.
    return result == Z_STREAM_END ? content : std::string();
}

// Asks until the answer is as wanted, or for 30 seconds.
bool eventually(const std::function<bool()> &answered)
{
    // The time is looked at only after a try that failed, so the question is asked at least once,
    // and the wait may run past 30 seconds by the length of one try.
    QDeadlineTimer deadline(30000);
    while (!answered()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Each test gets a fixture, and with it a server object, of its own. No test is started for: each
// calls start() itself, with the options it needs, before it uses upload(), logIn() or profile().
class RecordingPagesTest : public testing::Test
{
protected:
    void start(const QStringList &options = {})
    {
        // The account is made before the server starts, and its id is kept because upload() and
        // profile() put it into their addresses. A test that needs a further account from the
        // beginning adds it before calling start().
        mUserId = mServer.addUser(QStringLiteral("alice"), QString::fromLatin1(kPassword));
        mServer.start(options);
    }

    // A new client for every call, so no login or cookie carries over from one request to the
    // next. A test that wants to be Alice passes the headers from logIn() each time.
    httplib::Client client() const { return httplib::Client("127.0.0.1", mServer.port()); }

    // Uploads an MP3 of so many seconds of tone as Alice's recording.
    Recording upload(double seconds = 2, const char *duration = "75")
    {
        // The length of the tone and the duration in the address are independent. With the
        // defaults the file holds two seconds of sound, while the server is told 75 seconds, which
        // its pages show as 1:15.
        httplib::Client uploader = client();
        uploader.set_basic_auth("alice", kPassword);
        const auto reply = uploader.Post(
            ("/omvomonitorserver/go.aspx?mode=upl_rec&duration=" + std::string(duration) +
             "&userid=" + mUserId.toStdString())
                .c_str(),
            httplib::MultipartFormDataItems{
                {"sendfile", TestMp3::encode(TestMp3::tone(seconds, 0.5f)).toStdString(),
                 "take.mp3", "audio/mpeg"}});
        // EXPECT and not ASSERT, since gtest's ASSERT can't leave a function that returns a value.
        // After a failed upload the test goes on with an empty link, and the check of the link
        // fails as well.
        EXPECT_TRUE(reply);
        Recording recording;
        recording.link = reply ? reply->body : std::string();
        std::int32_t id = 0, code = 0;
        EXPECT_TRUE(ExtractRecIDRecCodeFromLink(recording.link, id, code)) << recording.link;
        recording.id = std::to_string(id);
        recording.code = std::to_string(code);
        return recording;
    }

    // Alice's session cookie after a login through the form.
    httplib::Headers logIn()
    {
        httplib::Client browser = client();
        const auto reply = postLogin(browser, {{"name", "alice"}, {"password", kPassword}});
        // A login that works answers with a redirect. The cookie is read from that same reply, and
        // the headers returned can be given to any client, as the session isn't bound to this one.
        EXPECT_TRUE(reply && reply->status == 303);
        return cookieOf(reply);
    }

    // The account's page is addressed by two codes made from the user id, not by the id itself. It
    // shows Alice's recordings only together with her session cookie; without it the same address
    // gives the login form. Needs start() first, which sets mUserId.
    std::string profile() const
    {
        const auto codes = UserIdCodes::encode(mUserId.toInt());
        return "/profile.aspx?c1=" + std::to_string(codes.c1) + "&c2=" + std::to_string(codes.c2);
    }

    KwibbelServerProcess mServer;
    QString mUserId;
};

TEST_F(RecordingPagesTest, ThePageTellsWhoWhenHowLongAndOffersTheDownload)
{
    start();
    const Recording recording = upload(2, "75");
    // Taken after the upload, so the recording's moment lies before it. The 60 seconds taken off
    // cover the time the upload took and any rounding of the moment shown.
    const auto before = QDateTime::currentDateTimeUtc().addSecs(-60);

    const auto page = client().Get(recording.page());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const std::string &html = page->body;
    EXPECT_THAT(html, HasSubstr("<meta name=\"viewport\""));
    // Who sent it comes first: in the tab's title and the heading, with their initial.
    EXPECT_THAT(html, HasSubstr("<title>alice sent you a voice message</title>"));
    EXPECT_THAT(html, HasSubstr("<h1>alice sent you a voice message</h1>"));
    EXPECT_THAT(html, HasSubstr("<span class=\"avatar\" aria-hidden=\"true\">A</span>"));
    // 75 seconds is one minute and 15. The figure comes from the duration sent with the upload,
    // not from the two seconds of tone.
    EXPECT_THAT(html, HasSubstr(">1:15<"));
    // The player and the picture that becomes its progress bar; the picture says nothing a
    // screen reader needs, the player has a name.
    EXPECT_THAT(html, HasSubstr("aria-label=\"Recording\""));
    // The pattern stays within one tag because "[^>]*" can't cross its end, so an empty alt on
    // some other picture doesn't count.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<img class=\"waveform\" [^>]* alt=\"\">"))
                    .match(QString::fromStdString(html))
                    .hasMatch())
        << html;
    // The addresses are checked up to the path only; the ampersand in the query that follows is
    // written as an entity in HTML.
    EXPECT_THAT(html, HasSubstr("<audio controls preload=\"metadata\" src=\"/audio.aspx"));
    EXPECT_THAT(html, HasSubstr("<img class=\"waveform\" src=\"/waveform.aspx"));
    // The moment in ISO form for the page's script, and in UTC for a reader without script.
    const auto iso = QRegularExpression(QStringLiteral("<time datetime=\"([^\"]+)\" data-local>"
                                                       "[^<]+ UTC</time>"))
                         .match(QString::fromStdString(html))
                         .captured(1);
    // When the pattern finds nothing, the captured text is empty and makes an invalid date, so the
    // next line stops the test and prints the page.
    const QDateTime recorded = QDateTime::fromString(iso, Qt::ISODate);
    ASSERT_TRUE(recorded.isValid()) << html;
    EXPECT_GE(recorded, before);
    EXPECT_LE(recorded, QDateTime::currentDateTimeUtc());

    // The owner's title, with what file names cannot hold, names the download.
    const httplib::Headers alice = logIn();
    // Forms that change something need the token from a page shown to the same session, so the
    // account's page is fetched first.
    const std::string csrf = csrfOf(client().Get(profile(), alice)->body);
    ASSERT_EQ(client()
                  .Post("/title.aspx", alice,
                        httplib::Params{
                            {"id", recording.id}, {"csrf", csrf}, {"title", "Plan: \"Q4\"/ünd"}})
                  ->status,
              303);
    const std::string titled = client().Get(recording.page())->body;
    // With a title set, the title takes the heading, and the sender moves to a line of their own
    // and stays in the tab's title.
    EXPECT_THAT(titled, HasSubstr("<h1>Plan: &quot;Q4&quot;/ünd</h1>"));
    EXPECT_THAT(titled, HasSubstr(">From alice<"));
    EXPECT_THAT(titled, HasSubstr("<title>alice sent you “Plan: &quot;Q4&quot;/ünd”</title>"));
    // The day is taken from the moment the page gave, not from the clock, so a run that crosses
    // midnight still expects the right file name.
    const std::string day = recorded.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // Read off the wire: httplib's client decodes the %XX of header values.
    RawConnection connection(mServer.port());
    // "Connection: close" makes the end of the answer the end of the connection, so everything
    // received is this one answer.
    connection.send(QByteArray::fromStdString("GET " + recording.audio() +
                                              "&download=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                              "Connection: close\r\n\r\n"));
    const QByteArray download = connection.receiveAll(10000);
    // Two names are sent. The plain one has an underscore for each byte it can't hold: after "Q4"
    // come one for the quote, one for the slash and two for the two bytes of "ü", so four in a
    // row. The UTF-8 one replaces only the colon, quotes and slash, and keeps "ü" as %C3%BC.
    EXPECT_THAT(download.toStdString(),
                HasSubstr("\r\nContent-Disposition: attachment; filename=\"Plan_ _Q4____nd " + day +
                          ".mp3\"; filename*=UTF-8''Plan_%20_Q4__%C3%BCnd%20" + day + ".mp3\r\n"));
    // The bytes received still have the header in front, so only their end is compared with the
    // audio as a player gets it.
    EXPECT_TRUE(
        download.endsWith(QByteArray::fromStdString(client().Get(recording.audio())->body)));
    // Without "download=1" the same address is for playing, and the header that makes a browser
    // save the file has to stay away.
    EXPECT_FALSE(client().Get(recording.audio())->has_header("Content-Disposition"));
}

TEST_F(RecordingPagesTest, PagesSpeakTheReadersLanguage)
{
    start();
    const Recording recording = upload();
    // The rows cover the choice step by step: "de-CH" counts as German, "FR" is matched without
    // regard to case, and a weight beats the order, so "en;q=0.2, de;q=0.8" gives German.
    // Languages not offered are passed over, which leaves French in "es, it;q=0.9, fr;q=0.3". A
    // weight of 0 rules a language out, an unreadable one drops its entry, and English remains
    // when nothing fits.
    const struct
    {
        const char *acceptLanguage;
        const char *lang;
        const char *download;
    } cases[] = {
        {"", "en", "Download"},
        {"de", "de", "Herunterladen"},
        {"de-CH, en;q=0.5", "de", "Herunterladen"},
        {"fr-FR,fr;q=0.9,en-US;q=0.8", "fr", "Télécharger"},
        {"es, it;q=0.9, fr;q=0.3", "fr", "Télécharger"},
        {"en;q=0.2, de;q=0.8", "de", "Herunterladen"},
        {"FR", "fr", "Télécharger"},
        {"de;q=0, fr;q=0", "en", "Download"},
        {"it, es", "en", "Download"},
        {"*", "en", "Download"},
        {"de;q=abc, fr;q=0.5", "fr", "Télécharger"},
        {";;,, ,", "en", "Download"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.acceptLanguage);
        httplib::Headers headers;
        // The empty row stands for a reader that sends no such header at all, not for one that
        // sends it empty.
        if (*c.acceptLanguage)
            headers.emplace("Accept-Language", c.acceptLanguage);
        const auto page = client().Get(recording.page(), headers);
        ASSERT_TRUE(page);
        EXPECT_THAT(page->body, HasSubstr(std::string("<html lang=\"") + c.lang + "\">"));
        // The bracket and the closing tag around the word make it the end of a link's text, so the
        // word elsewhere on the page doesn't satisfy the check.
        EXPECT_THAT(page->body, HasSubstr(std::string(">") + c.download + "</a>"));
        // Tells a cache that the answer depends on this header; without it a German copy could be
        // handed to an English reader.
        EXPECT_THAT(page->get_header_value("Vary"), HasSubstr("Accept-Language"));
        // The not-found page speaks it too.
        const auto missing = client().Get("/rec.aspx?id=999&code=1", headers);
        EXPECT_EQ(missing->status, 404);
        EXPECT_THAT(missing->body, HasSubstr(std::string("<html lang=\"") + c.lang + "\">"));
    }
}

TEST_F(RecordingPagesTest, PreviewCardsNameOnlyThisServerAndEveryAddressAnswers)
{
    start();
    const Recording recording = upload(3);
    const std::string base = "http://" + mServer.host().toStdString();
    // A request that names another host does not move the card's addresses there.
    const auto page = client().Get(recording.page(), {{"Host", "evil.example"}});
    ASSERT_TRUE(page);
    // Not const, because the lookups with [] below need to write. They add an empty entry for a
    // name that is missing, and the comparison with the second reading of the page then fails as
    // well.
    auto metadata = metadataOf(page->body);
    for (const char *name : {"og:title", "og:description", "og:type", "og:url", "og:image",
                             "og:image:width", "og:image:height", "og:audio", "og:audio:type",
                             "twitter:card", "twitter:image", "oembed"})
        EXPECT_TRUE(metadata.contains(name)) << name;
    EXPECT_EQ(metadata["og:title"], "alice sent you a voice message");
    EXPECT_EQ(metadata["twitter:title"], "alice sent you a voice message");
    // The file has three seconds of tone here; 1:15 is again the 75 seconds given with the upload.
    EXPECT_EQ(metadata["og:description"], "Voice message from alice, 1:15");
    EXPECT_EQ(metadata["og:url"], base + recording.page());
    EXPECT_EQ(metadata["twitter:card"], "summary_large_image");
    for (const char *address : {"og:url", "og:image", "og:audio", "twitter:image", "oembed"})
        EXPECT_THAT(metadata[address], StartsWith(base + "/")) << address;

    // The first request named a foreign host, and this one goes to the address on the card with
    // its own host. Equal metadata from both shows that the request's Host header has no part in
    // it.
    const auto card = fetch(metadata["og:url"]);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->status, 200);
    EXPECT_EQ(metadataOf(card->body), metadata);

    const auto image = fetch(metadata["og:image"]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    // The picture is decoded rather than only its type checked, so that the size the card promises
    // is compared with the real one. Data that isn't a PNG gives an empty image with width and
    // height 0.
    const QImage picture = QImage::fromData(QByteArray::fromStdString(image->body), "PNG");
    // std::stoi throws on an empty value, so a missing width ends the test here.
    EXPECT_EQ(picture.width(), std::stoi(metadata["og:image:width"]));
    EXPECT_EQ(picture.height(), std::stoi(metadata["og:image:height"]));
    EXPECT_EQ(fetch(metadata["twitter:image"])->body, image->body);

    const auto audio = fetch(metadata["og:audio"]);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->status, 200);
    EXPECT_EQ(audio->get_header_value("Content-Type"), metadata["og:audio:type"]);
    // The card's audio has to be the same bytes as the page's player gets.
    EXPECT_EQ(audio->body, client().Get(recording.audio())->body);

    const auto oembed = fetch(metadata["oembed"]);
    ASSERT_TRUE(oembed);
    EXPECT_EQ(oembed->status, 200);
    EXPECT_THAT(oembed->get_header_value("Content-Type"), StartsWith("application/json"));
    const QJsonObject description =
        QJsonDocument::fromJson(QByteArray::fromStdString(oembed->body)).object();
    EXPECT_EQ(description["version"].toString(), "1.0");
    EXPECT_EQ(description["type"].toString(), "link");
    EXPECT_EQ(description["title"].toString(), "alice sent you a voice message");
    EXPECT_EQ(description["author_name"].toString(), "alice");
    EXPECT_EQ(description["thumbnail_width"].toInt(), picture.width());
    EXPECT_EQ(description["thumbnail_height"].toInt(), picture.height());
    EXPECT_EQ(fetch(description["thumbnail_url"].toString().toStdString())->body, image->body);
    // The provider's address leads to the front door, recognised by the login form's password
    // field.
    EXPECT_THAT(fetch(description["provider_url"].toString().toStdString())->body,
                HasSubstr("name=\"password\""));

    // oEmbed describes this server's recording pages only, and only as JSON.
    const std::string other =
        "/oembed.aspx?format=json&url=" +
        QUrl::toPercentEncoding(QString::fromStdString("http://evil.example" + recording.page()))
            .toStdString();
    // The recording's id and code are right, and only the host in the "url" parameter is foreign,
    // so the 404 comes from the host. The parameter is percent-encoded because its own "?" and "&"
    // would otherwise split the outer query.
    EXPECT_EQ(client().Get(other)->status, 404);
    // Path and query of the oEmbed link without the server's name; it still asks for JSON until
    // the next statement swaps the format.
    const std::string xml = metadata["oembed"].substr(base.size());
    // Cuts the text around "format=json", whose length is the 11 added:
    // "/oembed.aspx?format=json&url=X" becomes "/oembed.aspx?format=xml&url=X". Everything else
    // stays valid, so the 501 is about the format alone.
    EXPECT_EQ(client()
                  .Get(xml.substr(0, xml.find("format=json")) + "format=xml" +
                       xml.substr(xml.find("format=json") + 11))
                  ->status,
              501);
}

TEST_F(RecordingPagesTest, AConfiguredPublicHostNamesLinksCardsAndSecureCookies)
{
    // The option ends in a slash, while the links expected below have just one between host and
    // path.
    start({QStringLiteral("--public-host"), QStringLiteral("https://share.example:8443/")});
    const Recording recording = upload();
    // Here the whole link is compared, so scheme, port and the order of the query's parts are all
    // fixed by this line.
    EXPECT_EQ(recording.link, "https://share.example:8443" + recording.page());
    const auto page = client().Get(recording.page(), {{"Host", "evil.example"}});
    auto metadata = metadataOf(page->body);
    EXPECT_EQ(metadata["og:url"], "https://share.example:8443" + recording.page());
    EXPECT_EQ(metadata["og:image"], "https://share.example:8443" + recording.waveform());
    // The cookies are the host's own: "__Host-", Secure, for the whole site and no Domain, so
    // that no other host can set one in their place; one without the prefix counts for nothing.
    const auto form = client().Get("/");
    const std::string formCookie = form->get_header_value("Set-Cookie");
    EXPECT_THAT(formCookie, StartsWith("__Host-kwibbel_login="));
    httplib::Client browser = client();
    const auto login = postLogin(browser, {{"name", "alice"}, {"password", kPassword}});
    ASSERT_EQ(login->status, 303);
    const std::string sessionCookie = login->get_header_value("Set-Cookie");
    EXPECT_THAT(sessionCookie, StartsWith("__Host-kwibbel_session="));
    // The semicolon after "Path=/" matters: it makes the path exactly the root, where a longer
    // path would also begin with that text.
    for (const std::string &cookie : {formCookie, sessionCookie}) {
        EXPECT_THAT(cookie, HasSubstr("; Secure"));
        EXPECT_THAT(cookie, HasSubstr("; Path=/;"));
        EXPECT_THAT(cookie, Not(HasSubstr("Domain")));
    }
    // The cookies do work under their full names: the session's page offers the logout. The client
    // sends them over plain HTTP because the test writes the Cookie header itself, where a browser
    // would hold back a Secure cookie.
    EXPECT_THAT(client().Get(profile(), cookieOf(login))->body, HasSubstr("/logout.aspx"));
    // Token and cookie come from the same reply, so the pair is a matching one and the login below
    // can fail only for the cookie's name.
    const std::string token = hiddenValue(form->body, QStringLiteral("login_csrf"));
    // Cuts the prefix off "__Host-kwibbel_login=..." and keeps the value, as another host could
    // set such a cookie without the prefix.
    const std::string unprefixed =
        cookieOf(form).begin()->second.substr(std::string("__Host-").size());
    EXPECT_EQ(client()
                  .Post("/login.aspx", {{"Cookie", unprefixed}},
                        httplib::Params{
                            {"name", "alice"}, {"password", kPassword}, {"login_csrf", token}})
                  ->status,
              403);
    // The same for the session: the value is valid, but under the shorter name it doesn't log
    // anyone in.
    EXPECT_THAT(client()
                    .Get(profile(), {{"Cookie", cookieOf(login).begin()->second.substr(
                                                    std::string("__Host-").size())}})
                    ->body,
                Not(HasSubstr("/logout.aspx")));
}

TEST_F(RecordingPagesTest, ReadersKeepCopiesAndThePagesKeepToThemselves)
{
    start();
    const Recording recording = upload();
    const httplib::Headers alice = logIn();
    const httplib::Headers loginForm = cookieOf(client().Get("/"));
    const struct
    {
        std::string address;
        httplib::Headers headers;
        // An empty text marks an address that answers 404; the loop then checks the not-found
        // message and leaves out the caching part.
        const char *cacheControl;
        // Whether the answer is an HTML page, which has to carry the policy and robots headers on
        // top; audio, pictures and static files don't get those checks.
        bool page;
        // Whether the content's date alone tells a copy is current.
        bool dated;
    } cases[] = {
        {recording.page(), {}, "private, no-cache", true, false},
        {"/rec.aspx?id=" + recording.id + "&code=1", {}, "", true, false},
        {recording.audio(), {}, "private, max-age=86400", false, true},
        {recording.waveform(), {}, "private, max-age=86400", false, true},
        {"/static/kwibbel.css", {}, "public, max-age=31536000, immutable", false, false},
        {"/static/kwibbel.js", {}, "public, max-age=31536000, immutable", false, false},
        // The login form, for a browser that keeps the form's cookie.
        {profile(), loginForm, "private, no-cache", true, false},
        {profile(), alice, "private, no-cache", true, false},
        {"/no/such/page", {}, "", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const auto reply = client().Get(c.address, c.headers);
        ASSERT_TRUE(reply);
        // Asked of each row, the 404 answers included.
        EXPECT_EQ(reply->get_header_value("X-Content-Type-Options"), "nosniff");
        if (c.page) {
            EXPECT_THAT(reply->get_header_value("Content-Type"), StartsWith("text/html"));
            const std::string policy = reply->get_header_value("Content-Security-Policy");
            EXPECT_THAT(policy, HasSubstr("frame-ancestors 'none'"));
            EXPECT_THAT(policy, HasSubstr("default-src 'none'"));
            EXPECT_THAT(policy, Not(HasSubstr("unsafe-inline")));
            // Private: no search engine lists it.
            EXPECT_EQ(reply->get_header_value("X-Robots-Tag"), "noindex, nofollow");
            EXPECT_THAT(reply->body, HasSubstr("<meta name=\"robots\" content=\"noindex"));
            // Nothing on the page comes from another host.
            static const QRegularExpression address(QStringLiteral("(?:src|href)=\"([^\"]*)\""));
            for (const auto &match : address.globalMatch(QString::fromStdString(reply->body))) {
                const QString named = match.captured(1);
                // An address that begins with "//" names another host with the page's own scheme,
                // so a leading slash alone isn't enough. Absolute addresses pass only with this
                // server's name and the slash after it.
                EXPECT_TRUE((named.startsWith('/') && !named.startsWith(QLatin1String("//"))) ||
                            named.startsWith("http://" + mServer.host() + "/"))
                    << named;
            }
        }
        if (!*c.cacheControl) {
            EXPECT_EQ(reply->status, 404);
            EXPECT_THAT(reply->body,
                        HasSubstr("This recording was removed, or the link is wrong."));
            continue;
        }
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Cache-Control"), c.cacheControl);
        const std::string etag = reply->get_header_value("ETag");
        // A strong ETag starts with its quote, a weak one with "W/". The test stops here
        // otherwise, as the requests below are built from it.
        ASSERT_THAT(etag, StartsWith("\""));
        // The row's cookies go along, so that the repeated request asks for the same content as
        // the first.
        httplib::Headers again = c.headers;
        // The matching tag stands second in the list, so a server that looks only at the first
        // would send the whole answer again.
        again.emplace("If-None-Match", "\"other\", " + etag);
        const auto current = client().Get(c.address, again);
        EXPECT_EQ(current->status, 304);
        EXPECT_TRUE(current->body.empty());
        // Starts afresh from the row's headers: the container allows a name more than once, so a
        // second emplace() would add to the earlier If-None-Match, and the matching tag would
        // still be sent.
        again = c.headers;
        again.emplace("If-None-Match", "\"other\"");
        EXPECT_EQ(client().Get(c.address, again)->status, 200);
        if (!c.dated)
            continue;
        const std::string modified = reply->get_header_value("Last-Modified");
        ASSERT_FALSE(modified.empty());
        // Only the date is sent, no ETag, so the 304 rests on the date alone. The 2001 date below
        // is older than the file, so the content has to come in full.
        EXPECT_EQ(client().Get(c.address, {{"If-Modified-Since", modified}})->status, 304);
        EXPECT_EQ(client()
                      .Get(c.address, {{"If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT"}})
                      ->status,
                  200);
    }
    // A page's ETag changes with its language and its title.
    const auto english = client().Get(recording.page());
    // The ETags differ because the content does. With equal ones, a reader who changes the
    // language would be told that the old copy is still current.
    EXPECT_NE(client().Get(recording.page(), {{"Accept-Language", "de"}})->get_header_value("ETag"),
              english->get_header_value("ETag"));
    const std::string csrf = csrfOf(client().Get(profile(), alice)->body);
    client().Post("/title.aspx", alice,
                  httplib::Params{{"id", recording.id}, {"csrf", csrf}, {"title", "Later"}});
    // The ETag is the one from before the title was set; a 304 here would leave the reader with
    // the old heading.
    EXPECT_EQ(client()
                  .Get(recording.page(), {{"If-None-Match", english->get_header_value("ETag")}})
                  ->status,
              200);
}

TEST_F(RecordingPagesTest, TheOwnerSetsTheNameRecipientsSeeAndLogsOut)
{
    start();
    const Recording recording = upload();
    // The account's page shows the pictures drawn by then; the recording's page waits for its.
    ASSERT_EQ(client().Get(recording.page())->status, 200);
    const httplib::Headers alice = logIn();
    auto account = client().Get(profile(), alice);
    EXPECT_THAT(account->body, HasSubstr("<h1>Recordings of alice</h1>"));
    EXPECT_THAT(account->body, HasSubstr("<img class=\"waveform strip\""));
    // This one token serves for every form below, through all the renames, until the logout ends
    // the session.
    const std::string csrf = csrfOf(account->body);
    ASSERT_FALSE(csrf.empty());

    // Name and token are both parameters, so that a call can leave out the token and be otherwise
    // correct.
    const auto rename = [&](const std::string &name, const std::string &token) {
        return client().Post("/name.aspx", alice, httplib::Params{{"name", name}, {"csrf", token}});
    };
    // The refused name is never looked for later, but the first page check below expects the name
    // set after it.
    EXPECT_EQ(rename("Mallory", "")->status, 403);
    EXPECT_EQ(rename(std::string(201, 'x'), csrf)->status, 413);
    // Tests two things at once: the angle brackets have to come back escaped, and the line break
    // at the end has to be gone, as the heading below runs on after the name with a single space.
    const auto renamed = rename("Alice <Liddell>\n", csrf);
    EXPECT_EQ(renamed->status, 303);
    // The page it leads back to says that it was saved.
    EXPECT_THAT(client().Get(renamed->get_header_value("Location"), alice)->body,
                HasSubstr("<p class=\"notice\" role=\"status\">Saved.</p>"));
    // The notice belongs to the address the redirect named; the account's plain address must not
    // repeat it.
    EXPECT_THAT(client().Get(profile(), alice)->body, Not(HasSubstr("Saved.")));
    const std::string page = client().Get(recording.page())->body;
    EXPECT_THAT(page, HasSubstr("<h1>Alice &lt;Liddell&gt; sent you a voice message</h1>"));
    // The initials are those of the two words, and the bracket before "Liddell" is skipped: "AL",
    // not "A<".
    EXPECT_THAT(page, HasSubstr(">AL</span>"));
    EXPECT_THAT(client().Get(profile(), alice)->body,
                HasSubstr("<h1>Recordings of Alice &lt;Liddell&gt;</h1>"));
    // An empty name goes back to the user name.
    EXPECT_EQ(rename("", csrf)->status, 303);
    // The user name was never lost by the renames; it is shown again as soon as no other name is
    // set.
    EXPECT_THAT(client().Get(recording.page())->body,
                HasSubstr("<h1>alice sent you a voice message</h1>"));

    // A logout needs the page's token, and ends the session for good.
    EXPECT_EQ(client().Post("/logout.aspx", alice, httplib::Params{})->status, 403);
    const auto out = client().Post("/logout.aspx", alice, httplib::Params{{"csrf", csrf}});
    EXPECT_EQ(out->status, 303);
    // An age of 0 makes the browser drop the cookie at once.
    EXPECT_THAT(out->get_header_value("Set-Cookie"), HasSubstr("Max-Age=0"));
    // The old cookie is sent once more by hand, as a browser would no longer do. That nothing
    // playable comes back shows that the session ended on the server, not just in the browser.
    EXPECT_THAT(client().Get(profile(), alice)->body, Not(HasSubstr("<audio")));
    // The token is the one that worked before the logout, so it ends with the session.
    EXPECT_EQ(rename("Mallory", csrf)->status, 403);
}

TEST_F(RecordingPagesTest, NamesAndTitlesThatTurnTextAroundAreRefused)
{
    start();
    const Recording recording = upload();
    const httplib::Headers alice = logIn();
    const std::string csrf = csrfOf(client().Get(profile(), alice)->body);
    const auto rename = [&](const std::string &name) {
        return client().Post("/name.aspx", alice, httplib::Params{{"name", name}, {"csrf", csrf}});
    };
    const auto retitle = [&](const std::string &title) {
        return client().Post(
            "/title.aspx", alice,
            httplib::Params{
                {"id", recording.id}, {"code", recording.code}, {"csrf", csrf}, {"title", title}});
    };
    // Known values to fall back on: a refused change has to leave just these in place, and the
    // loop checks for them.
    ASSERT_EQ(rename("Alice")->status, 303);
    ASSERT_EQ(retitle("Minutes")->status, 303);

    // Each control of the writing direction, and the characters beside their ranges, which
    // are none; letters of scripts written from the right are welcome.
    const struct
    {
        // Only names the row in a failure's message; what is sent is the UTF-8 text, for example
        // E2 80 AE for U+202E.
        const char *character;
        const char *utf8;
        // The refused characters form the single U+061C, the pair U+200E and U+200F, and the runs
        // U+202A to U+202E and U+2066 to U+2069. The accepted ones next to them, such as U+2029
        // and U+202F, would catch a range that is one too wide.
        bool refused;
    } cases[] = {
        {"U+061C", "\xD8\x9C", true},
        {"U+200E", "\xE2\x80\x8E", true},
        {"U+200F", "\xE2\x80\x8F", true},
        {"U+202A", "\xE2\x80\xAA", true},
        {"U+202B", "\xE2\x80\xAB", true},
        {"U+202C", "\xE2\x80\xAC", true},
        {"U+202D", "\xE2\x80\xAD", true},
        {"U+202E", "\xE2\x80\xAE", true},
        {"U+2066", "\xE2\x81\xA6", true},
        {"U+2067", "\xE2\x81\xA7", true},
        {"U+2068", "\xE2\x81\xA8", true},
        {"U+2069", "\xE2\x81\xA9", true},
        {"U+061B", "\xD8\x9B", false},
        {"U+200D", "\xE2\x80\x8D", false},
        {"U+2029", "\xE2\x80\xA9", false},
        {"U+202F", "\xE2\x80\xAF", false},
        {"U+2065", "\xE2\x81\xA5", false},
        {"U+206A", "\xE2\x81\xAA", false},
        {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.character);
        // "From Alice" that reads as "From ecilA 3pm.exe" and the like.
        const std::string text = std::string("Alice ") + c.utf8 + "exe.mp3";
        const auto named = rename(text);
        const auto titled = retitle(text);
        // Both replies are read in either branch below, and reading one that never came would be
        // undefined, so the test stops first.
        ASSERT_TRUE(named && titled);
        const std::string page = client().Get(recording.page())->body;
        if (c.refused) {
            EXPECT_EQ(named->status, 413);
            EXPECT_EQ(named->body,
                      "Error: The name has characters that change the direction of text.");
            EXPECT_EQ(titled->status, 413);
            EXPECT_EQ(titled->body,
                      "Error: The title has characters that change the direction of text.");
            // A refusal must store nothing, not even a shortened or cleaned text: the page shows
            // the name and title from before the row.
            EXPECT_THAT(page, Not(HasSubstr(c.utf8)));
            EXPECT_THAT(page, HasSubstr(">From Alice<"));
            EXPECT_THAT(page, HasSubstr("<h1>Minutes</h1>"));
        } else {
            EXPECT_EQ(named->status, 303);
            EXPECT_EQ(titled->status, 303);
            // The text has no character that HTML escapes, so it can be compared as it was sent.
            EXPECT_THAT(page, HasSubstr(">From " + text + "<"));
            EXPECT_THAT(page, HasSubstr("<h1>" + text + "</h1>"));
        }
        // Puts the known values back after an accepted row. The next refused row looks for "Alice"
        // and "Minutes" and would otherwise find the text of this one.
        ASSERT_EQ(rename("Alice")->status, 303);
        ASSERT_EQ(retitle("Minutes")->status, 303);
    }
    // The user name is the shown one until another is set: an account is not made with one.
    try {
        // The literal is in two pieces because a hex escape takes every hex digit that follows:
        // "\xAEexe" would read the first "e" as part of the number.
        mServer.addUser(QString::fromUtf8("mallory\xE2\x80\xAE"
                                          "exe.mp3"),
                        QStringLiteral("pw"));
        // Reached only when addUser() returns normally; the refusal is expected as an exception
        // whose message gives the reason.
        ADD_FAILURE() << "the account was added";
    } catch (const std::runtime_error &refused) {
        EXPECT_THAT(refused.what(), HasSubstr("change the direction of text"));
    }
}

} // namespace

TEST_F(RecordingPagesTest, TextAnswersAreGzippedForReadersThatTakeThem)
{
    start();
    const Recording recording = upload();
    httplib::Client plain = client();
    // Keeps the client from unpacking the answers, so that the tests see the encoding and the size
    // as they were sent.
    plain.set_decompress(false);
    const auto get = [&](const std::string &address, const char *acceptEncoding) {
        httplib::Headers headers;
        if (*acceptEncoding)
            headers.emplace("Accept-Encoding", acceptEncoding);
        return plain.Get(address, headers);
    };
    // The page without compression, against which each row's answer is measured once unpacked.
    const std::string html = get(recording.page(), "")->body;
    const struct
    {
        const char *acceptEncoding;
        // The rows with true include the old name "x-gzip", any case and the wildcard. A weight of
        // 0 refuses gzip even when a wildcard follows, and an unreadable weight counts as no
        // offer. "deflate, gzip;q=0.5" gives gzip although deflate is preferred, while "br,
        // deflate" gets the plain text.
        bool gzipped;
    } cases[] = {
        {"", false},
        {"gzip", true},
        {"deflate, gzip;q=0.5", true},
        {"GZIP", true},
        {"x-gzip", true},
        {"*", true},
        {"gzip;q=0", false},
        {"gzip;q=0, *", false},
        {"identity", false},
        {"br, deflate", false},
        {"gzip;q=abc", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.acceptEncoding);
        const auto reply = get(recording.page(), c.acceptEncoding);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        // Expected on the plain answers too: a cache that keeps the plain copy needs to know as
        // well that another reader may get a different one.
        EXPECT_THAT(reply->get_header_value("Vary"), HasSubstr("Accept-Encoding"));
        EXPECT_EQ(reply->get_header_value("Content-Encoding"), c.gzipped ? "gzip" : "");
        // gunzipped() gives an empty text for anything that isn't a whole gzip stream, so a wrong
        // header or a cut body fails here.
        EXPECT_EQ(c.gzipped ? gunzipped(reply->body) : reply->body, html);
    }
    // The stylesheet, the script and the page of a recording are 20 KB at most together, as
    // a phone gets them; the audio is sent as it is.
    std::size_t weight = 0;
    const std::string page = get(recording.page(), "gzip")->body;
    weight += page.size();
    for (const char *asset : {"/static/kwibbel.css", "/static/kwibbel.js"}) {
        SCOPED_TRACE(asset);
        const auto reply = get(asset, "gzip");
        EXPECT_EQ(reply->get_header_value("Content-Encoding"), "gzip");
        // The compressed file has to unpack to just what a reader without gzip receives.
        EXPECT_EQ(gunzipped(reply->body), get(asset, "")->body);
        weight += reply->body.size();
    }
    // The limit is 20480 bytes for the three compressed bodies together; headers aren't counted.
    EXPECT_LE(weight, 20u * 1024);
    // A lower bound, so that the limit above can't be met by static files that came back almost
    // empty.
    EXPECT_GT(weight, page.size() * 2);
    const auto audio = get(recording.audio(), "gzip");
    EXPECT_EQ(audio->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(audio->body, get(recording.audio(), "")->body);

    // Each encoding is a copy of its own: its ETag is not the other's.
    const std::string gzipTag = get(recording.page(), "gzip")->get_header_value("ETag");
    const std::string plainTag = get(recording.page(), "")->get_header_value("ETag");
    // If both forms shared a tag, a cache could answer a reader of the one with the other.
    EXPECT_NE(gzipTag, plainTag);
    // The tag of the compressed copy is current only for a request that takes gzip again. The next
    // check sends the same tag without that header and has to get the full page.
    EXPECT_EQ(
        plain.Get(recording.page(), {{"Accept-Encoding", "gzip"}, {"If-None-Match", gzipTag}})
            ->status,
        304);
    EXPECT_EQ(plain.Get(recording.page(), {{"If-None-Match", gzipTag}})->status, 200);
}

TEST_F(RecordingPagesTest, AStaleIfRangeGetsTheWholeFile)
{
    start();
    const Recording recording = upload();
    const auto whole = client().Get(recording.audio());
    ASSERT_EQ(whole->status, 200);
    const std::string etag = whole->get_header_value("ETag");
    const std::string modified = whole->get_header_value("Last-Modified");
    ASSERT_THAT(etag, StartsWith("\""));
    ASSERT_FALSE(modified.empty());
    const struct
    {
        const char *name;
        // If-Range asks for the part only when the copy is still the same. The current tag and the
        // current date earn the 206; the weak form of the same tag doesn't, since a weak tag
        // doesn't promise equal bytes. Text that is neither tag nor date counts as no match, so
        // the whole file comes.
        std::string ifRange;
        int status;
    } cases[] = {
        {"the current ETag", etag, 206},
        {"another ETag", "\"0-0\"", 200},
        {"the current ETag, weak", "W/" + etag, 200},
        {"the Last-Modified date", modified, 206},
        {"an older date", "Mon, 01 Jan 2001 00:00:00 GMT", 200},
        {"no validator", "yesterday", 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply =
            client().Get(recording.audio(), {{"Range", "bytes=0-99"}, {"If-Range", c.ifRange}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        // "bytes=0-99" includes both ends, which makes 100 bytes. Comparing inside EXPECT_TRUE
        // keeps the MP3 data out of the message when it fails.
        EXPECT_TRUE(reply->body == (c.status == 206 ? whole->body.substr(0, 100) : whole->body));
    }
}

TEST_F(RecordingPagesTest, AddressesOfGetTellOtherMethodsWhatTheyAllow)
{
    start();
    const Recording recording = upload();
    const struct
    {
        const char *method;
        std::string address;
        int status;
    } cases[] = {
        {"POST", recording.page(), 405},     {"POST", recording.audio(), 405},
        {"POST", recording.waveform(), 405}, {"PUT", recording.page(), 405},
        {"DELETE", recording.audio(), 405},  {"POST", "/static/kwibbel.css", 405},
        {"POST", "/favicon.ico", 405},       {"POST", "/no/such/page", 404},
        {"GET", recording.page(), 200},      {"HEAD", recording.audio(), 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.address);
        // A raw connection takes each method as plain text and shows the status line and the Allow
        // header just as they were sent.
        RawConnection connection(mServer.port());
        connection.send(QByteArray::fromStdString(
            std::string(c.method) + " " + c.address +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        const std::string answer = connection.receiveAll(10000).toStdString();
        // The space after the number belongs to the status line and ends the code there.
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 " + std::to_string(c.status) + " "));
        // Only a known address tells what it allows; the unknown one in the table answers 404 to
        // POST and isn't expected to name any methods.
        if (c.status == 405) {
            EXPECT_THAT(answer, HasSubstr("\r\nAllow: GET, HEAD\r\n"));
        }
    }
}

TEST_F(RecordingPagesTest, IconsRobotsAndTheFooterSayWhoseServerThisIs)
{
    // The name has angle brackets and the address an ampersand, so that the footer shows whether
    // both are escaped, in the link as well as in the text.
    start({QStringLiteral("--operator-name"), QStringLiteral("Team <Example>"),
           QStringLiteral("--operator-url"), QStringLiteral("https://example.org/about?a&b")});
    const Recording recording = upload();
    const std::string page = client().Get(recording.page())->body;
    EXPECT_THAT(page, HasSubstr("<footer><p>Kwibbel · Run by <a href=\"https://example.org/"
                                "about?a&amp;b\">Team &lt;Example&gt;</a></p></footer>"));
    EXPECT_THAT(client().Get(recording.page(), {{"Accept-Language", "de"}})->body,
                HasSubstr("Betrieben von <a "));

    // Every icon the pages name, and the one browsers ask for by name, is a picture of its size.
    const auto manifest = client().Get("/manifest.webmanifest");
    ASSERT_EQ(manifest->status, 200);
    const QJsonObject app =
        QJsonDocument::fromJson(QByteArray::fromStdString(manifest->body)).object();
    // In JSON the brackets stay as they are; an HTML-escaped name would be shown to the user with
    // its entities.
    EXPECT_EQ(app["name"].toString(), "Kwibbel · Team <Example>");
    std::vector<std::pair<std::string, int>> icons{{"/apple-touch-icon.png", 180}};
    // Sizes are written as width and height around an "x", so the part before it, such as 192 in
    // "192x192", is enough for a square picture.
    for (const auto &icon : app["icons"].toArray())
        icons.emplace_back(icon.toObject()["src"].toString().toStdString(),
                           icon.toObject()["sizes"].toString().section('x', 0, 0).toInt());
    // One icon was listed by hand, so the manifest has to name two. Without this check an empty
    // manifest would leave the loop with little to do.
    EXPECT_EQ(icons.size(), 3u);
    for (const auto &[address, size] : icons) {
        SCOPED_TRACE(address);
        const auto reply = client().Get(address);
        ASSERT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "image/png");
        const QImage picture = QImage::fromData(QByteArray::fromStdString(reply->body), "PNG");
        EXPECT_EQ(picture.size(), QSize(size, size));
        // The accent colour in the corner, a bar's in the middle.
        EXPECT_EQ(picture.pixelColor(0, 0), QColor(0x16, 0x32, 0x4f));
        EXPECT_EQ(picture.pixelColor(size / 2, size / 2), QColor(0x7f, 0xd1, 0xc7));
    }
    EXPECT_THAT(page,
                HasSubstr("<link rel=\"icon\" href=\"/favicon.svg\" type=\"image/svg+xml\">"));
    EXPECT_THAT(page, HasSubstr("<link rel=\"apple-touch-icon\" href=\"/apple-touch-icon.png\">"));
    EXPECT_THAT(page, HasSubstr("<link rel=\"manifest\" href=\"/manifest.webmanifest\">"));
    const auto svg = client().Get("/favicon.svg");
    EXPECT_EQ(svg->get_header_value("Content-Type"), "image/svg+xml");
    EXPECT_THAT(svg->body, StartsWith("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    const auto ico = client().Get("/favicon.ico");
    ASSERT_EQ(ico->status, 200);
    EXPECT_EQ(ico->get_header_value("Content-Type"), "image/x-icon");
    // The picture begins at byte 22, after the 6 bytes of the file's header and the 16 of its one
    // entry. Without this length check, the substr() below would throw on a shorter answer.
    ASSERT_GT(ico->body.size(), 22u);
    // The length is given because the text has zero bytes in it; without it the string would end
    // at the first.
    EXPECT_EQ(ico->body.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(ico->body.substr(22)), "PNG").size(),
              QSize(32, 32));

    // Robots may read the recordings' pages, which ask not to be listed; the front door may be.
    const auto robots = client().Get("/robots.txt");
    ASSERT_EQ(robots->status, 200);
    EXPECT_THAT(robots->get_header_value("Content-Type"), StartsWith("text/plain"));
    EXPECT_THAT(robots->body, HasSubstr("User-agent: *\n"));
    EXPECT_THAT(robots->body, HasSubstr("Disallow: /profile.aspx\n"));
    EXPECT_THAT(robots->body, Not(HasSubstr("Disallow: /rec.aspx")));
    // The page can ask not to be listed only if robots are allowed to read it, so this header and
    // the missing Disallow above belong together.
    EXPECT_EQ(client().Get(recording.page())->get_header_value("X-Robots-Tag"),
              "noindex, nofollow");
    const auto front = client().Get("/");
    // The front page is the exception to the header that the other pages carry: both the header
    // and the tag have to be absent.
    EXPECT_FALSE(front->has_header("X-Robots-Tag"));
    EXPECT_THAT(front->body, Not(HasSubstr("noindex")));
    EXPECT_EQ(metadataOf(front->body)["description"],
              "Voice messages shared through this Kwibbel server. Log in to manage yours.");

    // An operator's link that is no web page is refused.
    QString output;
    EXPECT_EQ(
        KwibbelServerProcess::command(
            {QStringLiteral("--operator-url"), QStringLiteral("javascript:alert(1)")}, output),
        2);
}

TEST_F(RecordingPagesTest, AnExpiredLinkAnswersGoneInTheReadersLanguageAndItsAudioGoes)
{
    // Short enough to run out within the 30 seconds eventually() waits, but long enough for the
    // upload and the first look at the live page, which have to come before it.
    start({QStringLiteral("--recording-expiry"), QStringLiteral("3")});
    const Recording recording = upload();
    const auto live = client().Get(recording.page());
    ASSERT_EQ(live->status, 200);
    EXPECT_THAT(live->body, HasSubstr("<p class=\"expiry\">Available until <time datetime=\""));
    // Shows that the audio is stored at first, so that the empty list further down means it was
    // removed and not that it never was there.
    ASSERT_EQ(mServer.stored().recordings.size(), 1);
    ASSERT_TRUE(eventually([&] { return client().Get(recording.page())->status == 410; }));

    const auto gone = client().Get(recording.page(), {{"Accept-Language", "de"}});
    EXPECT_EQ(gone->status, 410);
    EXPECT_THAT(gone->get_header_value("Content-Type"), StartsWith("text/html"));
    EXPECT_THAT(gone->body, HasSubstr("<html lang=\"de\">"));
    EXPECT_THAT(gone->body, HasSubstr("<h1>Diese Aufnahme ist abgelaufen</h1>"));
    EXPECT_THAT(gone->body, HasSubstr("bis <time datetime=\""));
    EXPECT_THAT(gone->body, Not(HasSubstr("/audio.aspx")));
    const std::string oembed =
        "/oembed.aspx?format=json&url=" +
        QUrl::toPercentEncoding(QString::fromStdString(recording.link)).toStdString();
    // The addresses behind the page expire with it, so a saved audio or oEmbed address doesn't
    // outlive the link.
    for (const std::string &address : {recording.audio(), recording.waveform(), oembed}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(client().Get(address)->status, 410);
    }
    // The housekeeping removes its audio; the link still tells it expired.
    EXPECT_TRUE(eventually([&] { return mServer.stored().recordings.isEmpty(); }));
    EXPECT_EQ(client().Get(recording.page())->status, 410);
    // Only someone with the right code learns that the recording expired; with a wrong code the
    // answer is the same as for one that never existed.
    EXPECT_EQ(client().Get("/rec.aspx?id=" + recording.id + "&code=1")->status, 404);

    // Its owner sees that it expired, with nothing to play, and may remove it; a stranger who
    // asks for the owner's page of it is told it expired.
    const auto codes = UserIdCodes::encode(mUserId.toInt());
    const std::string preview = "/profile.aspx?i=1&mode=re&id=" + recording.id +
                                "&code=" + recording.code + "&c1=" + std::to_string(codes.c1) +
                                "&c2=" + std::to_string(codes.c2);
    // Asked without a cookie, so as a stranger; the owner's session below gets 200 from the very
    // same address.
    EXPECT_EQ(client().Get(preview)->status, 410);
    const httplib::Headers alice = logIn();
    for (const std::string &address : {preview, profile()}) {
        SCOPED_TRACE(address);
        const auto owners = client().Get(address, alice);
        ASSERT_EQ(owners->status, 200);
        EXPECT_THAT(owners->body, HasSubstr("<p class=\"expiry\">Expired</p>"));
        EXPECT_THAT(owners->body, Not(HasSubstr("<audio")));
        // No form to set a new expiry, as the audio is already gone; what is left to the owner is
        // to remove the entry.
        EXPECT_THAT(owners->body, Not(HasSubstr("/expiry.aspx")));
        EXPECT_THAT(owners->body, HasSubstr("/remove.aspx"));
    }
}

TEST_F(RecordingPagesTest, TheOwnerSetsHowLongALinkWorksAndRemovesARecording)
{
    // Added before start(), which adds Alice and runs the server, so both accounts exist from the
    // beginning.
    mServer.addUser(QStringLiteral("bob"), QStringLiteral("bobs"));
    start();
    const Recording kept = upload();
    const Recording removed = upload();
    // Another account's session changes nothing of Alice's.
    {
        // The block keeps Bob's session and token apart from Alice's, which the rest of the test
        // uses.
        httplib::Client browser = client();
        const httplib::Headers bob =
            cookieOf(postLogin(browser, {{"name", "bob"}, {"password", "bobs"}}));
        // With a session the front page redirects to the account's own page. Bob's address is
        // taken from there, since profile() only builds Alice's.
        const auto own = client().Get("/", bob);
        ASSERT_EQ(own->status, 303);
        const std::string token =
            csrfOf(client().Get(own->get_header_value("Location"), bob)->body);
        ASSERT_FALSE(token.empty());
        // Bob's token is valid for his own session, so the refusal is about the recording. It is
        // the same 404 as for an id that doesn't exist, which tells him nothing about Alice's.
        EXPECT_EQ(client()
                      .Post("/expiry.aspx", bob,
                            httplib::Params{{"id", kept.id}, {"days", "7"}, {"csrf", token}})
                      ->status,
                  404);
        EXPECT_EQ(client()
                      .Post("/remove.aspx", bob, httplib::Params{{"id", kept.id}, {"csrf", token}})
                      ->status,
                  404);
        EXPECT_EQ(client().Get(kept.page())->status, 200);
        EXPECT_THAT(client().Get(kept.page())->body, Not(HasSubstr("class=\"expiry\"")));
    }
    const httplib::Headers alice = logIn();
    const auto account = client().Get(profile(), alice);
    const std::string csrf = csrfOf(account->body);
    // Each recording with its public link to copy and to open.
    for (const Recording *recording : {&kept, &removed}) {
        // The page writes the link into attributes, where its ampersand is escaped, so the
        // expected text is changed the same way.
        const std::string link = QString::fromStdString(recording->link)
                                     .replace('&', QLatin1String("&amp;"))
                                     .toStdString();
        EXPECT_THAT(account->body,
                    HasSubstr("<input class=\"link\" readonly value=\"" + link + "\">"));
        EXPECT_THAT(account->body, HasSubstr("<a class=\"button quiet\" href=\"" + link + "\">"));
    }
    // The footer names the host when no operator is configured.
    EXPECT_THAT(account->body,
                HasSubstr("<footer><p>Kwibbel · " + mServer.host().toStdString() + "</p>"));
    EXPECT_THAT(client().Get(kept.page())->body, Not(HasSubstr("class=\"expiry\"")));

    // Id, days and token are all parameters, so that each refusal below has just one thing wrong.
    const auto setExpiry = [&](const std::string &id, const std::string &days,
                               const std::string &token) {
        return client().Post("/expiry.aspx", alice,
                             httplib::Params{{"id", id}, {"days", days}, {"csrf", token}});
    };
    // Taken before the request, so the expiry can't come out less than seven days from here by the
    // time the request took.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto set = setExpiry(kept.id, "7", csrf);
    ASSERT_EQ(set->status, 303);
    EXPECT_THAT(set->get_header_value("Location"), HasSubstr("saved=1"));
    const auto until =
        QRegularExpression(QStringLiteral("<p class=\"expiry\">Available until <time "
                                          "datetime=\"([^\"]+)\""))
            .match(QString::fromStdString(client().Get(kept.page())->body))
            .captured(1);
    const QDateTime expires = QDateTime::fromString(until, Qt::ISODate);
    ASSERT_TRUE(expires.isValid());
    // Seven days are 604800 seconds. The 120 allow for the time between the test's clock and the
    // server's, and for fractions of a second lost in the text.
    EXPECT_NEAR(now.secsTo(expires), 7 * 86400, 120);
    // 0 days takes the expiry away again, and with it the line on the page.
    EXPECT_EQ(setExpiry(kept.id, "0", csrf)->status, 303);
    EXPECT_THAT(client().Get(kept.page())->body, Not(HasSubstr("class=\"expiry\"")));
    // Only certain numbers of days are accepted, and 5 isn't one of them.
    EXPECT_EQ(setExpiry(kept.id, "5", csrf)->status, 400);
    EXPECT_EQ(setExpiry(kept.id, "7", "")->status, 403);
    EXPECT_EQ(setExpiry("999999", "7", csrf)->status, 404);
    // The three refused calls came after the expiry was taken away, so any of them that had an
    // effect would bring the line back.
    EXPECT_THAT(client().Get(kept.page())->body, Not(HasSubstr("class=\"expiry\"")));

    // Removing needs the page's token and the owner's recording; then its link leads nowhere.
    const auto remove = [&](const std::string &id, const std::string &token) {
        return client().Post("/remove.aspx", alice, httplib::Params{{"id", id}, {"csrf", token}});
    };
    EXPECT_EQ(remove(removed.id, "")->status, 403);
    EXPECT_EQ(remove("999999", csrf)->status, 404);
    // Checked between the refusals and the real removal, to show that the refused calls removed
    // nothing.
    EXPECT_EQ(client().Get(removed.page())->status, 200);
    const auto out = remove(removed.id, csrf);
    ASSERT_EQ(out->status, 303);
    EXPECT_THAT(client().Get(out->get_header_value("Location"), alice)->body,
                HasSubstr("<p class=\"notice\" role=\"status\">Removed.</p>"));
    EXPECT_EQ(client().Get(removed.page())->status, 404);
    EXPECT_EQ(client().Get(removed.audio())->status, 404);
    EXPECT_EQ(client().Get(kept.page())->status, 200);
    // The stored list shrinks as well, so the removal isn't only a matter of what the pages show;
    // the one left is the recording kept.
    EXPECT_EQ(mServer.stored().recordings.size(), 1);
}

TEST_F(RecordingPagesTest, AReaderGetsOneRangeTheWholeFileOrNothing)
{
    start();
    const Recording recording = upload();
    const auto whole = client().Get(recording.audio());
    ASSERT_EQ(whole->status, 200);
    const std::string bytes = whole->body;
    const std::size_t size = bytes.size();
    // The rows ask for bytes from 1000 on and for the last 100, so a shorter file would make their
    // expected numbers wrong.
    ASSERT_GT(size, 1000u);
    // The last piece of each Content-Range header, such as "/16000" for a file of 16000 bytes.
    const std::string total = "/" + std::to_string(size);

    // 701 open ranges, each of them the whole file; answered one by one they would come to 701
    // times its size.
    std::string overlapping = "bytes=0-";
    for (int i = 0; i < 700; ++i)
        overlapping += ",0-";
    const struct
    {
        const char *name;
        std::string range;
        // One range that fits gives 206, more than one gives the whole file with 200, and none
        // gives 416. Ranges that don't fit are dropped before counting, so "99999999-,10-19" is a
        // single range, and "-0" asks for the last zero bytes and fits nothing.
        int status;
        std::size_t first = 0; // of the part sent, or of the whole file
        // The 416 rows leave both numbers at 0, and the loop moves on before it uses them.
        std::size_t length = 0;
    } cases[] = {
        {"first bytes", "bytes=0-99", 206, 0, 100},
        {"last bytes", "bytes=-100", 206, size - 100, 100},
        {"from a byte on", "bytes=1000-", 206, 1000, size - 1000},
        {"past the end, clamped", "bytes=1000-99999999", 206, 1000, size - 1000},
        {"more than the file from the end", "bytes=-99999999", 206, 0, size},
        {"one of two fits", "bytes=99999999-,10-19", 206, 10, 10},
        {"two at once", "bytes=0-,0-", 200, 0, size},
        {"700 overlapping", overlapping, 200, 0, size},
        {"past the end", "bytes=" + std::to_string(size) + "-", 416},
        {"none fits", "bytes=99999999-,-0", 416},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = client().Get(recording.audio(), {{"Range", c.range}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        if (c.status == 416) {
            // No part was sent, so a star takes the place of the range, and the size tells the
            // reader what would fit.
            EXPECT_EQ(reply->get_header_value("Content-Range"), "bytes *" + total);
            EXPECT_TRUE(reply->body.empty());
            continue;
        }
        EXPECT_EQ(reply->body, bytes.substr(c.first, c.length));
        // The end in the header is included in the range, hence the 1 taken off: first 1000 with
        // length 500 would be "bytes 1000-1499". Answers with 200 must not have the header at all.
        EXPECT_EQ(reply->get_header_value("Content-Range"),
                  c.status == 206 ? "bytes " + std::to_string(c.first) + "-" +
                                        std::to_string(c.first + c.length - 1) + total
                                  : std::string());
    }
    // A page is always whole.
    const auto page = client().Get(recording.page(), {{"Range", "bytes=0-9"}});
    EXPECT_EQ(page->status, 200);
    // More than the ten bytes asked for, so the range was really ignored.
    EXPECT_GT(page->body.size(), 10u);
}

TEST_F(RecordingPagesTest, LinksNameOnlyConfiguredHosts)
{
    start({QStringLiteral("--allowed-host"), QStringLiteral("share.example")});
    const Recording recording = upload();
    const std::string path = "/omvomonitorserver/go.aspx?mode=getpath_rec&recid=" + recording.id +
                             "&reccode=" + recording.code;
    const struct
    {
        const char *host;
        // The allowed name matches in any case and comes back as the request wrote it. With a port
        // that wasn't configured, or as the mere beginning of a longer name, it doesn't match, and
        // the server's own host is used.
        std::string named; // the host of the answer's address
    } cases[] = {
        {"evil.example", mServer.host().toStdString()},
        {"share.example", "share.example"},
        {"SHARE.example", "SHARE.example"},
        {"share.example:81", mServer.host().toStdString()},
        {"share.example.evil", mServer.host().toStdString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        const auto reply = client().Get(path, {{"Host", c.host}});
        ASSERT_TRUE(reply);
        // The path follows the name directly, so a port or a longer name in between would fail.
        EXPECT_THAT(reply->body, StartsWith("http://" + c.named + "/audio.aspx?"));
    }
    EXPECT_THAT(recording.link, StartsWith("http://" + mServer.host().toStdString() + "/rec.aspx"));
}

TEST_F(RecordingPagesTest, GuessingRecordingCodesIsSlowedToAFewTriesAMinute)
{
    start({QStringLiteral("--max-misses"), QStringLiteral("5")});
    const Recording recording = upload();
    const std::string wrong = "/rec.aspx?id=" + recording.id + "&code=1";
    // Five wrong codes use up the limit, and each of them still gets the ordinary 404; only the
    // request after them is refused.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(client().Get(wrong)->status, 404);
    // Past the limit even the right code is not looked up, by any address that names one.
    const std::string title = "/omvomonitorserver/go.aspx?mode=gettitle_rec&recid=" + recording.id +
                              "&reccode=" + recording.code;
    for (const std::string &address : {recording.page(), recording.audio(), wrong, title}) {
        SCOPED_TRACE(address);
        const auto refused = client().Get(address);
        EXPECT_EQ(refused->status, 429);
        EXPECT_THAT(refused->body, StartsWith("Error: Too many requests"));
        // std::atoi gives 0 for a missing or unreadable header, which the next check rejects.
        const int retryAfter = std::atoi(refused->get_header_value("Retry-After").c_str());
        EXPECT_GT(retryAfter, 0);
        EXPECT_LE(retryAfter, 60);
    }
    // Other readers are not held up.
    RawConnection other(mServer.port(), "127.0.0.2");
    // The right code from another address of the same machine: the misses are counted for the
    // reader that made them, not for the recording.
    other.send(QByteArray::fromStdString(
        "GET " + recording.page() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    other.finishSending();
    EXPECT_TRUE(other.receiveAll(20000).startsWith("HTTP/1.1 200"));
}

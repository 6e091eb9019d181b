// The update check of the main application: the once-a-day rule, the update file's cases
// against a real HTTP server on loopback, the update window with its link, and an update
// offered by kwibbel-server's "/drivers/osu.ini".
#include "KwibbelServerProcess.h"
#include "LinkTextView.h"
#include "Log.h"
#include "OmvoPrefs.h"
#include "OmvoWebUpdateController.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "Variant.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <gmock/gmock.h>

#include <mutex>

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

namespace {

// Receives the addresses the desktop would open in the browser.
class BrowserStandIn : public QObject
{
    Q_OBJECT

public:
    // The handler is called by its name through the meta-object, so open has to be a slot and the
    // class needs Q_OBJECT, with the moc output included at the end.
    BrowserStandIn()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    // The registration is process-wide and points at this object, so it must not outlive it.
    ~BrowserStandIn() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// The signature this build must skip: a build whose prefix is "Omvo" gets the Zant one, any other
// build gets the Omvo one.
QString otherVariantsSignature()
{
    return QLatin1String(Variant::kPrefix) == u"Omvo" ? QStringLiteral("ZantMonitor Mac")
                                                      : QStringLiteral("OmvoMonitor USB Mac");
}

// The text of the first run of characters formatted as a link, and the run's format.
std::pair<QString, QTextCharFormat> firstLink(const QTextDocument *document)
{
    // A fragment is a run of characters with one format, so its text is exactly the linked words.
    // Without a link the result is an empty text and a default format, whose address is empty.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                return {it.fragment().text(), it.fragment().charFormat()};
        }
    }
    return {};
}

// Runs the controller against a local HTTP server whose answer each test sets with serve(). The
// server answers on its own thread, so the file, the status and the log lines are touched under
// mMutex.
class UpdateControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OmvoPrefs::prefs().clear();
        Log::setSink([this](Log::Level, const QString &line) {
            std::lock_guard lock(mMutex);
            mLog.push_back(line.toStdString());
        });
        // The handler reads the file and status when a request arrives, so serve() may change them
        // between checks while the server keeps running.
        mServer.server().Get("/drivers/osu.ini",
                             [this](const httplib::Request &, httplib::Response &response) {
                                 std::lock_guard lock(mMutex);
                                 response.status = mStatus;
                                 response.set_content(mFile, "text/plain");
                             });
        mServer.start();
    }
    // The sink captures the fixture, so it is removed before the fixture is destroyed.
    void TearDown() override { Log::setSink(nullptr); }

    void serve(const QByteArray &file, int status = 200)
    {
        std::lock_guard lock(mMutex);
        mFile = file.toStdString();
        mStatus = status;
    }
    // Returns a copy, so matchers can walk it without holding the lock. Lines add up over the
    // whole test.
    std::vector<std::string> log()
    {
        std::lock_guard lock(mMutex);
        return mLog;
    }

    // An empty address means the local server's file, so a controller with no address at all
    // cannot be made here; the test for that case fills in the Source itself.
    std::unique_ptr<OmvoWebUpdateController> controller(const QString &ownVersion,
                                                        const QString &address = {})
    {
        return std::make_unique<OmvoWebUpdateController>(OmvoWebUpdateController::Source{
            address.isEmpty() ? mServer.url(QStringLiteral("/drivers/osu.ini")) : address,
            QLatin1String(Variant::kUpdateSignature), ownVersion});
    }

    // Starts the check as the program does and waits until it is over. False when no check
    // was started.
    static bool check(OmvoWebUpdateController &update)
    {
        // The spy is connected before the check starts, so that an early end is not missed.
        QSignalSpy ended(&update, &OmvoWebUpdateController::checkEnded);
        update.initializeWidgets();
        // Without a check the signal is not awaited, which would otherwise cost the full 30
        // seconds.
        if (!update.checkStarted())
            return false;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 30000));
        return true;
    }

    static QDateTime lastChecked()
    {
        return OmvoPrefs::getDateForKey(OmvoPrefs::kLastTimeCheckedUpdate).toDateTime();
    }

    std::mutex mMutex;
    std::string mFile;
    int mStatus = 200;
    std::vector<std::string> mLog;
    // Declared last and so destroyed first, while the mutex, file and status its handler uses
    // still exist.
    TestHttpServer mServer;
};

TEST_F(UpdateControllerTest, EachVariantLooksForItsOwnSignature)
{
    const OmvoWebUpdateController::Source build = OmvoWebUpdateController::Source::ofThisBuild();
    EXPECT_EQ(build.signature, QLatin1String(Variant::kPrefix) == u"Omvo"
                                   ? QStringLiteral("OmvoMonitor USB Mac")
                                   : QStringLiteral("ZantMonitor Mac"));
    EXPECT_EQ(build.ownVersion, QStringLiteral(OMVO_PROJECT_VERSION));
    const QString host = QStringLiteral(OMVO_UPDATE_HOST);
    // No configured host gives an empty address, and that is how the check is turned off.
    EXPECT_EQ(build.fileAddress.isEmpty(), host.isEmpty());
    if (!host.isEmpty()) {
        EXPECT_THAT(build.fileAddress.toStdString(), HasSubstr(host.toStdString()));
        EXPECT_TRUE(build.fileAddress.endsWith(QStringLiteral("/drivers/osu.ini")));
    }
}

TEST_F(UpdateControllerTest, AtMostOnceADayAfterAnUpdateWasShown)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case
    {
        const char *what;
        QVariant stored; // nothing: never set
        bool requested;
    };
    // The limit lies between 10 and 30 hours. A date in the future counts as recent however far
    // ahead it is, while a value that cannot be read as a date counts as never checked.
    const Case cases[] = {
        {"never set", {}, true},
        {"30 hours ago", now.addSecs(-30 * 3600), true},
        {"10 hours ago", now.addSecs(-10 * 3600), false},
        {"2 hours ahead (the clock was set back)", now.addSecs(2 * 3600), false},
        {"30 hours ahead", now.addSecs(30 * 3600), false},
        {"a text that is no date", QStringLiteral("last tuesday"), true},
    };
    // The file offers 1.0 to a controller that is itself 1.0, so a request is made but nothing is
    // offered.
    serve(QByteArray(Variant::kUpdateSignature) + ";1.0;http://dl.example/;\r\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OmvoPrefs::prefs().clear();
        // The invalid variant of "never set" is not written. Reading a missing key also gives an
        // invalid variant, so the comparison at the end of the loop holds for this case too.
        if (c.stored.isValid())
            OmvoPrefs::prefs().setValue(OmvoPrefs::kLastTimeCheckedUpdate, c.stored);
        // The server's list of requests grows over the cases, so only the difference counts.
        const std::size_t before = mServer.seen().size();
        auto update = controller(QStringLiteral("1.0"));
        EXPECT_EQ(check(*update), c.requested);
        EXPECT_EQ(mServer.seen().size(), before + (c.requested ? 1 : 0));
        // Nothing newer: the stored date stays as it was.
        EXPECT_EQ(OmvoPrefs::prefs().value(OmvoPrefs::kLastTimeCheckedUpdate), c.stored);
    }
}

TEST_F(UpdateControllerTest, TheFilesEntryDecidesWhetherAnUpdateIsOffered)
{
    const QByteArray own = Variant::kUpdateSignature;
    const QByteArray entry = own + ";1.2.1;http://dl.example/omvo-1.2.1.tar.gz;\r\n";
    // 100 KiB is 102400 bytes, more than the 65536 that are searched, so an entry placed after it
    // is out of reach while one placed before it is found.
    const QByteArray filler(100 * 1024, 'x');
    static const char kPng[] = "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xd8";
    // The data holds zero bytes, so its length is given explicitly, less the literal's own
    // terminator; without a length the array would end at the first zero.
    const QByteArray kBinary(kPng, sizeof kPng - 1);
    struct Case
    {
        const char *what;
        QByteArray file;
        const char *ownVersion;
        bool offered;
        // Empty when the case expects no particular log line.
        std::string logLine = {};
        int status = 200;
    };
    // Contains compares whole lines, so this text has to match the logged one letter for letter.
    const std::string noSignature =
        "Cann not find \"" + own.toStdString() + "\" signature in the update file";
    // Versions are compared as text: in "1.10" and "1.9" the third characters are '1' and '9', so
    // 1.10 is not newer. The signature matches in any letter case, and a semicolon, a space or
    // nothing may stand between it and the version. In the last case the body holds a valid newer
    // entry, but the 404 status alone rules it out.
    const Case cases[] = {
        {"a newer version", entry, "1.2", true},
        {"the same version", entry, "1.2.1", false},
        {"1.10 sorts before 1.9", own + ";1.10;http://dl.example/", "1.9", false},
        {"the signature in capitals among other lines",
         "# updates\r\n" + own.toUpper() + " 1.3 http://dl.example/\r\n", "1.2", true},
        {"no separator after the signature", own + "1.3;http://dl.example/", "1.2", true},
        {"only the other variant's entry",
         otherVariantsSignature().toUtf8() + ";9.0;http://dl.example/;\r\n", "1.2", false,
         noSignature},
        {"the entry ends after the version", own + ";1.3", "1.2", false,
         "Cann not find URL in the update file"},
        {"the signature at the very end", "x;1.0;\r\n" + own, "1.2", false,
         "Cann not find version in the update file"},
        {"an empty file", "", "1.2", false, noSignature},
        {"a binary file", kBinary, "1.2", false, noSignature},
        {"a huge file with the entry first", entry + filler, "1.2", true},
        {"a huge file with the entry beyond 64 KiB", filler + entry, "1.2", false, noSignature},
        {"a download address that is no web address", own + ";1.3;file:///bin/sh", "1.2", false,
         "The download address \"file:///bin/sh\" in the update file is not an http or https "
         "address"},
        {"the server has no update file", entry, "1.2", false,
         "[HttpClient] Http error: 404 (Error: Requested URL not found.)", 404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OmvoPrefs::prefs().clear();
        serve(c.file, c.status);
        // One second of slack for a date kept in whole seconds: 12:00:00.7 stored as 12:00:00 is
        // still later than 11:59:59.7.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        auto update = controller(QLatin1String(c.ownVersion));
        ASSERT_TRUE(check(*update));
        EXPECT_EQ(update->updateWindow->isVisible(), c.offered);
        if (c.offered) {
            EXPECT_GE(lastChecked(), before);
            EXPECT_LE(lastChecked(), QDateTime::currentDateTimeUtc());
        } else {
            // The date is stored only with an offer, so a check that found nothing does not hold
            // back the next one.
            EXPECT_FALSE(OmvoPrefs::prefs().contains(OmvoPrefs::kLastTimeCheckedUpdate));
        }
        if (!c.logLine.empty()) {
            EXPECT_THAT(log(), Contains(c.logLine));
        }
    }
}

TEST_F(UpdateControllerTest, TheWindowNamesTheVersionAndLinksHereToTheDownload)
{
    BrowserStandIn browser;
    const QString address = QStringLiteral("http://dl.example/omvo-1.2-there.tar.gz?from=1.1");
    // A version that holds the word itself: the link stays on the message's own word.
    serve(QByteArray(Variant::kUpdateSignature) + ";1.2-there;" + address.toUtf8() + ";\r\n");
    auto update = controller(QStringLiteral("1.1"));
    // Taken before the check, while the text still holds its placeholder; the expected message is
    // built from it below.
    const QString format = update->text->toPlainText();
    ASSERT_EQ(format.count(QStringLiteral("%@")), 1);
    ASSERT_TRUE(format.contains(QStringLiteral("here")));
    EXPECT_FALSE(update->updateWindow->isVisible());

    ASSERT_TRUE(check(*update));
    ASSERT_TRUE(update->updateWindow->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(update->updateWindow));
    EXPECT_EQ(update->text->toPlainText(),
              QString(format).replace(QStringLiteral("%@"), QStringLiteral("1.2-there")));
    // The text alone does not settle which "here" is linked, as "1.2-there" ends in the same four
    // letters; the cursor below does.
    const auto [linked, linkFormat] = firstLink(update->text->document());
    EXPECT_EQ(linked, QStringLiteral("here"));
    EXPECT_EQ(linkFormat.anchorHref(), address);
    EXPECT_EQ(linkFormat.foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(linkFormat.fontUnderline());
    const qsizetype linkAt = update->text->toPlainText().lastIndexOf(QStringLiteral("here"));
    QTextCursor cursor(update->text->document());
    // A cursor's character format is that of the character before it, so one step past the start
    // of the word reads its 'h'.
    cursor.setPosition(int(linkAt) + 1);
    EXPECT_EQ(cursor.charFormat().anchorHref(), address) << "the link is the message's own word";

    // The hand shows over the link, and a click on it opens the address in the browser.
    ASSERT_EQ(update->text->cursorRects().size(), 1);
    const QPoint onLink = update->text->cursorRects().first().rect.center();
    // A text view takes mouse events on its viewport, and the rectangle is in the viewport's
    // coordinates.
    QTest::mouseClick(update->text->viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(address)});

    // The window goes through its own button.
    const auto buttons = update->updateWindow->findChildren<QAbstractButton *>();
    ASSERT_EQ(buttons.size(), 1);
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    EXPECT_FALSE(update->updateWindow->isVisible());
}

// Where the desktop has a notification server the offer goes there, once, and the window shows
// only when the user asks; without one (the notifier cannot) the window shows at once.
TEST_F(UpdateControllerTest, AnUpdateIsOfferedThroughTheNotifierFirst)
{
    // A notifier that returns true has taken the offer, so the window stays hidden; false means it
    // could not, and the window opens at once.
    for (const bool notified : {true, false}) {
        SCOPED_TRACE(notified);
        OmvoPrefs::prefs().clear();
        serve(QByteArray(Variant::kUpdateSignature) + ";1.3;http://dl.example/omvo-1.3;\r\n");
        auto update = controller(QStringLiteral("1.1"));
        QStringList offers;
        std::function<void()> show;
        // Set before check(), which runs initializeWidgets and with it the whole update check. The
        // callback is kept, since the user may ask for the window long after the notifier has
        // returned.
        update->setNotifier([&](const QString &version, std::function<void()> showWindow) {
            offers << version;
            show = std::move(showWindow);
            return notified;
        });
        ASSERT_TRUE(check(*update));
        EXPECT_EQ(offers, QStringList{QStringLiteral("1.3")});
        EXPECT_EQ(update->updateWindow->isVisible(), !notified);
        // Calling an empty std::function would throw, so the test stops here if none was handed
        // over.
        ASSERT_TRUE(show);
        show();
        EXPECT_TRUE(update->updateWindow->isVisible());
    }
}

TEST_F(UpdateControllerTest, WithoutAnUpdateHostNothingIsChecked)
{
    auto update = std::make_unique<OmvoWebUpdateController>(OmvoWebUpdateController::Source{
        {}, QLatin1String(Variant::kUpdateSignature), QStringLiteral("1.0")});
    // check() returns false without waiting, and the empty request list shows that the server was
    // not contacted either.
    EXPECT_FALSE(check(*update));
    EXPECT_TRUE(mServer.seen().empty());
    EXPECT_THAT(log(), Contains("OmvoWebUpdateController awaked from NIB"));
    EXPECT_THAT(log(), Contains(HasSubstr("no update check")));
}

TEST_F(UpdateControllerTest, AnUpdateOfferedByKwibbelServerIsShown)
{
    KwibbelServerProcess kwibbel;
    // Written before the server starts. Both entries have the same version but different
    // addresses, with the other variant's first, so the link shown at the end tells which entry
    // was used.
    TestEnvironment::writeFile(kwibbel.dataDir() + QStringLiteral("/drivers/osu.ini"),
                               otherVariantsSignature().toUtf8() + ";99.0;http://other/\r\n" +
                                   Variant::kUpdateSignature + ";99.0;http://" +
                                   QByteArray("dl.example/omvo-99.tar.gz;\r\n"));
    kwibbel.start();
    // Uses the build's real version, which 99.0 has to exceed for the offer to appear.
    auto update = controller(QLatin1String(Variant::kVersion),
                             kwibbel.url(QStringLiteral("/drivers/osu.ini")));
    ASSERT_TRUE(check(*update));
    EXPECT_TRUE(update->updateWindow->isVisible());
    EXPECT_THAT(update->text->toPlainText().toStdString(), HasSubstr("99.0"));
    EXPECT_EQ(firstLink(update->text->document()).second.anchorHref(),
              QStringLiteral("http://dl.example/omvo-99.tar.gz"));
}

} // namespace

#include "UpdateControllerTest.moc"

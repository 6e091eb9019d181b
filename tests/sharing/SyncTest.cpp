// The synchronisation of uploaded recordings with their server copies, against kwibbel-server
// and the project's test server on loopback: the list of differing recordings, the choice of
// actions, the actions carried out, and the offer to restore missing local files.
#include "AccountSettings.h"
#include "HttpClient.h"
#include "KwibbelServerProcess.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "PasswordStore.h"
#include "RecordingSharing.h"
#include "RecordingSync.h"
#include "RecordingsFolderTest.h"
#include "ScriptedDialogs.h"
#include "TestHttpServer.h"
#include "WaitPanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The gMock string matchers and the messages streamed into assertions work on std::string, so Qt
// strings pass through here first.
std::string text(const QString &value)
{
    return value.toStdString();
}

// Gives a test a running kwibbel-server, a logged-in "alice" and an empty recordings list. The
// login, sharing and sync objects share one ScriptedDialogs, so an alert from whichever of them
// lands in mDialogs.calls in the order shown.
class SyncTest : public RecordingsFolderTest
{
protected:
    void SetUp() override
    {
        RecordingsFolderTest::SetUp();
        // The tests compare rows and list sizes exactly, so nothing may be left over in the list.
        recordings().clear();
        mKwibbel.addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
        mKwibbel.start();
        // loginProcess() is given neither host nor user, so the account must be stored before it
        // runs.
        storeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
        mLogin.loginProcess(true);
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs without
        // a login.
        ASSERT_TRUE(mLogin.isLoggedIn());
    }

    // What an operation reported, once it has (20 s at most).
    static bool ended(const std::function<void(RecordingSync::Done)> &operation)
    {
        // The callback owns a share of the result, so a report arriving after the timeout still
        // writes to live memory. The optional keeps "not reported yet" apart from "reported
        // false".
        const auto result = std::make_shared<std::optional<bool>>();
        operation([result](bool ok) { *result = ok; });
        // qWaitFor() processes events while it waits, so operations that report through the event
        // loop can finish.
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result->has_value(); }, 20000))
            << "the operation never reported its end";
        // A timeout counts as false. The expectation above has then already marked the test as
        // failed.
        return result->value_or(false);
    }
    bool listed()
    {
        return ended([this](RecordingSync::Done done) { mSync.createSyncList(std::move(done)); });
    }
    bool synced()
    {
        return ended([this](RecordingSync::Done done) { mSync.doSync(std::move(done)); });
    }
    bool download(const OmvoRecordingPtr &rec)
    {
        return ended([&](RecordingSync::Done done) { mSync.downloadRec(rec, std::move(done)); });
    }
    void offerMissing()
    {
        // processLocalMissingFiles() reports its end without a result, so the wrapper passes a
        // fixed true. Just the waiting matters here, and the return value of ended() is dropped.
        ended([this](RecordingSync::Done done) {
            mSync.processLocalMissingFiles([done] { done(true); });
        });
    }

    // A recording of the recordings folder with its own content, uploaded to kwibbel-server.
    OmvoRecordingPtr uploaded(const QString &name)
    {
        // The content names the file: "b.mp3" holds "audio of b.mp3". A test can thus tell a
        // correct download from one that fetched another recording.
        const QString path = TestEnvironment::writeFile(mFolder + QLatin1Char('/') + name,
                                                        "audio of " + name.toUtf8());
        auto rec = std::make_shared<OmvoRecording>(path);
        recordings().addRecording(rec);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE(ended([&](RecordingSharing::Done done) {
            mSharing.uploadFile(rec, false, std::move(done));
        })) << text(lastMessage());
        return rec;
    }

    // Removes the server copy behind the recording's back: the recording keeps its link.
    void removeServerCopy(const OmvoRecording &rec)
    {
        // The request goes straight to the server and the recording is const, so its link and the
        // list keep pointing at a copy that is gone. The address is dereferenced unchecked: pass a
        // recording that has been uploaded. A failed ASSERT leaves just this helper, not the
        // calling test.
        QString reply;
        ASSERT_TRUE(HttpClient::sendGetRequest(*RecordingSharing::recordAddress(rec, "del_rec"),
                                               reply, false, QStringLiteral("alice"),
                                               QStringLiteral("pw1")))
            << text(reply);
    }

    static void removeLocalFile(OmvoRecording &rec)
    {
        // Delete first, then reload: the recording holds file attributes of its own and would
        // otherwise still describe the deleted file.
        ASSERT_TRUE(QFile::remove(rec.fpath()));
        rec.reloadFileAttr();
    }

    // Status and action of every row, in order, with the file name.
    std::vector<std::string> rows() const
    {
        // The numbers as the tests use them. Status: 0 missing on the server, 1 missing locally, 2
        // missing on both sides, 3 server could not be asked. Action: 0 upload, 1 download, 2
        // trash the local file, 3 remove the server copy, 4 drop the record, -1 do nothing. So
        // "b.mp3 1 1" is a missing local file that will be downloaded.
        std::vector<std::string> out;
        for (const OmvoSyncRec &row : mSync.syncList())
            out.push_back(text(QStringLiteral("%1 %2 %3")
                                   .arg(QFileInfo(row.getRec()->fpath()).fileName())
                                   .arg(row.getStatus())
                                   .arg(row.getAction())));
        return out;
    }

    QString lastMessage() const
    {
        // The check for an empty list is needed because back() on an empty list is undefined.
        return mDialogs.calls.isEmpty() ? QString() : mDialogs.calls.back().message;
    }

    QStringList leftovers() const
    {
        // QDir leaves hidden files out unless asked, so without QDir::Hidden a partial file with a
        // leading dot would go unnoticed. Subfolders are not searched.
        return QDir(mFolder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    }

    // Keep the declaration order. Members are built from top to bottom, and the later ones take
    // references to the earlier: mLogin needs mDialogs, mSharing needs mLogin, and mSync needs
    // mSharing. Destruction runs the other way round.
    KwibbelServerProcess mKwibbel;
    ScriptedDialogs mDialogs;
    OmvoLoginController mLogin{mDialogs, WaitPanel::inPlace()};
    RecordingSharing mSharing{recordings(), mLogin, mDialogs, WaitPanel::inPlace()};
    RecordingSync mSync{recordings(), mSharing, mDialogs, WaitPanel::inPlace()};
};

TEST_F(SyncTest, ListHoldsTheUploadedRecordingsWhoseSidesDifferInListOrder)
{
    EXPECT_TRUE(listed());
    EXPECT_TRUE(mSync.syncList().isEmpty()) << "no uploaded recording, no row";

    // Four uploads for the four combinations of a local file and a server copy being there or not.
    // The fifth recording, e.mp3, is never uploaded and so must not get a row.
    const OmvoRecordingPtr both = uploaded(QStringLiteral("a.mp3"));
    const OmvoRecordingPtr serverOnly = uploaded(QStringLiteral("b.mp3"));
    const OmvoRecordingPtr localOnly = uploaded(QStringLiteral("c.mp3"));
    const OmvoRecordingPtr none = uploaded(QStringLiteral("d.mp3"));
    recordings().addRecording(std::make_shared<OmvoRecording>(file(QStringLiteral("e.mp3"))));
    removeLocalFile(*serverOnly);
    removeServerCopy(*localOnly);
    removeLocalFile(*none);
    removeServerCopy(*none);
    // Clears the title so that the check below can see whether listing fetched it again.
    both->setTitle(std::nullopt);

    ASSERT_TRUE(listed());

    EXPECT_THAT(rows(), ElementsAre("b.mp3 1 1", "c.mp3 0 0", "d.mp3 2 4"));
    for (const OmvoSyncRec &row : mSync.syncList()) {
        // Since a.mp3 and e.mp3 have no row, a row's number is not its position in the recordings
        // list. The row has to carry that position itself, and containFile() supplies the value to
        // compare with.
        qsizetype index = -1;
        recordings().containFile(row.getRec()->fpath(), &index);
        EXPECT_EQ(row.getIndex(), index);
    }
    // An empty title is not the same as no title: had the listing left std::nullopt in place, this
    // comparison would fail.
    EXPECT_EQ(both->ftitle(), QString()) << "the title of a recording on both sides is refreshed";
    EXPECT_TRUE(mDialogs.calls.isEmpty());
}

TEST_F(SyncTest, TitleRequestsThatFailCountAsMissingOnTheServerOneByOne)
{
    // A server that answers the title request with an error for one record and not the next.
    TestHttpServer flaky;
    // Both replies have status 200, so the error can be recognised by its text alone. The recid
    // comes from the "id" in the recording's link: id=1 gets the error and id=2 gets a title.
    flaky.server().Get("/omvomonitorserver/go.aspx", [](const httplib::Request &request,
                                                        httplib::Response &response) {
        response.set_content(request.get_param_value("recid") == "1" ? "Error: Recording not found."
                                                                     : "a title",
                             "text/plain");
    });
    flaky.start();
    const QStringList links{QStringLiteral("http://h/rec.aspx?id=1&code=5"),
                            QStringLiteral("http://h/rec.aspx?id=2&code=5"),
                            QStringLiteral("http://h/rec.aspx?code=5")};
    for (int i = 0; i < links.size(); ++i)
        file(QStringLiteral("r%1.mp3").arg(i));
    // The files enter the list through a refresh of the folder instead of addRecording(). It must
    // come before the loop below, which dereferences what containFile() finds.
    recordings().refresh();
    for (int i = 0; i < links.size(); ++i)
        recordings()
            .containFile(mFolder + QStringLiteral("/r%1.mp3").arg(i), nullptr)
            ->setUrl(flaky.host(), QStringLiteral("1"), links[i]);

    ASSERT_TRUE(listed());

    EXPECT_THAT(rows(), ElementsAre("r0.mp3 0 0", "r2.mp3 0 0"))
        << "an error reply and a link without a record both count as missing";
    // r1.mp3 comes after the failed r0.mp3 and still gets its title, so one failure does not end
    // the round of requests.
    EXPECT_EQ(recordings().containFile(mFolder + QStringLiteral("/r1.mp3"), nullptr)->ftitle(),
              QStringLiteral("a title"));
}

// A copy whose server cannot be asked is not missing: with the local file gone, only the
// server's own "not found" makes the record one to drop. The others stay, with the reason.
TEST_F(SyncTest, OnlyTheServersOwnNotFoundCountsAsMissing)
{
    TestHttpServer server;
    server.server().Get("/omvomonitorserver/go.aspx",
                        [](const httplib::Request &request, httplib::Response &response) {
                            if (request.get_param_value("recid") == "1")
                                response.set_content("Error: Recording not found.", "text/plain");
                            else
                                response.status = 500;
                        });
    server.start();
    // A port that nobody listens on: the connection is refused.
    QString unreachable;
    {
        // Starting a server yields a real address. At the end of the block the server is
        // destroyed, while its address lives on in the outer variable.
        TestHttpServer gone;
        gone.start();
        unreachable = gone.host();
    }
    const struct
    {
        const char *name;
        QString host;
        const char *recid;
    } cases[] = {{"notfound.mp3", server.host(), "1"},
                 {"status.mp3", server.host(), "2"},
                 {"refused.mp3", unreachable, "3"}};
    // The three records lack their local file in the same way, so the server's answer alone
    // decides between status 2 and status 3.
    for (const auto &c : cases) {
        const QString path = file(QString::fromLatin1(c.name));
        auto rec = std::make_shared<OmvoRecording>(path);
        rec->setUrl(c.host, QStringLiteral("1"),
                    QStringLiteral("http://h/rec.aspx?id=%1&code=5").arg(QLatin1String(c.recid)));
        recordings().addRecording(rec);
        removeLocalFile(*rec);
    }

    ASSERT_TRUE(listed());

    EXPECT_THAT(rows(), ElementsAre("notfound.mp3 2 4", "status.mp3 3 -1", "refused.mp3 3 -1"));
    // The two reasons differ because the failures do: one server answered with status 500, the
    // other could not be reached.
    EXPECT_THAT(text(mSync.syncList()[1].uncheckedReason()), HasSubstr("Unknown server error"));
    EXPECT_THAT(text(mSync.syncList()[2].uncheckedReason()), HasSubstr("Internal error"));
    for (int column : {0, 1, 2}) {
        // Works on a copy, as clickColumn() changes the row it is given. Each column starts from
        // the same state, and the list that is synchronised below stays as it was.
        OmvoSyncRec unchecked = mSync.syncList()[1];
        EXPECT_FALSE(RecordingSync::clickColumn(unchecked, column))
            << "an unchecked row takes no action, column " << column;
    }
    // Unchecked rows do not make the synchronisation fail; they are passed over and their records
    // stay.
    ASSERT_TRUE(synced());
    QStringList kept;
    for (qsizetype i = 0; i < recordings().size(); ++i)
        kept << QFileInfo(recordings().recordingAtIndex(i)->fpath()).fileName();
    EXPECT_EQ(kept, (QStringList{"status.mp3", "refused.mp3"}));
}

struct ClickCase
{
    int status;
    int action;
    int column;
    int expected;
};

class ClickCases : public testing::TestWithParam<ClickCase>
{
};

TEST_P(ClickCases, ClickChangesTheActionAsTheTableSays)
{
    const ClickCase &c = GetParam();
    // clickColumn() has to decide from status, action and column alone, as this row has no
    // recording behind it.
    OmvoSyncRec row(nullptr, c.status, c.action, 0);
    // The return value says whether the action changed: {1, 1, 0, -1} expects true, while {0, 0,
    // 0, 0} expects false.
    EXPECT_EQ(RecordingSync::clickColumn(row, c.column), c.expected != c.action);
    EXPECT_EQ(row.getAction(), c.expected);
}

// Status, action before, column clicked, action after.
INSTANTIATE_TEST_SUITE_P(Table, ClickCases,
                         testing::Values(
                             // "Local" toggles a download; elsewhere it changes nothing.
                             ClickCase{1, 1, 0, -1}, ClickCase{1, -1, 0, 1}, ClickCase{1, 3, 0, 1},
                             ClickCase{0, 0, 0, 0}, ClickCase{2, 4, 0, 4},
                             // "Server" toggles an upload, and makes a trashing row upload again.
                             ClickCase{0, 0, 1, -1}, ClickCase{0, -1, 1, 0}, ClickCase{0, 2, 1, 0},
                             ClickCase{1, 1, 1, 1}, ClickCase{2, 4, 1, 4},
                             // "Delete" switches to the removal of the status and back.
                             ClickCase{0, 0, 2, 2}, ClickCase{0, -1, 2, 2}, ClickCase{0, 2, 2, 0},
                             ClickCase{1, 1, 2, 3}, ClickCase{1, 3, 2, 1}, ClickCase{1, -1, 2, 3},
                             ClickCase{2, 4, 2, -1}, ClickCase{2, -1, 2, 4},
                             // Columns from "File" on are not clicks.
                             ClickCase{1, 1, 3, 1}, ClickCase{0, 0, 5, 0}));

TEST_F(SyncTest, DefaultActionsRestoreBothSidesAndDropTheLostRecord)
{
    const OmvoRecordingPtr serverOnly = uploaded(QStringLiteral("b.mp3"));
    const OmvoRecordingPtr localOnly = uploaded(QStringLiteral("c.mp3"));
    const OmvoRecordingPtr none = uploaded(QStringLiteral("d.mp3"));
    // A copy of the link, taken before the upload replaces it in the recording.
    const QString oldLink = *localOnly->flink();
    removeLocalFile(*serverOnly);
    removeServerCopy(*localOnly);
    removeLocalFile(*none);
    removeServerCopy(*none);
    ASSERT_TRUE(listed());

    ASSERT_TRUE(synced()) << text(lastMessage());

    EXPECT_EQ(TestEnvironment::readFile(serverOnly->fpath()), "audio of b.mp3");
    EXPECT_TRUE(serverOnly->fdate()) << "the download gives the recording its date back";
    EXPECT_NE(localOnly->flink(), oldLink) << "uploaded again under a new link";
    EXPECT_FALSE(recordings().containFile(none->fpath()));
    EXPECT_TRUE(leftovers().isEmpty());
    // A second listing checks both sides at once: had b.mp3 no local file or c.mp3 no server copy,
    // a row would come back.
    ASSERT_TRUE(listed());
    EXPECT_TRUE(mSync.syncList().isEmpty()) << testing::PrintToString(rows());
}

TEST_F(SyncTest, ServerRemovalAndDropInOneRunLeaveExactlyThoseTwoOut)
{
    const OmvoRecordingPtr kept = uploaded(QStringLiteral("a.mp3"));
    const OmvoRecordingPtr serverOnly = uploaded(QStringLiteral("b.mp3"));
    const OmvoRecordingPtr none = uploaded(QStringLiteral("d.mp3"));
    const OmvoRecordingPtr trashed = uploaded(QStringLiteral("e.mp3"));
    removeLocalFile(*serverOnly);
    removeLocalFile(*none);
    removeServerCopy(*none);
    removeServerCopy(*trashed);
    ASSERT_TRUE(listed());
    ASSERT_THAT(rows(), ElementsAre("b.mp3 1 1", "d.mp3 2 4", "e.mp3 0 0"));
    // Column 2 is "Delete". It turns b.mp3 from download (1) to removing the server copy (3), and
    // e.mp3 from upload (0) to trashing the local file (2). The row of d.mp3 keeps its default, 4.
    RecordingSync::clickColumn(mSync.syncList()[0], 2);
    RecordingSync::clickColumn(mSync.syncList()[2], 2);
    // Four recordings before the run and one after it: b.mp3, d.mp3 and e.mp3 leave the list, and
    // a.mp3 stays.
    const qsizetype before = recordings().size();

    ASSERT_TRUE(synced()) << text(lastMessage());

    EXPECT_EQ(recordings().size(), before - 3);
    EXPECT_TRUE(recordings().containFile(kept->fpath()));
    EXPECT_FALSE(QFile::exists(trashed->fpath())) << "moved to the trash";
    QString reply;
    // The test still holds serverOnly by shared pointer, so its link can be used to ask the server
    // although the list has dropped the recording.
    EXPECT_FALSE(HttpClient::sendGetRequest(
        *RecordingSharing::recordAddress(*serverOnly, "gettitle_rec"), reply, true))
        << "the server copy is gone";
}

TEST_F(SyncTest, DownloadIntoADeletedFolderStopsTheDownloadsWithThatFolder)
{
    QDir(mFolder).mkdir(QStringLiteral("sub"));
    const OmvoRecordingPtr first = uploaded(QStringLiteral("sub/a.mp3"));
    const OmvoRecordingPtr second = uploaded(QStringLiteral("b.mp3"));
    const OmvoRecordingPtr upload = uploaded(QStringLiteral("c.mp3"));
    removeLocalFile(*first);
    removeLocalFile(*second);
    removeServerCopy(*upload);
    ASSERT_TRUE(listed());
    // The folder goes after the listing, so the row of sub/a.mp3 still asks for a download that
    // now has nowhere to go.
    ASSERT_TRUE(QDir(mFolder + QStringLiteral("/sub")).removeRecursively());
    const QString link = *upload->flink();

    EXPECT_FALSE(synced());

    // A single alert for three pending rows shows that the run ended at the first failure.
    ASSERT_EQ(mDialogs.calls.size(), 1);
    EXPECT_EQ(mDialogs.calls[0].title, QStringLiteral("Download Error"));
    EXPECT_EQ(mDialogs.calls[0].message,
              QStringLiteral("Directory %1/sub does not exists").arg(mFolder));
    EXPECT_FALSE(QFile::exists(second->fpath())) << "the later download is not tried";
    EXPECT_EQ(upload->flink(), link) << "nor the upload";
}

// The test server as a sharing server whose address request and download the test scripts.
class DownloadServer : public TestHttpServer
{
public:
    // addressReply: the reply to "getpath_rec" ("" for the server's own audio address);
    // onDownload: run before the audio is answered with "fresh".
    DownloadServer(std::string addressReply, std::function<void(httplib::Response &)> onDownload)
    {
        server().Get("/omvomonitorserver/go.aspx",
                     [this, addressReply](const httplib::Request &, httplib::Response &response) {
                         // The audio address is built when a request arrives, because the server
                         // is started after the handlers are registered. The reply text is
                         // captured by value, since the constructor's parameter is gone by then.
                         response.set_content(addressReply.empty()
                                                  ? text(url(QStringLiteral("/audio.mp3")))
                                                  : addressReply,
                                              "text/plain");
                     });
        server().Get("/audio.mp3",
                     [onDownload](const httplib::Request &, httplib::Response &response) {
                         // The content is set first and the hook runs afterwards, so the hook can
                         // still change the status. It also runs before the answer is sent, which
                         // places its side effects in the middle of the download.
                         response.set_content("fresh", "audio/mpeg");
                         onDownload(response);
                     });
        start();
    }
};

struct DownloadCase
{
    const char *name;
    const char *addressReply;
    int audioStatus;         // of the audio download
    bool fileAppears;        // a file appears at the path during the download
    bool ok;                 // downloadRec's result
    const char *message;     // the alert's start; empty for none
    const char *fileContent; // at the path afterwards; empty for no file
};

// SyncTest already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DownloadCases : public SyncTest, public testing::WithParamInterface<DownloadCase>
{
};

TEST_P(DownloadCases, DownloadNeverLeavesAPartialFileNorReplacesOne)
{
    const DownloadCase &c = GetParam();
    const QString path = mFolder + QStringLiteral("/gone.mp3");
    // The hook refers to c and path by reference. They are declared before the server and so
    // outlive it.
    DownloadServer server(c.addressReply, [&](httplib::Response &response) {
        response.status = c.audioStatus;
        if (c.fileAppears)
            TestEnvironment::writeFile(path, "restored meanwhile");
    });
    const auto rec = std::make_shared<OmvoRecording>(path);
    rec->setUrl(server.host(), QStringLiteral("1"),
                QStringLiteral("http://h/rec.aspx?id=3&code=4"));

    EXPECT_EQ(download(rec), c.ok);

    // Looks at the first character: an empty string means that no alert is expected. fileContent
    // below is read in the same way.
    if (*c.message) {
        ASSERT_EQ(mDialogs.calls.size(), 1);
        EXPECT_EQ(mDialogs.calls[0].title, QStringLiteral("Download Error"));
        EXPECT_THAT(text(mDialogs.calls[0].message), testing::StartsWith(c.message));
    } else {
        EXPECT_TRUE(mDialogs.calls.isEmpty());
    }
    if (*c.fileContent) {
        // With file_appeared_meanwhile the server sends "fresh", yet the file must still read
        // "restored meanwhile" and the download counts as successful.
        EXPECT_EQ(TestEnvironment::readFile(path), QByteArray(c.fileContent));
        EXPECT_TRUE(rec->fdate());
    } else {
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(rec->fdate());
    }
    EXPECT_TRUE(leftovers().isEmpty()) << text(leftovers().join(QLatin1Char(' ')));
}

// In audio_missing the body "fresh" is sent along with the 404, so the status has to decide that
// no file is written. The case names become part of the test names, where GoogleTest accepts
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Downloads, DownloadCases,
    testing::Values(DownloadCase{"whole", "", 200, false, true, "", "fresh"},
                    DownloadCase{"address_error", "ERROR: no such record", 200, false, false,
                                 "ERROR: no such record", ""},
                    DownloadCase{"audio_missing", "", 404, false, false, "Error", ""},
                    DownloadCase{"file_appeared_meanwhile", "", 200, true, true, "",
                                 "restored meanwhile"}),
    [](const testing::TestParamInfo<DownloadCase> &instance) { return instance.param.name; });

TEST_F(SyncTest, LinkWithoutRecordDownloadsNothing)
{
    DownloadServer server("", [](httplib::Response &) {});
    const QString path = mFolder + QStringLiteral("/here.mp3");
    const auto rec = std::make_shared<OmvoRecording>(path);
    rec->setUrl(server.host(), QStringLiteral("1"), QStringLiteral("http://h/rec.aspx?code=4"));
    // Written after the recording was created, so the date expected below can come only from
    // download() reading the attributes again.
    TestEnvironment::writeFile(path, "back");

    EXPECT_TRUE(download(rec));
    EXPECT_TRUE(rec->fdate()) << "the file attributes are read again";
    // No request reached the server: a link without an "id" is settled locally, and with success.
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(SyncTest, MissingFilesAreOfferedForDownloadThenTheRestForRemoval)
{
    const OmvoRecordingPtr restorable = uploaded(QStringLiteral("a.mp3"));
    const OmvoRecordingPtr lost = uploaded(QStringLiteral("b.mp3"));
    const OmvoRecordingPtr present = uploaded(QStringLiteral("c.mp3"));
    removeLocalFile(*restorable);
    removeLocalFile(*lost);
    removeServerCopy(*lost);
    // One yes for each question. The alert between them uses up no answer.
    mDialogs.answers = {true, true};

    offerMissing();

    // The first yes downloads both files: a.mp3 comes back, while b.mp3 fails with an alert
    // because its server copy is gone. The second question therefore names b.mp3 alone.
    ASSERT_EQ(mDialogs.calls.size(), 3) << "two questions and the failed download's alert";
    EXPECT_EQ(mDialogs.calls[0].kind, QStringLiteral("question"));
    EXPECT_THAT(text(mDialogs.calls[0].message), HasSubstr("Would you like to download"));
    EXPECT_EQ(mDialogs.calls[1].title, QStringLiteral("Download Error"));
    EXPECT_EQ(mDialogs.calls[2].message,
              QStringLiteral("The following files:\n%1\nare missing. Remove the missing files "
                             "from the Recordings Manager.")
                  .arg(lost->fpath()));
    EXPECT_EQ(TestEnvironment::readFile(restorable->fpath()), "audio of a.mp3");
    EXPECT_TRUE(recordings().containFile(restorable->fpath()));
    EXPECT_FALSE(recordings().containFile(lost->fpath()));
    EXPECT_TRUE(recordings().containFile(present->fpath()));
}

TEST_F(SyncTest, MissingFilesKeptWhenTheUserDeclinesBothQuestions)
{
    const OmvoRecordingPtr first = uploaded(QStringLiteral("a.mp3"));
    const OmvoRecordingPtr second = uploaded(QStringLiteral("b.mp3"));
    removeLocalFile(*first);
    removeLocalFile(*second);
    const qsizetype before = recordings().size();

    // No answers are scripted here, and the dialogs then count as declined.
    offerMissing();

    ASSERT_EQ(mDialogs.calls.size(), 2);
    // After the refused download both files are still missing, so the second question lists both,
    // in list order and each followed by a line break.
    EXPECT_THAT(
        text(mDialogs.calls[1].message),
        HasSubstr(text(first->fpath() + QLatin1Char('\n') + second->fpath() + QLatin1Char('\n'))));
    EXPECT_FALSE(QFile::exists(first->fpath())) << "no download without a yes";
    EXPECT_EQ(recordings().size(), before);

    mDialogs.calls.clear();
    // The questions follow from the missing local files: losing a server copy as well does not
    // change their number.
    removeServerCopy(*first);
    offerMissing();
    EXPECT_EQ(mDialogs.calls.size(), 2) << "asked again on the next visit";
}

TEST_F(SyncTest, ListChangedBeforeTheSyncDropsOnlyTheRowsOwnRecords)
{
    const OmvoRecordingPtr first = uploaded(QStringLiteral("a.mp3"));
    const OmvoRecordingPtr second = uploaded(QStringLiteral("b.mp3"));
    const OmvoRecordingPtr other = uploaded(QStringLiteral("c.mp3"));
    // Gone on both sides, so the default action for the two rows is to drop the record.
    for (const OmvoRecordingPtr &rec : {first, second}) {
        removeLocalFile(*rec);
        removeServerCopy(*rec);
    }
    ASSERT_TRUE(listed());
    ASSERT_THAT(rows(), ElementsAre("a.mp3 2 4", "b.mp3 2 4"));
    // The list changes under the rows: the first is gone already, another record comes first.
    recordings().removeRecording(first.get());
    // The rows' stored positions date from before these changes. Removing by position could hit
    // c.mp3, so a row has to find its own record, and a.mp3, which has already left the list, must
    // not make the run fail.
    recordings().removeRecording(other.get());
    recordings().addRecording(other);

    ASSERT_TRUE(synced());

    // Fatal, because the next check reads the entry at position 0.
    ASSERT_EQ(recordings().size(), 1);
    EXPECT_EQ(recordings().recordingAtIndex(0), other);
}

} // namespace

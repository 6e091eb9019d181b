#pragma once

#include "CredentialCache.h"
#include "KwibbelStore.h"
#include "LoginThrottle.h"
#include "MissLimit.h"
#include "PasswordChecks.h"
#include "StorageUse.h"
#include "WaveformMaker.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class MhdHttpServer;
struct PageTexts;

namespace KwibbelPages {
struct Context;
struct Shown;
} // namespace KwibbelPages

struct HttpRequest;
struct HttpResponse;

// The sharing server's requests: the endpoint "/omvomonitorserver/go.aspx" with its modes,
// the public recording pages with their waveforms and oEmbed descriptions, the account pages
// behind a login form, the audio files and the update file. Replies of the endpoint are plain text;
// failures are texts beginning "Error".
class KwibbelServer
{
public:
    // The answers to a change of an account's recordings ("upl_rec", each part of
    // "upl_rec_part", "del_rec") without the owner's user name and password in an
    // "Authorization: Basic" header; a wrong password is answered as a wrong login.
    static constexpr const char *kNoCredentials =
        "Error: The account's user name and password are needed for this.";
    static constexpr const char *kOtherUser = "Error: The user id is not that of this account.";
    static constexpr const char *kOtherRecording =
        "Error: The recording belongs to another account.";
    // An upload that would take the account past its quota (KwibbelStore::Limits).
    static constexpr const char *kNoRoom = "Error: The account has no room for more recordings.";

    struct Config
    {
        std::string listenHost = "127.0.0.1";
        int listenPort = 8080; // 0: any free port
        // The host named in links and download addresses, "host[:port]", or with "http://" or
        // "https://" before it; empty: the listening address.
        std::string publicHost;
        // Without a public host, the Host header names the links when it is one of these
        // ("host[:port]", letter case aside); the pages' metadata never takes it.
        std::vector<std::string> allowedHosts;
        // How long a request's head may take to arrive (also the body's grace).
        std::chrono::milliseconds requestTimeout{10000};
        // Requests for recordings that do not exist that one address may make in a minute.
        int missesPerMinute = 60;
        // The most connections waiting for a request; 0: as many as the open-file limit allows.
        std::size_t maxConnections = 0;
        // Proxies in front whose X-Forwarded-For or Forwarded header names the client that the
        // per-address limits count (ForwardedFor::normalAddress() texts).
        std::vector<std::string> trustedProxies;
        // The most connections of one client (an IPv4 address, an IPv6 /64); 0: no limit.
        std::size_t maxConnectionsPerClient = 32;
        // The longest a request's body may take after its head; 0: the largest upload's time
        // at 32 KiB/s.
        std::chrono::milliseconds bodyTimeout{0};
        // A login to the account pages ends when it has not been used for this long.
        std::chrono::milliseconds sessionExpiry = std::chrono::days(30);
        LoginThrottle::Settings loginThrottle;
        // Threads that check passwords (0: one per core), and the most checks that may wait
        // for one (0: eight per thread); past that a login is answered 503.
        unsigned passwordCheckers = 0;
        std::size_t maxWaitingChecks = 0;
        // The server's own program, which decodes audio for a waveform in a process of its
        // own; empty: on a thread of this one.
        std::string waveformProgram;
        // Who runs the server, named in the pages' footer, and a page about them (http[s]).
        std::string operatorName;
        std::string operatorUrl;
        // How long the link of a new recording works; 0: until its owner sets an expiry.
        std::chrono::milliseconds recordingExpiry{0};
    };

    KwibbelServer(KwibbelStore &store, Config config);
    ~KwibbelServer();

    // Binds the listening socket; the port bound, or nothing when that failed.
    std::optional<int> bind();
    // Serves until stop() (from any thread, also before run() began); meanwhile abandoned
    // takes and idle sessions are removed.
    void run();
    void stop();
    // Serves the requests of one connected socket on the calling thread until it ends, and
    // closes it (the fuzz target's way in).
    void serveConnection(int socket);

private:
    using Clock = std::chrono::steady_clock;

    void route();
    std::string endpointGet(const HttpRequest &request);
    class UploadReceiver;
    // An upload's head: a receiver for its body, or nothing with the answer in response (a
    // stranger's upload is refused before its body is read).
    std::unique_ptr<UploadReceiver> beginUpload(const HttpRequest &request, HttpResponse &response);
    std::string getUser(const HttpRequest &request);
    // What an upload's head asks to store, once its credentials are checked.
    struct Upload
    {
        bool whole = false; // a whole recording, of part's user and duration, or a take's part
        KwibbelStore::Part part;
    };
    // Nothing when the head of an upload is well formed and sent by the account it names, else
    // the error text to answer before its body is read.
    std::optional<std::string> uploadRefusal(const HttpRequest &request, Upload &upload);
    // file: the upload's name in the store's incoming folder.
    std::string storeWhole(const HttpRequest &request, const KwibbelStore::Part &upload,
                           const std::string &file);
    std::string storePart(const HttpRequest &request, const KwibbelStore::Part &part,
                          const std::string &file);
    void recordingPage(const HttpRequest &request, HttpResponse &response);
    void profilePage(const HttpRequest &request, HttpResponse &response);
    void ownersRecordingPage(const HttpRequest &request, HttpResponse &response);
    void loginPressed(const HttpRequest &request, HttpResponse &response);
    void titleChanged(const HttpRequest &request, HttpResponse &response);
    void nameChanged(const HttpRequest &request, HttpResponse &response);
    void logOutPressed(const HttpRequest &request, HttpResponse &response);
    void removePressed(const HttpRequest &request, HttpResponse &response);
    void expiryChanged(const HttpRequest &request, HttpResponse &response);
    // The new recording's link works for the configured time.
    void setDefaultExpiry(const KwibbelRecording &recording);
    void audioFile(const HttpRequest &request, HttpResponse &response);
    void waveformFile(const HttpRequest &request, HttpResponse &response);
    void oembedAnswer(const HttpRequest &request, HttpResponse &response);
    void updateFile(HttpResponse &response);
    void notFoundPage(const HttpRequest &request, HttpResponse &response);
    // The page of a link that has expired (410).
    void expiredPage(const HttpRequest &request, HttpResponse &response,
                     const KwibbelRecording &recording);
    // The paths that answer GET only.
    std::vector<std::string> mGetPaths;

    // "http[s]://host[:port]" for links: the configured host, else the one the client asked
    // when it is allowed, else the listening address.
    std::string baseOf(const HttpRequest &request) const;
    // The same for the pages' metadata, which never takes the client's word for the host.
    std::string publicBase() const;
    KwibbelPages::Context pageContext(const HttpRequest &request) const;
    // The same for a page with a login form: its token, also set as a cookie when new.
    KwibbelPages::Context loginPageContext(const HttpRequest &request,
                                           HttpResponse &response) const;
    // A Set-Cookie value for the server's own cookies.
    std::string cookie(const char *name, const std::string &value) const;
    // A recording with its waveform when that is there. With waitFor, a request that has not
    // waited yet waits a moment for a picture being made (HttpWait), holding no thread.
    KwibbelPages::Shown shown(const KwibbelRecording &recording,
                              const HttpRequest *waitFor = nullptr);
    // The same wait, for the picture itself.
    void waitForPicture(const HttpRequest &request, const KwibbelRecording &recording);
    std::string link(const HttpRequest &request, const KwibbelRecording &recording) const;
    // The recording the request names. Looking up one that does not exist counts against the
    // client's address; past its limit the lookup throws TooManyMisses.
    std::optional<KwibbelRecording> recordingOf(const HttpRequest &request, const char *idName,
                                                const char *codeName);
    std::optional<KwibbelRecording> lookUp(const HttpRequest &request, std::int64_t id,
                                           std::int64_t code);
    std::optional<KwibbelSession> sessionOf(const HttpRequest &request);
    void savedBackTo(const HttpRequest &request, const KwibbelSession &session,
                     HttpResponse &response);
    // The session of a form sent from one of its pages (with its token), or nothing after
    // answering 403.
    std::optional<KwibbelSession> formSession(const HttpRequest &request, HttpResponse &response);
    struct Login
    {
        std::optional<std::int32_t> userId;
        bool refused = false; // too many failed logins: not even checked
        std::chrono::seconds wait{0};
        // Why there is no user id, for the user.
        std::string failure(const PageTexts &texts) const;
    };
    // A password that needs checking is checked on a checker's thread, meanwhile the request
    // waits (HttpWait); with too many checks waiting, throws ChecksBusy (503).
    Login logIn(const HttpRequest &request, const std::string &name, const std::string &password);
    // Nothing when the request carries the user name and password of an account, whose id is
    // then in userId, else the error text to answer.
    std::optional<std::string> credentialRefusal(const HttpRequest &request, std::int32_t &userId);
    // Nothing when the request carries the user name and password of the account owner, else
    // the error text to answer (otherAccount when they are another account's).
    std::optional<std::string> ownerRefusal(const HttpRequest &request, std::int32_t owner,
                                            const char *otherAccount);
    void removeExpired(std::stop_token stop);
    // Whether adding so many bytes would take the account past its quota.
    bool overQuota(std::int32_t userId, std::uint64_t adding);

    KwibbelStore &mStore;
    Config mConfig;
    std::unique_ptr<MhdHttpServer> mServer;
    LoginThrottle mLoginThrottle;
    CredentialCache mCheckedLogins;
    MissLimit mMisses;
    StorageUse mStorageUse;
    WaveformMaker mWaveforms;
    // After the server: its waits end before the checkers go.
    PasswordChecks mChecks;
};

#include "KwibbelServer.h"

#include "AppIcon.h"
#include "HeaderList.h"
#include "HttpCaching.h"
#include "HttpCompression.h"
#include "HttpRange.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "HttpWait.h"
#include "KwibbelPages.h"
#include "MhdHttpServer.h"
#include "PageAssets.h"
#include "PageTexts.h"
#include "RecordingLink.h"
#include "UserIdCodes.h"
#include "UtcTime.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr const char *kEndpoint = "/omvomonitorserver/go.aspx";
constexpr const char *kSessionCookie = "kwibbel_session";
// Beside a login form, sent back only with the login (double submit).
constexpr const char *kLoginCookie = "kwibbel_login";
// The forms of the account pages are small; only an upload may be larger.
constexpr std::uint64_t kMaxFormBytes = 64 * 1024;
// The longest a page waits for its picture being made; a picture of usual audio takes a few
// milliseconds, and a chat application's preview card keeps the first answer it got.
constexpr std::chrono::milliseconds kPictureWait{2000};
// The longest name a sender may show, in bytes.
constexpr std::size_t kMaxShownName = 200;
// Audio and waveforms do not change once stored; the reader's browser may keep them a day.
constexpr const char *kKeptAudio = "private, max-age=86400";
// Pages change with titles and names: kept, but asked about each time.
constexpr const char *kAskedPage = "private, no-cache";
// The pages' own stylesheet and script, addressed by their content.
constexpr const char *kKeptAsset = "public, max-age=31536000, immutable";
// Icons and robots.txt are asked for by fixed names: kept a day.
constexpr const char *kIconCaching = "public, max-age=86400";

// A whole decimal number, nothing before or after it.
template <typename Number> std::optional<Number> parseNumber(const std::string &text)
{
    // from_chars skips no blanks and takes no plus sign, and it reports a number too large for the
    // type. So " 5", "+5" and "5x" give nothing, and neither does "3000000000" when a 32-bit
    // signed number is asked for.
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The name of one of the server's cookies. Where the public reaches it over https (publicBase),
// with the "__Host-" prefix: a browser then takes the cookie only from this very host over
// https, Secure, for the whole site and with no Domain, so that neither a neighbouring
// subdomain nor a plain-http answer forged on the way can plant one (a login or session of
// someone else's).
std::string cookieName(const char *name, const std::string &publicBase)
{
    return publicBase.starts_with("https://") ? std::string("__Host-") + name : name;
}

// Two tokens alike, in a time that does not tell how much of them is.
bool sameToken(const std::string &first, const std::string &second)
{
    return first.size() == second.size() &&
           sodium_memcmp(first.data(), second.data(), first.size()) == 0;
}

// Walks the "a=1; b=2" pairs of the header and returns the first whose name matches. An absent
// cookie and an empty one both come back as an empty string, so callers must treat the two alike.
std::string cookieValue(const HttpRequest &request, const std::string &name)
{
    const std::string cookies = request.header("Cookie");
    std::size_t start = 0;
    while (start < cookies.size()) {
        std::size_t end = cookies.find(';', start);
        if (end == std::string::npos)
            end = cookies.size();
        std::string pair = cookies.substr(start, end - start);
        // Drops the blank that follows each semicolon. A pair of nothing but blanks becomes empty,
        // because the search then returns npos and everything is erased.
        pair.erase(0, pair.find_first_not_of(' '));
        // The "=" is part of the comparison so that a cookie whose name merely begins with the
        // wanted one does not match.
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
            return pair.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

// A field of a form's body ("application/x-www-form-urlencoded"), never of the address's
// query: a token in an address ends up in logs and in the Referer of other sites.
std::string formValue(const HttpRequest &request, std::string_view name)
{
    // When a field is sent twice the first one counts; a missing field gives an empty string.
    for (const auto &[field, value] : HttpRequest::formFields(request.body)) {
        if (field == name)
            return value;
    }
    return {};
}

struct Credentials
{
    std::string name;
    std::string password;
};

// The user name and password of an "Authorization: Basic" header.
std::optional<Credentials> basicCredentials(const std::string &header)
{
    constexpr std::string_view scheme = "basic ";
    if (header.size() <= scheme.size() ||
        !HeaderList::sameLetters(std::string_view(header).substr(0, scheme.size()), scheme))
        return std::nullopt;
    const auto start = header.find_first_not_of(' ', scheme.size());
    if (start == std::string::npos)
        return std::nullopt;
    const std::string encoded = header.substr(start);
    // Decoding never lengthens base64 (8 characters give at most 6 bytes), so a buffer as long as
    // the input is enough. It is cut to the real length afterwards.
    std::string decoded(encoded.size(), '\0');
    std::size_t length = 0;
    // With no characters to ignore and no end pointer to fill, the call fails unless the whole
    // input is proper, padded base64. A blank at the end is enough to refuse the header.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(decoded.data()), decoded.size(),
                          encoded.c_str(), encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    decoded.resize(length);
    // The first colon divides the two: "anna:a:b" is the name "anna" with the password "a:b". A
    // password may therefore hold colons, a name may not.
    const auto colon = decoded.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    return Credentials{decoded.substr(0, colon), decoded.substr(colon + 1)};
}

// The user id travels as the two codes that profilePage() decodes again. Knowing them opens
// nothing there without a session of the same account.
std::string profileAddress(std::int32_t userId)
{
    const auto codes = UserIdCodes::encode(userId);
    return "/profile.aspx?c1=" + std::to_string(codes.c1) + "&c2=" + std::to_string(codes.c2);
}

// The account's page opened on one recording, as the application's preview window asks for it.
std::string ownersRecordingAddress(const KwibbelRecording &recording)
{
    // "i=1" and "mode=re" are what make profilePage() hand the request to ownersRecordingPage(),
    // which finds the recording by id and code.
    const auto codes = UserIdCodes::encode(recording.userId);
    return "/profile.aspx?i=1&mode=re&id=" + std::to_string(recording.id) +
           "&code=" + std::to_string(recording.code) + "&c1=" + std::to_string(codes.c1) +
           "&c2=" + std::to_string(codes.c2);
}

void sendText(HttpResponse &response, const std::string &text)
{
    response.setText(text);
}

// The answer to an address or form that names no recording of this server (or, for a
// recording's picture, one whose audio does not decode).
void sendRecordingNotFound(HttpResponse &response)
{
    response.status = 404;
    sendText(response, "Error: Recording not found.");
}

// The answer for the audio, picture or description of a recording whose link has expired.
void sendRecordingExpired(HttpResponse &response)
{
    response.status = 410;
    sendText(response, "Error: The recording's link has expired.");
}

// The page's own stylesheet, script, pictures and audio; nothing from other hosts, no inline
// script or style, and no framing by other sites. Requests to the page's own host are allowed:
// page checkers (Lighthouse) read robots.txt from within the page. Private recordings and
// account pages are kept out of search engines; indexed: the front door, which may be listed.
void setPageHeaders(HttpResponse &response, bool indexed)
{
    response.setHeader("Content-Security-Policy",
                       "default-src 'none'; style-src 'self'; script-src 'self'; "
                       "img-src 'self'; media-src 'self'; manifest-src 'self'; "
                       "connect-src 'self'; form-action 'self'; base-uri 'none'; "
                       "frame-ancestors 'none'");
    response.setHeader("X-Frame-Options", "DENY");
    response.setHeader("Referrer-Policy", "same-origin");
    response.setHeader("Vary", "Accept-Language, Cookie");
    if (!indexed)
        response.setHeader("X-Robots-Tag", "noindex, nofollow");
}

// A text answer, gzipped for a reader that accepts it (its ETag then names the encoding), or
// 304 when validators are given and the reader has the current copy.
void sendText(const HttpRequest &request, HttpResponse &response, const std::string &content,
              const char *type, std::optional<HttpCaching::Validators> validators = std::nullopt)
{
    const bool gzipped = HttpCompression::acceptsGzip(request.header("Accept-Encoding"));
    const std::string vary = response.header("Vary");
    response.setHeader("Vary", vary.empty() ? "Accept-Encoding" : vary + ", Accept-Encoding");
    if (validators && gzipped)
        validators->etag.insert(validators->etag.size() - 1, "-gzip");
    if (validators && HttpCaching::answeredNotModified(request, response, *validators))
        return;
    if (gzipped) {
        response.setHeader("Content-Encoding", "gzip");
        response.setContent(HttpCompression::gzip(content), type);
    } else {
        response.setContent(content, type);
    }
}

// A page, or 304 when the reader has it; lastModified: when its subject was made.
void sendPage(const HttpRequest &request, HttpResponse &response, const std::string &html,
              std::optional<std::int64_t> lastModified = std::nullopt, bool indexed = false)
{
    setPageHeaders(response, indexed);
    std::optional<HttpCaching::Validators> validators;
    if (response.status == 200)
        validators =
            HttpCaching::Validators{HttpCaching::etagOf(html), lastModified, kAskedPage, false};
    sendText(request, response, html, "text/html; charset=utf-8", validators);
}

// Serves a file that does not change, by pieces as the reader asks (one range too), or 304.
void sendFile(const HttpRequest &request, HttpResponse &response, UniqueFd file, const char *type,
              const char *cacheControl)
{
    struct stat status = {};
    if (!file || ::fstat(file.get(), &status) != 0) {
        sendRecordingNotFound(response);
        return;
    }
    const auto size = std::uint64_t(status.st_size);
    const std::int64_t modified = UtcTime::milliseconds(status.st_mtim);
    char etag[48];
    std::snprintf(etag, sizeof etag, "\"%llu-%lld\"", static_cast<unsigned long long>(size),
                  static_cast<long long>(modified));
    const HttpCaching::Validators validators{etag, modified, cacheControl};
    if (HttpCaching::answeredNotModified(request, response, validators))
        return;
    // A range of a copy that is no longer current would mix two files: the whole one instead.
    const HttpRange range = HttpCaching::rangeApplies(request, validators)
                                ? HttpRange::of(request.header("Range"), size)
                                : HttpRange{};
    if (range.kind == HttpRange::Kind::Unsatisfiable) {
        response.status = 416;
        response.setHeader("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    response.setHeader("Accept-Ranges", "bytes");
    response.contentType = type;
    response.file =
        HttpResponse::FileRange{std::make_shared<const UniqueFd>(std::move(file)), 0, size};
    if (range.kind == HttpRange::Kind::Part) {
        response.status = 206;
        response.setHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                std::to_string(range.last) + "/" +
                                                std::to_string(size));
        response.file->offset = range.first;
        response.file->length = range.last - range.first + 1;
    }
}

void sendAsset(const HttpRequest &request, HttpResponse &response, std::string_view content,
               const char *type)
{
    sendText(request, response, std::string(content), type,
             HttpCaching::Validators{HttpCaching::etagOf(content), std::nullopt, kKeptAsset});
}

// A picture drawn once; kept by readers like the pages' other assets.
void sendPicture(const HttpRequest &request, HttpResponse &response, const std::string &content,
                 const char *type)
{
    if (HttpCaching::answeredNotModified(
            request, response, {HttpCaching::etagOf(content), std::nullopt, kIconCaching}))
        return;
    response.setContent(content, type);
}

// Robots may read the recordings' pages, which tell them not to list them (and preview cards
// are made from them); the endpoint and the account pages are none of theirs.
constexpr const char *kRobots = "User-agent: *\n"
                                "Disallow: /omvomonitorserver/\n"
                                "Disallow: /profile.aspx\n"
                                "Disallow: /login.aspx\n"
                                "Allow: /\n";

// A file name for a download: the title and the day, without what file systems or the header
// cannot take; an ASCII form for old readers and the whole name in UTF-8 (RFC 6266).
std::string attachment(const std::string &title, std::int64_t created)
{
    // As an example, the title "Tea: 5%" becomes "Tea_ 5_", followed by a blank, the day and
    // ".mp3". The day has 10 characters and its final zero, which fit in the 16 bytes below.
    const std::tm moment = UtcTime::calendar(created);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &moment);
    std::string name;
    // The limit of 120 counts bytes, not letters, so the cut may fall inside a UTF-8 sequence.
    // Control characters would break the header, and a quote or backslash would end or alter the
    // quoted file name.
    for (const char c : title.substr(0, 120)) {
        const bool unwanted = std::uint8_t(c) < 0x20 || c == 0x7f || c == '/' || c == '\\' ||
                              c == '"' || c == ':' || c == '*' || c == '?' || c == '<' ||
                              c == '>' || c == '|' || c == '%' || c == ';';
        name += unwanted ? '_' : c;
    }
    // A UTF-8 sequence cut at the end would make the name invalid.
    while (!name.empty() && (std::uint8_t(name.back()) & 0xC0) == 0x80)
        name.pop_back();
    if (!name.empty() && std::uint8_t(name.back()) >= 0xC0)
        name.pop_back();
    name += std::string(" ") + day + ".mp3";
    // Each byte outside ASCII becomes one underscore, so a letter of two bytes leaves two: "Café
    // au lait" turns into "Caf__ au lait".
    std::string ascii = name;
    for (char &c : ascii)
        c = std::uint8_t(c) >= 0x80 ? '_' : c;
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" +
           KwibbelPages::percentEncode(name);
}

// The answer to a name or title that could show as something else: refused as a name too long
// is, with the same status.
void refuseDirectionControls(HttpResponse &response, const std::string &what)
{
    response.status = 413;
    sendText(response, "Error: The " + what + " has characters that change the direction of text.");
}

// Thrown by a lookup of a recording from an address that has asked for too many that do not
// exist; answered 429.
struct TooManyMisses : std::exception
{
    explicit TooManyMisses(std::chrono::seconds wait) : wait(wait) {}
    std::chrono::seconds wait;
};

// Whether the first bytes of a file are those of another kind of sound file than MP3 (which
// begins with an ID3 tag or a frame, and has no signature of its own): a FLAC, WAVE, Ogg, AIFF,
// Matroska, MP4 or ASF file, of far more sound than its bytes as MP3 would hold.
bool isOtherSound(std::string_view head)
{
    for (const std::string_view signature : {"fLaC", "RIFF", "OggS", "FORM", "\x1a\x45\xdf\xa3",
                                             "\x30\x26\xb2\x75", ".snd", "caff", "wvpk", "MAC "}) {
        if (head.starts_with(signature))
            return true;
    }
    return head.size() >= 8 && head.substr(4, 4) == "ftyp";
}

// Thrown when too many password checks wait already; answered 503.
struct ChecksBusy : std::exception
{
};

// What a request that waited for its password check finds.
struct CheckedLogin
{
    std::optional<std::int32_t> userId;
    bool busy = false; // not checked: too many checks waited
};

// What counts as one client for the limits: an IPv4 address (an IPv6-mapped one too), or the
// /64 network of an IPv6 address, which one subscriber usually has whole.
std::string clientOf(const std::string &address)
{
    in6_addr bytes{};
    if (::inet_pton(AF_INET6, address.c_str(), &bytes) != 1)
        return address;
    char text[INET6_ADDRSTRLEN] = "";
    if (IN6_IS_ADDR_V4MAPPED(&bytes)) {
        ::inet_ntop(AF_INET, bytes.s6_addr + 12, text, sizeof text);
        return text;
    }
    std::fill(bytes.s6_addr + 8, bytes.s6_addr + 16, 0);
    ::inet_ntop(AF_INET6, &bytes, text, sizeof text);
    return std::string(text) + "/64";
}

MhdHttpServer::Settings httpSettings(const KwibbelServer::Config &config,
                                     const KwibbelStore::Limits &limits)
{
    MhdHttpServer::Settings settings;
    settings.requestTimeout = config.requestTimeout;
    settings.maxWaiting = config.maxConnections;
    settings.maxPerClient = config.maxConnectionsPerClient;
    settings.trustedProxies = config.trustedProxies;
    settings.maxBodyTime = config.bodyTimeout;
    settings.maxFormBytes = kMaxFormBytes;
    // Room for the multipart headers around the largest file allowed.
    settings.maxUploadBytes = limits.maxUploadBytes + 64 * 1024;
    return settings;
}

} // namespace

KwibbelServer::KwibbelServer(KwibbelStore &store, Config config)
    : mStore(store), mConfig(std::move(config)),
      mServer(std::make_unique<MhdHttpServer>(httpSettings(mConfig, store.limits()))),
      mLoginThrottle(mConfig.loginThrottle, store.loginFailures()),
      mMisses(mConfig.missesPerMinute),
      mStorageUse([this](std::int32_t userId) { return mStore.storedBytes(userId); }),
      mWaveforms(store, mConfig.waveformProgram),
      mChecks([this](const std::string &name,
                     const std::string &password) { return mStore.checkLogin(name, password); },
              mConfig.passwordCheckers, mConfig.maxWaitingChecks)
{
    // Before serving, so that the first login with an unknown name takes no longer than others.
    mStore.prepareLogins();
    mServer->setDefaultHeader("X-Content-Type-Options", "nosniff");
    mServer->setFailure([](std::exception_ptr error, HttpResponse &response) {
        try {
            std::rethrow_exception(error);
        } catch (const ChecksBusy &) {
            // The checks waiting take well under a second.
            response.status = 503;
            response.setHeader("Retry-After", "1");
            sendText(response, "Error: The server is busy checking passwords. Try again in 1 s.");
            return;
        } catch (const TooManyMisses &refusal) {
            response.status = 429;
            response.setHeader("Retry-After", std::to_string(refusal.wait.count()));
            sendText(response, "Error: Too many requests for recordings that do not exist. "
                               "Try again in " +
                                   std::to_string(refusal.wait.count()) + " s.");
            return;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "kwibbel-server: %s\n", e.what());
        } catch (...) {
        }
        response.status = 500;
        sendText(response, "Error: The server failed to handle the request.");
    });
    route();
}

KwibbelServer::~KwibbelServer() = default;

// Keeps the port that was really bound, because publicBase() builds addresses from it; if the
// system picked the port, links would otherwise name the wrong one. Call it before requests are
// served. An empty result means that no port was bound, and the setting stays as it was.
std::optional<int> KwibbelServer::bind()
{
    const auto port = mServer->bind(mConfig.listenHost, mConfig.listenPort);
    if (port)
        mConfig.listenPort = *port;
    return port;
}

// Blocks until the server ends. The jthread's destructor then asks the housekeeping to stop and
// waits for it, also when serving ends by an exception, so the thread never outlives this call.
void KwibbelServer::run()
{
    std::jthread housekeeping([this](std::stop_token stop) { removeExpired(stop); });
    mServer->run();
}

void KwibbelServer::removeExpired(std::stop_token stop)
{
    // Often enough that nothing outlives its expiry by more than a quarter of it, or ten
    // minutes; a take is also checked when its next part comes, a session when it is used.
    auto shortest = std::min(
        {mStore.limits().takeExpiry, mConfig.sessionExpiry, mConfig.loginThrottle.lockout});
    if (mConfig.recordingExpiry.count() > 0)
        shortest = std::min(shortest, mConfig.recordingExpiry);
    const auto interval = std::clamp<Clock::duration>(shortest / 4, std::chrono::milliseconds(10),
                                                      std::chrono::minutes(10));
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    do {
        try {
            mStore.removeAbandonedTakes();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "kwibbel-server: cannot remove abandoned takes: %s\n", e.what());
        }
        try {
            mStore.removeExpiredAudio();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "kwibbel-server: cannot remove expired audio: %s\n", e.what());
        }
        mLoginThrottle.forgetOld();
        mMisses.forgetOld();
        try {
            mStore.removeIdleSessions(mConfig.sessionExpiry);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "kwibbel-server: cannot remove idle sessions: %s\n", e.what());
        }
    } while (!stopped.wait_for(lock, stop, interval, [&stop] { return stop.stop_requested(); }));
}

void KwibbelServer::stop()
{
    mServer->stop();
}

void KwibbelServer::serveConnection(int socket)
{
    mServer->serveConnection(socket);
}

// The body of an upload as it arrives: the first "sendfile" part of a multipart form goes to a
// file, and every byte counts against the size limit as it comes (a chunked body announces no
// length). Then the file is stored.
class KwibbelServer::UploadReceiver : public HttpUploadBody
{
public:
    UploadReceiver(KwibbelServer &server, HttpRequest request, Upload upload)
        : mServer(server), mRequest(std::move(request)), mUpload(std::move(upload)),
          mIncoming(server.mStore.incomingFolder()), mLimit(server.mStore.limits().maxUploadBytes)
    {
    }

    bool partBegins(std::string_view name) override
    {
        // Only the first "sendfile" part counts; its file name is never used.
        mInFile = name == "sendfile" && !mHaveFile;
        mHaveFile = mHaveFile || mInFile;
        return true;
    }
    bool received(std::string_view data) override
    {
        mReceived += data.size();
        if (mReceived > mLimit)
            return false;
        if (mInFile) {
            mFileBytes += data.size();
            mHead.append(data.substr(0, kHeadBytes - std::min(kHeadBytes, mHead.size())));
            mWritten = mIncoming.write(data.data(), data.size());
        }
        return mWritten;
    }
    // The answer once the body has ended; whole: it came whole and well formed.
    void finish(bool whole, HttpResponse &response) override
    {
        sendText(response, reply(whole, response));
    }

private:
    std::string reply(bool whole, HttpResponse &response)
    {
        if (mReceived > mLimit) {
            response.status = 413;
            return "Error: Recording too large.";
        }
        if (!mWritten || !mIncoming.close()) {
            response.status = 500;
            return "Error: The server could not store the file.";
        }
        // Cut short, without its closing boundary or with a broken chunk: nothing is kept.
        if (!whole) {
            response.status = 400;
            return "Error: The upload did not arrive whole.";
        }
        if (!mHaveFile)
            return "Error: No file sent.";
        // A recording's start: its first part, or the whole.
        if ((mUpload.whole || mUpload.part.num == 0) && isOtherSound(mHead)) {
            response.status = 415;
            return "Error: Only MP3 recordings are accepted.";
        }
        if (mServer.overQuota(mUpload.part.userId, mFileBytes)) {
            response.status = 507;
            return kNoRoom;
        }
        std::string stored = mUpload.whole
                                 ? mServer.storeWhole(mRequest, mUpload.part, mIncoming.name())
                                 : mServer.storePart(mRequest, mUpload.part, mIncoming.name());
        if (!stored.starts_with("Error"))
            mServer.mStorageUse.added(mUpload.part.userId, mFileBytes);
        return stored;
    }

    KwibbelServer &mServer;
    const HttpRequest mRequest;
    const Upload mUpload;
    // Removed unless the store has moved it.
    DataFolder::NewFile mIncoming;
    const std::uint64_t mLimit;
    std::uint64_t mReceived = 0;
    std::uint64_t mFileBytes = 0;
    bool mHaveFile = false;
    bool mInFile = false;
    bool mWritten = true;
    // The file's first bytes, which tell its kind.
    static constexpr std::size_t kHeadBytes = 12;
    std::string mHead;
};

void KwibbelServer::route()
{
    using Handler = MhdHttpServer::Handler;
    mServer->get(kEndpoint, [this](const HttpRequest &request, HttpResponse &response) {
        sendText(response, endpointGet(request));
    });
    mServer->upload(kEndpoint,
                    [this](const HttpRequest &request,
                           HttpResponse &response) -> std::unique_ptr<HttpUploadBody> {
                        return beginUpload(request, response);
                    });
    const std::pair<const char *, Handler> pages[] = {
        {RecordingLink::kPagePath.data(),
         [this](const HttpRequest &request, HttpResponse &response) {
             recordingPage(request, response);
         }},
        {"/profile.aspx", [this](const HttpRequest &request,
                                 HttpResponse &response) { profilePage(request, response); }},
        // The site's front door, named by the pages' metadata: the login, or the account's page.
        {"/",
         [this](const HttpRequest &request, HttpResponse &response) {
             if (const auto session = sessionOf(request))
                 response.redirect(profileAddress(session->userId));
             else
                 sendPage(request, response,
                          KwibbelPages::login(loginPageContext(request, response), {}, true),
                          std::nullopt, true);
         }},
        {RecordingLink::kAudioPath.data(),
         [this](const HttpRequest &request, HttpResponse &response) {
             audioFile(request, response);
         }},
        {"/waveform.aspx", [this](const HttpRequest &request,
                                  HttpResponse &response) { waveformFile(request, response); }},
        {"/oembed.aspx", [this](const HttpRequest &request,
                                HttpResponse &response) { oembedAnswer(request, response); }},
        {"/static/kwibbel.css",
         [](const HttpRequest &request, HttpResponse &response) {
             sendAsset(request, response, PageAssets::stylesheet(), "text/css; charset=utf-8");
         }},
        {"/static/kwibbel.js",
         [](const HttpRequest &request, HttpResponse &response) {
             sendAsset(request, response, PageAssets::script(), "text/javascript; charset=utf-8");
         }},
        {"/drivers/osu.ini",
         [this](const HttpRequest &, HttpResponse &response) { updateFile(response); }},
        {"/robots.txt",
         [](const HttpRequest &request, HttpResponse &response) {
             sendText(
                 request, response, kRobots, "text/plain; charset=utf-8",
                 HttpCaching::Validators{HttpCaching::etagOf(kRobots), std::nullopt, kIconCaching});
         }},
        {KwibbelPages::kIconPath.data(),
         [](const HttpRequest &request, HttpResponse &response) {
             const std::string_view icon = AppIcon::svg();
             sendText(
                 request, response, std::string(icon), "image/svg+xml",
                 HttpCaching::Validators{HttpCaching::etagOf(icon), std::nullopt, kIconCaching});
         }},
        {"/favicon.ico",
         [](const HttpRequest &request, HttpResponse &response) {
             static const std::string icon = AppIcon::ico();
             sendPicture(request, response, icon, "image/x-icon");
         }},
        {KwibbelPages::kTouchIconPath.data(),
         [](const HttpRequest &request, HttpResponse &response) {
             static const std::string icon = AppIcon::png(KwibbelPages::kTouchIconSize);
             sendPicture(request, response, icon, "image/png");
         }},
        {KwibbelPages::kManifestPath.data(),
         [this](const HttpRequest &request, HttpResponse &response) {
             const std::string manifest = KwibbelPages::manifest(pageContext(request));
             sendText(request, response, manifest, "application/manifest+json",
                      HttpCaching::Validators{HttpCaching::etagOf(manifest), std::nullopt,
                                              kIconCaching});
         }},
    };
    for (const auto &[path, handler] : pages) {
        mServer->get(path, handler);
        mGetPaths.emplace_back(path);
    }
    for (const int size : KwibbelPages::kManifestIconSizes) {
        const std::string path = "/icon-" + std::to_string(size) + ".png";
        mServer->get(
            path, [icon = AppIcon::png(size)](const HttpRequest &request, HttpResponse &response) {
                sendPicture(request, response, icon, "image/png");
            });
        mGetPaths.push_back(path);
    }
    const std::pair<const char *, Handler> forms[] = {
        {"/login.aspx", [this](const HttpRequest &request,
                               HttpResponse &response) { loginPressed(request, response); }},
        {"/title.aspx", [this](const HttpRequest &request,
                               HttpResponse &response) { titleChanged(request, response); }},
        {"/name.aspx", [this](const HttpRequest &request,
                              HttpResponse &response) { nameChanged(request, response); }},
        {"/logout.aspx", [this](const HttpRequest &request,
                                HttpResponse &response) { logOutPressed(request, response); }},
        {"/remove.aspx", [this](const HttpRequest &request,
                                HttpResponse &response) { removePressed(request, response); }},
        {"/expiry.aspx", [this](const HttpRequest &request,
                                HttpResponse &response) { expiryChanged(request, response); }},
    };
    for (const auto &[path, handler] : forms)
        mServer->post(path, handler);
    // What nobody answered: the reader gets a page that says so; another method than GET for
    // an address that has only that is told which it has.
    mServer->setNotFound([this](const HttpRequest &request, HttpResponse &response) {
        const bool getOnly =
            std::find(mGetPaths.begin(), mGetPaths.end(), request.path) != mGetPaths.end();
        if (getOnly && request.method != "GET" && request.method != "HEAD") {
            response.status = 405;
            response.setHeader("Allow", "GET, HEAD");
            sendText(response, "Error: Only GET and HEAD are answered here.");
            return;
        }
        notFoundPage(request, response);
    });
}

std::string KwibbelServer::endpointGet(const HttpRequest &request)
{
    const std::string mode = request.argument("mode");
    if (mode == "get_user")
        return getUser(request);
    if (mode != "del_rec" && mode != "gettitle_rec" && mode != "getpath_rec")
        return "Error: Unknown request.";
    const auto recording = recordingOf(request, "recid", "reccode");
    if (!recording)
        return "Error: Recording not found.";
    if (mode == "del_rec") {
        if (auto refusal = ownerRefusal(request, recording->userId, kOtherRecording))
            return *refusal;
        const bool removed = mStore.removeRecording(recording->id, recording->code);
        mStorageUse.forget(recording->userId);
        return removed ? "OK" : "Error: Recording not found.";
    }
    if (mode == "gettitle_rec")
        return recording->title;
    return baseOf(request) + KwibbelPages::audioAddress(*recording);
}

std::unique_ptr<KwibbelServer::UploadReceiver>
KwibbelServer::beginUpload(const HttpRequest &request, HttpResponse &response)
{
    // Whose upload it is, the head tells: a stranger's body is never read, let alone stored.
    Upload upload;
    if (auto refusal = uploadRefusal(request, upload)) {
        // The body stays unread, so the connection cannot be used again: its bytes would be taken
        // for the next request. The null pointer returned below says that the response already
        // holds the answer.
        response.setHeader("Connection", "close");
        sendText(response, *refusal);
        return nullptr;
    }
    return std::make_unique<UploadReceiver>(*this, request, std::move(upload));
}

std::optional<std::string> KwibbelServer::uploadRefusal(const HttpRequest &request, Upload &upload)
{
    const std::string mode = request.argument("mode");
    if (mode != "upl_rec" && mode != "upl_rec_part")
        return "Error: Unknown request.";
    const bool inParts = mode == "upl_rec_part";
    upload.whole = !inParts;
    KwibbelStore::Part &part = upload.part;
    if (inParts) {
        part.guid = request.argument("guid");
        if (!KwibbelStore::isGuid(part.guid))
            return "Error: Bad upload identifier.";
        const auto num = parseNumber<std::int32_t>(request.argument("num"));
        if (!num || *num < 0)
            return "Error: Bad part number.";
        part.num = *num;
        part.last = request.argument("status") == "last";
    }
    std::int32_t userId = 0;
    if (auto refusal = credentialRefusal(request, userId))
        return refusal;
    // The account an upload names is the one whose credentials it carries; the later parts of
    // a take must carry those of the account that the first part named.
    if (!inParts || part.num == 0) {
        const auto named =
            parseNumber<std::int32_t>(request.argument(inParts ? "UserID" : "userid"));
        if (named != userId)
            return kOtherUser;
    }
    part.userId = userId;
    // A body announced larger than the room left is not read (its form's headers aside).
    const auto announced = parseNumber<std::uint64_t>(request.header("Content-Length"));
    if (announced && overQuota(userId, *announced > 1024 ? *announced - 1024 : 0))
        return kNoRoom;
    if (!inParts || part.last) {
        const auto duration = parseNumber<std::uint32_t>(request.argument("duration"));
        if (!duration)
            return "Error: Bad duration.";
        part.duration = *duration;
    }
    return std::nullopt;
}

bool KwibbelServer::overQuota(std::int32_t userId, std::uint64_t adding)
{
    const std::uint64_t quota = mStore.limits().quotaBytes;
    return quota > 0 && (adding > quota || mStorageUse.of(userId) > quota - adding);
}

// Gives the id that an upload with the same credentials must name. The failure text is English
// whatever the request's language, as for the other answers of this endpoint.
std::string KwibbelServer::getUser(const HttpRequest &request)
{
    const Login login = logIn(request, request.argument("login"), request.argument("password"));
    return login.userId ? std::to_string(*login.userId)
                        : "Error: " + login.failure(PageTexts::english());
}

KwibbelServer::Login KwibbelServer::logIn(const HttpRequest &request, const std::string &name,
                                          const std::string &password)
{
    // Again after its check.
    if (const auto *checked = std::any_cast<CheckedLogin>(&request.waited)) {
        if (checked->busy)
            throw ChecksBusy();
        return {checked->userId};
    }
    const std::string client = clientOf(request.remoteAddress);
    const std::string credentials = mCheckedLogins.keyOf(name, password);
    if (const auto wait = mLoginThrottle.begin(name, client, credentials))
        return {std::nullopt, true, std::chrono::ceil<std::chrono::seconds>(*wait)};
    if (const auto userId = mCheckedLogins.find(name, password)) {
        mLoginThrottle.ended(name, client, credentials, true);
        return {userId};
    }
    throw HttpWait{
        [this, name, password, client, credentials](const std::function<void(std::any)> &done) {
            const auto answered = [this, name, password, client, credentials,
                                   done](std::optional<std::int32_t> userId) {
                if (userId)
                    mCheckedLogins.add(name, password, *userId);
                mLoginThrottle.ended(name, client, credentials, userId.has_value());
                done(CheckedLogin{userId});
            };
            if (!mChecks.check(credentials, name, password, answered)) {
                mLoginThrottle.ended(name, client, credentials, false, false);
                done(CheckedLogin{std::nullopt, true});
            }
        }};
}

// Meaningful only when userId is empty: it tells a refusal by the throttle, with its seconds, from
// a wrong name or password.
std::string KwibbelServer::Login::failure(const PageTexts &texts) const
{
    return refused ? PageTexts::fill(texts.tooManyLogins, {std::to_string(wait.count())})
                   : texts.wrongLogin;
}

// Returns why the request is refused, or nothing; userId is written only in the latter case.
std::optional<std::string> KwibbelServer::credentialRefusal(const HttpRequest &request,
                                                            std::int32_t &userId)
{
    const auto credentials = basicCredentials(request.header("Authorization"));
    if (!credentials)
        return kNoCredentials;
    const Login login = logIn(request, credentials->name, credentials->password);
    if (!login.userId)
        return "Error: " + login.failure(PageTexts::english());
    userId = *login.userId;
    return std::nullopt;
}

// Adds to credentialRefusal() that the account must be the owner; the caller supplies the text for
// another account.
std::optional<std::string> KwibbelServer::ownerRefusal(const HttpRequest &request,
                                                       std::int32_t owner, const char *otherAccount)
{
    std::int32_t userId = 0;
    if (auto refusal = credentialRefusal(request, userId))
        return refusal;
    if (userId != owner)
        return otherAccount;
    return std::nullopt;
}

std::string KwibbelServer::storeWhole(const HttpRequest &request, const KwibbelStore::Part &upload,
                                      const std::string &file)
{
    if (!mStore.userExists(upload.userId))
        return "Error: Unknown user.";
    const KwibbelRecording recording = mStore.addRecording(upload.userId, upload.duration, file);
    setDefaultExpiry(recording);
    mWaveforms.add(recording.id, recording.duration);
    return link(request, recording);
}

std::string KwibbelServer::storePart(const HttpRequest &request, const KwibbelStore::Part &part,
                                     const std::string &file)
{
    std::optional<KwibbelRecording> finished;
    if (const auto error = mStore.addPart(part, file, finished))
        return *error;
    if (!finished)
        return "OK";
    setDefaultExpiry(*finished);
    mWaveforms.add(finished->id, finished->duration);
    return link(request, *finished);
}

void KwibbelServer::setDefaultExpiry(const KwibbelRecording &recording)
{
    if (mConfig.recordingExpiry.count() > 0)
        mStore.setExpiry(recording.userId, recording.id,
                         recording.created + mConfig.recordingExpiry.count());
}

void KwibbelServer::recordingPage(const HttpRequest &request, HttpResponse &response)
{
    const auto recording = recordingOf(request, "id", "code");
    if (!recording) {
        notFoundPage(request, response);
        return;
    }
    if (recording->expiredAt(UtcTime::now())) {
        expiredPage(request, response, *recording);
        return;
    }
    sendPage(request, response,
             KwibbelPages::recording(shown(*recording, &request), pageContext(request)),
             recording->created);
}

void KwibbelServer::notFoundPage(const HttpRequest &request, HttpResponse &response)
{
    // Must be set before sendPage(), which would otherwise be free to answer 304.
    response.status = 404;
    sendPage(request, response, KwibbelPages::notFound(pageContext(request)));
}

void KwibbelServer::expiredPage(const HttpRequest &request, HttpResponse &response,
                                const KwibbelRecording &recording)
{
    response.status = 410;
    sendPage(request, response, KwibbelPages::expired(recording, pageContext(request)));
}

void KwibbelServer::profilePage(const HttpRequest &request, HttpResponse &response)
{
    if (request.argument("i") == "1" && request.argument("mode") == "re") {
        ownersRecordingPage(request, response);
        return;
    }
    const auto c1 = parseNumber<std::int32_t>(request.argument("c1"));
    const auto c2 = parseNumber<std::int32_t>(request.argument("c2"));
    const auto userId = c1 && c2 ? UserIdCodes::decode(*c1, *c2) : std::nullopt;
    const auto session = sessionOf(request);
    // c1 and c2 only say which page is asked for; the session decides whose page is shown.
    if (!session || !userId || *userId != session->userId) {
        sendPage(request, response, KwibbelPages::login(loginPageContext(request, response)));
        return;
    }
    // Pictures not made yet are made in the background rather than holding up the page.
    std::vector<KwibbelPages::Shown> recordings;
    for (const KwibbelRecording &recording : mStore.recordingsOf(session->userId))
        recordings.push_back(shown(recording));
    sendPage(request, response,
             KwibbelPages::account(pageContext(request), mStore.shownName(session->userId),
                                   recordings, session->csrf));
}

void KwibbelServer::ownersRecordingPage(const HttpRequest &request, HttpResponse &response)
{
    // Like the account's page, the session decides whether the title can be changed here.
    const auto recording = recordingOf(request, "id", "code");
    if (!recording) {
        notFoundPage(request, response);
        return;
    }
    const auto session = sessionOf(request);
    const bool owner = session && session->userId == recording->userId;
    if (!owner && recording->expiredAt(UtcTime::now())) {
        expiredPage(request, response, *recording);
        return;
    }
    sendPage(request, response,
             KwibbelPages::ownersRecording(shown(*recording, &request),
                                           owner ? pageContext(request)
                                                 : loginPageContext(request, response),
                                           owner ? session->csrf : ""),
             recording->created);
}

void KwibbelServer::loginPressed(const HttpRequest &request, HttpResponse &response)
{
    // A login sent from another site's copy of the form lacks the cookie beside the form, and
    // one the server did not make (planted in the browser) is no token of its forms.
    const std::string token = formValue(request, "login_csrf");
    const bool fromOurForm =
        mStore.isLoginToken(token) &&
        sameToken(token, cookieValue(request, cookieName(kLoginCookie, publicBase())));
    const Login login = fromOurForm
                            ? logIn(request, request.argument("name"), request.argument("password"))
                            : Login{};
    // The login form of a recording's page names it, to lead back there.
    const auto recording = recordingOf(request, "id", "code");
    if (!login.userId) {
        response.status = login.refused ? 429 : 403;
        const KwibbelPages::Context context = loginPageContext(request, response);
        const std::string failure =
            fromOurForm ? login.failure(context.texts) : context.texts.staleLoginForm;
        sendPage(request, response,
                 recording ? KwibbelPages::ownersRecording(shown(*recording), context, "", failure)
                           : KwibbelPages::login(context, failure));
        return;
    }
    const std::int32_t userId = *login.userId;
    response.setHeader("Set-Cookie", cookie(kSessionCookie, mStore.addSession(userId).token));
    // Only to the account's own pages, never to an address taken from the form.
    response.redirect(recording && recording->userId == userId ? ownersRecordingAddress(*recording)
                                                               : profileAddress(userId),
                      303);
}

// Back to the page the form was on, saying it saved: the recording's when the form named its
// code, else the account's.
void KwibbelServer::savedBackTo(const HttpRequest &request, const KwibbelSession &session,
                                HttpResponse &response)
{
    const auto recording = recordingOf(request, "id", "code");
    response.redirect(
        (recording ? ownersRecordingAddress(*recording) : profileAddress(session.userId)) +
            "&saved=1",
        303);
}

void KwibbelServer::titleChanged(const HttpRequest &request, HttpResponse &response)
{
    const auto session = formSession(request, response);
    if (!session)
        return;
    const std::string title = request.argument("title");
    if (KwibbelStore::hasDirectionControls(title)) {
        refuseDirectionControls(response, "title");
        return;
    }
    const auto id = parseNumber<std::int64_t>(request.argument("id"));
    if (!id || !mStore.setTitle(session->userId, *id, title)) {
        sendRecordingNotFound(response);
        return;
    }
    savedBackTo(request, *session, response);
}

void KwibbelServer::nameChanged(const HttpRequest &request, HttpResponse &response)
{
    const auto session = formSession(request, response);
    if (!session)
        return;
    std::string name = request.argument("name");
    std::erase_if(name, [](char c) { return std::uint8_t(c) < 0x20 || c == 0x7f; });
    if (name.size() > kMaxShownName) {
        response.status = 413;
        sendText(response, "Error: The name is too long.");
        return;
    }
    if (KwibbelStore::hasDirectionControls(name)) {
        refuseDirectionControls(response, "name");
        return;
    }
    mStore.setShownName(session->userId, name);
    response.redirect(profileAddress(session->userId) + "&saved=1", 303);
}

void KwibbelServer::removePressed(const HttpRequest &request, HttpResponse &response)
{
    const auto session = formSession(request, response);
    if (!session)
        return;
    // Only a recording of the session's own account.
    const auto id = parseNumber<std::int64_t>(request.argument("id"));
    const auto recordings = mStore.recordingsOf(session->userId);
    const auto found = std::find_if(recordings.begin(), recordings.end(),
                                    [&](const KwibbelRecording &own) { return id == own.id; });
    if (found == recordings.end() || !mStore.removeRecording(found->id, found->code)) {
        sendRecordingNotFound(response);
        return;
    }
    response.redirect(profileAddress(session->userId) + "&removed=1", 303);
}

void KwibbelServer::expiryChanged(const HttpRequest &request, HttpResponse &response)
{
    const auto session = formSession(request, response);
    if (!session)
        return;
    const std::string days = request.argument("days");
    const auto id = parseNumber<std::int64_t>(request.argument("id"));
    // Empty: the expiry set before stays.
    if (days != "" && days != "0" && days != "7" && days != "30") {
        response.status = 400;
        sendText(response, "Error: A link works always, or for 7 or 30 days.");
        return;
    }
    const std::int64_t expires =
        days.empty() || days == "0"
            ? 0
            : UtcTime::now() +
                  std::stoll(days) * std::chrono::milliseconds(std::chrono::days(1)).count();
    if (!id || (!days.empty() && !mStore.setExpiry(session->userId, *id, expires))) {
        sendRecordingNotFound(response);
        return;
    }
    savedBackTo(request, *session, response);
}

void KwibbelServer::logOutPressed(const HttpRequest &request, HttpResponse &response)
{
    const auto session = formSession(request, response);
    if (!session)
        return;
    // The session is ended in the store first, so its token is of no more use even if a browser
    // keeps the cookie.
    mStore.removeSession(session->token);
    // Max-Age=0 makes the browser drop the cookie. Name and path must be those it was set with, or
    // the old one would stay beside it.
    response.setHeader("Set-Cookie", cookie(kSessionCookie, "") + "; Max-Age=0");
    response.redirect(profileAddress(session->userId), 303);
}

void KwibbelServer::audioFile(const HttpRequest &request, HttpResponse &response)
{
    const auto recording = recordingOf(request, "id", "code");
    if (!recording) {
        sendRecordingNotFound(response);
        return;
    }
    if (recording->expiredAt(UtcTime::now())) {
        sendRecordingExpired(response);
        return;
    }
    if (request.argument("download") == "1") {
        const PageTexts &texts = PageTexts::forAcceptLanguage(request.header("Accept-Language"));
        response.setHeader(
            "Content-Disposition",
            attachment(KwibbelPages::displayTitle(*recording, texts), recording->created));
        response.setHeader("Vary", "Accept-Language");
    }
    sendFile(request, response, mStore.openAudio(recording->id), "audio/mpeg", kKeptAudio);
}

void KwibbelServer::waveformFile(const HttpRequest &request, HttpResponse &response)
{
    const auto recording = recordingOf(request, "id", "code");
    if (recording && recording->expiredAt(UtcTime::now())) {
        sendRecordingExpired(response);
        return;
    }
    if (recording)
        waitForPicture(request, *recording);
    if (!recording ||
        mWaveforms.picture(recording->id, recording->duration) != WaveformMaker::Picture::Ready) {
        sendRecordingNotFound(response);
        return;
    }
    sendFile(request, response, mStore.openWaveform(recording->id), "image/png", kKeptAudio);
}

void KwibbelServer::oembedAnswer(const HttpRequest &request, HttpResponse &response)
{
    // Only JSON, and only for the pages of this server as the public reaches it.
    const std::string format = request.argument("format");
    if (!format.empty() && format != "json") {
        response.status = 501;
        sendText(response, "Error: Only JSON is offered.");
        return;
    }
    const std::string url = request.argument("url");
    const std::string pagePrefix = publicBase() + std::string(RecordingLink::kPagePath) + "?";
    std::int32_t id = 0;
    std::int32_t code = 0;
    const auto recording = url.starts_with(pagePrefix) && ExtractRecIDRecCodeFromLink(url, id, code)
                               ? lookUp(request, id, code)
                               : std::nullopt;
    if (!recording) {
        sendRecordingNotFound(response);
        return;
    }
    if (recording->expiredAt(UtcTime::now())) {
        sendRecordingExpired(response);
        return;
    }
    const std::string json =
        KwibbelPages::oembed(shown(*recording, &request), pageContext(request));
    sendText(
        request, response, json, "application/json; charset=utf-8",
        HttpCaching::Validators{HttpCaching::etagOf(json), recording->created, kAskedPage, false});
}

void KwibbelServer::updateFile(HttpResponse &response)
{
    // Like the store's files, never through a link: it is served to anyone who asks.
    const auto drivers = mStore.dataFolder().existingFolder("drivers");
    const UniqueFd file = drivers ? drivers->openFile("osu.ini") : UniqueFd();
    std::string content;
    char buffer[16 * 1024];
    ssize_t got = 0;
    while (file && (got = ::read(file.get(), buffer, sizeof buffer)) > 0)
        content.append(buffer, std::size_t(got));
    if (!file || got < 0) {
        response.status = 404;
        sendText(response, "Error: No update file.");
        return;
    }
    sendText(response, content);
}

// The Host header is whatever the client sent, so it goes into an address only when the
// configuration lists it, and only while no public host is set. Otherwise the link names the
// server's public address.
std::string KwibbelServer::baseOf(const HttpRequest &request) const
{
    const std::string host = request.header("Host");
    const bool allowed =
        std::any_of(mConfig.allowedHosts.begin(), mConfig.allowedHosts.end(),
                    [&](const std::string &name) { return HeaderList::sameLetters(name, host); });
    if (mConfig.publicHost.empty() && allowed)
        return "http://" + host;
    return publicBase();
}

std::string KwibbelServer::publicBase() const
{
    std::string base = mConfig.publicHost;
    if (base.empty()) {
        // A colon in the host marks an IPv6 address, which needs brackets to keep the port apart:
        // "::1" and 8080 give "[::1]:8080".
        const bool ipv6 = mConfig.listenHost.find(':') != std::string::npos;
        base = (ipv6 ? "[" + mConfig.listenHost + "]" : mConfig.listenHost) + ":" +
               std::to_string(mConfig.listenPort);
    }
    if (!base.starts_with("http://") && !base.starts_with("https://"))
        base = "http://" + base;
    // The paths appended to this begin with a slash, so one left here would be doubled.
    while (base.ends_with('/'))
        base.pop_back();
    return base;
}

KwibbelPages::Context KwibbelServer::pageContext(const HttpRequest &request) const
{
    KwibbelPages::Context context{PageTexts::forAcceptLanguage(request.header("Accept-Language")),
                                  publicBase()};
    context.operatorName = mConfig.operatorName;
    context.operatorUrl = mConfig.operatorUrl;
    context.now = UtcTime::now();
    // What the form before did; only these words, never text from the address.
    if (request.argument("saved") == "1")
        context.notice = context.texts.saved;
    else if (request.argument("removed") == "1")
        context.notice = context.texts.removed;
    return context;
}

KwibbelPages::Context KwibbelServer::loginPageContext(const HttpRequest &request,
                                                      HttpResponse &response) const
{
    KwibbelPages::Context context = pageContext(request);
    // One token per browser, kept while it has one, so that a page opened twice can log in.
    context.loginToken = cookieValue(request, cookieName(kLoginCookie, publicBase()));
    if (!mStore.isLoginToken(context.loginToken)) {
        context.loginToken = mStore.newLoginToken();
        response.setHeader("Set-Cookie", cookie(kLoginCookie, context.loginToken));
    }
    return context;
}

std::string KwibbelServer::cookie(const char *name, const std::string &value) const
{
    // Secure where the public reaches the server over https (behind a TLS proxy), as the
    // prefix of its name requires.
    const std::string base = publicBase();
    const bool secure = base.starts_with("https://");
    return cookieName(name, base) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict" +
           (secure ? "; Secure" : "");
}

KwibbelPages::Shown KwibbelServer::shown(const KwibbelRecording &recording,
                                         const HttpRequest *waitFor)
{
    if (waitFor)
        waitForPicture(*waitFor, recording);
    return {recording,
            mWaveforms.picture(recording.id, recording.duration) == WaveformMaker::Picture::Ready};
}

void KwibbelServer::waitForPicture(const HttpRequest &request, const KwibbelRecording &recording)
{
    // Once: a request that waited (for this or its password check) goes on without it.
    if (request.waited.has_value() ||
        mWaveforms.picture(recording.id, recording.duration) != WaveformMaker::Picture::Coming)
        return;
    throw HttpWait{[this, id = recording.id](const std::function<void(std::any)> &done) {
        mWaveforms.whenDone(
            id, [done] { done(true); }, kPictureWait);
    }};
}

std::string KwibbelServer::link(const HttpRequest &request, const KwibbelRecording &recording) const
{
    return baseOf(request) +
           RecordingLink::address(RecordingLink::kPagePath, recording.id, recording.code);
}

// Missing or malformed numbers give nothing without being counted as a miss, since nothing was
// looked up.
std::optional<KwibbelRecording> KwibbelServer::recordingOf(const HttpRequest &request,
                                                           const char *idName, const char *codeName)
{
    const auto id = parseNumber<std::int64_t>(request.argument(idName));
    const auto code = parseNumber<std::int64_t>(request.argument(codeName));
    if (!id || !code)
        return std::nullopt;
    return lookUp(request, *id, *code);
}

std::optional<KwibbelRecording> KwibbelServer::lookUp(const HttpRequest &request, std::int64_t id,
                                                      std::int64_t code)
{
    const std::string client = clientOf(request.remoteAddress);
    if (const auto wait = mMisses.wait(client))
        throw TooManyMisses(std::chrono::ceil<std::chrono::seconds>(*wait));
    auto recording = mStore.findRecording(id, code);
    if (!recording)
        mMisses.missed(client);
    return recording;
}

// Guards the forms that change an account. When it returns nothing, the response already holds the
// 403 and the caller has only to return.
std::optional<KwibbelSession> KwibbelServer::formSession(const HttpRequest &request,
                                                         HttpResponse &response)
{
    auto session = sessionOf(request);
    // The cookie alone is not enough, because a browser adds it by itself; the token in the body
    // shows that the form came from a page made for this session.
    if (!session || formValue(request, "csrf") != session->csrf) {
        response.status = 403;
        sendText(response, "Error: Log in first.");
        return std::nullopt;
    }
    return session;
}

std::optional<KwibbelSession> KwibbelServer::sessionOf(const HttpRequest &request)
{
    const std::string token = cookieValue(request, cookieName(kSessionCookie, publicBase()));
    if (token.empty())
        return std::nullopt;
    return mStore.findSession(token, mConfig.sessionExpiry);
}

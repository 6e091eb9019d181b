#pragma once

#include "ServerReply.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

typedef void CURL;

// One libcurl easy handle, set up the way every transfer of the server client runs: the fixed
// user agent, fail-on-error, http and https only, the no-progress limit and the desktop's proxy.
// It also turns a failed transfer into the failure text the user sees and the log line, and
// owns the library's one-time initialisation that every transfer waits for.
class CurlEasy
{
public:
    static constexpr const char *kUserAgent = "My User Agent v1.0";
    static constexpr const char *kInitFailedText = "Error: HTPP client initialisation failed";
    static constexpr const char *kCancelledText = "Error: Cancelled by the user.";

    // Runs the library's one-time initialisation first when it has not run yet.
    CurlEasy();

    // False when libcurl could not create a handle.
    bool isValid() const { return mHandle != nullptr; }
    CURL *handle() const { return mHandle.get(); }

    // The options every transfer shares; url is sent as it stands. A Cancel of the work that
    // runs the transfer (WorkCancel) ends it within moments.
    void setCommonOptions(const QByteArray &url);

    // Sends the account's user name and password in an HTTP Basic Authorization header, never
    // in the address. Nothing is sent when user is empty.
    void setCredentials(const QString &user, const QString &password);

    // Performs the transfer. Nothing on success; otherwise the failure, whose text is also
    // logged under tag ("[HttpClient]" or "[HttpUpload]").
    std::optional<ServerReply> perform(const char *tag);
    // What perform() makes of libcurl's result code, for a caller that performs the transfer
    // itself to tell its own early end apart from a failure.
    std::optional<ServerReply> failureOf(int result, const char *tag);

    // "Error: Internal error (...)." with libcurl's own text for code.
    static QString internalErrorText(int code);

    // A transfer that moves no byte for this long ends with libcurl's time-out failure, and a
    // connection attempt is bounded the same way. 60 seconds unless a test shortens it.
    static void setNoProgressLimit(std::chrono::seconds limit);

    // -1 until libcurl's global initialisation has run, then its result (0 = success).
    static int globalInitResult();
    // The one-time initialisation; logs a failure.
    static void globalInit();
    // Runs globalInit unless it has run, exactly once even when two threads ask at once. A
    // failed initialisation is not repeated: no handle is made after it.
    static void ensureGlobalInit();

    // Applies the desktop's HTTP proxy for url, and its credentials from the keyring, to
    // handle; with no proxy for url the transfer connects directly.
    static void setupProxy(CURL *handle, const QByteArray &url);

private:
    struct Cleanup
    {
        void operator()(CURL *handle) const;
    };
    std::unique_ptr<CURL, Cleanup> mHandle;
};

#pragma once

#include "NetworkBackend.h"
#include "ServerReply.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

class NetworkBackend;

// One transfer of the server client, set up the way every transfer runs (HttpTransfer) and
// performed by the network plugin. It also turns a failed transfer into the failure text the
// user sees and the log line, and owns the library's one-time initialisation that every
// transfer waits for, which loads the plugin.
class CurlEasy
{
public:
    static constexpr const char *kUserAgent = HttpTransfer::kUserAgent;
    static constexpr const char *kInitFailedText = "Error: HTPP client initialisation failed";
    static constexpr const char *kCancelledText = "Error: Cancelled by the user.";

    // Runs the library's one-time initialisation first when it has not run yet.
    CurlEasy();

    // False when the network plugin could not be loaded or its initialisation failed.
    bool isValid() const { return mBackend != nullptr; }

    // A transfer of url, sent as it stands, with the options every transfer shares. A Cancel
    // of the work that runs it (WorkCancel) ends it within moments.
    static HttpTransfer transferOf(const QByteArray &url);

    // Performs transfer. Nothing on success; otherwise the failure, whose text is also logged
    // under tag ("[HttpClient]" or "[HttpUpload]").
    std::optional<ServerReply> perform(const HttpTransfer &transfer, const char *tag);
    // Performs transfer and says only what libcurl made of it, for a caller that tells its own
    // early end apart from a failure.
    HttpOutcome run(const HttpTransfer &transfer);
    // What perform() makes of an outcome.
    std::optional<ServerReply> failureOf(const HttpOutcome &outcome, const char *tag);

    // "Error: Internal error (...)." with libcurl's own text for code.
    static QString internalErrorText(int code);

    // A transfer that moves no byte for this long ends with libcurl's time-out failure, and a
    // connection attempt is bounded the same way. 60 seconds unless a test shortens it.
    static void setNoProgressLimit(std::chrono::seconds limit);

    // -1 until libcurl's global initialisation has run, then its result (0 = success).
    static int globalInitResult();
    // The one-time initialisation, the network plugin loaded first; logs a failure.
    static void globalInit();
    // Runs globalInit unless it has run, exactly once even when two threads ask at once. A
    // failed initialisation is not repeated: no transfer is made after it.
    static void ensureGlobalInit();

private:
    NetworkBackend *mBackend = nullptr;
};

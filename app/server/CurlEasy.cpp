#include "CurlEasy.h"

#include "Log.h"
#include "NetworkPlugin.h"
#include "WorkCancel.h"

// For libcurl's result codes only: the library itself is the network plugin's.
#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<long> noProgressSeconds{60};
std::atomic<int> globalInitStatus{-1};
std::mutex globalInitMutex;

QString failureTextForStatus(long status)
{
    switch (status) {
    case 400:
        return QStringLiteral("Error: Unintelligble request.");
    case 404:
        return QStringLiteral("Error: Requested URL not found.");
    case 405:
        return QStringLiteral("Error: Server does not support requested method.");
    case 500:
        return QStringLiteral("Error: Unknown server error.");
    case 503:
        return QStringLiteral("Error: Server capacity reached.");
    }
    return QStringLiteral("Error: Server request failed.");
}

// Failures of this computer (a file, memory, the address itself): another try would fail the
// same way. Every other failure of the transfer is the network's.
bool isLocalFailure(int result)
{
    switch (result) {
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
        return true;
    }
    return false;
}

} // namespace

CurlEasy::CurlEasy()
{
    ensureGlobalInit();
    if (globalInitStatus.load() == CURLE_OK)
        mBackend = NetworkPlugin::backend();
}

HttpTransfer CurlEasy::transferOf(const QByteArray &url)
{
    HttpTransfer transfer;
    transfer.url = url;
    transfer.noProgressSeconds = noProgressSeconds.load();
    transfer.cancelled = &WorkCancel::requested;
    return transfer;
}

std::optional<ServerReply> CurlEasy::perform(const HttpTransfer &transfer, const char *tag)
{
    return failureOf(run(transfer), tag);
}

HttpOutcome CurlEasy::run(const HttpTransfer &transfer)
{
    return mBackend->perform(transfer);
}

std::optional<ServerReply> CurlEasy::failureOf(const HttpOutcome &outcome, const char *tag)
{
    using Kind = ServerReply::Kind;
    if (outcome.code == CURLE_OK)
        return std::nullopt;
    if (outcome.code == CURLE_HTTP_RETURNED_ERROR) {
        const QString text = failureTextForStatus(outcome.status);
        Log::error(QStringLiteral("%1 Http error: %2 (%3)")
                       .arg(QLatin1String(tag))
                       .arg(outcome.status)
                       .arg(text));
        return ServerReply::failure(Kind::HttpStatus, text, outcome.status);
    }
    if (outcome.code == CURLE_ABORTED_BY_CALLBACK) {
        Log::info(QStringLiteral("%1 transfer cancelled by the user").arg(QLatin1String(tag)));
        return ServerReply::failure(Kind::Cancelled, QLatin1String(kCancelledText));
    }
    const QString text = internalErrorText(outcome.code);
    Log::error(QStringLiteral("%1 curl internal error: %2 %3")
                   .arg(QLatin1String(tag))
                   .arg(outcome.code)
                   .arg(text));
    return ServerReply::failure(isLocalFailure(outcome.code) ? Kind::Local : Kind::Network, text);
}

QString CurlEasy::internalErrorText(int code)
{
    NetworkBackend *backend = NetworkPlugin::backend();
    return QStringLiteral("Error: Internal error (%1).")
        .arg(backend ? backend->resultText(code) : QString::number(code));
}

void CurlEasy::setNoProgressLimit(std::chrono::seconds limit)
{
    noProgressSeconds.store(static_cast<long>(limit.count()));
}

int CurlEasy::globalInitResult()
{
    return globalInitStatus.load();
}

void CurlEasy::globalInit()
{
    NetworkBackend *backend = NetworkPlugin::backend();
    const int result = backend ? backend->globalInit() : int(CURLE_FAILED_INIT);
    globalInitStatus.store(result);
    if (result != CURLE_OK) {
        Log::error(
            QStringLiteral("[HttpUpload] curl global init error: %1 (%2)")
                .arg(result)
                .arg(backend ? backend->resultText(result) : QStringLiteral("no network plugin")));
    }
}

void CurlEasy::ensureGlobalInit()
{
    if (globalInitStatus.load() != -1)
        return;
    std::lock_guard lock(globalInitMutex);
    if (globalInitStatus.load() == -1)
        globalInit();
}

#include "OmvoLoginController.h"

#include "BackgroundJob.h"
#include "Dialogs.h"
#include "HttpClient.h"
#include "Log.h"
#include "OmvoPrefs.h"
#include "PasswordStore.h"
#include "ServerAddress.h"
#include "UserIdCodes.h"
#include "WaitPanel.h"
#include "WorkCancel.h"

#include <QCoreApplication>

#include <utility>

namespace {

OmvoLoginController *sharedController = nullptr;

// The two-argument form of arg fills both places in one pass. Chained calls would search the
// inserted user name again and could take an escape such as "%20" for a place marker.
QString loginAddress(const OmvoLoginController::Account &account)
{
    // Each value is escaped on its own, so that a "&" or "#" in a password stays in it.
    return ServerAddress::make(
        account.host,
        QStringLiteral("/omvomonitorserver/go.aspx?mode=get_user&login=%1"
                       "&password=%2")
            .arg(HttpClient::queryValue(account.user), HttpClient::queryValue(account.password)));
}

} // namespace

OmvoLoginController::OmvoLoginController(Dialogs &dialogs, WaitPanel &waitPanel)
    : mDialogs(dialogs), mWaitPanel(waitPanel)
{
    sharedController = this;
}

OmvoLoginController::~OmvoLoginController()
{
    // The job's callback captures this, so the job has to go before the members it uses.
    endBackground();
    // A controller made later may have taken the pointer over; then it stays.
    if (sharedController == this)
        sharedController = nullptr;
}

OmvoLoginController *OmvoLoginController::sharedInstance()
{
    return sharedController;
}

OmvoLoginController::Account OmvoLoginController::settingsAccount()
{
    return {OmvoPrefs::getTextForKey(OmvoPrefs::kServerHostName),
            OmvoPrefs::getTextForKey(OmvoPrefs::kUserName), PasswordStore::shared().password()};
}

OmvoLoginController::Reply OmvoLoginController::requestUserId(const Account &account)
{
    Reply reply;
    // A malformed host ends here with ok still false, before the password is put into any address.
    if (!ServerAddress::isValidHost(account.host)) {
        reply.text = ServerAddress::invalidHostText(account.host);
        return reply;
    }
    reply.ok = HttpClient::sendGetRequest(loginAddress(account), reply.text, false);
    // A reply that arrived in full counts even if a cancel was requested meanwhile.
    reply.cancelled = !reply.ok && WorkCancel::requested();
    return reply;
}

void OmvoLoginController::beginAttempt()
{
    // The old job goes first, so that its result cannot log the user in again after the reset
    // below.
    endBackground();
    std::lock_guard lock(mMutex);
    // Only the user id is cleared. Host, user name and password keep the values of the last
    // success, so getServer still answers while logged out.
    userId.reset();
}

void OmvoLoginController::apply(const Account &account, const Reply &reply)
{
    // The four values change under one lock, so currentLogin cannot pair a new user id with an old
    // host. On failure nothing is stored, and the user id stays empty from beginAttempt.
    if (reply.ok) {
        std::lock_guard lock(mMutex);
        userId = reply.text;
        m_server = account.host;
        m_login = account.user;
        m_password = account.password;
        return;
    }
    if (!reply.cancelled)
        Log::info(QStringLiteral("Login to %1 failed: %2").arg(account.host, reply.text));
}

void OmvoLoginController::loginProcess(bool interactive)
{
    beginAttempt();
    const Account account = settingsAccount();
    const auto reply = std::make_shared<Reply>();
    // The attempt's own context: a later attempt drops it, and with it this one's result.
    mInteractive = std::make_unique<QObject>();
    mWaitPanel.start(
        QCoreApplication::translate("OmvoLoginController", "Logging in to %1…").arg(account.host),
        [account, reply] { *reply = requestUserId(account); }, mInteractive.get(),
        [this, account, reply, interactive](bool finished) {
            // Its wait is still delivering: the context goes once that has returned.
            mInteractive.release()->deleteLater();
            if (!finished)
                reply->cancelled = true;
            apply(account, *reply);
            if (reply->ok || !interactive || reply->cancelled) {
                emit loginFinished();
                return;
            }
            // The attempt ends once its alert is closed.
            mDialogs.alert(QCoreApplication::translate("OmvoLoginController", "Error"), reply->text,
                           QString(), this, [this] { emit loginFinished(); });
        });
}

void OmvoLoginController::loginInBackground()
{
    beginAttempt();
    // The keyring may wait for the user to unlock it: the login begins once it has answered.
    mWaitingForPassword = true;
    mPasswordWait = PasswordStore::shared().whenKnown(this, [this] {
        mWaitingForPassword = false;
        requestInBackground();
    });
}

void OmvoLoginController::requestInBackground()
{
    // The account is read here, on the main thread; only the transfer runs in the background.
    const Account account = settingsAccount();
    using Attempt = std::pair<Account, Reply>;
    mBackground = BackgroundJob::start<Attempt>(
        [account] {
            Reply reply;
            if (account.complete())
                reply = requestUserId(account);
            return Attempt{account, reply};
        },
        [this](const Attempt &attempt) {
            mBackground.reset();
            apply(attempt.first, attempt.second);
            emit loginFinished();
        });
}

void OmvoLoginController::endBackground()
{
    // A later attempt takes over: the one under way is cancelled and its result forgotten.
    if (std::exchange(mWaitingForPassword, false))
        disconnect(mPasswordWait);
    mBackground.reset();
    mInteractive.reset();
}

QString OmvoLoginController::profileAddress() const
{
    // While logged out, the codes are those of an empty user id.
    return ServerAddress::make(
        getServer(),
        QStringLiteral("/profile.aspx?%1").arg(profileCodes(getUserId().value_or(QString()))));
}

QString OmvoLoginController::profileCodes(const QString &userId)
{
    std::int32_t c1 = 0;
    std::int32_t c2 = 0;
    EncodeUserId(userId.toStdString(), c1, c2);
    return QStringLiteral("c1=%1&c2=%2").arg(c1).arg(c2);
}

std::optional<OmvoLoginController::Login> OmvoLoginController::currentLogin() const
{
    std::lock_guard lock(mMutex);
    if (!userId)
        return std::nullopt;
    return Login{m_server, *userId, m_login, m_password};
}

// mMutex is not recursive: calling this or another locking getter while holding it would deadlock.
std::optional<QString> OmvoLoginController::getUserId() const
{
    std::lock_guard lock(mMutex);
    return userId;
}

QString OmvoLoginController::getServer() const
{
    std::lock_guard lock(mMutex);
    return m_server;
}

QString OmvoLoginController::getLogin() const
{
    std::lock_guard lock(mMutex);
    return m_login;
}

QString OmvoLoginController::getPassword() const
{
    std::lock_guard lock(mMutex);
    return m_password;
}

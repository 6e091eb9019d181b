#include "UserMessages.h"

#include "DesktopNotifications.h"
#include "DesktopServices.h"
#include "Log.h"
#include "OmvoAudioController.h"
#include "OmvoTabController.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

namespace {
const QString kCopyLink = QStringLiteral("copy-link");
const QString kOpen = QStringLiteral("open");
} // namespace

UserMessages::UserMessages(OmvoTabController &tab, DesktopNotifications &notifications)
    : mTab(tab), mNotifications(notifications)
{
}

void UserMessages::show(const QString &message)
{
    Log::info(message);
    if (mNotifications.notify(QGuiApplication::applicationDisplayName(), message))
        return;
    QSystemTrayIcon *tray = mTab.statusItem();
    if (tray && tray->isVisible())
        tray->showMessage(QGuiApplication::applicationDisplayName(), message);
}

bool UserMessages::tell(const QString &title, const QString &message)
{
    Log::info(QStringLiteral("%1: %2").arg(title, message));
    return mNotifications.notify(title, message);
}

void UserMessages::offerLink(const QString &text)
{
    const bool shown = mNotifications.notify(
        tr("The link to your recording"), text, {{kCopyLink, tr("Copy link")}},
        [this, text](const QString &key, const QString &token) {
            if (key == kCopyLink)
                copyWhenActive(text, token);
        });
    if (shown)
        return;
    // Without a notification server the window comes to the front, on its Recordings page,
    // and the link is copied once it has the focus.
    Log::warning(QStringLiteral("No notification server to offer the link: the window opens"));
    mTab.tabRecordings();
    copyWhenActive(text, QString());
}

bool UserMessages::offer(const QString &message, const QString &actionLabel,
                         std::function<void()> action)
{
    Log::info(message);
    return mNotifications.notify(
        QGuiApplication::applicationDisplayName(), message, {{kOpen, actionLabel}},
        [action = std::move(action)](const QString &key, const QString &token) {
            if (key != kOpen)
                return;
            useActivationToken(token);
            action();
        });
}

// Qt's Wayland window hands the token to the compositor when it next asks to be activated.
void UserMessages::useActivationToken(const QString &token)
{
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

void UserMessages::copyWhenActive(const QString &text, const QString &activationToken)
{
    useActivationToken(activationToken);
    mTab.openOmvoMonitor();
    if (QGuiApplication::focusWindow()) {
        copy(text);
        return;
    }
    // Copied once a window of ours has the focus, or after the wait all the same: the copy
    // itself tells whether the desktop took it. The wait's connections go with it.
    auto *wait = new QTimer(this);
    wait->setSingleShot(true);
    const auto copyOnce = [this, text, wait] {
        qGuiApp->disconnect(wait);
        wait->disconnect();
        wait->deleteLater();
        copy(text);
    };
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, wait, [copyOnce](QWindow *window) {
        if (window)
            copyOnce();
    });
    connect(wait, &QTimer::timeout, wait, copyOnce);
    wait->start(kActivationWaitMs);
}

void UserMessages::copy(const QString &text)
{
    DesktopServices::copyText(text, this, [this](bool taken) {
        show(taken ? OmvoAudioController::pasteYourselfText()
                   : tr("The desktop did not let %1 put the link on the clipboard.")
                         .arg(QGuiApplication::applicationDisplayName()));
    });
}

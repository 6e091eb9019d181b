#include "DesktopServices.h"

#include "ClipboardFetchWatch.h"
#include "CompositorRoundTrip.h"
#include "DesktopSession.h"
#include "Log.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <memory>

namespace {

// How long a paste waits for the application in front to fetch the text before Return is sent
// all the same.
constexpr int kFetchWaitMs = 1000;
// How long, and how often, the paste waits for the focus to settle on another program.
constexpr int kFocusWaitMs = 1000;
constexpr int kFocusPollMs = 20;

// The paste whose Return is still to come.
std::unique_ptr<ClipboardFetchWatch> pendingFetch;
quint64 pasteCount = 0;

// xdg-email's status when no mail program can take the message.
constexpr int kNoMailProgram = 3;

void logMailFailure(int status)
{
    if (status == kNoMailProgram || status == ENOENT)
        Log::warning(QStringLiteral("attachFiles: cannot find default email application, error %1")
                         .arg(status));
    else
        Log::warning(QStringLiteral("attachFiles: failed to open the e-mail application, error %1")
                         .arg(status));
}

Display *x11Display(QString *why)
{
    switch (DesktopSession::current()) {
    case DesktopSession::Kind::X11:
        break;
    case DesktopSession::Kind::XWayland:
        *why = QStringLiteral("this is a Wayland session, which keys sent through Xwayland "
                              "do not reach");
        return nullptr;
    default:
        *why = QStringLiteral("the session is not an X11 session (%1)")
                   .arg(QGuiApplication::platformName());
        return nullptr;
    }
    Display *display = DesktopSession::x11Display();
    if (!display) {
        *why = QStringLiteral("there is no X11 display");
        return nullptr;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        *why = QStringLiteral("the X server has no XTEST extension");
        return nullptr;
    }
    return display;
}

// Presses the keys in order, then releases them in reverse order.
bool sendKeys(const char *what, std::initializer_list<KeySym> keys)
{
    QString why;
    Display *display = x11Display(&why);
    if (!display) {
        Log::warning(QStringLiteral("Cannot send %1 to the application in front: %2")
                         .arg(QLatin1String(what), why));
        return false;
    }
    for (KeySym key : keys)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
    XFlush(display);
    return true;
}

} // namespace

int DesktopServices::attachFiles(const QStringList &paths)
{
    QStringList arguments;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            Log::warning(
                QStringLiteral("Failed to convert file \"%1\" to a file reference, error %2")
                    .arg(path)
                    .arg(info.exists() ? EACCES : ENOENT));
            continue;
        }
        arguments << QStringLiteral("--attach") << info.absoluteFilePath();
    }

    // The mail program may keep running: it is not waited for. The process object belongs to
    // the application and goes when the command has ended.
    auto *process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process,
                     [process](int status, QProcess::ExitStatus exit) {
                         if (exit != QProcess::NormalExit)
                             logMailFailure(-1);
                         else if (status != 0)
                             logMailFailure(status);
                         process->deleteLater();
                     });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral("xdg-email"), arguments);
    if (!process->waitForStarted()) {
        logMailFailure(ENOENT);
        delete process;
        return ENOENT;
    }
    return 0;
}

bool DesktopServices::moveToTrash(const QString &path, QString *error)
{
    QFile file(path);
    if (file.moveToTrash())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool DesktopServices::openWithDefaultApplication(const QString &path)
{
    // xdg-open picks the desktop's handler for the file's type, on every platform plugin.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

void DesktopServices::setClipboardText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void DesktopServices::copyText(const QString &text, QObject *context,
                               std::function<void(bool)> taken)
{
    setClipboardText(text);
    CompositorRoundTrip::then(context, [text, taken = std::move(taken)] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Where the platform knows owners (X11, Wayland) the selection must still be ours;
        // elsewhere the text read back must be the link.
        const bool owned =
            clipboard->ownsClipboard() || DesktopSession::current() == DesktopSession::Kind::Other;
        const bool ok = owned && clipboard->text() == text;
        if (!ok)
            Log::warning(QStringLiteral("The desktop did not take the text onto the clipboard"));
        taken(ok);
    });
}

bool DesktopServices::sendPaste()
{
    return sendKeys("Ctrl+V", {XK_Control_L, XK_v});
}

bool DesktopServices::sendReturn()
{
    return sendKeys("Return", {XK_Return});
}

namespace {

// Whether the keyboard focus is on a window of another program: not nobody's, not the root's
// and not one of ours.
bool focusIsElsewhere(Display *display)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(display))
        return false;
    const QWindowList windows = QGuiApplication::allWindows();
    return std::none_of(windows.cbegin(), windows.cend(), [focus](const QWindow *window) {
        return window->handle() && window->winId() == focus;
    });
}

void finishPaste(quint64 paste)
{
    if (paste != pasteCount || !pendingFetch)
        return;
    pendingFetch.reset();
    DesktopServices::sendReturn();
}

void pasteWhenFocusSettles(quint64 paste, bool thenReturn, int triesLeft)
{
    if (paste != pasteCount)
        return;
    QString why;
    Display *display = x11Display(&why);
    if (!display)
        return;
    if (triesLeft > 0 && !focusIsElsewhere(display)) {
        QTimer::singleShot(kFocusPollMs, QCoreApplication::instance(),
                           [=] { pasteWhenFocusSettles(paste, thenReturn, triesLeft - 1); });
        return;
    }
    // Watching starts before the keys go: a quick application asks at once.
    if (thenReturn)
        pendingFetch =
            std::make_unique<ClipboardFetchWatch>(display, [paste] { finishPaste(paste); });
    DesktopServices::sendPaste();
    if (thenReturn)
        QTimer::singleShot(kFetchWaitMs, QCoreApplication::instance(),
                           [paste] { finishPaste(paste); });
}

} // namespace

bool DesktopServices::pasteIntoFront(bool thenReturn)
{
    // An earlier paste still waiting gets its Return first, so the keys keep their order.
    finishPaste(pasteCount);
    QString why;
    if (!x11Display(&why)) {
        Log::warning(QStringLiteral("Cannot send Ctrl+V to the application in front: %1").arg(why));
        return false;
    }
    pasteWhenFocusSettles(++pasteCount, thenReturn, kFocusWaitMs / kFocusPollMs);
    return true;
}

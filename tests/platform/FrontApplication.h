#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The application in front as its own process, dying with the test: it takes the keyboard focus
// and says, a line each, what reached it. By default the X11 client PasteTarget, run under a
// private X server; waylandWindow() is a plain window for a Wayland compositor; textField() is a
// real toolkit's text field, with the toolkit as its first option ("gtk" or "tk").
class FrontApplication
{
public:
    static QString pasteTarget();
    static QString waylandWindow();
    static QString textField();

    // Starts it with its options and waits until it has the focus; started() says whether it
    // got there.
    explicit FrontApplication(const QStringList &options = {},
                              const QString &program = pasteTarget());
    // Closes its input, which ends it.
    ~FrontApplication();
    FrontApplication(const FrontApplication &) = delete;
    FrontApplication &operator=(const FrontApplication &) = delete;

    bool started() const { return mStarted; }
    // Runs the event loop (this program serves the paste) until it has said `count` lines in
    // all, at most for `limit` ms; false when it has not.
    bool waitForLines(qsizetype count, int limit = 10000);
    // What it has said since it had the focus.
    const QStringList &lines() const { return mLines; }
    // Its own complaints, for a failure's message.
    QString errors();

private:
    void readLines();

    QProcess mProcess;
    QStringList mLines;
    bool mStarted = false;
};

#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The X11 application in front (PasteTarget) as its own process, dying with the test: it takes
// the keyboard focus and says, a line each, what reached it. Run it under a private X server.
class FrontApplication
{
public:
    // Starts it with its options and waits until it has the focus; started() says whether it
    // got there.
    explicit FrontApplication(const QStringList &options = {});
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

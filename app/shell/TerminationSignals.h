#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so that the program
// saves what it must as when the user chooses Quit. The handler only writes a byte to a pipe;
// the quit happens on the main thread.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    TerminationSignals();
    ~TerminationSignals() override;

private:
    std::unique_ptr<QSocketNotifier> mNotifier;
};

#pragma once

#include <QCommandLineParser>
#include <QString>

class QCoreApplication;

// The options every program of the desktop takes: --help and --version, answered without a
// display (before the application object exists) and ending the program, and --verbose, which
// shows the log on standard error.
class ProgramOptions
{
public:
    ProgramOptions(const char *name, const char *version, const QString &description);

    // Before the application object: answers --help and --version, and ends the program then.
    void answerHelpAndVersion(int argc, char *argv[]);
    // With the application object: reads the options (an unknown one ends the program with
    // its usage) and turns the log on standard error on for --verbose.
    void process(const QCoreApplication &app);

private:
    QCommandLineParser mParser;
    QCommandLineOption mVerbose;
    const char *mName;
    const char *mVersion;
};

/*
 * Sets up one command-line parser and runs it either early, in a short-lived core application for
 * help and version, or later with the program's own application object.
 */
#include "ProgramOptions.h"

#include "Log.h"

#include <QCoreApplication>

#include <cstring>

ProgramOptions::ProgramOptions(const char *name, const char *version, const QString &description)
    : mVerbose(QStringLiteral("verbose"),
               QCoreApplication::translate("ProgramOptions", "Show the log on standard error.")),
      mName(name), mVersion(version)
{
    mParser.setApplicationDescription(description);
    mParser.addHelpOption();
    mParser.addVersionOption();
    mParser.addOption(mVerbose);
}

void ProgramOptions::answerHelpAndVersion(int argc, char *argv[])
{
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        // Whole words are compared, so with other arguments no temporary application is built.
        for (const char *option : {"-h", "--help", "--help-all", "-v", "--version"})
            asked = asked || std::strcmp(argv[i], option) == 0;
    }
    if (!asked)
        return;
    // A core application is enough to answer, and needs no display; process() ends the program.
    QCoreApplication app(argc, argv);
    // The parser takes the name and version it prints from these application properties, so they
    // must be set before process().
    QCoreApplication::setApplicationName(QLatin1String(mName));
    QCoreApplication::setApplicationVersion(QLatin1String(mVersion));
    mParser.process(app);
}

void ProgramOptions::process(const QCoreApplication &app)
{
    mParser.process(app);
    Log::setVerbose(mParser.isSet(mVerbose));
}

#include "Encoders.h"

#include "Log.h"
#include "OmvoPrefs.h"
#include "WorkCancel.h"

#include <QProcess>

namespace {

// Words separated by runs of spaces; tabs and line ends only count as separators around the
// words, a tab inside a word stays part of it. No quoting.
QStringList splitParameters(const QString &parameters)
{
    QStringList words;
    qsizetype at = 0;
    const auto isBlank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\r');
    };
    for (;;) {
        while (at < parameters.size() && isBlank(parameters.at(at)))
            ++at;
        if (at == parameters.size())
            return words;
        qsizetype end = parameters.indexOf(QLatin1Char(' '), at);
        if (end < 0)
            end = parameters.size();
        words.append(parameters.mid(at, end - at));
        at = end;
    }
}

QString describe(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted.append(QLatin1Char('"') + argument + QLatin1Char('"'));
    return QLatin1Char('(') + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

int externalEncodeFileToMP3(const QString &inputPath, const QString &outputPath)
{
    return ExternalEncoderCommand::fromSettings().run(inputPath, outputPath);
}

ExternalEncoderCommand ExternalEncoderCommand::fromSettings()
{
    return {OmvoPrefs::getTextForKey(OmvoPrefs::kPathToExecutable),
            OmvoPrefs::getTextForKey(OmvoPrefs::kAdditionalParameters)};
}

int ExternalEncoderCommand::run(const QString &inputPath, const QString &outputPath) const
{
    QStringList arguments = splitParameters(parameters);
    arguments << inputPath << outputPath;
    Log::info(
        QStringLiteral("About to launch \"%1\" with param %2").arg(program, describe(arguments)));

    int result = -1;
    QProcess process;
    // The encoder talks to the terminal or log of this program, so its output never fills a
    // pipe nobody reads.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments);
    bool cancelled = false;
    if (process.waitForStarted(-1)) {
        // A program that never ends is ended by the user's Cancel.
        while (!process.waitForFinished(100) && process.state() != QProcess::NotRunning) {
            if (WorkCancel::requested()) {
                cancelled = true;
                process.kill();
                process.waitForFinished(-1);
                break;
            }
        }
    }
    if (cancelled) {
        Log::info(QStringLiteral("The external encoder was cancelled"));
    } else if (process.error() == QProcess::FailedToStart) {
        Log::error(QStringLiteral("Exception \"%1\" \"%2\"")
                       .arg(QStringLiteral("QProcess::FailedToStart"), process.errorString()));
    } else if (process.exitStatus() == QProcess::CrashExit) {
        Log::error(QStringLiteral("Exception \"%1\" \"%2\"")
                       .arg(QStringLiteral("QProcess::Crashed"), process.errorString()));
    } else {
        result = process.exitCode();
    }
    Log::info(QStringLiteral("externalEncodeFileToMP3 result %1").arg(result));
    return result;
}

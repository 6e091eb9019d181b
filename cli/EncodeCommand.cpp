#include "CliCommand.h"
#include "Encoders.h"
#include "StatusCode.h"

#include <QFile>

#include <optional>

namespace {

// Why an encoder failed, in words: the encoder's own diagnostic where it printed one.
QString failure(bool external, int code)
{
    const QByteArray step = StatusCode::lastStep();
    if (!step.isEmpty())
        return QString::fromLocal8Bit(step);
    if (external) {
        return code < 0 ? QStringLiteral("the encoder program cannot be started or crashed")
                        : QStringLiteral("the encoder program exited with status %1").arg(code);
    }
    switch (code) {
    case -81:
        return QStringLiteral("the output file cannot be opened");
    case -1:
        return QStringLiteral("no MP3 encoder can be made");
    case 1:
        return QStringLiteral("the input cannot be read or encoded");
    default:
        return QStringLiteral("the encoder refused its settings (code %1)").arg(code);
    }
}

} // namespace

// After the encoder's own diagnostics, one line that names the files and the reason; status 1.
int encodeCommand(const QStringList &args)
{
    if (args.size() != 3)
        return Cli::fail(QStringLiteral("usage: encode {mp3|mp3-hq|wav|wav-hq|external} IN OUT"));
    const QString &kind = args.at(0);
    const bool external = kind == QLatin1String("external");
    // The built-in encoders go by the names of the encodings they make.
    const std::optional<AudioEncoding> encoding = AudioEncoding::named(kind);
    if (!external && !encoding)
        return Cli::fail(QStringLiteral("unknown encoder '%1'").arg(kind));
    StatusCode::clearLastStep();
    const int result = external
                           ? externalEncodeFileToMP3(args.at(1), args.at(2))
                           : builtInEncoder(*encoding)(QFile::encodeName(args.at(1)).constData(),
                                                       QFile::encodeName(args.at(2)).constData());
    std::fflush(stdout);
    if (result != 0) {
        return Cli::fail(QStringLiteral("cannot encode %1 into %2: %3")
                             .arg(args.at(1), args.at(2), failure(external, result)));
    }
    return 0;
}

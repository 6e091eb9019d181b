#include "CliCommand.h"
#include "Encoders.h"

#include <QFile>

namespace {

struct Encoder
{
    const char *name;
    int (*encode)(const char *inputPath, const char *outputPath);
};

constexpr Encoder kEncoders[] = {
    {"mp3", encode_file_to_mp3},
    {"mp3-hq", encode_file_to_mp3_hq},
    {"wav", encode_file_to_wav},
    {"wav-hq", encode_file_to_wav_hq},
};

} // namespace

// Exits with the encoder's own result (as the shell sees it, modulo 256).
int encodeCommand(const QStringList &args)
{
    if (args.size() != 3)
        return Cli::fail(QStringLiteral("usage: encode {mp3|mp3-hq|wav|wav-hq|external} IN OUT"));
    const QString &kind = args.at(0);
    if (kind == QLatin1String("external"))
        return externalEncodeFileToMP3(args.at(1), args.at(2));
    for (const Encoder &encoder : kEncoders) {
        if (kind == QLatin1String(encoder.name)) {
            const int result = encoder.encode(QFile::encodeName(args.at(1)).constData(),
                                              QFile::encodeName(args.at(2)).constData());
            std::fflush(stdout);
            return result;
        }
    }
    return Cli::fail(QStringLiteral("unknown encoder '%1'").arg(kind));
}

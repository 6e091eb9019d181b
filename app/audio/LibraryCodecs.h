/*
 * Declares the Qt plugin object behind CodecBackend; Q_INTERFACES is what lets qobject_cast turn
 * the loaded object into that interface, and without it the cast would give nullptr.
 */
#pragma once

#include "CodecBackend.h"

#include <QObject>

// The plugin that encodes and measures with LAME, libsndfile and libsoxr.
class LibraryCodecs : public QObject, public CodecBackend
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CodecBackend_iid)
    Q_INTERFACES(CodecBackend)

public:
    int encodeFile(FileEncoding encoding, const char *inputPath, const char *outputPath,
                   QByteArray *step) override;
    unsigned int mp3Duration(const char *path) override;
    std::unique_ptr<CodecStream> mp3Stream(LameEncoder::Quality quality, Mp3Resampling resampling,
                                           Sink sink) override;
};

#pragma once

#include "LameEncoder.h"

#include <QByteArray>
#include <QString>
#include <QtPlugin>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

// How a take's MP3 stream brings the capture's rate to the encoder's.
enum class Mp3Resampling
{
    // libsoxr, as the encoders of a finished capture file resample: the Save modes' file.
    Converter,
    // From 44100 Hz, the mean of every four samples (other rates use the converter): the parts
    // of a record-and-upload take.
    QuarterAt44100,
};

// The built-in encodings of a finished capture file.
enum class FileEncoding
{
    Mp3,
    Mp3High,
    Wav,
    WavHigh,
};

// One take's MP3 encoder as the codecs plugin makes it; Mp3Stream says what each call does.
class CodecStream
{
public:
    virtual ~CodecStream() = default;

    virtual int status() const = 0;
    virtual uint64_t frames() const = 0;
    virtual uint32_t rate() const = 0;
    virtual const QString &error() const = 0;
    virtual bool encode(const int16_t *samples, size_t frames, uint32_t rate) = 0;
    virtual bool finish() = 0;
    virtual void writeTag(FILE *file) = 0;
};

// The codecs as the program sees them. They live in a plugin of their own (the only code that
// maps LAME, libsndfile with its format libraries and libsoxr), loaded at the first take or
// file that needs them, so that the tray program starts and idles without them. Any thread may
// use it.
class CodecBackend
{
public:
    using Sink = std::function<bool(const unsigned char *bytes, size_t size)>;

    virtual ~CodecBackend() = default;

    // Encodes a finished capture file as encode_file_to_mp3 and its kin do. The plugin keeps
    // its own record of the last diagnostic: its step is put in *step (empty when none).
    virtual int encodeFile(FileEncoding encoding, const char *inputPath, const char *outputPath,
                           QByteArray *step) = 0;
    // As GetMp3FileDuration.
    virtual unsigned int mp3Duration(const char *path) = 0;
    virtual std::unique_ptr<CodecStream> mp3Stream(LameEncoder::Quality quality,
                                                   Mp3Resampling resampling, Sink sink) = 0;
};

#define CodecBackend_iid "org.omvo.CodecBackend/1.0"
Q_DECLARE_INTERFACE(CodecBackend, CodecBackend_iid)

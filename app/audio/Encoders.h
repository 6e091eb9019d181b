#pragma once

#include "AudioEncoding.h"

#include <QString>

// The encoders of a finished capture file. Each takes the input AIFF path and the output path,
// keeps no state between calls and returns 0 on success.

// MP3, mono, from 11025 Hz input at LAME's default constant bitrate. On failure: -1 no encoder
// handle, LAME's code when it refuses the settings, -81 the output cannot be opened, 1 the
// input cannot be opened or read (or the encoder fails).
int encode_file_to_mp3(const char *inputPath, const char *outputPath);
// As encode_file_to_mp3, from 22050 Hz input in average-bitrate mode between 8 and 24 kbit/s.
int encode_file_to_mp3_hq(const char *inputPath, const char *outputPath);
// WAV, 16-bit little-endian mono PCM at 11025 Hz, replacing an existing file; 1 on any failure.
int encode_file_to_wav(const char *inputPath, const char *outputPath);
// As encode_file_to_wav at 22050 Hz.
int encode_file_to_wav_hq(const char *inputPath, const char *outputPath);
// Runs the program of the "Path to executable" setting with the words of "Additional
// parameters", then the input and output paths, without a shell, and returns its exit status;
// -1 when it cannot be started or does not exit normally.
int externalEncodeFileToMP3(const QString &inputPath, const QString &outputPath);
// The external encoder as the settings name it, read where the settings live (the main
// thread), to be run anywhere.
struct ExternalEncoderCommand
{
    QString program;
    QString parameters;
    static ExternalEncoderCommand fromSettings();
    // As externalEncodeFileToMP3; a Cancel of the work that runs it (WorkCancel) ends the
    // program, and the result is then -1.
    int run(const QString &inputPath, const QString &outputPath) const;
};

using BuiltInEncoder = int (*)(const char *inputPath, const char *outputPath);
// The built-in encoder that makes files of an encoding. Whether the external encoder makes the
// MP3 encodings instead is the caller's choice.
BuiltInEncoder builtInEncoder(const AudioEncoding &encoding);

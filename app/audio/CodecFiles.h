#pragma once

#include "LameEncoder.h"

// The codecs plugin's encoders of a finished capture file and its MP3 measure, which the
// program reaches as encode_file_to_mp3, its kin and GetMp3FileDuration (Encoders.h, Mp3Info.h
// say what each returns).
namespace CodecFiles {

int encodeMp3(const char *inputPath, const char *outputPath, LameEncoder::Quality quality);
// 16-bit mono WAV at rate.
int encodeWav(const char *inputPath, const char *outputPath, int rate);
unsigned int mp3Duration(const char *path);

} // namespace CodecFiles

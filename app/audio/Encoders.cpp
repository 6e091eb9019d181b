/*
 * Picks an encoder by format, then quality; every format other than Wav gets MP3.
 */
#include "Encoders.h"

BuiltInEncoder builtInEncoder(const AudioEncoding &encoding)
{
    if (encoding.format() == AudioEncoding::Format::Wav)
        return encoding.isHighQuality() ? encode_file_to_wav_hq : encode_file_to_wav;
    return encoding.isHighQuality() ? encode_file_to_mp3_hq : encode_file_to_mp3;
}

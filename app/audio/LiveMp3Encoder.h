#pragma once

#include "CaptureListener.h"
#include "Mp3Stream.h"
#include "StdioFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Encodes a take into MP3 while it is being captured, so that at the stop only the encoder's
// remainder is left. It listens to the capture file: every block the capture writes is
// converted and encoded at once, on the capture's writer thread, into an unnamed temporary
// file; finish() writes the MP3 file. The file is the same, byte for byte, as the one
// encode_file_to_mp3 (or encode_file_to_mp3_hq) makes of the finished capture file, so that
// encoder stays the authority: when anything fails here, nothing is printed and the caller
// encodes the capture file again.
class LiveMp3Encoder : public CaptureListener
{
public:
    explicit LiveMp3Encoder(LameEncoder::Quality quality);
    ~LiveMp3Encoder() override;
    LiveMp3Encoder(const LiveMp3Encoder &) = delete;
    LiveMp3Encoder &operator=(const LiveMp3Encoder &) = delete;

    LameEncoder::Quality quality() const { return mStream.quality(); }
    // Frames of the capture encoded so far; read it once the capture has ended.
    uint64_t framesEncoded() const { return mStream.frames(); }

    void captured(const int16_t *samples, size_t frames, uint32_t rate) override;
    void captureEnded() override { mEnded = true; }

    // Once the capture has ended: encodes the remainder and writes the MP3 file at outputPath,
    // replacing one that is there. False, with the reason in *why, when anything failed on the
    // way.
    bool finish(const QByteArray &outputPath, QString *why);

private:
    bool append(const unsigned char *bytes, size_t size);
    bool fail(const QString &why);
    bool writeOutput(const QByteArray &outputPath);

    StdioFile mEncoded;
    Mp3Stream mStream;
    bool mEnded = false;
    QString mFailure;
};

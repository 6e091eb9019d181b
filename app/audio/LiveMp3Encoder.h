#pragma once

#include "LameEncoder.h"
#include "StdioFile.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RateConverter;

// Encodes a take into MP3 while it is being captured, so that at the stop only the last
// stretch is left to encode. A thread of its own follows the growing capture file and encodes
// every stretch that has arrived into an unnamed temporary file; finish() encodes the rest and
// writes the MP3 file. The file is the same, byte for byte, as the one encode_file_to_mp3 (or
// encode_file_to_mp3_hq) makes of the finished capture file, so that encoder stays the authority:
// when anything fails here, nothing is printed and the caller encodes the capture file again.
class LiveMp3Encoder
{
public:
    // Starts following the capture file at capturePath, which capture has already created.
    LiveMp3Encoder(const QByteArray &capturePath, LameEncoder::Quality quality);
    // Stops following; what was encoded is dropped.
    ~LiveMp3Encoder();
    LiveMp3Encoder(const LiveMp3Encoder &) = delete;
    LiveMp3Encoder &operator=(const LiveMp3Encoder &) = delete;

    const QByteArray &capturePath() const { return mCapturePath; }
    LameEncoder::Quality quality() const { return mLame.quality(); }
    // Frames of the capture file encoded so far.
    uint64_t framesEncoded() const { return mFramesEncoded.load(); }

    // Once the capture file is closed: encodes what is left and writes the MP3 file at
    // outputPath, replacing one that is there. False, with the reason in *why, when anything
    // failed on the way.
    bool finish(const QByteArray &outputPath, QString *why);

private:
    void follow();
    void stopFollowing();
    // Encodes the frames that have arrived since the last pass; the last pass, after the
    // capture file was closed, also the rest the rate converter holds.
    bool encodeArrived(bool last);
    bool readFrames(uint64_t first, size_t count);
    bool encodeSamples();
    bool append(const unsigned char *bytes, size_t size);
    bool fail(const QString &why);
    bool writeOutput(const QByteArray &outputPath);

    QByteArray mCapturePath;
    LameEncoder mLame;
    int mCapture = -1;
    StdioFile mEncoded;
    std::unique_ptr<RateConverter> mConverter;
    std::vector<int16_t> mRaw;
    std::vector<float> mInput;
    std::vector<int16_t> mSamples;
    std::atomic<uint64_t> mFramesEncoded{0};
    QString mFailure; // written by the thread, read after it ended

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    std::thread mThread;
};

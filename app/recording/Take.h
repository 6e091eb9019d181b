#pragma once

#include "AudioEncoding.h"
#include "Encoders.h"
#include "LameEncoder.h"
#include "OmvoLoginController.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

// One take as its press made it: the button and press style, the mode, the capture's paths and
// gain, the encoding and encoder, the account, the start time, and every setting the take acts
// on later. It is read from the settings once, at the press, and carried through capture,
// encoding, upload and delivery, so that settings changed during a take (in the window or by
// omvoctl) apply from the next take on.
struct Take
{
    // The number of the take since the program started: news of an earlier take is told apart.
    uint64_t number = 0;
    // 'A' or 'B', and whether the button acts on its release (click style).
    char side = 'A';
    bool clickStyle = false;
    // 0 Save, 1 Attach, 2 Save as, 3 Record and upload.
    int mode = 0;

    QString folder;
    QString capturePath;
    QString runningMarkerPath;
    // The catalogue's gain for the default input at the press; 0 scales nothing.
    double gain = 0;

    AudioEncoding encoding = AudioEncoding::of(1);
    // The external encoder makes the MP3 file instead of the built-in one.
    std::optional<ExternalEncoderCommand> externalEncoder;
    QString fileNamePrefix;
    int fileNameFormat = 0;
    int minimumSeconds = 1;
    bool preview = true;
    bool insertNewLine = true;

    // The login a record-and-upload take goes to; none while logged out.
    std::optional<OmvoLoginController::Login> account;
    std::chrono::steady_clock::time_point startedAt;

    struct Press
    {
        char side = 'A';
        bool clickStyle = false;
        int mode = 0;
    };
    // The take of a press now, by the settings as they are.
    static Take fromSettings(const Press &press);

    // The capture file and marker of a recordings folder.
    static QString capturePathIn(const QString &folder);
    static QString runningMarkerPathIn(const QString &folder);

    // The built-in MP3 encoder's quality when it makes the take's file; none when a WAV
    // encoding or the external encoder makes it.
    std::optional<LameEncoder::Quality> builtInMp3Quality() const;
    // A new path for the take's recording in its folder, by its name format; listedPaths are
    // the names taken already.
    QString newOutputPath(const QStringList &listedPaths) const;
};

#pragma once

#include <QString>

#include <memory>

struct ca_context;

// The desktop's alert sound, played through libcanberra (event "bell") on the sound server's
// default output. Where the desktop has no sound theme, a short generated tone is played
// instead, so that the user always hears something.
class AlertSound
{
public:
    AlertSound();
    ~AlertSound();
    AlertSound(const AlertSound &) = delete;
    AlertSound &operator=(const AlertSound &) = delete;

    // Starts the sound without waiting for it to end. False (and the reason in *error) when
    // neither the theme's sound nor the tone could be played.
    bool play(QString *error = nullptr);

private:
    bool open(QString *error);
    void close();
    int playBell();
    // The generated tone as a WAV file, written once into the runtime folder.
    QString toneFile();

    ca_context *mContext = nullptr;
    QString mToneFile;
};

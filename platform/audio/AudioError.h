#pragma once

#include <QMetaType>
#include <QString>

// The outcome of an audio-system call: 0 on success, else the sound server's error code (or -1
// where it gives none) with a text a person can read.
struct AudioError
{
    int code = 0;
    QString text;

    bool ok() const { return code == 0; }
};

Q_DECLARE_METATYPE(AudioError)

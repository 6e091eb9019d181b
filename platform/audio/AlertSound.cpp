/*
 * Plays the desktop's bell through libcanberra, or a generated tone when the bell cannot be
 * played. play() opens the context when there is none, replaces it once if the connection was
 * lost, and falls back to the file from toneFile(). Context and file are kept between calls, and
 * the destructor releases both.
 */
#include "AlertSound.h"

#include "Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <canberra.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr uint32_t kToneRate = 44100;
constexpr double kToneSeconds = 0.15;
constexpr double kToneHertz = 880.0;

// WAV numbers have the low byte first, whatever the machine's own order: 0x1234 is written as 34
// 12.
void put16(QByteArray &out, uint16_t value)
{
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>(value >> 8));
}

void put32(QByteArray &out, uint32_t value)
{
    put16(out, static_cast<uint16_t>(value & 0xffff));
    put16(out, static_cast<uint16_t>(value >> 16));
}

// A sine with a short fade in and out (no click), 16-bit mono WAV.
QByteArray toneWav()
{
    // 44100 × 0.15 gives 6615 frames, or 13230 bytes of samples; the fade is 220 frames, about 5
    // ms.
    const auto frames = static_cast<uint32_t>(kToneRate * kToneSeconds);
    const uint32_t fade = kToneRate / 200;
    QByteArray samples;
    for (uint32_t i = 0; i < frames; ++i) {
        // Half of full scale, so samples stay within about ±16384 and fit 16 bits. In the fade,
        // frame 0 has gain 0 and frame 110 has 0.25.
        double gain = 0.5;
        if (i < fade)
            gain *= static_cast<double>(i) / fade;
        else if (frames - i < fade)
            gain *= static_cast<double>(frames - i) / fade;
        const double value =
            gain * std::sin(2 * std::numbers::pi * kToneHertz * i / kToneRate) * 32767.0;
        // The sample is made signed first and then unsigned, which keeps its bits: -1 is written
        // as 0xffff.
        put16(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))));
    }
    QByteArray wav("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, and with
    // 13230 bytes of samples 13266.
    put32(wav, 36 + static_cast<uint32_t>(samples.size()));
    wav.append("WAVEfmt ");
    put32(wav, 16);
    put16(wav, 1); // PCM
    put16(wav, 1); // mono
    put32(wav, kToneRate);
    // Bytes per second: 44100 frames of 2 bytes make 88200. The next two fields, bytes per frame
    // and bits per sample, must agree with it.
    put32(wav, kToneRate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav.append("data");
    put32(wav, static_cast<uint32_t>(samples.size()));
    return wav + samples;
}

QString canberraError(int code)
{
    return QString::fromUtf8(ca_strerror(code));
}

} // namespace

AlertSound::AlertSound() = default;

AlertSound::~AlertSound()
{
    close();
    if (!mToneFile.isEmpty())
        QFile::remove(mToneFile);
}

bool AlertSound::open(QString *error)
{
    if (mContext)
        return true;
    if (int code = ca_context_create(&mContext); code < 0) {
        mContext = nullptr;
        if (error)
            *error = canberraError(code);
        return false;
    }
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    ca_context_change_props(mContext, CA_PROP_APPLICATION_NAME,
                            name.isEmpty() ? "omvo" : name.constData(), nullptr);
    if (int code = ca_context_open(mContext); code < 0) {
        if (error)
            *error = canberraError(code);
        // A context that did not open is destroyed, so a non-null mContext means an open one and
        // the next call starts afresh.
        ca_context_destroy(mContext);
        mContext = nullptr;
        return false;
    }
    return true;
}

QString AlertSound::toneFile()
{
    // The file is looked for each time, because it may have been removed since; it is then written
    // again.
    if (!mToneFile.isEmpty() && QFile::exists(mToneFile))
        return mToneFile;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The process id keeps programs that run at the same time from sharing, and deleting, one
    // file.
    QFile file(QStringLiteral("%1/%2-alert-%3.wav")
                   .arg(folder, QCoreApplication::applicationName())
                   .arg(QCoreApplication::applicationPid()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(toneWav()) < 0)
        return {};
    // Kept until the destructor, not deleted after use: playing goes on after ca_context_play()
    // has returned.
    mToneFile = file.fileName();
    return mToneFile;
}

void AlertSound::close()
{
    if (mContext)
        ca_context_destroy(mContext);
    mContext = nullptr;
}

int AlertSound::playBell()
{
    return ca_context_play(mContext, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION,
                           "Test sound", nullptr);
}

bool AlertSound::play(QString *error)
{
    if (!open(error))
        return false;
    int code = playBell();
    if (code == CA_ERROR_STATE || code == CA_ERROR_DISCONNECTED) {
        // The sound server went away since the context was opened (it may have restarted):
        // the context stays broken, so a new one is made.
        Log::info(QStringLiteral("Reconnecting the alert sound (%1)").arg(canberraError(code)));
        close();
        if (!open(error))
            return false;
        // Tried again just once; if the new context fails too, the tone below is the last resort.
        code = playBell();
    }
    if (code >= 0)
        return true;
    // The bell's failure is only logged. The caller's error is filled in only if the tone fails as
    // well.
    Log::warning(QStringLiteral("The desktop's alert sound cannot be played (%1); playing a "
                                "tone instead")
                     .arg(canberraError(code)));
    const QString tone = toneFile();
    if (tone.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot write the tone file");
        return false;
    }
    // The encoded name is a temporary that lives until the end of this call, so its pointer must
    // not be kept.
    code = ca_context_play(mContext, 0, CA_PROP_MEDIA_FILENAME, QFile::encodeName(tone).constData(),
                           nullptr);
    if (code < 0 && error)
        *error = canberraError(code);
    return code >= 0;
}

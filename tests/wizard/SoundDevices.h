#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

// Sound devices that the test adds to the private sound server (tests/support/with-pulse with
// OMVO_PULSE_DEVICES=none) with pactl, each carrying a name and USB ids as udev would fill
// them. Every module it loads is unloaded when it goes.
class SoundDevices
{
public:
    SoundDevices();
    ~SoundDevices();
    SoundDevices(const SoundDevices &) = delete;
    SoundDevices &operator=(const SoundDevices &) = delete;

    struct Ids
    {
        uint16_t vendor = 0;
        uint16_t product = 0;
    };
    // A microphone fed through a FIFO (s16le mono at 44100 Hz); returns the FIFO's path.
    QString addSource(const QByteArray &id, const QString &description, Ids ids);
    // An output that plays into nothing; its monitor records what it plays.
    void addSink(const QByteArray &id, const QString &description, Ids ids, int channels = 2);
    // Takes a device off the server, as unplugging it would.
    void remove(const QByteArray &id);

    // pactl with these arguments; its standard output, or a test failure.
    static QString pactl(const QStringList &arguments);
    static QString defaultSource();
    static QString defaultSink();

private:
    QString mFolder;
    struct Module
    {
        QByteArray device;
        QString index;
    };
    QList<Module> mModules;
};

// Writes a square wave of one amplitude into a FIFO at the pace of a real microphone, from its
// own thread, until it is stopped or given another amplitude.
class ToneFeeder
{
public:
    explicit ToneFeeder(const QString &fifo);
    ~ToneFeeder();
    ToneFeeder(const ToneFeeder &) = delete;
    ToneFeeder &operator=(const ToneFeeder &) = delete;

    // Full scale is 1; the square wave's RMS is its amplitude.
    void setAmplitude(double amplitude) { mAmplitude.store(amplitude); }

private:
    void run(int fd);

    std::atomic<double> mAmplitude{0.0};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

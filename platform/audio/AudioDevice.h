#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

enum class AudioSide
{
    Input,
    Output
};

// One device of one side as the sound server lists it.
struct AudioDevice
{
    QByteArray id; // the server's name for it (what setting the default takes)
    QString name;  // "device.product.name", else the description: what the catalogue compares
    // "device.vendor.id" and "device.product.id" (hex, filled by udev for USB sound devices);
    // 0 when the device does not carry them.
    uint16_t usbVendor = 0;
    uint16_t usbProduct = 0;
    uint32_t index = 0;
    uint32_t rate = 0; // nominal sample rate
    uint8_t channels = 0;
    bool hasStream = false; // it carries audio on this side
    // The monitor of an output: an input that carries what the output plays, and the output's
    // properties (its USB ids too). Listed, but never a microphone and never the product's.
    bool monitor = false;
    bool canBeDefault = false; // monitors of outputs are listed but are no microphones
    bool isDefault = false;
    bool muted = false;
    // The server stopped using the device: suspended by a user or by the server, or the device
    // could not be opened because another program holds it.
    bool suspended = false;
    // Its active port reports nothing plugged in (a jack without a plug).
    bool unplugged = false;
};

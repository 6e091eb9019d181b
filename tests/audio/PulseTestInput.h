#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The private sound server's test input (tests/support/with-pulse): a pipe source whose FIFO
// takes the samples that become the default input.
namespace PulseTestInput {

uint32_t rate();
// Writes the samples into the FIFO and returns once the server has read all of them and
// passed them on to the record streams.
void feed(const std::vector<int16_t> &samples);
// Makes a source of the server the default input with pactl and waits until the server reports
// it: PipeWire's session manager applies a new default a moment later. False when it does not.
bool setDefaultSource(const QString &name);

} // namespace PulseTestInput

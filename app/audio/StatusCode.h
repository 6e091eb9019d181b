#pragma once

#include <QByteArray>

#include <cstdint>

// Diagnostics of the audio engine on standard error, as every caller of the engine expects them.
namespace StatusCode {

// A status code as four quoted characters when all four bytes are printable ('wht?'), else as
// a signed decimal number.
QByteArray format(int32_t code);
// "Error: <step> (<formatted code>)" on standard error.
void printError(const char *step, int32_t code);
// "An unknown error occurred" on standard error.
void printUnknownError();

// The step of the last error printed on this thread ("opening x.aiff: Format not recognised."),
// for callers that report a failure in words of their own; empty when none since the last clear.
QByteArray lastStep();
void clearLastStep();
// Takes the step of an error printed elsewhere (the codecs plugin keeps a record of its own).
void setLastStep(const QByteArray &step);

} // namespace StatusCode

/*
 * Formats status codes, prints errors and remembers the last step separately for each thread, so a
 * failure on one thread does not replace another's.
 */
#include "StatusCode.h"

#include <cctype>
#include <cstdio>

namespace {
thread_local QByteArray tLastStep;
}

namespace StatusCode {

QByteArray format(int32_t code)
{
    // The bytes are taken from highest to lowest: 0x7768743F gives 'wht?'.
    const auto bits = static_cast<uint32_t>(code);
    QByteArray chars;
    for (int shift = 24; shift >= 0; shift -= 8)
        chars.append(static_cast<char>((bits >> shift) & 0xff));
    for (char c : chars) {
        // One unprintable byte makes the whole code decimal: 2 has the bytes 0, 0, 0, 2 and
        // becomes "2".
        if (!std::isprint(static_cast<unsigned char>(c)))
            return QByteArray::number(code);
    }
    return '\'' + chars + '\'';
}

void printError(const char *step, int32_t code)
{
    std::fprintf(stderr, "Error: %s (%s)\n", step, format(code).constData());
    // The text is copied, so the caller's buffer may go away afterwards.
    tLastStep = step;
}

void printUnknownError()
{
    std::fputs("An unknown error occurred\n", stderr);
    tLastStep = "an unknown error occurred";
}

QByteArray lastStep()
{
    return tLastStep;
}

void clearLastStep()
{
    tLastStep.clear();
}

void setLastStep(const QByteArray &step)
{
    tLastStep = step;
}

} // namespace StatusCode

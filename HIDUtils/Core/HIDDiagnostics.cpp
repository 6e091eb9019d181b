/*
 * Formats printf-style pieces and joins them per thread until a line break completes a debug line.
 */
#include "HIDDiagnostics.h"

#include "Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void hidPrint(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring consumes a va_list, so the second pass needs its own.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);

    // Each thread's unfinished line waits for its line break.
    thread_local std::string pending;
    // Printing "a" and then "b\nc" logs "ab" and keeps "c" waiting.
    pending += text;
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        Log::debug(QString::fromLocal8Bit(pending.data(), qsizetype(end)));
        pending.erase(0, end + 1);
    }
}

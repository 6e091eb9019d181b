#pragma once

// The device service's diagnostics (devices found, matched, opened, their buttons): debug lines
// of the log's "omvo.device" category, shown on standard error with --verbose or
// QT_LOGGING_RULES="omvo.device.debug=true". A line may be printed in pieces; it is logged
// when its line break comes.
void hidPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));

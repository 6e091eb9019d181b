#pragma once

// The device service's diagnostics on standard output, flushed line by line so that they keep
// their place among the output of the program that loads the library.
void hidPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));

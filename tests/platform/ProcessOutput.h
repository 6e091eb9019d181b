#pragma once

#include <functional>

class QProcess;

// Runs the event loop until `done` holds, asked at once and after each output of `process`, or
// until the process ended or `limit` ms passed; the last answer of `done`. Woken by the output
// itself, so that a time measured around this ends with it.
bool waitForOutput(QProcess &process, const std::function<bool()> &done, int limit);

#pragma once

#include <QStringList>

// Sends standard output (the file descriptor, so that every writer is caught) to a temporary
// file until finish(), which gives back the lines written meanwhile.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    QStringList finish();

private:
    int mSaved = -1;
    int mFile = -1;
};

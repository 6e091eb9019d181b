/*
 * Redirects descriptor 1 to an unlinked temporary file until finish() restores it; a negative
 * mSaved makes a second finish() return an empty list.
 */
#include "StdoutCapture.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    char name[] = "/tmp/omvo-stdout.XXXXXX";
    mFile = mkstemp(name);
    if (mFile < 0)
        std::abort();
    unlink(name);
    // Text buffered earlier belongs to the old output, not the file.
    std::fflush(stdout);
    mSaved = dup(STDOUT_FILENO);
    dup2(mFile, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    finish();
}

QStringList StdoutCapture::finish()
{
    if (mSaved < 0)
        return {};
    std::fflush(stdout);
    dup2(mSaved, STDOUT_FILENO);
    close(mSaved);
    mSaved = -1;

    QByteArray text;
    char buffer[4096];
    ssize_t got = 0;
    lseek(mFile, 0, SEEK_SET);
    while ((got = read(mFile, buffer, sizeof buffer)) > 0)
        text.append(buffer, got);
    close(mFile);
    mFile = -1;
    // A final newline yields a last empty entry.
    return QString::fromLocal8Bit(text).split(QLatin1Char('\n'));
}

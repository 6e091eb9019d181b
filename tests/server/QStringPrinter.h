#pragma once

#include <QString>

#include <ostream>

// Lets googletest show texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

#pragma once

#include <QString>

#include <ostream>

// Lets googletest show texts in failure messages.
inline std::ostream &operator<<(std::ostream &out, const QString &text)
{
    return out << '"' << text.toStdString() << '"';
}

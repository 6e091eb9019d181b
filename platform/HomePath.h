#pragma once

#include <QString>

// Paths as the user reads them: the home folder at the front written as "~".
namespace HomePath {
QString abbreviate(const QString &path);
} // namespace HomePath

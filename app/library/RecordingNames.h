#pragma once

#include "AudioEncoding.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// How new recordings are named: the extension of the chosen encoding, a name in the
// recordings folder by date or by the lowest free number, and the path of a Save-as choice.
namespace RecordingNames {

// The smallest non-negative number that no listed name of the form
// <prefix><number>.<anything> uses; the prefix is compared without regard to letter case.
int lowestFreeNumber(const QStringList &paths, const QString &prefix);

// <folder>/<prefix><%Y%m%d%H%M%S of now>.<extension> for format 0 (with "-2", "-3"… added
// while that name is listed or a file has it), <folder>/<prefix><lowest number that no listed
// name and no file of the folder uses>.<extension> for any other format.
QString outputPath(const QString &folder, const QString &prefix, int format,
                   const AudioEncoding &encoding, const QDateTime &now,
                   const QStringList &listedPaths);
// outputPath for now with the recordings folder, prefix and encoding of the settings.
QString nextOutputPath(int format, const QStringList &listedPaths);

// The path chosen in a save dialog, with ".<extension>" appended unless it already ends in
// exactly that extension.
QString withExtension(const QString &chosen, const QString &extension);

} // namespace RecordingNames

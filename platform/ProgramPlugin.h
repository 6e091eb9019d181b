#pragma once

#include <QString>

class QObject;

// The programs' plugins (omvo_network, omvo_codecs, omvo_preview) live in the libraries' folder,
// found from the program's own folder, so that the build tree and the installed layout look
// alike and the command line and the tests find them as the tray program does.
namespace ProgramPlugin {

// Where the plugin `name` is, also without a QCoreApplication.
QString path(const QString &name);
// Loads the plugin `name` and keeps it for the process's life (a worker thread may still use
// it while the program ends); its root object, or nullptr with the reason logged as about
// `what` ("the codecs"). It may be called from any thread.
QObject *load(const QString &name, const QString &what);

} // namespace ProgramPlugin

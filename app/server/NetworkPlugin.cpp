#include "NetworkPlugin.h"

#include "Log.h"
#include "NetworkBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QThread>

#include <mutex>

namespace {

NetworkBackend *load()
{
    // The program's own folder, also without a QCoreApplication (the tests' and the command
    // line's folders are the tray program's siblings).
    const QString programFolder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    const QString path =
        QDir(programFolder).filePath(QStringLiteral(OMVO_PLUGIN_DIR_FROM_BIN "/omvo_network"));
    // Never unloaded: a transfer may still run on a job thread while the program ends.
    static QPluginLoader loader(path);
    QObject *root = loader.instance();
    auto *backend = qobject_cast<NetworkBackend *>(root);
    if (!backend) {
        Log::error(QStringLiteral("The network cannot be loaded: %1").arg(loader.errorString()));
        return nullptr;
    }
    // Loaded on whichever thread made the first transfer, which may end; it takes no events.
    if (QCoreApplication *app = QCoreApplication::instance();
        app && root->thread() != app->thread())
        root->moveToThread(app->thread());
    return backend;
}

} // namespace

namespace NetworkPlugin {

NetworkBackend *backend()
{
    static std::once_flag once;
    static NetworkBackend *loaded = nullptr;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

} // namespace NetworkPlugin

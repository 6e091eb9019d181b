#include "ProgramPlugin.h"

#include "Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QThread>

#include <map>
#include <memory>
#include <mutex>

namespace ProgramPlugin {

QString path(const QString &name)
{
    const QString programFolder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    return QDir(programFolder).filePath(QStringLiteral(OMVO_PLUGIN_DIR_FROM_BIN "/") + name);
}

QObject *load(const QString &name, const QString &what)
{
    // Kept for the process's life, and never unloaded: deleting a loader leaves its plugin.
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<QPluginLoader>> loaders;
    std::lock_guard lock(mutex);
    std::unique_ptr<QPluginLoader> &loader = loaders[name];
    if (!loader)
        loader = std::make_unique<QPluginLoader>(path(name));
    QObject *root = loader->instance();
    if (!root) {
        Log::error(QStringLiteral("%1 cannot be loaded: %2").arg(what, loader->errorString()));
        return nullptr;
    }
    // Loaded on whichever thread needed it first, which may end; it takes no events.
    if (QCoreApplication *app = QCoreApplication::instance();
        app && root->thread() != app->thread())
        root->moveToThread(app->thread());
    return root;
}

} // namespace ProgramPlugin

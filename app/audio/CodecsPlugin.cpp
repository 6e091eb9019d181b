#include "CodecsPlugin.h"

#include "CodecBackend.h"
#include "Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QThread>

#include <mutex>

namespace {

CodecBackend *load()
{
    // The program's own folder, also without a QCoreApplication (the tests' and the command
    // line's folders are the tray program's siblings).
    const QString programFolder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    const QString path =
        QDir(programFolder).filePath(QStringLiteral(OMVO_PLUGIN_DIR_FROM_BIN "/omvo_codecs"));
    // Never unloaded: an encoder may still run on a worker thread while the program ends.
    static QPluginLoader loader(path);
    QObject *root = loader.instance();
    auto *backend = qobject_cast<CodecBackend *>(root);
    if (!backend) {
        Log::error(QStringLiteral("The codecs cannot be loaded: %1").arg(loader.errorString()));
        return nullptr;
    }
    // Loaded on whichever thread needed them first, which may end; it takes no events.
    if (QCoreApplication *app = QCoreApplication::instance();
        app && root->thread() != app->thread())
        root->moveToThread(app->thread());
    return backend;
}

} // namespace

namespace CodecsPlugin {

CodecBackend *backend()
{
    static std::once_flag once;
    static CodecBackend *loaded = nullptr;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

} // namespace CodecsPlugin

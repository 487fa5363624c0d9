/*
 * Looks up functions exported by plug-ins, loading each library on first use and keeping it in one
 * process-wide table.
 */
#include "Platform/Core/PlugIns.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QHash>
#include <QLibrary>

#include <memory>
#include <mutex>

namespace Platform::PlugIns {

QFunctionPointer resolve(const QString& fileName, const char* symbol) {
    static std::mutex mutex;
    // Never unloaded: what they map keeps threads and state of its own.
    static QHash<QString, std::shared_ptr<QLibrary>> loaded;
    // Held through load() as well, so code that runs while a library loads must not call resolve.
    std::lock_guard lock(mutex);
    std::shared_ptr<QLibrary>& plugIn = loaded[fileName];
    if (!plugIn) {
        plugIn =
            std::make_shared<QLibrary>(Bundle::main().pluginsPath() + QLatin1Char('/') + fileName);
        plugIn->setLoadHints(QLibrary::PreventUnloadHint);
    }
    // A library that failed to load stays in the table unloaded, so a later call for the same file
    // tries again.
    if (!plugIn->isLoaded() && !plugIn->load()) {
        log(QStringLiteral("The plug-in %@ could not be loaded: %@"), fileName,
            plugIn->errorString());
        return nullptr;
    }
    const QFunctionPointer function = plugIn->resolve(symbol);
    if (!function)
        log(QStringLiteral("The plug-in %@ lacks %@: %@"), fileName, QString::fromLatin1(symbol),
            plugIn->errorString());
    return function;
}

} // namespace Platform::PlugIns

/*
 * Finds the program's folders from the path of the running executable and offers them through one
 * lazily built main bundle. A mutex-guarded state holds the identity and an optional root; main()
 * builds the bundle from them on first use, and the setters drop it so that the next main() builds
 * it afresh. A reference got from main() therefore ends at the next setter call, which is why the
 * identity belongs at start-up. The folder getters only join strings onto the root, while
 * helperExecutable also looks at the disk.
 */
#include "Platform/Core/Bundle.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace Platform {

namespace {

// Symbolic links are resolved, so a program started through a link elsewhere still finds the tree
// it is installed in.
QString runningExecutable() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

struct MainBundle {
    std::mutex mutex;
    std::unique_ptr<Bundle> bundle;
    QString identifier = QStringLiteral("com.Korvane.Vistrel2019");
    QString name = QStringLiteral("Vistrel 2019");
    QString version = QStringLiteral("2019.0");
    QString rootOverride;
};

MainBundle& mainState() {
    static MainBundle state;
    return state;
}

} // namespace

Bundle::Bundle(const QString& root) : m_root(QDir::cleanPath(root)) {}

const Bundle& Bundle::main() {
    MainBundle& state = mainState();
    std::lock_guard lock(state.mutex);
    if (!state.bundle) {
        QString root = state.rootOverride;
        if (root.isEmpty()) {
            QDir folder = QFileInfo(runningExecutable()).absoluteDir();
            // Login items sit one folder deeper than the other helpers: libexec/LoginItems/.
            if (folder.dirName() == QLatin1String("LoginItems"))
                folder.cdUp();
            // For /opt/app/libexec/LoginItems/agent the folder is /opt/app/libexec by now, and the
            // constructor's cleanPath folds the ".." added here into /opt/app; /opt/app/bin/tool
            // gives the same root.
            root = folder.absoluteFilePath(QStringLiteral(".."));
        }
        state.bundle = std::make_unique<Bundle>(root);
        state.bundle->m_identifier = state.identifier;
        state.bundle->m_name = state.name;
        state.bundle->m_version = state.version;
    }
    return *state.bundle;
}

void Bundle::setMainIdentity(const QString& identifier, const QString& name,
                             const QString& version) {
    MainBundle& state = mainState();
    std::lock_guard lock(state.mutex);
    state.identifier = identifier;
    state.name = name;
    state.version = version;
    state.bundle.reset();
}

void Bundle::setMainRoot(const QString& root) {
    MainBundle& state = mainState();
    std::lock_guard lock(state.mutex);
    state.rootOverride = root;
    state.bundle.reset();
}

QString Bundle::executablePath() const {
    return runningExecutable();
}

QString Bundle::resourcesPath() const {
    return m_root + QStringLiteral("/share/") + QLatin1String(kAppDirectoryName) +
           QStringLiteral("/Resources");
}

QString Bundle::resourcePath(const QString& relative) const {
    return resourcesPath() + QLatin1Char('/') + relative;
}

QString Bundle::libexecPath() const {
    return m_root + QStringLiteral("/libexec");
}

QString Bundle::pluginsPath() const {
    return m_root + QStringLiteral("/lib/") + QLatin1String(kAppDirectoryName) +
           QStringLiteral("/PlugIns");
}

QString Bundle::iconPath() const {
    return m_root + QStringLiteral("/share/icons/hicolor/scalable/apps/") +
           QLatin1String(kIconName) + QStringLiteral(".svg");
}

QString Bundle::helperExecutable(const QString& name) const {
    // libexec/ is searched first and wins when both folders hold the name; isFile() keeps out
    // directories, which usually carry the execute permission too.
    for (const QString& folder : {libexecPath(), libexecPath() + QStringLiteral("/LoginItems")}) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

} // namespace Platform

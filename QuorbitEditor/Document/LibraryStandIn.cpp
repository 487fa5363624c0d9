#include "QuorbitEditor/Document/LibraryStandIn.h"

#include "Platform/Core/FileSystem.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"

#include <QFileInfo>
#include <QLabel>

QString LibraryStandIn::copyURLIntoLibraryWithFileURL(const QString& path) {
    const QFileInfo info(path);
    const QString target =
        AutoSaveDirectoryHelper::autosaveURLWithFilename(info.completeBaseName(), info.suffix());
    if (target.isEmpty() || !Platform::FileSystem::copyFile(path, target))
        return {};
    return target;
}

QStringList LibraryStandIn::importFileURLsIntoLibraryWithFileURLs(const QStringList& paths) {
    QStringList imported;
    for (const QString& path : paths) {
        const QString copy = copyURLIntoLibraryWithFileURL(path);
        if (!copy.isEmpty())
            imported.append(copy);
    }
    return imported;
}

LibraryStandIn::~LibraryStandIn() {
    delete m_view.data();
}

QWidget* LibraryStandIn::view() {
    if (!m_view) {
        auto* page = new QLabel(QObject::tr("Vistrel Library"));
        page->setObjectName(QStringLiteral("LibraryView"));
        page->setAlignment(Qt::AlignCenter);
        m_view = page;
    }
    return m_view;
}

void LibraryStandIn::openLibrary() {
    m_events.append(QStringLiteral("open"));
    m_loaded = true;
}

void LibraryStandIn::selectItemWithURLs(const QStringList& paths) {
    m_events.append(QStringLiteral("select ") + paths.join(QLatin1Char('|')));
}

void LibraryStandIn::activateSearchField() {
    m_events.append(QStringLiteral("search"));
}

void LibraryStandIn::importTranslation() {
    m_events.append(QStringLiteral("import translation"));
}

void LibraryStandIn::copy() {
    m_events.append(QStringLiteral("copy"));
}

void LibraryStandIn::copyAll() {
    m_events.append(QStringLiteral("copy all"));
}

void LibraryStandIn::share() {
    m_events.append(QStringLiteral("share"));
}

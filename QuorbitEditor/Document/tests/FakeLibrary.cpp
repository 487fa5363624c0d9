#include "QuorbitEditor/Document/tests/FakeLibrary.h"

#include "Platform/Core/FileSystem.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"

#include <QFileInfo>
#include <QLabel>

QString FakeLibrary::copyURLIntoLibraryWithFileURL(const QString& path) {
    const QFileInfo info(path);
    const QString target =
        AutoSaveDirectoryHelper::autosaveURLWithFilename(info.completeBaseName(), info.suffix());
    if (target.isEmpty() || !Platform::FileSystem::copyFile(path, target))
        return {};
    return target;
}

QStringList FakeLibrary::importFileURLsIntoLibraryWithFileURLs(const QStringList& paths) {
    QStringList imported;
    for (const QString& path : paths) {
        const QString copy = copyURLIntoLibraryWithFileURL(path);
        if (!copy.isEmpty())
            imported.append(copy);
    }
    return imported;
}

FakeLibrary::~FakeLibrary() {
    delete m_view.data();
}

QWidget* FakeLibrary::view() {
    if (!m_view) {
        auto* page = new QLabel(QObject::tr("Vistrel Library"));
        page->setObjectName(QStringLiteral("LibraryView"));
        page->setAlignment(Qt::AlignCenter);
        m_view = page;
    }
    return m_view;
}

void FakeLibrary::openLibrary() {
    m_events.append(QStringLiteral("open"));
    m_loaded = true;
}

void FakeLibrary::selectItemWithURLs(const QStringList& paths) {
    m_events.append(QStringLiteral("select ") + paths.join(QLatin1Char('|')));
}

void FakeLibrary::activateSearchField() {
    m_events.append(QStringLiteral("search"));
}

void FakeLibrary::importTranslation() {
    m_events.append(QStringLiteral("import translation"));
}

void FakeLibrary::copy() {
    m_events.append(QStringLiteral("copy"));
}

void FakeLibrary::copyAll() {
    m_events.append(QStringLiteral("copy all"));
}

void FakeLibrary::share() {
    m_events.append(QStringLiteral("share"));
}

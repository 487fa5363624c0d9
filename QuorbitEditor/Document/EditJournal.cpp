#include "QuorbitEditor/Document/EditJournal.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSuffix = QStringLiteral(".journal");

QString projectType() {
    return QString::fromLatin1(DocumentFileTypes::kProjectType);
}

void removeNow(const QString& journal) {
    if (QFileInfo(journal).isFile() && !QFile::remove(journal))
        Platform::log(QStringLiteral("The edit journal %@ could not be removed"), journal);
}

// The journal's state written whole (with its preview) as the project; false when the journal
// is not a project that reads.
bool writeAsProject(const QString& journal, const QString& project) {
    Platform::Error error;
    const auto contents = Platform::FileSystem::readRegularFile(
        journal, ImageDocument::largestFileOfType(projectType()), &error);
    auto document = std::make_shared<ImageDocument>();
    if (!contents || !document->initWithContentsRead(project, projectType(), *contents, &error)) {
        Platform::log(QStringLiteral("The edit journal %@ cannot be read: %@"), journal,
                      error.description());
        return false;
    }
    if (!document->writeToURL(project, projectType(), &error)) {
        Platform::log(QStringLiteral("The edit journal %@ could not be written to %@: %@"), journal,
                      project, error.description());
        return false;
    }
    return true;
}

} // namespace

QString EditJournal::pathFor(const QString& project) {
    const QFileInfo info(project);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + kSuffix);
}

void EditJournal::remove(const QString& project) {
    if (project.isEmpty())
        return;
    const QString journal = pathFor(project);
    Platform::Document::writeQueue()->async([journal] { removeNow(journal); });
}

int EditJournal::recover(const QString& folder) {
    int recovered = 0;
    const QFileInfoList journals =
        QDir(folder).entryInfoList({QLatin1Char('.') + QStringLiteral("*") + kSuffix},
                                   QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& journal : journals) {
        const QString name = journal.fileName();
        const QString projectName = name.mid(1, name.size() - 1 - kSuffix.size());
        if (projectName.isEmpty())
            continue;
        const QFileInfo project(QDir(folder).filePath(projectName));
        const bool newer = !project.exists() || journal.lastModified() > project.lastModified();
        // A journal that does not read stays beside a project that does not take it: the next
        // start tries no more, and nothing of it is lost.
        if (newer && (project.isSymLink() || (project.exists() && !project.isFile())))
            continue;
        if (newer) {
            if (!writeAsProject(journal.filePath(), project.filePath())) {
                Platform::FileSystem::moveAsideDamaged(journal.filePath());
                continue;
            }
            ++recovered;
            Platform::log(QStringLiteral("The edits of %@ were taken from its journal"),
                          project.filePath());
        }
        removeNow(journal.filePath());
    }
    return recovered;
}

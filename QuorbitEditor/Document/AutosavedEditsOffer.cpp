#include "QuorbitEditor/Document/AutosavedEditsOffer.h"

#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/AutosavedEdits.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/EditorWindowProtocol.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

QString projectType() {
    return QString::fromLatin1(DocumentFileTypes::kProjectType);
}

} // namespace

QList<AutosavedEditsOffer::Edit>
AutosavedEditsOffer::editsToOffer(const EditorDocumentController& documents) {
    QList<Edit> edits;
    const QString folder = AutoSaveDirectoryHelper::autoSaveDirectory();
    if (folder.isEmpty())
        return edits;
    const QFileInfoList copies = QDir(folder).entryInfoList(
        {QStringLiteral("*.vistproj")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& copy : copies) {
        if (copy.isSymLink())
            continue;
        const QString named = AutosavedEdits::fileOf(copy.filePath());
        if (named.isEmpty())
            continue;
        const QFileInfo file(named);
        // Only the edits of a file that is still there, and only when nothing wrote the file
        // after them: an older copy's edits are left where they are, unoffered.
        if (!file.isAbsolute() || !file.isFile() || documents.documentForURL(copy.filePath()) ||
            copy.lastModified() <= file.lastModified()) {
            Platform::log(QStringLiteral("The autosaved edits %@ of %@ are not offered"),
                          copy.filePath(), named);
            continue;
        }
        edits.append({copy.filePath(), file.absoluteFilePath()});
    }
    return edits;
}

void AutosavedEditsOffer::offer(EditorDocumentController& documents) {
    offerNext(documents, editsToOffer(documents));
}

void AutosavedEditsOffer::offerNext(EditorDocumentController& documents, QList<Edit> queue) {
    if (queue.isEmpty())
        return;
    const Edit edit = queue.takeFirst();
    Platform::Alert alert;
    alert.messageText = Platform::format(localized("Restore the unsaved changes to “%@”?"),
                                         QFileInfo(edit.file).fileName());
    alert.informativeText = Platform::format(
        localized("Vistrel stopped before the changes autosaved on %@ were saved to the file. "
                  "Restore them, or keep the file as it was last saved."),
        QLocale().toString(QFileInfo(edit.copy).lastModified(), QLocale::ShortFormat));
    alert.buttons = {localized("Restore"), localized("Keep File")};
    EditorDocumentController* controller = &documents;
    auto answered = [controller, edit, queue](int response) {
        // The controller of the process is the one that asked, unless it has gone since.
        if (EditorDocumentController::shared() != controller)
            return;
        if (response == Platform::Alert::kFirstButtonReturn) {
            Platform::Error error;
            if (!restore(*controller, edit, &error)) {
                Platform::log(QStringLiteral("The autosaved edits %@ could not be restored: %@"),
                              edit.copy, error.description());
                controller->presentError(error);
            }
        } else {
            Platform::ExtendedAttributes::forgetFallback(edit.copy);
            if (!QFile::remove(edit.copy))
                Platform::log(QStringLiteral("The autosaved edits %@ could not be removed"),
                              edit.copy);
        }
        offerNext(*controller, queue);
    };
    if (EditorWindowProtocol* window = documents.editorWindow())
        window->showAlert(alert, answered);
    else
        answered(alert.runModal());
}

bool AutosavedEditsOffer::restore(EditorDocumentController& documents, const Edit& edit,
                                  Platform::Error* error) {
    // The document of the file, with the autosaved edits read into it before anyone sees it.
    const auto document = std::dynamic_pointer_cast<ImageDocument>(
        documents.makeDocumentWithContentsOfURL(edit.file, {}, error));
    if (!document)
        return false;
    const auto contents = Platform::FileSystem::readRegularFile(
        edit.copy, ImageDocument::largestFileOfType(projectType()), error);
    if (!contents || !document->readFromData(*contents, projectType(), error))
        return false;
    document->setAutosavedContentsFileURL(edit.copy);
    document->updateChangeCount(Platform::Document::ChangeDone);

    EditorWindowProtocol* window = documents.editorWindow();
    const EditorDocumentController::DocumentRef open = documents.documentForURL(edit.file);
    if (!open) {
        documents.addDocument(document, true);
        if (window)
            window->showDocument(document);
        return true;
    }
    const bool shown = window && window->currentDocument() == open;
    TrayManagerProtocol* tray = documents.trayManager();
    documents.addDocument(document, false, qMax<qsizetype>(documents.documents().indexOf(open), 0));
    if (tray) {
        tray->refreshDocument(document);
        // The tray holds the restored one already: the old one's leaving must not take it.
        tray->stopListeningForDocumentChanges();
    }
    documents.removeDocument(open);
    if (tray)
        tray->startListeningForDocumentChanges();
    if (shown)
        window->showDocument(document);
    return true;
}

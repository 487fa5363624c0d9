/*
 * Connects the opening of movies and animated GIFs by path to the editor. registerAll fills the
 * maker table of DocumentFileTypes as well as the controller's services, and both routes share the
 * two helpers at the top, which return null for a file that fails their checks.
 * readAnimatedGIFDocument instead splits the work in two: the file is read first and the document
 * made later from what was read.
 */
#include "QuorbitEditor/Video/VideoRegistration.h"

#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Video/AnimatedGIFDocument.h"
#include "QuorbitEditor/Video/GIFExporter.h"
#include "QuorbitEditor/Video/VideoDocument.h"

namespace QuorbitVideo {

namespace {

// A document only for a movie that loaded: an unreadable file gets none.
std::shared_ptr<VideoDocument> openedDocument(const QString& path) {
    auto document = VideoDocument::newDocumentWithURL(path);
    if (!document->composition() || document->thumbnail().isNull())
        return nullptr;
    // Comes after the checks, so a rejected file is never handed to conversion.
    document->convertVideoIfNeeded(path);
    return document;
}

// A document only for a GIF that gives a composition: a damaged or empty file gets none.
std::shared_ptr<AnimatedGIFDocument> openedGIFDocument(const QString& path) {
    auto document = AnimatedGIFDocument::newDocumentWithURL(path);
    // The null test has to stay first, since the duration test dereferences the composition.
    if (!document->composition() ||
        document->composition()->duration() <= Platform::Media::MediaTime::zero() ||
        document->canvasSize().isEmpty())
        return nullptr;
    return document;
}

} // namespace

// The GIF opener captures controller by reference, so controller must still exist whenever that
// opener is called.
void registerAll(EditorDocumentController& controller) {
    DocumentFileTypes::registerDocumentMaker(
        DocumentFileTypes::DocumentKind::Video,
        [](const QString& path, const QString&) -> std::shared_ptr<MediaDocument> {
            return openedDocument(path);
        });
    DocumentFileTypes::registerDocumentMaker(
        DocumentFileTypes::DocumentKind::AnimatedGIF,
        [](const QString& path, const QString&) -> std::shared_ptr<MediaDocument> {
            return openedGIFDocument(path);
        });
    controller.services().newAnimatedGIFDocumentWithURL =
        [](const QString& path) -> std::shared_ptr<MediaDocument> {
        return openedGIFDocument(path);
    };
    // A finished GIF export opens through the controller, in front of the selected tray item.
    GIFExporter::setGIFOpener(
        [&controller](const QString& path) { controller.newGIFDocumentFromURL(path); });
    controller.services().readAnimatedGIFDocument =
        [](const QString& path) -> std::function<EditorDocumentController::DocumentRef()> {
        AnimatedGIFDocument::Contents contents = AnimatedGIFDocument::readContents(path);
        // The nullptr turns into an empty std::function, so a caller has to test the result before
        // calling it.
        if (!contents.opens())
            return nullptr;
        // The maker owns its path and contents, so it can run after this call has returned; it
        // only reads them, so it can run more than once.
        return [path, contents = std::move(contents)]() -> EditorDocumentController::DocumentRef {
            return AnimatedGIFDocument::newDocumentWithContents(path, contents);
        };
    };
    controller.services().newVideoDocumentWithURL =
        [](const QString& path) -> std::shared_ptr<MediaDocument> { return openedDocument(path); };
}

} // namespace QuorbitVideo

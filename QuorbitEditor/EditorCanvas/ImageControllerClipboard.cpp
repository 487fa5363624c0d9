// Copying the selection or the document, pasting objects where the pointer is, duplicating,
// and what a drop on the canvas becomes.
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include "QuorbitEditor/EditorCanvas/CanvasInAppTriggers.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/Pasteboard.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Document/PasteboardReaders.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/GraphicsHelpers.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/Utilities/StringAdditions.h"

#include <QFileInfo>
#include <QUrl>

#include <cmath>

using Platform::ObjectRef;
using Platform::Pasteboard;

namespace {

// Returns a reference to the static pointer itself, so setPasteboard can assign through it. While
// it is null, generalPasteboard falls back on the system's general pasteboard.
Pasteboard*& pasteboardInPlaceOfGeneral() {
    static Pasteboard* pasteboard = nullptr;
    return pasteboard;
}

Pasteboard& generalPasteboard() {
    return pasteboardInPlaceOfGeneral() ? *pasteboardInPlaceOfGeneral() : Pasteboard::general();
}

void count(const char* key) {
    DataCollector::sharedDataCollector().incrementKey(QString::fromLatin1(key),
                                                      QStringLiteral("Editor"));
}

// Gives an empty list when the pasteboard carries no URL list, so callers need only test for
// emptiness.
QList<QUrl> urlsOf(Pasteboard& pasteboard) {
    const auto data = pasteboard.data(QLatin1String(Pasteboard::kUrlList));
    return data ? Pasteboard::decodeUrlList(*data) : QList<QUrl>();
}

bool holdsPrivateTypes(Pasteboard& pasteboard) {
    return pasteboard.hasType(PasteboardManager::objectsType()) ||
           pasteboard.hasType(PasteboardManager::documentType());
}

} // namespace

// One paste or drop waiting for its objects. The queue and the reader's callback share it, so it
// outlives whichever of them lets go first. An answered insert with no objects means that nothing
// usable was found.
struct ImageController::PendingInsert {
    QPointF point;
    bool drop = false;
    bool answered = false;
    QList<ObjectRef> objects;
};

// Queues an insert and asks the readers for its objects. The callback may run before
// objectsFromPasteboard returns or some time after, and the result tells which: Later if no answer
// has come yet, otherwise Objects or Nothing.
ImageController::InsertAnswer
ImageController::insertFromPasteboard(Pasteboard& pasteboard, const QPointF& point, bool drop) {
    auto insert = std::make_shared<PendingInsert>();
    insert->point = point;
    insert->drop = drop;
    // Queued before the readers are asked, because an immediate answer runs placeAnsweredInserts
    // at once and that looks only in the queue.
    m_pendingInserts.append(insert);
    PasteboardReaders::objectsFromPasteboard(
        pasteboard, [weak = weakSelf(), insert](PasteboardReaderProtocol::Objects found) {
            // Only the first answer counts; a repeated one would otherwise change objects that may
            // already be on the canvas.
            if (insert->answered)
                return;
            insert->answered = true;
            if (found)
                insert->objects = *found;
            // The weak reference lets a late answer arrive after the controller is gone; the
            // insert is still filled in, but nothing is placed.
            if (const auto controller = weak.lock())
                controller->placeAnsweredInserts();
        });
    if (!insert->answered)
        return InsertAnswer::Later;
    return insert->objects.isEmpty() ? InsertAnswer::Nothing : InsertAnswer::Objects;
}

// Places inserts in the order they were requested, not the order they were answered. If a second
// paste is answered before the first, it stays queued; when the first answer comes, this loop
// places both, first one first.
void ImageController::placeAnsweredInserts() {
    while (!m_pendingInserts.isEmpty() && m_pendingInserts.first()->answered) {
        // Taken off the queue before placing, and held by this local pointer so that the objects
        // reference below stays valid.
        const std::shared_ptr<PendingInsert> insert = m_pendingInserts.takeFirst();
        const QList<ObjectRef>& objects = insert->objects;
        if (objects.isEmpty())
            continue;
        placeObjects(objects, insert->point, !insert->drop);
        // A drop of a single shape that allows text changes goes straight into editing; pastes and
        // drops of several objects do not.
        if (insert->drop && objects.size() == 1 && m_toolController)
            if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(objects.first());
                shape && shape->allowsTextModifications())
                m_toolController->beginEditingGraphic(objects.first());
    }
}

void ImageController::setPasteboard(Pasteboard* pasteboard) {
    pasteboardInPlaceOfGeneral() = pasteboard;
}

// The result says whether the action name is known here, not whether anything was copied or
// pasted.
bool ImageController::performClipboardAction(const QString& action) {
    if (action == QLatin1String("copy:"))
        copy();
    else if (action == QLatin1String("copyAll:"))
        copyAll();
    else if (action == QLatin1String("cut:"))
        cut();
    else if (action == QLatin1String("paste:"))
        paste();
    else if (action == QLatin1String("duplicate:"))
        duplicate();
    else
        return false;
    return true;
}

void ImageController::copy() {
    // A click just before acts on what it selects (a cut deletes what it copied).
    m_toolController->finishPendingSelections();
    writeToPasteboard(generalPasteboard());
}

void ImageController::copyAll() {
    CanvasInAppTriggers::report(QStringLiteral("Sharing: Copy"));
    writeAllToPasteboard(generalPasteboard());
}

void ImageController::cut() {
    copy();
    deleteSelection();
}

// Writes the selection if there is one, and otherwise the whole document, so a plain copy with
// nothing selected acts like copyAll.
void ImageController::writeToPasteboard(Pasteboard& pasteboard) {
    const QList<ObjectRef> selection = selectedObjectsAndSelectionGraphics();
    if (!selection.isEmpty() && m_document) {
        PasteboardManager::sharedPasteboardManager().registerSelection(selection, m_document,
                                                                       pasteboard);
        return;
    }
    writeAllToPasteboard(pasteboard);
}

void ImageController::writeAllToPasteboard(Pasteboard& pasteboard) {
    if (!m_document)
        return;
    PasteboardManager::sharedPasteboardManager().registerDocument(m_document, pasteboard);
    count("Internal Copy");
}

bool ImageController::itemsExistInPasteboard(Pasteboard& pasteboard) {
    const QStringList types = pasteboard.types();
    // Images come under the type of their own format, as the image reader takes them.
    QStringList readable{
        PasteboardManager::objectsType(),          PasteboardManager::documentType(),
        QString::fromLatin1(Pasteboard::kUrlList), QString::fromLatin1(Pasteboard::kString),
        QString::fromLatin1(Pasteboard::kRtf),     QString::fromLatin1(Pasteboard::kHtml)};
    readable << Pasteboard::imageTypes();
    for (const QString& type : readable)
        if (types.contains(type))
            return true;
    return false;
}

// Picks a whole-numbered point: the pointer's if it lies in the visible rectangle, else the
// rectangle's centre. A pointer at (12.7, 30.2) gives (12, 30); with no pointer, a visible area of
// 101 by 51 at the origin gives (50, 25).
QPointF ImageController::pastePoint(const std::optional<QPointF>& mouse, const QRectF& visible) {
    if (mouse) {
        const QPointF point(std::floor(mouse->x()), std::floor(mouse->y()));
        // The rounded-down point is what gets tested, so a pointer at 10.6 over an area starting
        // at 10.5 becomes 10, falls outside and yields the centre.
        if (visible.contains(point))
            return point;
    }
    return QPointF(std::floor(visible.center().x()), std::floor(visible.center().y()));
}

void ImageController::paste() {
    Pasteboard& pasteboard = generalPasteboard();
    clearSelection();
    // The place is the pointer's at the paste, also for objects that come later.
    const QPointF point = m_view ? pastePoint(m_view->mouseLocationInView(), m_view->visibleRect())
                                 : pastePoint(std::nullopt, canvasRect());
    insertFromPasteboard(pasteboard, point, false);
    count("Pasted In Document");
    if (holdsPrivateTypes(pasteboard))
        count("Internal Paste");
}

// Shifts the copies by 10 and -10 by asking placeObjects to centre them on a moved point.
// Whole-number truncation there can shorten the step near zero: a centre at x = -0.5 aims for 9.5,
// and 9 - 0 moves it by 9.
void ImageController::duplicate() {
    m_toolController->finishPendingSelections();
    const QList<ObjectRef> selection = selectedObjectsAndSelectionGraphics();
    if (selection.isEmpty())
        return;
    // The copies are made as a paste makes them: through the objects' archive.
    const auto copies =
        PasteboardManager::objectsFromArchive(PasteboardManager::archivedObjects(selection));
    if (!copies || copies->isEmpty())
        return;
    const QRectF box = GraphicsHelpers::boundingBoxOfObjects(*copies);
    placeObjects(*copies, box.center() + QPointF(10, -10), true);
}

void ImageController::placeObjects(const QList<ObjectRef>& objects, const QPointF& point,
                                   bool forceSelect) {
    (void)forceSelect; // every placed object ends selected
    if (objects.isEmpty())
        return;
    clearSelection();
    const auto first = std::dynamic_pointer_cast<ShapeGraphic>(objects.first());
    // The first object decides the tool. It is switched to that object's type unless it already
    // matches, the current tool shows properties of other tools, or the pair is 18 and 0, tested
    // just above.
    if (first && m_toolController) {
        const int firstType = int(first->toolType());
        const int current = m_toolController->toolType();
        const auto tool = m_toolController->currentTool();
        const bool showsOthers = tool && tool->showsPropertiesFromOtherTools();
        const bool selectionUnderWand = current == 18 && firstType == 0;
        if (firstType != current && !showsOthers && !selectionUnderWand)
            m_toolController->setToolType(firstType);
    }
    // One box around all objects gives one shared offset, so they keep their positions relative to
    // each other.
    const QRectF box = GraphicsHelpers::boundingBoxOfObjects(objects);
    // With the centre at (30.9, 20.2) and the point at (100, 50), the offset is (70, 30). The
    // centre lands on (100.9, 50.2), so the objects keep their fractional positions.
    const QPointF centre = box.topLeft() + QPointF(box.width() / 2, box.height() / 2);
    // Whole numbers, truncated toward zero, as the offset has always been computed.
    const QPointF offset(double(qint32(point.x())) - double(qint32(centre.x())),
                         double(qint32(point.y())) - double(qint32(centre.y())));
    // The previous value is put back at the end rather than false, so a caller that had already
    // set the flag keeps it. A return added in between would have to restore it too.
    const bool expand = m_ignoreAutoExpandCanvas;
    m_ignoreAutoExpandCanvas = true;
    for (const ObjectRef& object : objects) {
        // Objects that are not a ShapeGraphic are added where they are, without being moved.
        if (!offset.isNull())
            if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
                shape->moveBy(offset);
        addGraphicAndAddToSelected(object);
    }
    invalidateCursorRects();
    endAppendPointsMode();
    // A later growth of the canvas does not reach back for the placed objects either.
    if (objects.contains(m_lastGraphicAdded))
        m_lastGraphicAdded = nullptr;
    m_ignoreAutoExpandCanvas = expand;
}

bool ImageController::acceptsDrag(Pasteboard& pasteboard, bool fromThisView,
                                  bool fromThisApplication) {
    if (fromThisView)
        return false;
    // Only local files are judged by path; other URLs are left out here and count only through the
    // types checked at the end.
    const QList<QUrl> urls = urlsOf(pasteboard);
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    if (!paths.isEmpty()) {
        // Two or more files dragged from this application are refused, while a single one goes on
        // to the extension checks.
        if (fromThisApplication && paths.size() >= 2)
            return false;
        // When every path passes the first test but none has a supported extension, the loop ends
        // without a verdict and the pasteboard's types decide.
        for (const QString& path : paths) {
            const QString extension = QFileInfo(path).suffix();
            if (!StringAdditions::isImageForExtension(extension) &&
                !StringAdditions::isVistProjPath(path))
                return false;
            if (PasteboardManager::supportsType(extension))
                return true;
        }
    }
    // Images, copied objects and plain text are taken as they are.
    for (const QString& type :
         {QString::fromLatin1(Pasteboard::kTiff), QString::fromLatin1(Pasteboard::kPng),
          PasteboardManager::objectsType(), QString::fromLatin1(Pasteboard::kString)})
        if (pasteboard.hasType(type))
            return true;
    return false;
}

// The extension is taken from the path alone, so an image name in the query does not rule an
// address out, while a path ending in one does.
bool ImageController::isWebPageAddress(const QUrl& url) {
    if (!url.isValid() || url.isLocalFile() ||
        StringAdditions::isImageForExtension(QFileInfo(url.path()).suffix()))
        return false;
    // Only web pages are captured: an address of any other scheme is refused.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Tries the pasteboard's objects first and a web page address second. An answer still to come
// counts as a successful drop, so the address is looked at only when the readers have already
// found nothing.
bool ImageController::dropStuff(Pasteboard& pasteboard, const QPointF& location) {
    if (insertFromPasteboard(pasteboard, location, true) != InsertAnswer::Nothing) {
        count("Manually Combined Images");
        return true;
    }
    const QList<QUrl> urls = urlsOf(pasteboard);
    if (urls.isEmpty())
        return false;
    const QUrl url = urls.first();
    if (!isWebPageAddress(url))
        return false;
    // The capture is only announced here; the drop reports success once the notification is
    // posted, without waiting for a result.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kWebPageCaptureStartNotification), nullptr,
        {{QString::fromLatin1(kWebPageCaptureURLKey), url}});
    return true;
}

/*
 * Runs text recognition for an image and answers with text or paragraphs, or with nothing on
 * failure. The public recognition methods funnel into the recognise template, which checks the
 * image on the caller's thread, then on one serial queue makes sure the engine has started, builds
 * a CDocument, processes it and lets a small reader take what is wanted from the first page.
 * Starting and stopping share a flag under a mutex, and stopping goes through the same queue, so
 * it can't cut into a running recognition.
 */
#include "Libraries/TextRecognition/OCREngine.h"

#include "Libraries/TextRecognition/CDocument.h"
#include "Libraries/TextRecognition/CEngine.h"
#include "Libraries/TextRecognition/TextRegion.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"

#include <mutex>

namespace {

std::mutex g_startMutex;
bool g_started = false;

bool imageAcceptable(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        Platform::log(QStringLiteral("Can't recognise text in an empty image"));
        return false;
    }
    if (!Platform::Limits::imageSizeAllowed(image.width(), image.height())) {
        Platform::log(QStringLiteral("Can't recognise text in an image of %d × %d pixels"),
                      image.width(), image.height());
        return false;
    }
    return true;
}

// Creates, recognises and hands the first page to `read`, on the recognition queue.
template <typename Result, typename Read>
std::optional<Result> recognise(const QImage& image, std::shared_ptr<OCRProgressProtocol> listener,
                                Read read, ABBYYProgress::PartialText partial = {},
                                bool sideBySide = true) {
    // Checked before queueing, so a bad image neither waits behind other recognitions nor starts
    // the engine.
    if (!imageAcceptable(image))
        return std::nullopt;
    // Stays empty on each early return inside the block. The block may capture these locals by
    // reference because sync waits for it to end.
    std::optional<Result> result;
    OCREngine::recognitionQueue()->sync([&] {
        if (!OCREngine::initializeSDK())
            return;
        std::unique_ptr<CDocument> document =
            CDocument::initWithImage(image, listener, std::move(partial));
        if (!document)
            return;
        document->setReadsSideBySide(sideBySide);
        if (!document->processForTextRegions())
            return;
        const auto pages = document->pages();
        if (pages.isEmpty())
            return;
        // `read` has to return a value that stands on its own, as the document and the page list
        // go away when the block ends.
        result = read(*pages.first());
    });
    return result;
}

QImage bestImage(const Platform::Image& image) {
    return image.bestRepresentation().image();
}

} // namespace

bool OCREngine::initializeSDK() {
    std::lock_guard lock(g_startMutex);
    if (g_started)
        return true;
    // Success is remembered, failure isn't: after a null object the next call asks the shared
    // engine again.
    g_started = CEngine::sharedEngine()->object() != nullptr;
    return g_started;
}

bool OCREngine::releaseSDK() {
    bool released = true;
    // Queued behind recognitions already waiting. Like recognise, this takes g_startMutex inside
    // the queue; taking it before sync could deadlock with a recognition that waits for it.
    recognitionQueue()->sync([&] {
        std::lock_guard lock(g_startMutex);
        if (!g_started)
            return;
        released = CEngine::sharedEngine()->releaseEngine();
        // Cleared even when the release fails, so the next initializeSDK asks the shared engine
        // again.
        g_started = false;
    });
    return released;
}

std::optional<Platform::AttributedString>
OCREngine::processImage(const QImage& image, std::shared_ptr<OCRProgressProtocol> listener) {
    return recognise<Platform::AttributedString>(
        image, std::move(listener), [](CPage& page) { return page.attributedString(); });
}

std::optional<Platform::AttributedString> OCREngine::processImageProgressively(
    const QImage& image, std::shared_ptr<OCRProgressProtocol> listener,
    std::function<void(const Platform::AttributedString& text)> onPartial) {
    return recognise<Platform::AttributedString>(
        image, std::move(listener), [](CPage& page) { return page.attributedString(); },
        std::move(onPartial));
}

std::optional<Platform::AttributedString> OCREngine::processImageOnOneEngine(const QImage& image) {
    return recognise<Platform::AttributedString>(
        image, {}, [](CPage& page) { return page.attributedString(); }, {}, false);
}

std::optional<Platform::AttributedString>
OCREngine::processImage(const Platform::Image& image,
                        std::shared_ptr<OCRProgressProtocol> listener) {
    return processImage(bestImage(image), std::move(listener));
}

std::optional<QVector<std::shared_ptr<TextRegion>>>
OCREngine::textRegionsInImage(const QImage& image, std::shared_ptr<OCRProgressProtocol> listener) {
    return recognise<QVector<std::shared_ptr<TextRegion>>>(
        image, std::move(listener), [](CPage& page) { return page.textRegions(); });
}

std::optional<QVector<std::shared_ptr<TextRegion>>>
OCREngine::textRegionsInImage(const Platform::Image& image,
                              std::shared_ptr<OCRProgressProtocol> listener) {
    return textRegionsInImage(bestImage(image), std::move(listener));
}

std::shared_ptr<Platform::DispatchQueue> OCREngine::recognitionQueue() {
    // Built once, on first use, even if several threads ask at the same moment.
    static const std::shared_ptr<Platform::DispatchQueue> queue =
        Platform::DispatchQueue::makeSerial(QStringLiteral("com.korvane.Vistrel.abbyyOCR"));
    return queue;
}

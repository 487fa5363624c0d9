#pragma once

#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/Image.h"

#include <QImage>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class OCRProgressProtocol;
class TextRegion;

namespace Platform {
class DispatchQueue;
}

// How the editor recognises an image. The engine starts with the first recognition and
// stops when the editor quits; a start that failed is not tried again. Every recognition
// runs on the one recognition queue, whichever thread asks, since an engine serves one
// recognition at a time; callers wait for their answer. Nothing is thrown: a failure
// answers nothing.
class OCREngine {
public:
    OCREngine() = delete;

    static bool initializeSDK();
    static bool releaseSDK();

    // The first page's text; nothing when the engine did not start, the image is empty or
    // too large, recognition failed or was cancelled.
    static std::optional<Platform::AttributedString>
    processImage(const QImage& image, std::shared_ptr<OCRProgressProtocol> listener = {});
    static std::optional<Platform::AttributedString>
    processImage(const Platform::Image& image, std::shared_ptr<OCRProgressProtocol> listener = {});
    // The same text, read in pieces side by side: `onPartial` receives, in order and on the
    // recognising threads, the text of each run of pieces read from the start of the page;
    // the answer is those texts joined. Cancelling through the listener stops the pieces
    // not started and the running ones.
    static std::optional<Platform::AttributedString> processImageProgressively(
        const QImage& image, std::shared_ptr<OCRProgressProtocol> listener,
        std::function<void(const Platform::AttributedString& text)> onPartial);
    // The text on one engine, leaving the rest of the pool free (background work).
    static std::optional<Platform::AttributedString> processImageOnOneEngine(const QImage& image);
    // The first page's paragraphs, under the same conditions.
    static std::optional<QVector<std::shared_ptr<TextRegion>>>
    textRegionsInImage(const QImage& image, std::shared_ptr<OCRProgressProtocol> listener = {});
    static std::optional<QVector<std::shared_ptr<TextRegion>>>
    textRegionsInImage(const Platform::Image& image,
                       std::shared_ptr<OCRProgressProtocol> listener = {});

    // "com.korvane.Vistrel.abbyyOCR", shared by Grab Text and background recognition.
    static std::shared_ptr<Platform::DispatchQueue> recognitionQueue();
};

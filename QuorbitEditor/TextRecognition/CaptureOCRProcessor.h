#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ImageDocument;

namespace Platform {
class DispatchQueue;
}

// Recognises the text of new library captures in the background, one document at a time on
// the recognition queue and on one engine, and keeps it in the capture's metadata, where the
// library's search finds it. Documents still waiting at quit are remembered by file and
// recognised after the next launch. Grab Text pauses the work while it reads.
//
// The lists and flags are shared between the main thread and the recognition queue and are
// only touched under one lock.
class CaptureOCRProcessor {
public:
    static constexpr const char* kUnprocessedDocumentsKey = "unprocessedDocumentsKey";
    // The metadata attribute holds at most this much UTF-8.
    static constexpr qsizetype kStoredTextLimit = 2048;

    // What the processor needs from the rest of the editor; tests put their own in.
    struct Services {
        // Starts the engine; false keeps the document first in line.
        std::function<bool()> startEngine;
        // The plain text of an image, none when recognition failed.
        std::function<std::optional<QString>(const QImage& image)> recognise;
        // The background image (without annotations) of a project file, none when it
        // cannot be read.
        std::function<std::optional<QImage>(const QString& path)> openProject;
        std::shared_ptr<Platform::DispatchQueue> queue;
    };
    static Services defaultServices();

    static CaptureOCRProcessor& shared();
    // "com.korvane.Vistrel.abbyyOCR", shared with Grab Text.
    static std::shared_ptr<Platform::DispatchQueue> ocrQueue();

    // Reads the documents left from an earlier run.
    explicit CaptureOCRProcessor(Services services = defaultServices());
    ~CaptureOCRProcessor();
    CaptureOCRProcessor(const CaptureOCRProcessor&) = delete;
    CaptureOCRProcessor& operator=(const CaptureOCRProcessor&) = delete;

    // Queues a document when library recognition is switched on.
    void checkDocumentForText(const std::shared_ptr<ImageDocument>& document);
    // The same for a file and its background image (what a document gives).
    void checkFileForText(const QString& path, const QImage& image);
    void pauseProcessing();
    void resumeProcessing();
    // Remembers every waiting document (the one being read among them) and stops; waits a
    // bounded time for the step in progress.
    void saveUnprocessedDocuments();

    // Waiting files, this run's first; whether a step is under way.
    QStringList pendingFiles() const;
    bool isProcessing() const;

    // White space collapsed, at most kStoredTextLimit bytes of UTF-8, cut at a word boundary
    // (inside a word only when one word is longer than the limit, then between characters).
    static QString storedText(const QString& text);

private:
    struct Pending {
        QString path;
        QImage image;
    };
    void processNextDocument(std::unique_lock<std::mutex>& lock);
    void step();
    void removeProcessed(const QString& path);
    void endStep();

    Services m_services;
    mutable std::mutex m_mutex;
    std::condition_variable m_stepEnded;
    QList<Pending> m_pendingCaptures;
    QStringList m_pendingCaptureURLs;
    bool m_isProcessing = false;
    bool m_shouldPauseProcessing = false;
    bool m_saved = false;
    // What was stored could not be read; the quit keeps it aside before writing anew.
    bool m_storedValueDamaged = false;
};

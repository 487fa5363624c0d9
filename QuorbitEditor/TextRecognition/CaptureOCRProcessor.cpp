/*
 * Recognises the text of captures in the background, one document at a time, and stores it in the
 * metadata of their files. Queueing or resuming posts a step to the dispatch queue; the step works
 * on the first waiting document, removes it, and endStep posts the next. m_mutex guards both
 * waiting lists and the flags, and m_isProcessing stays true from the posting of a step to its
 * end, so two steps never overlap. At quit the waiting files go into the user defaults, from which
 * the constructor reads them back.
 */
#include "QuorbitEditor/TextRecognition/CaptureOCRProcessor.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/TextRecognition/OCREngine.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"

#include <QFile>
#include <QUrl>

#include <utility>

namespace {

// More than this many remembered files drops the oldest: a queue that never drains must not
// grow the preferences without end.
constexpr qsizetype kMaxRememberedFiles = 1000;
// Quit does not wait longer than this for the document being read; it stays first in line
// and is read again after the next launch.
constexpr auto kQuitWait = std::chrono::seconds(5);

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

QString key() {
    return QString::fromLatin1(CaptureOCRProcessor::kUnprocessedDocumentsKey);
}

// A damaged stored value is kept under this key when the quit writes the list afresh.
QString damagedKey() {
    return key() + QStringLiteral(" (damaged)");
}

// The stored form is a keyed archive whose root is the array of file URLs.
QStringList readRememberedFiles(bool* damaged) {
    const QVariant stored = defaults().objectForKey(key());
    // Nothing stored is the normal empty case and does not count as damage.
    if (!stored.isValid())
        return {};
    if (stored.metaType().id() != QMetaType::QByteArray) {
        Platform::log(
            "The waiting documents under %@ are not an archive; they are kept as they are", key());
        *damaged = true;
        return {};
    }
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    Platform::Error error;
    const auto root =
        Platform::KeyedUnarchiver::unarchivedObject(stored.toByteArray(), options, &error);
    if (!root || root->metaType().id() != QMetaType::QVariantList) {
        Platform::log(
            "The waiting documents under %@ could not be read (%@); they are kept as they are",
            key(), error.message.isEmpty() ? QStringLiteral("not a list") : error.message);
        *damaged = true;
        return {};
    }
    QStringList files;
    for (const QVariant& entry : root->toList()) {
        const QUrl url(entry.toString());
        // One wrong entry is passed over without setting the damaged flag, so the rest of the list
        // still loads.
        if (entry.metaType().id() != QMetaType::QString || !url.isLocalFile()) {
            Platform::log("A waiting document under %@ is not a file URL and is skipped", key());
            continue;
        }
        files << url.toLocalFile();
    }
    return files;
}

} // namespace

CaptureOCRProcessor::Services CaptureOCRProcessor::defaultServices() {
    Services services;
    services.startEngine = [] { return OCREngine::initializeSDK(); };
    // No value means that the reading failed, an empty string that there was no text; step treats
    // both alike and leaves the metadata untouched.
    services.recognise = [](const QImage& image) -> std::optional<QString> {
        const auto text = OCREngine::processImageOnOneEngine(image);
        if (!text)
            return std::nullopt;
        return text->string();
    };
    // Used when a document waits without an image. Every failure gives no value, upon which step
    // drops the document from its list.
    services.openProject = [](const QString& path) -> std::optional<QImage> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // A document of its own, joined to nothing: only its background is looked at.
        ImageDocument document;
        Platform::Error error;
        if (!document.readFromData(file.readAll(),
                                   QString::fromLatin1(DocumentFileTypes::kProjectType), &error))
            return std::nullopt;
        const auto& bitmap = document.backgroundImageRep();
        if (!bitmap || bitmap->image().isNull())
            return std::nullopt;
        return bitmap->image();
    };
    services.queue = ocrQueue();
    return services;
}

CaptureOCRProcessor& CaptureOCRProcessor::shared() {
    // As the object is never deleted, the destructor with its wait does not run at process exit.
    static CaptureOCRProcessor* processor = new CaptureOCRProcessor(); // lives with the process
    return *processor;
}

std::shared_ptr<Platform::DispatchQueue> CaptureOCRProcessor::ocrQueue() {
    return OCREngine::recognitionQueue();
}

// Remembered files are only loaded here. Reading them starts with the first checkFileForText or
// resumeProcessing.
CaptureOCRProcessor::CaptureOCRProcessor(Services services) : m_services(std::move(services)) {
    m_pendingCaptureURLs = readRememberedFiles(&m_storedValueDamaged);
}

CaptureOCRProcessor::~CaptureOCRProcessor() {
    // A step still queued refers to this object; tests end theirs before letting it go.
    std::unique_lock lock(m_mutex);
    // The pause must be set before the wait; otherwise endStep would post the next step and
    // m_isProcessing would be true again.
    m_shouldPauseProcessing = true;
    m_stepEnded.wait(lock, [this] { return !m_isProcessing; });
}

void CaptureOCRProcessor::checkDocumentForText(const std::shared_ptr<ImageDocument>& document) {
    if (!document)
        return;
    // Without a bitmap a null image is queued, which makes step open the file by its path.
    const auto& bitmap = document->backgroundImageRep();
    checkFileForText(document->fileURL(), bitmap ? bitmap->image() : QImage());
}

// With the feature switched off the file is not queued at all, so switching it on later does not
// bring it back. While paused, files are still added and wait.
void CaptureOCRProcessor::checkFileForText(const QString& path, const QImage& image) {
    if (!VistrelSharedUserDefaults::standardUserDefaults().isFeatureEnabled(
            QString::fromLatin1(KRVFeatureSwitchingLibraryOCRKey)))
        return;
    std::unique_lock lock(m_mutex);
    m_pendingCaptures.append({path, image});
    processNextDocument(lock);
}

// Returns at once and does not interrupt a running step; that one finishes its document, and
// endStep then posts no other.
void CaptureOCRProcessor::pauseProcessing() {
    std::lock_guard lock(m_mutex);
    m_shouldPauseProcessing = true;
}

void CaptureOCRProcessor::resumeProcessing() {
    std::unique_lock lock(m_mutex);
    if (m_saved)
        return; // quitting: what waits was remembered
    m_shouldPauseProcessing = false;
    processNextDocument(lock);
}

// The caller must hold m_mutex, which the unnamed lock parameter stands for. The flag is set
// before posting, so a second call cannot post another step. step locks the same non-recursive
// mutex, so the queue must not run it inside async.
void CaptureOCRProcessor::processNextDocument(std::unique_lock<std::mutex>&) {
    if (m_shouldPauseProcessing || m_isProcessing)
        return;
    if (m_pendingCaptures.isEmpty() && m_pendingCaptureURLs.isEmpty())
        return;
    m_isProcessing = true;
    m_services.queue->async([this] { step(); });
}

// Clearing the flag and posting the next step happen under one lock. A waiter therefore sees
// m_isProcessing false only when no further step follows, which is why the waiting methods pause
// first.
void CaptureOCRProcessor::endStep() {
    std::unique_lock lock(m_mutex);
    m_isProcessing = false;
    m_stepEnded.notify_all();
    processNextDocument(lock);
}

// Runs on the dispatch queue and holds the mutex only to pick and to remove, so queueing is not
// blocked by a slow recognition. The document stays in its list while it is read, so a quit in the
// middle still remembers it. New captures go before the remembered files.
void CaptureOCRProcessor::step() {
    Pending next;
    {
        std::lock_guard lock(m_mutex);
        // A step queued before a pause still runs its document; the pause stops the chain.
        if (!m_pendingCaptures.isEmpty())
            next = m_pendingCaptures.first();
        else if (!m_pendingCaptureURLs.isEmpty())
            next.path = m_pendingCaptureURLs.first();
        else {
            m_isProcessing = false;
            m_stepEnded.notify_all();
            return;
        }
    }
    if (!m_services.startEngine()) {
        // Stays first in line: the next queueing or resume tries again.
        Platform::log("Background text recognition stopped: the engine did not start");
        // endStep is not used here: it would post the same document again at once and loop for as
        // long as the engine fails to start.
        std::lock_guard lock(m_mutex);
        m_isProcessing = false;
        m_stepEnded.notify_all();
        return;
    }
    if (next.path.isEmpty()) {
        Platform::log("A document without a file left the text recognition queue");
        removeProcessed(next.path);
        endStep();
        return;
    }
    if (next.image.isNull()) {
        const auto opened = m_services.openProject(next.path);
        if (!opened) {
            Platform::log(
                "The document %@ could not be opened for text recognition and left the queue",
                next.path);
            removeProcessed(next.path);
            endStep();
            return;
        }
        next.image = *opened;
    }
    const std::optional<QString> text = m_services.recognise(next.image);
    // A failed reading, or one without text, leaves what the file holds.
    if (text && !text->trimmed().isEmpty()) {
        // The metadata is read only after the recognition, so the text is added to what the file
        // holds by then. Without metadata the text is discarded.
        if (const auto metadata = CaptureMetadata::fromFile(next.path)) {
            metadata->setOcrText(storedText(*text));
            Platform::Error error;
            if (!metadata->writeMetadataToURL(next.path, &error))
                Platform::log("The recognised text of %@ was not kept: %@", next.path,
                              error.message);
        }
    }
    // The document leaves the queue even if the recognition or the writing failed, so one bad file
    // cannot hold up the others.
    removeProcessed(next.path);
    endStep();
}

// The lists may have grown since step picked its document, so the path decides which one is
// shortened. If a remembered A is being read and B is queued meanwhile, the first capture is B,
// does not match, and A is taken from the remembered list.
void CaptureOCRProcessor::removeProcessed(const QString& path) {
    std::lock_guard lock(m_mutex);
    if (!m_pendingCaptures.isEmpty() && m_pendingCaptures.first().path == path)
        m_pendingCaptures.removeFirst();
    else if (!m_pendingCaptureURLs.isEmpty() && m_pendingCaptureURLs.first() == path)
        m_pendingCaptureURLs.removeFirst();
}

// Remembered files are put before this session's captures, so the oldest come first and the trim
// below removes from the front: 1003 files lose the first 3. Afterwards resumeProcessing has no
// effect.
void CaptureOCRProcessor::saveUnprocessedDocuments() {
    std::unique_lock lock(m_mutex);
    m_shouldPauseProcessing = true;
    m_saved = true;
    QStringList files = m_pendingCaptureURLs;
    for (const Pending& pending : std::as_const(m_pendingCaptures))
        if (!pending.path.isEmpty())
            files << pending.path;
    if (files.size() > kMaxRememberedFiles) {
        const qsizetype dropped = files.size() - kMaxRememberedFiles;
        Platform::log(
            "%@ waiting documents are more than can be remembered; the %@ oldest are dropped",
            QString::number(files.size()), QString::number(dropped));
        files.remove(0, dropped);
    }
    QVariantList urls;
    for (const QString& file : std::as_const(files))
        urls << QUrl::fromLocalFile(file).toString();
    Platform::Error error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(QVariant(urls), &error);
    if (data.isEmpty())
        Platform::log("The waiting documents could not be remembered: %@", error.message);
    else {
        // The copy has to be made before setObject replaces the value under key(). The exchange
        // clears the flag, so a later save does not copy the fresh list over the damaged value.
        if (std::exchange(m_storedValueDamaged, false)) {
            Platform::log("The damaged value under %@ is kept under %@", key(), damagedKey());
            defaults().setObject(defaults().objectForKey(key()), damagedKey());
        }
        defaults().setObject(data, key());
    }
    // The list is stored before this wait, so a reading that outlasts it loses nothing. Waiting
    // releases the mutex, which the running step needs to remove its document and end.
    if (!m_stepEnded.wait_for(lock, kQuitWait, [this] { return !m_isProcessing; }))
        Platform::log("Quit did not wait for the document being read; it is read again after the "
                      "next launch");
}

// Lists the files in the order step takes them, captures first, including the one being read.
QStringList CaptureOCRProcessor::pendingFiles() const {
    std::lock_guard lock(m_mutex);
    QStringList files;
    for (const Pending& pending : m_pendingCaptures)
        files << pending.path;
    return files + m_pendingCaptureURLs;
}

bool CaptureOCRProcessor::isProcessing() const {
    std::lock_guard lock(m_mutex);
    return m_isProcessing;
}

// The limit counts UTF-8 bytes, not characters. simplified turns every run of whitespace into one
// space, so a space is the only word boundary to look for. With a limit of 10, "hello big world"
// has its "w" at byte 10; the last space before it is at 9, which leaves "hello big".
QString CaptureOCRProcessor::storedText(const QString& text) {
    const QByteArray utf8 = text.simplified().toUtf8();
    if (utf8.size() <= kStoredTextLimit)
        return QString::fromUtf8(utf8);
    qsizetype cut = kStoredTextLimit;
    if (utf8.at(cut) != ' ') {
        const qsizetype space = utf8.lastIndexOf(' ', cut - 1);
        // Without a space the cut moves back over continuation bytes, those of the form 10xxxxxx.
        // With a limit of 10 and four "€" of 3 bytes each, byte 10 is inside the fourth, so the
        // cut goes to 9 and three remain.
        if (space > 0) {
            cut = space;
        } else {
            // One word longer than the limit: between characters.
            while (cut > 0 && (static_cast<unsigned char>(utf8.at(cut)) & 0xC0) == 0x80)
                --cut;
        }
    }
    return QString::fromUtf8(utf8.left(cut));
}

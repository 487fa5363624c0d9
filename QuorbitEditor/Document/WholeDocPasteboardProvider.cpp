#include "QuorbitEditor/Document/WholeDocPasteboardProvider.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Desktop/Pasteboard.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Document/PromisedFileWriter.h"
#include "QuorbitEditor/Utilities/StringAdditions.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <atomic>

std::shared_ptr<WholeDocPasteboardProvider>
WholeDocPasteboardProvider::providerForDocument(const std::shared_ptr<MediaDocument>& document) {
    auto provider = std::make_shared<WholeDocPasteboardProvider>();
    provider->m_doc = document;
    provider->m_docs = {document};
    return provider;
}

std::shared_ptr<WholeDocPasteboardProvider> WholeDocPasteboardProvider::providerForDocuments(
    const QList<std::shared_ptr<MediaDocument>>& documents) {
    auto provider = std::make_shared<WholeDocPasteboardProvider>();
    provider->m_docs = documents;
    return provider;
}

QByteArray WholeDocPasteboardProvider::provideData(Platform::Pasteboard&, const QString& type) {
    return dataForType(type);
}

void WholeDocPasteboardProvider::provideDataForType(Platform::Pasteboard& pasteboard,
                                                    const QString& type) {
    const QByteArray data = dataForType(type);
    if (!data.isEmpty())
        pasteboard.setData(data, type);
}

QByteArray WholeDocPasteboardProvider::dataForType(const QString& type) {
    const auto image = std::dynamic_pointer_cast<ImageDocument>(m_doc);
    if (type == PasteboardManager::documentType()) {
        // A provider of several documents has no one document to give.
        return image ? image->documentArchive() : QByteArray();
    }
    if (type == PasteboardManager::pasteDragType()) {
        DataCollector& collector = DataCollector::sharedDataCollector();
        collector.incrementKey(QStringLiteral("Output Paste"), QStringLiteral("Sharing"));
        collector.incrementKey(QStringLiteral("Share Count"), QStringLiteral("Engagement Metric"));
        // The data is always of the declared type: a document read from a JPEG file gives
        // PNG data under the PNG type, rendered like any project.
        return image ? image->dataOfType(DocumentFileTypes::defaultPasteDragUTType(), nullptr)
                     : QByteArray();
    }
    if (type == QLatin1String(Platform::Pasteboard::kTiff))
        return image ? image->dataOfType(QLatin1String(DocumentFileTypes::kTIFFType), nullptr)
                     : QByteArray();
    if (type == QLatin1String(Platform::Pasteboard::kUrlList))
        return fileNamesData();
    return {};
}

QByteArray WholeDocPasteboardProvider::fileNamesData() {
    const QString folder = Platform::Paths::temporaryDirectory();
    if (folder.isEmpty())
        return {};
    QList<QUrl> urls;
    for (const auto& document : m_docs) {
        // The private temporary folder is the application's own: a copy there replaces the
        // previous copy of the same name.
        const QString path = QDir(folder).filePath(fileNameForDocument(*document));
        if (writeToDestination(path, *document))
            urls << QUrl::fromLocalFile(path);
    }
    return urls.isEmpty() ? QByteArray() : Platform::Pasteboard::encodeUrlList(urls);
}

bool WholeDocPasteboardProvider::isVistProjType() const {
    return m_doc && isVistProjTypeForDocument(*m_doc);
}

bool WholeDocPasteboardProvider::isVistProjTypeForDocument(const MediaDocument& document) {
    if (document.fileURL().isEmpty())
        return true;
    const QString type = StringAdditions::stringUTTypeFromPath(document.fileURL());
    return type.isEmpty() || type == QLatin1String(DocumentFileTypes::kProjectType);
}

QString WholeDocPasteboardProvider::fileNameForDocument(const MediaDocument& document) {
    QString name = QFileInfo(document.fileURL()).fileName();
    if (name.isEmpty())
        name = document.displayName();
    if (isVistProjTypeForDocument(document))
        name = QFileInfo(name).completeBaseName() + QLatin1Char('.') +
               DocumentFileTypes::defaultPasteDragExtension();
    return name;
}

QByteArray WholeDocPasteboardProvider::fileDataForPath(const QString& path,
                                                       ImageDocument& document) {
    const QString type = isVistProjTypeForDocument(document)
                             ? DocumentFileTypes::defaultPasteDragUTType()
                             : StringAdditions::stringUTTypeFromPath(path);
    Platform::Error error;
    const QByteArray data = document.dataOfType(type, &error);
    if (data.isEmpty())
        Platform::log(QStringLiteral("Could not write %@: %@"), path, error.message);
    return data;
}

bool WholeDocPasteboardProvider::writeToDestination(const QString& path, MediaDocument& document) {
    if (!document.fileURL().isEmpty() &&
        QFileInfo(path).absoluteFilePath() == QFileInfo(document.fileURL()).absoluteFilePath())
        return false;
    auto* image = dynamic_cast<ImageDocument*>(&document);
    if (!image) {
        // A video: a copy of its file.
        QFile::remove(path);
        return copyVideoFile(document.fileURL(), path,
                             !GIFAdditions::isAnimatedGIF(document.fileURL()));
    }
    const QByteArray data = fileDataForPath(path, *image);
    return !data.isEmpty() && Platform::FileSystem::writeFileAtomically(path, data);
}

QStringList
WholeDocPasteboardProvider::namesOfPromisedFilesDroppedAtDestination(const QString& folder) {
    if (!m_doc)
        return {};
    // The folder is the user's: a file already there under the name is kept, the copy takes
    // a free name beside it.
    const QString name = fileNameForDocument(*m_doc);
    QString written;
    if (auto* image = dynamic_cast<ImageDocument*>(m_doc.get())) {
        const QByteArray data = fileDataForPath(QDir(folder).filePath(name), *image);
        if (!data.isEmpty())
            written = PromisedFileWriter::writeNewFile(folder, name, data);
    } else {
        const QString path = FileNameIncrementor().increment(QDir(folder).filePath(name));
        if (!path.isEmpty() && // never over a file
            copyVideoFile(m_doc->fileURL(), path, !GIFAdditions::isAnimatedGIF(m_doc->fileURL())))
            written = path;
    }
    return written.isEmpty() ? QStringList() : QStringList{QFileInfo(written).fileName()};
}

namespace {

// What the worker and the waiting main thread share.
struct VideoCopy {
    std::atomic<bool> cancelled{false};
    bool done = false;
    bool copied = false;
    QEventLoop* loop = nullptr;
};

// `created` tells whether the file at `to` is this copy's own (anything there before stays).
bool copyInChunks(const QString& from, const QString& to, const VideoCopy& run, bool* created) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    *created = true;
    QByteArray chunk(WholeDocPasteboardProvider::kVideoCopyChunk, Qt::Uninitialized);
    for (;;) {
        if (run.cancelled)
            break;
        const qint64 read = in.read(chunk.data(), chunk.size());
        if (read < 0)
            break;
        if (read == 0)
            return out.flush() && out.error() == QFileDevice::NoError;
        if (out.write(chunk.constData(), read) != read)
            break;
    }
    return false;
}

} // namespace

bool WholeDocPasteboardProvider::copyVideoFile(const QString& from, const QString& to,
                                               bool showSheet) {
    auto run = std::make_shared<VideoCopy>();
    std::shared_ptr<ProgressWindow> sheet;
    if (showSheet) {
        sheet = ProgressWindow::showWindowWithMessage(QObject::tr("Copying video..."), true);
        sheet->setOnCancelAction([run] { run->cancelled = true; });
    }
    Platform::DispatchQueue::global()->async([from, to, run] {
        bool created = false;
        bool copied = copyInChunks(from, to, *run, &created);
        if (run->cancelled)
            copied = false;
        // A copy cut short leaves no part of a movie behind.
        if (!copied && created && !QFile::remove(to))
            Platform::log(QStringLiteral("The partial copy %@ could not be removed"), to);
        Platform::DispatchQueue::main()->async([run, copied] {
            run->copied = copied;
            run->done = true;
            if (run->loop)
                run->loop->quit();
        });
    });
    // Whoever asked (a drop, the file names of a paste) reads the file when this returns.
    if (!run->done) {
        QEventLoop loop;
        run->loop = &loop;
        loop.exec(QEventLoop::ExcludeSocketNotifiers);
        run->loop = nullptr;
    }
    if (sheet)
        sheet->closeWindow();
    if (!run->copied)
        Platform::log(QStringLiteral("The video %@ was not copied to %@%@"), from, to,
                      run->cancelled ? QStringLiteral(" (cancelled)") : QString());
    return run->copied;
}

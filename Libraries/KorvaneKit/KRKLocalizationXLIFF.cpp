/*
 * Turns a set of translated texts into an XLIFF 1.2 document and back. Writing groups the units by
 * project, builds the whole document in memory and passes the bytes to an atomic file write.
 * Reading runs the other way: readFileURL moves the work to a pool thread, readFile loads the
 * bytes under a size limit, and parse walks the XML once, collecting each unit until its end tag.
 * The reader undoes the writer's substitutions, so file URLs become paths and "x-unknown" and
 * empty targets become absent values.
 */
#include "Libraries/KorvaneKit/KRKLocalizationXLIFF.h"

#include "Platform/Core/FileSystem.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>

namespace {

const QString kXLIFFNamespace = QStringLiteral("urn:oasis:names:tc:xliff:document:1.2");

QString fileURLString(const QString& pathOrURL) {
    if (pathOrURL.startsWith(QLatin1Char('/')))
        return QString::fromUtf8(QUrl::fromLocalFile(pathOrURL).toEncoded());
    return pathOrURL;
}

// A file URL comes back as the local path the project is known by; anything else stays as
// written, for the importer to refuse.
QString pathFromOriginal(const QString& original) {
    const QUrl url(original, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile())
        return url.toLocalFile();
    return original;
}

// Puts the XLIFF domain on the failure, so that its ErrorCode number can be told from equal
// numbers of other domains.
bool fail(Platform::Error* error, int code, const QString& message) {
    return Platform::fail(error, QString::fromLatin1(kKRKLocalizationXLIFFErrorDomain), code,
                          message);
}

} // namespace

KRKLocalizationXLIFFWriter::KRKLocalizationXLIFFWriter(KRKLocalizationData data,
                                                       QString toolBundleID, QString toolName,
                                                       QString toolVersion)
    : m_data(std::move(data)), m_toolBundleID(std::move(toolBundleID)),
      m_toolName(std::move(toolName)), m_toolVersion(std::move(toolVersion)) {}

QByteArray KRKLocalizationXLIFFWriter::xliff() const {
    // One <file> per project, in the order its first text was added.
    QStringList files;
    // A QHash has no order of its own, so the list above keeps the order of the projects and the
    // hash only finds their units. Units of projects B, A, B give the files B and A, with two
    // units under B.
    QHash<QString, QList<const KRKLocalizationDataInfo*>> unitsOfFile;
    for (const auto& item : m_data.items()) {
        // This test has to come before operator[] below, which creates the entry; the other way
        // round no project would reach the list.
        if (!unitsOfFile.contains(item.fileURL))
            files.append(item.fileURL);
        unitsOfFile[item.fileURL].append(&item);
    }

    QByteArray out;
    // The buffer writes straight into the byte array, which is declared first and so outlives it.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Declared before the root is started, so the declaration lands on the xliff element and the
    // elements below it need no prefix.
    xml.writeDefaultNamespace(kXLIFFNamespace);
    xml.writeStartElement(kXLIFFNamespace, QStringLiteral("xliff"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    for (const QString& file : files) {
        const auto& units = unitsOfFile[file];
        // Languages are stated per file, not per unit, so the first unit with a non-empty one
        // speaks for the project. Units naming none, "en" and "fr" give "en".
        std::optional<QString> source, target;
        for (const auto* unit : units) {
            if (!source && unit->sourceLanguage && !unit->sourceLanguage->isEmpty())
                source = unit->sourceLanguage;
            if (!target && unit->targetLanguage && !unit->targetLanguage->isEmpty())
                target = unit->targetLanguage;
        }
        xml.writeStartElement(kXLIFFNamespace, QStringLiteral("file"));
        xml.writeAttribute(QStringLiteral("original"), fileURLString(file));
        // The attribute is required; "x-unknown" is the standard's word for a language not known.
        xml.writeAttribute(QStringLiteral("source-language"),
                           source.value_or(QStringLiteral("x-unknown")));
        // Left out when unknown, not filled with a placeholder, because parse takes any non-empty
        // value here as a stated target language.
        if (target)
            xml.writeAttribute(QStringLiteral("target-language"), *target);
        xml.writeAttribute(QStringLiteral("datatype"), QStringLiteral("plaintext"));
        if (!m_data.projectName().isEmpty())
            xml.writeAttribute(QStringLiteral("product-name"), m_data.projectName());
        xml.writeStartElement(kXLIFFNamespace, QStringLiteral("header"));
        // An empty element accepts attributes until the next element is written and then closes by
        // itself, so the writeEndElement below closes the header.
        xml.writeEmptyElement(kXLIFFNamespace, QStringLiteral("tool"));
        xml.writeAttribute(QStringLiteral("tool-id"), m_toolBundleID);
        xml.writeAttribute(QStringLiteral("tool-name"), m_toolName);
        xml.writeAttribute(QStringLiteral("tool-version"), m_toolVersion);
        xml.writeEndElement(); // header
        xml.writeStartElement(kXLIFFNamespace, QStringLiteral("body"));
        for (const auto* unit : units) {
            xml.writeStartElement(kXLIFFNamespace, QStringLiteral("trans-unit"));
            xml.writeAttribute(QStringLiteral("id"), unit->guid);
            // Callout texts keep their line breaks and runs of blanks.
            xml.writeAttribute(QStringLiteral("http://www.w3.org/XML/1998/namespace"),
                               QStringLiteral("space"), QStringLiteral("preserve"));
            xml.writeTextElement(kXLIFFNamespace, QStringLiteral("source"), unit->sourceText);
            // A text without a translation still gets a target element, an empty one, which parse
            // reads back as no translation.
            xml.writeTextElement(kXLIFFNamespace, QStringLiteral("target"),
                                 unit->destinationText.value_or(QString()));
            xml.writeEndElement();
        }
        xml.writeEndElement(); // body
        xml.writeEndElement(); // file
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool KRKLocalizationXLIFFWriter::writeToURL(const QString& path, Platform::Error* error) const {
    return Platform::FileSystem::writeFileAtomically(path, xliff(), error);
}

void KRKLocalizationXLIFFReader::readFileURL(const QString& path, Completion completion) {
    readFileURL(path, std::nullopt, std::move(completion));
}

void KRKLocalizationXLIFFReader::readFileURL(const QString& path,
                                             const std::optional<QString>& targetLanguage,
                                             Completion completion) {
    // The job holds its own copies of the path and the language and takes over the completion,
    // because this call returns before the work is done.
    QThreadPool::globalInstance()->start(
        [path, targetLanguage, completion = std::move(completion)] {
            Platform::Error error;
            auto data = readFile(path, targetLanguage, &error);
            // The result crosses back as a queued call on the application object, so the
            // completion runs in that object's thread and needs its event loop. A failed read
            // takes the same way, with no data and the error filled in.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [data = std::move(data), error, completion] { completion(data, error); },
                Qt::QueuedConnection);
        });
}

std::optional<KRKLocalizationData> KRKLocalizationXLIFFReader::readFile(
    const QString& path, const std::optional<QString>& targetLanguage, Platform::Error* error) {
    // Kept apart from the caller's error so that its code can be examined before it is replaced by
    // one of this domain.
    Platform::Error readError;
    const auto bytes = Platform::FileSystem::readRegularFile(path, kMaximumFileSize, &readError);
    if (!bytes) {
        // Both branches report ReadFailed; only the message tells an oversized file from an
        // unreadable one.
        if (readError.code == EFBIG)
            fail(error, ReadFailed,
                 QCoreApplication::translate("KRKLocalizationXLIFFReader",
                                             "The translation file is larger than 64 MB."));
        else
            fail(error, ReadFailed,
                 QCoreApplication::translate("KRKLocalizationXLIFFReader",
                                             "The translation file could not be read: %1")
                     .arg(readError.message));
        return std::nullopt;
    }
    return parse(*bytes, targetLanguage, error);
}

// A file start tag sets what its units share, a trans-unit start tag opens a unit, source and
// target fill it, and its end tag adds it to the result. The checks after the loop run in a fixed
// order, so a document with neither units nor a target language reports NoUnits.
std::optional<KRKLocalizationData> KRKLocalizationXLIFFReader::parse(
    const QByteArray& bytes, const std::optional<QString>& targetLanguage, Platform::Error* error) {
    // The reader is not a QObject and has no tr() of its own; this uses the same translation
    // context as readFile.
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("KRKLocalizationXLIFFReader", text);
    };
    QXmlStreamReader xml(bytes);
    // Entities and document types are never needed here; a declared one is refused outright
    // so no expansion of any kind takes place.
    xml.setNamespaceProcessing(true);
    KRKLocalizationData data;
    bool sawRoot = false;
    bool anyTarget = false;
    std::optional<QString> fileSource, fileTarget;
    QString fileOriginal;
    QString unitId;
    std::optional<QString> unitSource, unitTarget;
    // Depth inside the current unit: 0 is outside, 1 directly within it. A unit holding one note
    // goes 1, 2, 1, 0. Source and target do not count, since reading their text also consumes
    // their end tags.
    int depthInUnit = 0;

    // atEnd() also turns true after a parse error, so the loop stops on damaged XML and the
    // hasError() check below reports it.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            fail(error, NotXLIFF,
                 tr("The translation file declares a document type, which is not allowed."));
            return std::nullopt;
        }
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            // The first element decides whether this is XLIFF at all. Names are compared without
            // their prefix, so a root written as x:xliff passes too.
            if (!sawRoot) {
                if (name != QLatin1String("xliff")) {
                    fail(error, NotXLIFF, tr("The file is not an XLIFF translation file."));
                    return std::nullopt;
                }
                sawRoot = true;
                continue;
            }
            const auto attributes = xml.attributes();
            if (name == QLatin1String("file")) {
                // Each file element replaces all the shared values, so a language missing here is
                // not inherited from the file before it.
                fileOriginal =
                    pathFromOriginal(attributes.value(QLatin1String("original")).toString());
                const QString source =
                    attributes.value(QLatin1String("source-language")).toString();
                const QString target =
                    attributes.value(QLatin1String("target-language")).toString();
                fileSource = source.isEmpty() || source == QLatin1String("x-unknown")
                                 ? std::nullopt
                                 : std::optional<QString>(source);
                fileTarget = target.isEmpty() ? std::nullopt : std::optional<QString>(target);
                // One file that names a target is enough to pass the final check; units of files
                // that name none then carry no target language unless the caller gave one.
                if (fileTarget)
                    anyTarget = true;
                // The first non-empty product-name wins, and later files do not change it.
                if (data.projectName().isEmpty())
                    data.setProjectName(attributes.value(QLatin1String("product-name")).toString());
            } else if (name == QLatin1String("trans-unit")) {
                unitId = attributes.value(QLatin1String("id")).toString();
                unitSource.reset();
                unitTarget.reset();
                depthInUnit = 1;
            } else if (depthInUnit > 0 &&
                       (name == QLatin1String("source") || name == QLatin1String("target"))) {
                // Inline markup a translation tool may add keeps its text.
                const bool isSource = name == QLatin1String("source");
                // Reads up to and including the matching end tag, which is why depthInUnit stays
                // as it is. An error in here leaves the outer loop and is reported after it.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (xml.hasError())
                    break;
                (isSource ? unitSource : unitTarget) = text;
            } else if (depthInUnit > 0) {
                ++depthInUnit;
            }
        } else if (token == QXmlStreamReader::EndElement && depthInUnit > 0) {
            // The decrement runs for each end tag the loop sees within a unit; only the one that
            // reaches 0 closes the unit.
            if (--depthInUnit == 0 && xml.name() == QLatin1String("trans-unit")) {
                // A unit without an id, or in a file without an original, is dropped without an
                // error. If no other units remain, the result is NoUnits.
                if (!unitId.isEmpty() && !fileOriginal.isEmpty()) {
                    KRKLocalizationDataInfo info;
                    info.fileURL = fileOriginal;
                    info.guid = unitId;
                    info.sourceText = unitSource.value_or(QString());
                    if (unitTarget && !unitTarget->isEmpty())
                        info.destinationText = unitTarget;
                    info.sourceLanguage = fileSource;
                    // A language given by the caller overrides the file's, even where the file
                    // names one.
                    info.targetLanguage = targetLanguage ? targetLanguage : fileTarget;
                    data.addDataInfoWithNoValidation(info);
                }
            }
        }
    }
    if (xml.hasError()) {
        fail(error, ReadFailed,
             tr("The translation file is damaged (line %1): %2")
                 .arg(xml.lineNumber())
                 .arg(xml.errorString()));
        return std::nullopt;
    }
    if (!sawRoot) {
        fail(error, NotXLIFF, tr("The file is not an XLIFF translation file."));
        return std::nullopt;
    }
    if (data.items().isEmpty()) {
        fail(error, NoUnits, tr("The translation file holds no texts to import."));
        return std::nullopt;
    }
    // Reading again with a language given passes this check, whatever the file states.
    if (!targetLanguage && !anyTarget) {
        fail(error, NoTargetLanguage,
             tr("The translation file does not name its target language."));
        return std::nullopt;
    }
    return data;
}

// Content types must match exactly, while paths go by their suffix in any letter case: "Plan.XLF"
// is accepted. A content type has no dot in its last part, so it yields no suffix and needs the
// comparison above.
bool isXLIFFUTI(const QString& typeOrPath) {
    if (typeOrPath == QLatin1String(krkFileTypeXLIFF) ||
        typeOrPath == QLatin1String("application/xliff+xml"))
        return true;
    const QString suffix = QFileInfo(typeOrPath).suffix().toLower();
    return suffix == QLatin1String("xliff") || suffix == QLatin1String("xlf");
}

// Takes either content type as spelled, or a path such as "Notes.RTF" by its suffix.
bool isRTFUTI(const QString& typeOrPath) {
    if (typeOrPath == QLatin1String("text/rtf") || typeOrPath == QLatin1String("application/rtf"))
        return true;
    return QFileInfo(typeOrPath).suffix().toLower() == QLatin1String("rtf");
}

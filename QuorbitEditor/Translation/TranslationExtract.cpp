/*
 * Gathers the texts of several projects, writes them to one XLIFF file and tags the projects, with
 * a single ExtractParams carried through the steps. performExtractionWithParams fills the data and
 * the error list that extractionOutcome judges and writeParamsToDisk saves.
 * removeFilesWithNoStrings then narrows the source list, and has to run before
 * addTagsToExtractedFilesWithParams so that projects without text get no tag.
 */
#include "QuorbitEditor/Translation/TranslationExtract.h"

#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Libraries/KorvaneKit/KRKLocalizationXLIFF.h"
#include "Platform/Core/Log.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/URLTagging.h"

#include <QCoreApplication>
#include <QSet>

#include <memory>

namespace TranslationExtract {

namespace {
// Free functions have no QObject class to give a translation context, so it is named here.
QString tr(const char* text) {
    return QCoreApplication::translate("TranslationExtract", text);
}
} // namespace

QString menuTitleForItemCount(int count) {
    return count == 1 ? tr("Translate Item...") : tr("Translate Items...");
}

void performExtractionWithParams(ExtractParams& params) {
    KRKLocalizationData data;
    data.setProjectName(params.projectName());
    QStringList errors;
    for (const QString& source : params.srcURLArray) {
        auto document = std::make_shared<ImageDocument>();
        // Declared inside the loop so that one project's error cannot be taken for the next one's.
        Platform::Error error;
        if (!document->initWithContentsOfURL(
                source, QString::fromLatin1(DocumentFileTypes::kProjectType), &error)) {
            if (!error.isNull()) {
                Platform::log(
                    QStringLiteral("Error occured while opening a document for Localization: %1")
                        .arg(error.description()));
                errors.append(source);
            }
            continue;
        }
        document->appendLocalizationData(data);
    }
    // Assigned rather than appended, so a second run on the same params replaces the earlier
    // result.
    params.translationData = data;
    params.errorArray = errors;
}

Outcome extractionOutcome(const ExtractParams& params) {
    // Failures are looked at first: if one of three projects fails and the other two hold no text,
    // the answer is still AskToContinue.
    if (!params.errorArray.isEmpty())
        return Outcome::AskToContinue;
    return params.translationData.items().isEmpty() ? Outcome::NothingToWrite : Outcome::Write;
}

QString alertMessage() {
    return tr("Extract Error");
}

QString alertInformativeText(Outcome outcome) {
    if (outcome == Outcome::AskToContinue)
        return tr("Vistrel cannot extract some of the selected files. Do you want to continue to "
                  "extract the other items for translation?");
    return tr("Unable to extract text for translation. Make sure the .vistproj file(s) contains "
              "callouts or text boxes before extracting the translation.");
}

bool writeParamsToDisk(ExtractParams& params, Platform::Error* error) {
    // Either the destination or the requested format is enough. This is tested before the
    // extension is added, so "Guide" with the XLIFF format passes and becomes "Guide.xliff" below.
    if (!isXLIFFUTI(params.destURL) && params.format != QLatin1String(krkFileTypeXLIFF))
        return Platform::fail(error, QString::fromLatin1(kKRKLocalizationXLIFFErrorDomain), 0,
                              tr("Translation files can only be saved as XLIFF."));
    // Changes the caller's params, so later steps see the final path. projectName() gives "Guide"
    // both before and after, which keeps the tag equal to the name stored in the data.
    if (QFileInfo(params.destURL).suffix().isEmpty())
        params.destURL += QStringLiteral(".xliff");
    // The fixed identifier stands in when no organization domain is set; the joined form would
    // then begin with a dot.
    const QString bundleID = QCoreApplication::organizationDomain().isEmpty()
                                 ? QStringLiteral("com.Vistrel.QuorbitEditor")
                                 : QCoreApplication::organizationDomain() + QLatin1Char('.') +
                                       QCoreApplication::applicationName();
    const KRKLocalizationXLIFFWriter writer(params.translationData, bundleID,
                                            QCoreApplication::applicationName(),
                                            QCoreApplication::applicationVersion());
    return writer.writeToURL(params.destURL, error);
}

// Paths are matched as exact strings, so an item's fileURL must be spelled like its entry in
// srcURLArray. The order of the sources is kept.
void removeFilesWithNoStrings(ExtractParams& params) {
    QSet<QString> used;
    for (const auto& item : params.translationData.items())
        used.insert(item.fileURL);
    QStringList kept;
    for (const QString& source : params.srcURLArray)
        if (used.contains(source))
            kept.append(source);
    params.srcURLArray = kept;
}

void addTagsToExtractedFilesWithParams(const ExtractParams& params) {
    const QString tag = params.projectName();
    for (const QString& source : params.srcURLArray)
        URLTagging::addTags(source, {tag});
    // Added once for the whole extract, after the projects themselves.
    LibraryMetadataHelper::addTagsToArray({tag});
}

} // namespace TranslationExtract

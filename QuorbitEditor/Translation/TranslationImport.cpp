/*
 * Turns translated units into per-language copies of the projects they name. planCopies checks the
 * units and groups them by target path, and makeCopy then creates or reopens each copy, applies
 * its units and saves it. processData does this in one go, while processDataInTurns spreads the
 * copies over the event loop; both share these two steps. Problems go to the current issue list
 * and do not stop the remaining copies.
 */
#include "QuorbitEditor/Translation/TranslationImport.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Libraries/KorvaneKit/KRKIssueList.h"
#include "Libraries/KorvaneKit/KRKLanguageViewController.h"
#include "Platform/Core/FileSystem.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ProjectPreviewReader.h"
#include "QuorbitEditor/Document/URLTagging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <memory>

namespace TranslationImport {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TranslationImport", text);
}

// Written onto a new copy and read back by later imports to recognise it, so both uses must keep
// the same key.
const QString kLanguageKey = QString::fromLatin1(CaptureMetadata::kLanguageCodeAttribute);

// `roots` canonical already.
bool insideFolders(const QString& canonical, const QStringList& roots) {
    for (const QString& root : roots) {
        // canonicalFilePath() is empty for a missing folder, and an empty root plus "/" would
        // match every absolute path. The added slash also keeps "/work/lib" from matching
        // "/work/library/a.vistproj".
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

// Accepts "de" and "zh-Hans"; refuses "e", "en_US", "../de" and the empty code of a unit for which
// no language is known.
bool isValidLanguageCode(const QString& code) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    return pattern.match(code).hasMatch();
}

QString languageDisplayName(const QString& code) {
    QString name = KRKLanguageViewController::displayNameForCode(code);
    // The name becomes part of a file name in copyPathForSource, where a separator would point to
    // another folder.
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    return name.isEmpty() ? code : name;
}

QString copyPathForSource(const QString& source, const QString& code) {
    const QFileInfo info(source);
    // "Guide.v2.vistproj" with the name "German" gives "Guide.v2_German.vistproj" in the same
    // folder. Both values go into one arg() call, so a "%2" in the project's own name is not
    // replaced.
    return info.dir().filePath(
        QStringLiteral("%1_%2").arg(info.completeBaseName(), languageDisplayName(code)) +
        QLatin1Char('.') + info.suffix());
}

QImage thumbnailForURL(const QString& path, qreal scale) {
    const auto data = ProjectPreviewReader::previewImageDataForFileAtURL(path);
    QImage preview;
    if (!data || !preview.loadFromData(*data) || preview.isNull())
        return {};
    // Scales below 1 count as 1. At scale 2 the box is 396 x 304 pixels, so an 800 x 400 preview
    // becomes 396 x 198 and is drawn as 198 x 99 points.
    scale = std::max<qreal>(scale, 1.0);
    const QSize box(qRound(kThumbnailWidth * scale), qRound(kThumbnailHeight * scale));
    // A preview that already fits in both directions is kept as it is and never enlarged.
    QImage thumbnail = preview.size().boundedTo(box) == preview.size()
                           ? preview
                           : preview.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    thumbnail.setDevicePixelRatio(scale);
    return thumbnail;
}

namespace {

// The units of one copy, in file order, so each copy is opened, changed and saved once.
struct Copy {
    // The canonical path of the project, so that different spellings of one file end up in the
    // same copy.
    QString source;
    QString path;
    QString language;
    QList<KRKLocalizationDataInfo> units;
};

// Sorts the units into copies; units that cannot be used become issues straight away.
QList<Copy> planCopies(const KRKLocalizationData& data, const std::optional<QString>& language,
                       const QStringList& libraryFolders) {
    KRKIssueList& issues = KRKIssueList::currentIssueList();
    QList<Copy> copies;
    // Holds positions in the list rather than pointers, which an append could leave dangling.
    QHash<QString, qsizetype> copyIndex;
    // Path and code pairs already reported, so a refused project with many units gives one issue
    // per language instead of one per unit.
    QSet<QString> refused;
    // What each named file is, found once per file rather than once per unit: a project has
    // many units.
    struct Source {
        bool exists = false;
        bool usable = false;
        QString canonical;
    };
    QHash<QString, Source> sources;
    QStringList roots;
    for (const QString& folder : libraryFolders)
        roots << QFileInfo(folder).canonicalFilePath();
    for (const auto& unit : data.items()) {
        auto found = sources.find(unit.fileURL);
        if (found == sources.end()) {
            const QFileInfo info(unit.fileURL);
            Source source;
            source.exists = info.exists();
            source.canonical = info.canonicalFilePath();
            source.usable =
                source.exists && info.isFile() &&
                info.suffix().compare(QStringLiteral("vistproj"), Qt::CaseInsensitive) == 0 &&
                insideFolders(source.canonical, roots);
            found = sources.insert(unit.fileURL, source);
        }
        // Has to come before the other checks: a missing file has an empty canonical path and
        // would otherwise be reported as unusable.
        if (!found->exists) {
            issues.rootIssueForURL(unit.fileURL)
                .addErrorDetails(tr("File Not Found Error. File may have been moved or deleted."),
                                 {}, nullptr);
            continue;
        }
        const QString canonical = found->canonical;
        // The unit's own target language wins over the one passed in; with neither, the code is
        // empty and is refused below.
        const QString code = unit.targetLanguage.value_or(language.value_or(QString()));
        if (!found->usable || !isValidLanguageCode(code)) {
            if (!refused.contains(canonical + code)) {
                refused.insert(canonical + code);
                issues.rootIssueForURL(unit.fileURL)
                    .addErrorDetails(tr("Unable to create translation file"), {}, nullptr);
            }
            continue;
        }
        const QString path = copyPathForSource(canonical, code);
        if (!copyIndex.contains(path)) {
            copyIndex.insert(path, copies.size());
            copies.append({canonical, path, code, {}});
        }
        copies[copyIndex.value(path)].units.append(unit);
    }
    return copies;
}

// Until the copy exists its problems are filed under the source project; after that they go under
// the copy's own path.
void makeCopy(const Copy& copy, const QString& projectName, Result& result) {
    KRKIssueList& issues = KRKIssueList::currentIssueList();
    bool updated = false;
    if (QFileInfo::exists(copy.path)) {
        // Only an earlier translation copy of this language is ever replaced.
        const auto existing = URLVistrelCommon1::metadataStringValueForKey(copy.path, kLanguageKey);
        // A file without the language attribute, or with another language, is not ours to
        // overwrite, even though its name matches.
        if (!existing || *existing != copy.language) {
            issues.rootIssueForURL(copy.source)
                .addErrorDetails(tr("Unable to create translation file"), {}, nullptr);
            return;
        }
        // One existing copy is enough to clear this for the whole import, and it stays cleared if
        // the update fails further down.
        result.newTranslation = false;
        updated = true;
    } else {
        Platform::Error error;
        if (!Platform::FileSystem::copyFile(copy.source, copy.path, &error)) {
            issues.rootIssueForURL(copy.source)
                .addErrorDetails(tr("Unable to create translation file"), {}, nullptr);
            return;
        }
        // Marks the new file as a translation copy, which is what the check above looks for on the
        // next import.
        URLVistrelCommon1::setMetadataStringValue(copy.path, copy.language, kLanguageKey);
    }
    auto document = std::make_shared<ImageDocument>();
    Platform::Error error;
    const QString type = QString::fromLatin1(DocumentFileTypes::kProjectType);
    if (!document->initWithContentsOfURL(copy.path, type, &error)) {
        issues.rootIssueForURL(copy.path).addErrorDetails(tr("Unable to create translation file"),
                                                          {}, nullptr);
        return;
    }
    issues.rootIssueForURL(copy.path);
    for (const auto& unit : copy.units)
        document->applyLocalizationDataInfo(unit);
    if (!document->writeToURL(copy.path, type, &error)) {
        issues.rootIssueForURL(copy.path).addErrorDetails(error.message, {}, nullptr);
        return;
    }
    URLTagging::addTags(copy.path, {projectName});
    // Reached only after a successful save, so copies and updatedCopies hold no file that failed
    // to open or be written.
    result.copies.append(copy.path);
    if (updated)
        result.updatedCopies.append(copy.path);

    KRKLocalizationData present;
    document->appendLocalizationData(present, false);
    // Compares what the saved document now holds with what the file supplied: 5 items against 3
    // units gives the warning, 3 against 3 does not.
    if (quint32(present.items().size()) > quint32(copy.units.size()))
        issues.rootIssueForURL(copy.path).addWarningDetails(
            tr("Source file contains additional callouts."), copy.source, nullptr);
}

} // namespace

Result processData(const KRKLocalizationData& data, const std::optional<QString>& language,
                   const QStringList& libraryFolders) {
    Result result;
    for (const Copy& copy : planCopies(data, language, libraryFolders))
        makeCopy(copy, data.projectName(), result);
    return result;
}

void processDataInTurns(const KRKLocalizationData& data, const std::optional<QString>& language,
                        const QStringList& libraryFolders, QObject* context,
                        std::function<void(const Result&)> done) {
    // State shared by all turns; the step closure owns it, so it lives until the last turn has run
    // or been dropped.
    struct Run {
        QList<Copy> copies;
        QString projectName;
        qsizetype next = 0;
        Result result;
        std::function<void(const Result&)> done;
    };
    auto run = std::make_shared<Run>();
    // Planning happens before this function returns, so refused units are reported at once; only
    // the copying is spread out.
    run->copies = planCopies(data, language, libraryFolders);
    run->projectName = data.projectName();
    run->done = std::move(done);
    // One copy per turn of the event loop: input, painting and timers run between projects.
    auto step = std::make_shared<std::function<void()>>();
    *step = [run, context, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        // Two copies take three turns, the last of which only calls done. With nothing to copy,
        // done still comes from the event loop and not from inside this call.
        if (run->next < run->copies.size()) {
            makeCopy(run->copies[run->next++], run->projectName, run->result);
            // The closure holds itself only weakly, since a strong pointer would be a cycle that
            // is never freed. The pending timer carries the strong one.
            if (const auto again = weakStep.lock())
                QTimer::singleShot(0, context, [again] { (*again)(); });
            return;
        }
        run->done(run->result);
    };
    // With context as the receiver, destroying it drops the pending timer, and with it the
    // remaining copies and the call to done.
    QTimer::singleShot(0, context, [step] { (*step)(); });
}

} // namespace TranslationImport

#pragma once

#include "Libraries/KorvaneKit/KRKLocalizationData.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

// Bringing a translated file back: every project it names gets a copy per language beside
// it ("<name>_<language name>.vistproj") with the translated texts, the language attribute
// and the project name as a tag. What went wrong is recorded in the current issue list.
namespace TranslationImport {

// Language codes as the file gives them: letters, then dash-separated parts; nothing that
// could become a path.
bool isValidLanguageCode(const QString& code);
// The language's name in the user's language (ICU), without path separators; the code when
// there is no name for it.
QString languageDisplayName(const QString& code);
QString copyPathForSource(const QString& source, const QString& code);

// The review list's picture of a project: its stored preview, fitted into 198 x 152 points
// at `scale` pixels per point; null when the file keeps none.
inline constexpr int kThumbnailWidth = 198;
inline constexpr int kThumbnailHeight = 152;
QImage thumbnailForURL(const QString& path, qreal scale);

struct Result {
    QStringList copies;         // in the order they were first written
    bool newTranslation = true; // no copy of this import existed before it
    QStringList updatedCopies;  // the copies that existed before and were written over
};

// Units whose project is not a project file inside one of `libraryFolders` are refused.
// `language` stands for units without a target language.
Result processData(const KRKLocalizationData& data, const std::optional<QString>& language,
                   const QStringList& libraryFolders);
// The same, one copy per turn of the event loop so the program keeps answering during a long
// import; `done` is called on `context`'s thread once every copy is made. Nothing is made
// once `context` is gone.
void processDataInTurns(const KRKLocalizationData& data, const std::optional<QString>& language,
                        const QStringList& libraryFolders, QObject* context,
                        std::function<void(const Result&)> done);

} // namespace TranslationImport

#pragma once

#include "QuorbitEditor/Galleries/GalleryItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ToolTheme;

// Theme files (".visttheme") and quick-style files (".vistrelstyles") are the JSON text of a
// theme's dictionary form, shared with the other edition of the product; older style files
// (".viststyles") are keyed archives of gallery items, only read. All of them come from outside:
// each is read whole under a size cap before anything parses it.
namespace ToolThemeFiles {

inline constexpr const char* kThemeExtension = "visttheme";
inline constexpr const char* kStylesExtension = "vistrelstyles";
inline constexpr const char* kArchivedStylesExtension = "viststyles";

struct ReadResult {
    std::shared_ptr<ToolTheme> theme; // none when the file was refused
    QString why;                      // the reason, for the log
};
// A theme or style file. Refused: unreadable, over the cap, not JSON, nested too deeply, or a
// top level that is not an object.
ReadResult readThemeFile(const QString& path);
ReadResult readThemeData(const QByteArray& data);
// The gallery items of an older style file; none when it is not an archive of gallery items
// naming only annotation classes.
std::optional<QList<GalleryItemRef>> readArchivedStyles(const QString& path,
                                                        QString* why = nullptr);
std::optional<QList<GalleryItemRef>> readArchivedStylesData(const QByteArray& data,
                                                            QString* why = nullptr);

// The JSON text of a theme, indented, one member a line.
QByteArray themeFileData(const ToolTheme& theme);
// Writes the theme file in one step: a failed write leaves what was there.
bool writeThemeFile(const ToolTheme& theme, const QString& path, QString* why = nullptr);

// A theme name that can be a file name: without `./\:*?"<>|`, NUL and control characters, at most
// 255 bytes, never empty.
QString fileSafeThemeName(const QString& name);
// The name as a person may type it into a name field: without those characters and at most 255
// bytes, but neither trimmed nor filled in when empty.
QString strippedThemeName(const QString& name);

} // namespace ToolThemeFiles

// Theme and style files opened by the user.
class ToolThemeImporter {
public:
    // By the extension, exactly: a theme file becomes a new current theme; the styles of style
    // files go to the import sink. Any other file is left alone. Answers whether the file was one
    // of the three kinds.
    static bool importStyles(const QString& path);
    static bool isStylesFile(const QString& path);

    // Where imported quick styles go: the import window, where the user chooses their theme.
    using StylesSink = std::function<void(const QList<GalleryItemRef>& styles)>;
    static void setStylesSink(StylesSink sink);

    // The fonts that the last JSON import asked for and this system lacks, each once.
    static QStringList missingFontsList();
    // The alert texts, as the user reads them.
    static QString invalidFileTitle();
    static QString invalidFileMessage();
    // The sheet's message while a theme file is read and its theme written.
    static QString importingMessage();

private:
    static void importTheme(const QString& path);
    static void importJSONStyles(const QString& path);
    static void importArchivedStyles(const QString& path);
    static bool checkForMissingFonts();
    static void duplicateNameCheck(const std::shared_ptr<ToolTheme>& theme);
    static void showInvalidFileAlert(const QString& path);
};

/*
 * Feeds arbitrary bytes to the theme reader or the archived-styles reader and, when they read,
 * writes the result again both as a theme file and as an archive. The writers so run on whatever
 * the readers let through, while input that does not read ends early.
 */
#include "QuorbitEditor/Themes/fuzz/ThemeFuzzInput.h"

#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"

#include <QByteArray>

namespace ThemeFuzz {

namespace {
void registerOnce() {
    // The function-local static runs the registrations once per process, on the first input,
    // whichever entry point gets it.
    static const bool registered = [] {
        QuorbitAnnotations::registerAll();
        ToolTheme::registerArchiveClass();
        return true;
    }();
    (void)registered;
}
} // namespace

void themeFileInput(const std::uint8_t* data, std::size_t size) {
    registerOnce();
    const auto read = ToolThemeFiles::readThemeData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!read.theme)
        return;
    (void)ToolThemeFiles::themeFileData(*read.theme);
    (void)read.theme->archivedData();
}

void archivedStylesInput(const std::uint8_t* data, std::size_t size) {
    registerOnce();
    const auto items = ToolThemeFiles::readArchivedStylesData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!items)
        return;
    ToolTheme theme(QStringLiteral("Fuzz"));
    theme.addStyles(*items);
    (void)ToolThemeFiles::themeFileData(theme);
    (void)theme.archivedData();
}

} // namespace ThemeFuzz

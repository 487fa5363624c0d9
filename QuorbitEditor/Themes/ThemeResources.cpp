/*
 * Locates theme files in the editor's resources, has them read and prepares the built-in themes
 * for use. Nothing is cached here: every call looks up and reads the file again.
 */
#include "QuorbitEditor/Themes/ThemeResources.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"

#include <QFileInfo>

namespace ThemeResources {

QString pathForResource(const QString& resourceName) {
    const QString path = Platform::Bundle::main().resourcePath(
        QStringLiteral("Themes/") + resourceName + QStringLiteral(".visttheme"));
    return QFileInfo::exists(path) ? path : QString();
}

namespace {

std::shared_ptr<ToolTheme> readResource(const QString& resourceName) {
    const QString path = pathForResource(resourceName);
    // A missing file returns quietly; only a file that exists but cannot be read is logged.
    if (path.isEmpty())
        return nullptr;
    const auto read = ToolThemeFiles::readThemeFile(path);
    if (!read.theme)
        Platform::log(QStringLiteral("The theme resource %@ cannot be read: %@"), resourceName,
                      read.why);
    return read.theme;
}

} // namespace

std::shared_ptr<ToolTheme> templateTheme() {
    return readResource(QString::fromLatin1(kTemplateResource));
}

std::shared_ptr<ToolTheme> builtInTheme(const QString& resourceName) {
    auto theme = readResource(resourceName);
    if (!theme)
        return nullptr;
    // A resource that lists styles keeps exactly those; only an empty list is filled.
    if (theme->toolStyles().isEmpty()) {
        theme->regenerateStyles();
        theme->addNonThemableStyles();
    }
    // Applies on both paths, so a theme with listed styles is locked as well.
    theme->setEditable(false);
    return theme;
}

} // namespace ThemeResources

#pragma once

#include "Platform/Core/Object.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Galleries/GalleryItem.h"
#include "QuorbitEditor/Themes/ToolConverter.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

class ToolTheme;
using ToolThemeRef = std::shared_ptr<ToolTheme>;

// A tool theme: a named palette and the quick styles of every tool, generated from a template
// in the palette's colours, with the user's own styles kept. Stored as a keyed archive, one file
// per theme in the themes folder, named exactly as the theme.
class ToolTheme : public Platform::Object {
public:
    static constexpr const char* kArchivedClassName = "Vistrel.ToolTheme";

    ToolTheme() = default;
    explicit ToolTheme(const QString& name, bool editable = true)
        : m_name(name), m_editable(editable) {}
    // The dictionary form of theme and style files; a theme read so is always editable.
    static ToolThemeRef fromDictionary(const QJsonObject& dictionary);
    // The most entries one of the dictionary's lists (quick styles, colours) holds.
    static qsizetype largestListOfDictionary(const QJsonObject& dictionary);
    // The default theme, "Basic", not editable and still empty.
    static ToolThemeRef createDefaultTheme();
    static QString basicThemeName();

    QString className() const override { return QString::fromLatin1(kArchivedClassName); }

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QList<GalleryItemRef>& toolStyles() const { return m_toolStyles; }
    void setToolStyles(QList<GalleryItemRef> styles) { m_toolStyles = std::move(styles); }
    const QList<Platform::Color>& colors() const { return m_colors; }
    void setColors(QList<Platform::Color> colors) { m_colors = std::move(colors); }
    std::optional<QString> backupFilePath() const { return m_backupFilePath; }
    void setBackupFilePath(std::optional<QString> path) { m_backupFilePath = std::move(path); }
    bool editable() const { return m_editable; }
    void setEditable(bool on) { m_editable = on; }

    // {"Name", "Version", "ThemeColors", "QuickStyles"}; temporary items and styles without a
    // dictionary form are left out.
    QJsonObject dictionaryRep() const;
    // The font of the first text style, if it has one.
    std::optional<QString> font() const;
    // The same name, colours, backup and the same items in a list of its own; always editable.
    ToolThemeRef copy() const;

    // Generation. The template is `templateTheme` or, when none is given, the built-in one.
    // Nothing is saved.
    void regenerateStyles(const ToolTheme* templateTheme = nullptr);
    void addNonThemableStyles(const ToolTheme* templateTheme = nullptr);
    void addStyles(const QList<GalleryItemRef>& styles);
    // Whether themes recolour the styles of a tool.
    static bool isThemeableToolType(qint64 toolType);
    // Black when the colour's luminance is at least one half, else white.
    static Platform::Color contrastingColor(const Platform::Color& color);

    // Favourites. The owner of the favourite quick styles of all tools hands over its list; until
    // one is installed there is nothing to compare with and every mark stays as it is.
    using FavoritesSource = std::function<QList<GalleryItemRef>()>;
    static void setFavoritesSource(FavoritesSource source);
    // Sets each marked item's mark (each item's with `force`) to whether an equal style is a
    // favourite, so without `force` only stale marks go. Answers whether a mark changed, for the
    // caller to save the theme.
    bool refreshFavorites(bool force);

    // Archive: "Name", "QuickStyles", "ThemeColors", "Editable", "BackupFile" (only when set).
    void encodeWithCoder(Platform::KeyedArchiver& coder) const;
    bool initWithCoder(Platform::KeyedUnarchiver& coder);
    // Registers the theme's and the gallery item's archive classes; once, whoever calls first.
    static void registerArchiveClass();
    // The archive bytes of the theme as it is now; the same bytes for the same theme.
    QByteArray archivedData() const;
    // The theme in an archive; none for anything that is not one, or names other classes than a
    // theme's.
    // `moreClasses`: archive classes allowed beside a theme's own (the favourites' stamps).
    static ToolThemeRef unarchiveTheme(const QByteArray& data, QString* why = nullptr,
                                       const QSet<QString>& moreClasses = {});
    static ToolThemeRef unarchiveThemeAtPath(const QString& path, QString* why = nullptr,
                                             const QSet<QString>& moreClasses = {});
    // The classes a theme archive, a style archive and the gallery item archives may name.
    static QSet<QString> allowedArchiveClasses();

    // The template: the first colour of its palette (black without one) is the colour that
    // generation replaces.
    Platform::Color templateColor() const;

private:
    static void registerArchiveClassOnce();
    void addStyle(const GalleryItemRef& item);
    void createStylesForTemplate(const ToolTheme& templateTheme);

    QString m_name;
    QList<GalleryItemRef> m_toolStyles;
    QList<Platform::Color> m_colors;
    std::optional<QString> m_backupFilePath;
    bool m_editable = false;
};

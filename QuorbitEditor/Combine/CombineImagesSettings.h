#pragma once

#include "Libraries/KorvaneKit/KRKFontPropertiesDelegate.h"
#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"

#include <QStringList>

#include <optional>

namespace Platform {
class UserDefaults;
}

// How combined images are laid out: stacked top to bottom, or side by side.
enum class CombineOrientation : qint64 { portrait = 0, landscape = 1 };

// What a combine is made with. Everything but the title and the captions lives in the user
// defaults and is read from and written to them on every use, so the window, the menus and
// the engine never disagree about a cached copy.
class CombineImagesSettings : public KRKFontPropertiesDelegate {
public:
    static constexpr const char* kOrientationKey = "CombineOrientationKey";
    static constexpr const char* kFontKey = "CombineFontKey";
    static constexpr const char* kFontColorKey = "CombineFontColorKey";
    static constexpr const char* kCanvasColorKey = "CombineCanvasColorKey";
    static constexpr const char* kNumberImagesKey = "CombineNumberImagesKey";
    static constexpr const char* kNumberImagesColorKey = "CombineNumberImagesColorKey";
    static constexpr const char* kDefaultFontName = "Arial-BoldMT";

    static constexpr double titleFontSize = 24.0;
    static constexpr double captionFontSize = 20.0;
    static constexpr double minimumDocumentWidth = 300.0;

    // Registers the first-use colours (the current tool theme's first two) while no font
    // colour is stored yet, and numbering on.
    explicit CombineImagesSettings(Platform::UserDefaults* defaults = nullptr);

    std::optional<QString> title;
    QStringList captions;

    CombineOrientation orientation() const;
    void setOrientation(CombineOrientation orientation);
    // The stored name (or "Arial-BoldMT") at 24 pt; the system font at 24 pt when no
    // installed font answers to the name.
    Platform::FontDescriptor font() const;
    // Stores only the name; none removes it.
    void setFont(const std::optional<Platform::FontDescriptor>& font);
    std::optional<Platform::Color> fontColor() const;
    void setFontColor(const std::optional<Platform::Color>& color);
    std::optional<Platform::Color> canvasColor() const;
    void setCanvasColor(const std::optional<Platform::Color>& color);
    bool shouldNumberImages() const;
    void setShouldNumberImages(bool number);
    std::optional<Platform::Color> numberImagesColor() const;
    void setNumberImagesColor(const std::optional<Platform::Color>& color);

    // The colours with their fallbacks: black, clear and red.
    Platform::Color resolvedFontColor() const;
    Platform::Color resolvedCanvasColor() const;
    Platform::Color resolvedNumberImagesColor() const;

    // The title in the settings font at 24 pt (empty text for an empty title); none without
    // a title.
    std::optional<Platform::AttributedString> attributedTitle() const;
    // The caption of image `imageNumber` (from 1) at 20 pt; none when there is no such entry.
    std::optional<Platform::AttributedString> attributedCaption(qsizetype imageNumber) const;
    // The title band: the title's height at the canvas width less 20, plus 20; 0 without one.
    double calculateTitleSize(double canvasWidth) const;

    // The font menu's view of the settings.
    QString getFontName() const override;
    void setFontName(const QString& name) override;
    double getFontSize() const override;

private:
    std::optional<Platform::Color> colorForKey(const char* key) const;
    void setColorForKey(const std::optional<Platform::Color>& color, const char* key);

    Platform::UserDefaults& m_defaults;
};

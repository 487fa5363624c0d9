#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/EffectKind.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Libraries/KorvaneKit/KRKFontPropertiesDelegate.h"
#include "Platform/Graphics/Color.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>

#include <memory>
#include <mutex>
#include <optional>

// A band below the image saying what is known of the capture: the application (or the web
// address), its version and build, the date and time, the operating system, and a text of
// the user's own, in one font and colour on one fill. Applying it grows the canvas down by
// the band and, when the image is narrower than the minimum width, widens it with the image
// centred. What it added (band height and width) is kept with it and taken off exactly.
class CaptureInfoEffect : public BaseEffect, public KRKFontPropertiesDelegate {
public:
    static constexpr const char* kClassName = "CaptureInfoEffect";

    QString className() const override { return QString::fromLatin1(kClassName); }
    const Platform::PropertyTable& propertyTable() const override;

    quint32 effectType() const override { return CaptureInfo; }
    QStringList effectModifiableKeys() const override;
    QString humanReadableName() const override;
    QString descriptionTooltip() const override;
    QString actionableTooltip() const override;
    QString pemoTag() const override { return QStringLiteral("Capture Info"); }
    QString previewIconName() const override { return QStringLiteral("editor-effectCaptureInfo"); }
    QString lightSheetIconName() const override {
        return QStringLiteral("editor-effectCaptureInfo-light");
    }
    bool isVector() const override { return true; }

    void applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    void unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    std::shared_ptr<BaseEffect> copyEffect() const override;
    void scaleByXbyY(float x, float y) override;
    // Binds to a canvas: a document's file gives the metadata shown, unless the file holds
    // none yet and the effect already has some (a new capture before its first write).
    void bindTarget(const std::shared_ptr<EffectTargetProtocol>& target);

    // Font menu.
    QString getFontName() const override { return m_font; }
    void setFontName(const QString& name) override { setEffectFont(name); }
    double getFontSize() const override { return m_fontSize; }

    bool shouldShowAppName() const { return m_showAppName; }
    void setShouldShowAppName(bool on);
    bool shouldShowAppVersion() const { return m_showAppVersion; }
    void setShouldShowAppVersion(bool on);
    bool shouldShowDateAndTime() const { return m_showDate; }
    void setShouldShowDateAndTime(bool on);
    bool shouldShowOSInfo() const { return m_showOS; }
    void setShouldShowOSInfo(bool on);
    bool shouldShowCustomText() const { return m_showCustom; }
    void setShouldShowCustomText(bool on);
    QString customText() const { return m_customText; }
    void setCustomText(const QString& text);
    Platform::Color effectColor() const { return m_color; }
    void setEffectColor(const Platform::Color& color);
    QString effectFont() const { return m_font; }
    void setEffectFont(const QString& name);
    Platform::Color effectFontColor() const { return m_fontColor; }
    void setEffectFontColor(const Platform::Color& color);
    float effectFontSize() const { return m_fontSize; }
    void setEffectFontSize(float size);

    bool isReal() const { return m_isReal; }
    void setIsReal(bool real);
    std::shared_ptr<CaptureMetadata> captureMetadata() const { return m_metadata; }
    void setCaptureMetadata(const std::shared_ptr<CaptureMetadata>& metadata);
    double storedTextPadding() const { return m_textPadding; }
    double resizeScale() const { return m_resizeScale; }
    double originalWidthDelta() const { return m_widthDelta; }
    // The band height the canvas holds for the effect (0 while not applied).
    double appliedHeight() const { return m_appliedHeight; }
    float captureInfoEffectVersion() const { return m_version; }

    // Layout.
    QFont resolvedFont(bool forDrawing = true) const;
    // Text measured as it is drawn on a picture.
    static QFontMetricsF metrics(const QFont& font);
    static QPaintDevice* measuringDevice();
    double minimumCaptureWidth() const;
    double textPadding() const;
    int numberOfEnabledItems() const;
    bool needsSingleColumnLayout() const;
    bool isStringTooWide(const std::optional<QString>& text) const;
    double lineHeight() const;
    // The band height the settings and texts ask for now.
    double captureInfoHeight() const;
    // The band as drawn: the height the canvas holds, or what the settings ask for.
    double bandHeight() const;
    QSizeF sizeOfCustomText(const QString& text) const;
    QString appNameString() const;
    QString fullVersionString() const;
    // Whether the version label has a place in the band: it is shown and something of the
    // version (or the application of a web address) was read.
    bool showsVersionLabel() const;
    QString captureDateString() const;
    QString operatingSystemString() const;
    QRectF coalesceRect() const { return targetRect(); }

    // One text of the band: where it goes (y up, model points) and how it is cut.
    struct Text {
        QString text;
        QRectF rect;
        int position = 0;
        enum class Fit { Elide, Whole, Wrap } fit = Fit::Whole;
        // What is drawn of a one-line text: elided to its width, or the whole text.
        QString shown;
    };
    QList<Text> layoutTexts() const;
    QRectF bandRect() const;
    // The font the texts are drawn in (resolvedFont(true)), as the layout measured it.
    QFont layoutFont() const;

    static void registerArchiveClass();

protected:
    bool hasEqualSettings(const BaseEffect& other) const override;

private:
    // The band as last laid out, with what it was laid out against besides the settings
    // (whose setters drop it): the rectangles, scales and the metadata's values, which can
    // change under the effect. Measuring text is most of what drawing the band costs.
    struct Layout {
        QRectF target;
        double appliedHeight = 0;
        bool real = false;
        double resizeScale = 1;
        double textPadding = 0;
        std::shared_ptr<CaptureMetadata> metadata;
        CaptureMetadata::Text appName, appVersion, appBuildNumber, webURL, operatingSystem;
        std::optional<QDateTime> captureDate;
        QLocale locale;
        double bandHeight = 0;
        QFont font;
        QList<Text> texts;
    };
    struct LayoutCache {
        std::mutex lock;
        std::shared_ptr<const Layout> layout;
        LayoutCache() = default;
        // A copied effect measures anew.
        LayoutCache(const LayoutCache&) {}
        LayoutCache& operator=(const LayoutCache&) { return *this; }
    };
    // The layout for the effect as it is now, measured when the cached one no longer fits.
    std::shared_ptr<const Layout> layout() const;
    Layout measuredLayout() const;
    bool layoutFits(const Layout& layout) const;
    void dropLayout() const;
    double measuredBandHeight() const;
    QList<Text> measuredTexts(double bandHeight, const QFont& font) const;

    // Grows the band by what the settings ask for beyond what it holds.
    void refit();
    template <typename T> void setRefitting(const QString& key, T& field, const T& value);

    float m_version = 2.0f;
    bool m_isReal = false;
    bool m_showAppName = true;
    bool m_showAppVersion = true;
    bool m_showDate = true;
    bool m_showOS = true;
    bool m_showCustom = false;
    float m_fontSize = 14.0f;
    std::shared_ptr<CaptureMetadata> m_metadata;
    QString m_font = QStringLiteral("Arial");
    double m_textPadding = 8.0;
    double m_resizeScale = 1.0;
    Platform::Color m_color = Platform::Color::white(0, 1);
    QString m_customText;
    Platform::Color m_fontColor = Platform::Color::white(1, 1);
    double m_widthDelta = 0;
    double m_appliedHeight = 0;
    mutable LayoutCache m_layoutCache;
};

inline constexpr EffectKindRecord kCaptureInfoEffectKind{
    .type = BaseEffect::CaptureInfo,
    .archivedClassName = CaptureInfoEffect::kClassName,
    .toggleAction = "toggleCaptureInfoEffect:",
    .toolbarIdentifier = "CaptureInfoEffectIdentifier",
    .renderToolName = "capture-info",
    .make = &EffectKindMaking::plain<CaptureInfoEffect>,
    .registerArchiveClass = &CaptureInfoEffect::registerArchiveClass,
};

#pragma once

#include "Platform/Media/MediaTime.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One GIF export's settings, as the exporter reads them.
struct GIFExportProperties {
    bool shouldScale = true; // the video's size scaled by the percentages, else width × height
    int scaleWidthPercent = 100;
    int scaleHeightPercent = 100;
    int width = 0;
    int height = 0;
    int fps = 5;
    bool ditheringEnabled = true;
    static constexpr double ditheringFactor = 0.3;
    bool useDynamicColorMap = true;
    int numberOfTimesToPlayback = 0; // 0 plays for ever, n plays n times
    Platform::Media::MediaTime fadeToBlackDuration = Platform::Media::MediaTime::zero();

    static GIFExportProperties ScreenVideoProperties();
    static GIFExportProperties HighMotionVideoProperties();
};

// The stored keys of the GIF settings; registered once per run by registerDefaults().
namespace GIFExportDefaults {
inline constexpr const char* kOptimizationType = "VideoDialogOptimizationType";
inline constexpr const char* kFadeToBlack = "VideoDialogFadeToBlack";
inline constexpr const char* kUnitType = "VideoDialogUnitType";
inline constexpr const char* kLockAspect = "VideoDialogLockAspect";
inline constexpr const char* kWidthEditedLast = "VideoDialogWidthEditedLast";
inline constexpr const char* kLastWidth = "VideoDialogLastWidth";
inline constexpr const char* kLastHeight = "VideoDialogLastHeight";
inline constexpr const char* kFramePerSecond = "VideoDialogFramePerSecond";
inline constexpr const char* kEnableDithering = "VideoDialogEnableDithering";
inline constexpr const char* kEnableLooping = "VideoDialogEnableLooping";
inline constexpr const char* kDynamicColorMap = "VideoDialogDynamicColorMap";
inline constexpr const char* kLoopCount = "VideoDialogLoopCount";
void registerDefaults();
} // namespace GIFExportDefaults

// What the GIF export view decides, without its widgets: the optimisation type (0 screen
// video, 1 high motion, 2 custom), the fade choice and the settings they give.
class GIFExportSettings {
public:
    enum OptimizationType : unsigned { ScreenVideo = 0, HighMotion = 1, Custom = 2 };

    // From the stored choices; a stored type outside 0–2 is clamped into it (and logged).
    GIFExportSettings();
    unsigned optimizationType() const { return m_optimizationType; }
    void setOptimizationType(unsigned type);
    bool fadeToBlack() const { return m_fadeToBlack; }
    // The settings for an export with the fade check box as given; stores the type and the
    // fade choice. The custom ones come from setCustomGIFExportProperties or the defaults.
    GIFExportProperties gifExportProperties(bool fadeChecked);
    void setCustomGIFExportProperties(const GIFExportProperties& properties) {
        m_custom = properties;
    }
    // The information line of a preset ("" for custom).
    static QString infoText(unsigned type);
    // The custom settings last written to the defaults (the frame rate clamped to 1–30).
    static GIFExportProperties customPropertiesFromDefaults();

private:
    unsigned m_optimizationType = ScreenVideo;
    bool m_fadeToBlack = false;
    std::optional<GIFExportProperties> m_custom;
};

// The custom settings view's state and rules, without its widgets.
class GIFExportOptions {
public:
    // From the stored choices.
    GIFExportOptions();
    // The frame-rate menu: 30, 24, 15, 10, 5, 3, 2, 1; the index showing gifFrameRate, if any.
    static const std::vector<int>& frameRates();
    std::optional<int> selectedFrameRateIndex() const;

    float gifFrameRate = 30;
    bool enableDithering = true;
    bool enableLooping = true;
    bool useDynamicColorMap = true;
    bool widthEditedLast = true;
    unsigned unitType = 1; // 0 pixels, any other unit percent
    bool lockAspect = true;
    double resizeWidth = 100;
    double resizeHeight = 100;
    int loopCount = 0;
    bool loopForever = true; // the forever radio button, else the count one

    // The loop rules, in order: the radio buttons enabled only while looping; the count field
    // only with the count button; forever gives 0; no looping gives 1, whatever else.
    struct LoopControls {
        bool radioButtonsEnabled, countFieldEnabled;
    };
    LoopControls updateButtonStates();
    // Writes every custom setting, in the stored order.
    void applyPropertiesToDefaults() const;
    void updateUserDefaultsWithAspectSettings() const;
};

/*
 * Supplies the settings of a GIF export, either from two presets or from values kept in the user
 * defaults. GIFExportSettings and GIFExportOptions both reach the defaults through one helper,
 * which registers the fallback values before the first read. GIFExportOptions holds the custom
 * choices while they are edited and writes them out; customPropertiesFromDefaults reads the same
 * keys back, brings them into usable ranges and fills the struct the exporter takes. The keys are
 * the link between the two classes, so a change in how one writes a key must be matched where the
 * other reads it.
 */
#include "QuorbitEditor/Video/GIFExportProperties.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

using Platform::Media::MediaTime;

// The scale stays at its default of 100 percent, so the GIF keeps the video's size and is thinned
// out in time alone: 10 seconds give 50 frames. The fade of 1/1 is a full second.
GIFExportProperties GIFExportProperties::ScreenVideoProperties() {
    GIFExportProperties properties;
    properties.fps = 5;
    properties.fadeToBlackDuration = MediaTime::make(1, 1);
    return properties;
}

// Gives up size for smoother motion: 1920 × 1080 becomes 768 × 432, at three times the frame rate
// of the other preset and with half its fade.
GIFExportProperties GIFExportProperties::HighMotionVideoProperties() {
    GIFExportProperties properties;
    properties.scaleWidthPercent = 40;
    properties.scaleHeightPercent = 40;
    properties.fps = 15;
    properties.fadeToBlackDuration = MediaTime::make(1, 2);
    return properties;
}

namespace GIFExportDefaults {

void registerDefaults() {
    // Unit 1 with 100 by 100 reads back as scaling by 100 percent, so untouched custom settings
    // keep the video's size.
    Platform::UserDefaults::standardUserDefaults().registerDefaults({
        {QString::fromLatin1(kOptimizationType), 0},
        {QString::fromLatin1(kFadeToBlack), false},
        {QString::fromLatin1(kUnitType), 1},
        {QString::fromLatin1(kLockAspect), true},
        {QString::fromLatin1(kWidthEditedLast), true},
        {QString::fromLatin1(kLastWidth), 100.0},
        {QString::fromLatin1(kLastHeight), 100.0},
        // Registered as an integer and written as a float: both read as numbers.
        {QString::fromLatin1(kFramePerSecond), 30},
        {QString::fromLatin1(kEnableDithering), true},
        {QString::fromLatin1(kEnableLooping), true},
        {QString::fromLatin1(kDynamicColorMap), true},
    });
}

} // namespace GIFExportDefaults

namespace {

// The function-local static runs the registration once, before the first value is read.
// registerDefaults has to go on calling standardUserDefaults directly, because coming back through
// here would re-enter the static's own initialisation.
Platform::UserDefaults& defaults() {
    static const bool registered = [] {
        GIFExportDefaults::registerDefaults();
        return true;
    }();
    (void)registered;
    return Platform::UserDefaults::standardUserDefaults();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Truncated toward zero as a float, as the stored numbers are read; non-numbers give 0.
int truncated(double value) {
    // The clamp comes before the cast, since converting a double outside the range of int is
    // undefined. 66.7 gives 66, -0.5 gives 0, and infinity gives 0 rather than the limit.
    return std::isfinite(value) ? int(std::clamp(std::trunc(value), -1e9, 1e9)) : 0;
}

} // namespace

GIFExportSettings::GIFExportSettings() {
    const qint64 stored = defaults().integerForKey(key(GIFExportDefaults::kOptimizationType));
    if (stored < ScreenVideo || stored > Custom)
        Platform::log(
            QStringLiteral("The stored GIF optimisation type %@ is not one of 0–2; using %@"),
            QString::number(stored),
            QString::number(std::clamp<qint64>(stored, ScreenVideo, Custom)));
    // Clamped while still signed and 64 bits wide, so -1 becomes ScreenVideo instead of wrapping
    // to a huge unsigned number; 7 becomes Custom. The stored value itself stays until
    // gifExportProperties writes the type.
    m_optimizationType = unsigned(std::clamp<qint64>(stored, ScreenVideo, Custom));
    m_fadeToBlack = defaults().boolForKey(key(GIFExportDefaults::kFadeToBlack));
}

void GIFExportSettings::setOptimizationType(unsigned type) {
    m_optimizationType = std::min<unsigned>(type, Custom);
}

GIFExportProperties GIFExportSettings::gifExportProperties(bool fadeChecked) {
    m_fadeToBlack = fadeChecked;
    defaults().setBool(m_fadeToBlack, key(GIFExportDefaults::kFadeToBlack));
    defaults().setInteger(m_optimizationType, key(GIFExportDefaults::kOptimizationType));
    // Custom settings that were handed over win over the stored ones, and they stay in m_custom
    // for later calls too.
    GIFExportProperties properties =
        m_optimizationType == Custom       ? m_custom.value_or(customPropertiesFromDefaults())
        : m_optimizationType == HighMotion ? GIFExportProperties::HighMotionVideoProperties()
                                           : GIFExportProperties::ScreenVideoProperties();
    // The fade box has the last word: each of the three sources brings a fade length of its own,
    // so this has to come after the choice.
    if (!m_fadeToBlack)
        properties.fadeToBlackDuration = MediaTime::zero();
    return properties;
}

// The numbers are spelled out in the texts, so they must be changed together with the two preset
// functions.
QString GIFExportSettings::infoText(unsigned type) {
    if (type == ScreenVideo)
        return QCoreApplication::translate("GIFExportController", "Framerate: 5 FPS");
    if (type == HighMotion)
        return QCoreApplication::translate("GIFExportController",
                                           "Resolution: 40% of original, Framerate: 15 FPS");
    return {};
}

GIFExportProperties GIFExportSettings::customPropertiesFromDefaults() {
    Platform::UserDefaults& stored = defaults();
    GIFExportProperties properties;
    properties.shouldScale = stored.integerForKey(key(GIFExportDefaults::kUnitType)) != 0;
    // One stored number fills both fields, and shouldScale decides which of them the exporter
    // uses: 50 is half the video's width in percent, or 50 pixels with unit 0.
    properties.scaleWidthPercent = properties.width =
        truncated(stored.floatForKey(key(GIFExportDefaults::kLastWidth)));
    properties.scaleHeightPercent = properties.height =
        truncated(stored.floatForKey(key(GIFExportDefaults::kLastHeight)));
    const int fps = truncated(stored.floatForKey(key(GIFExportDefaults::kFramePerSecond)));
    // A stored rate outside what the menu offers would divide by zero or stall the export.
    if (fps < 1 || fps > 30)
        Platform::log(QStringLiteral("The stored GIF frame rate %@ is outside 1–30; clamped"),
                      QString::number(fps));
    properties.fps = std::clamp(fps, 1, 30);
    properties.ditheringEnabled = stored.boolForKey(key(GIFExportDefaults::kEnableDithering));
    properties.useDynamicColorMap = stored.boolForKey(key(GIFExportDefaults::kDynamicColorMap));
    // Clamped before the cast, so that a count too large for an int cannot wrap.
    properties.numberOfTimesToPlayback =
        int(std::clamp<qint64>(stored.integerForKey(key(GIFExportDefaults::kLoopCount)), 0, 65536));
    // The length of the custom fade is fixed rather than stored; gifExportProperties sets it to
    // zero when the fade is off.
    properties.fadeToBlackDuration = MediaTime::make(1, 2);
    return properties;
}

GIFExportOptions::GIFExportOptions() {
    Platform::UserDefaults& stored = defaults();
    widthEditedLast = stored.boolForKey(key(GIFExportDefaults::kWidthEditedLast));
    unitType =
        unsigned(std::max<qint64>(0, stored.integerForKey(key(GIFExportDefaults::kUnitType))));
    lockAspect = stored.boolForKey(key(GIFExportDefaults::kLockAspect));
    resizeWidth = stored.doubleForKey(key(GIFExportDefaults::kLastWidth));
    resizeHeight = stored.doubleForKey(key(GIFExportDefaults::kLastHeight));
    gifFrameRate = stored.floatForKey(key(GIFExportDefaults::kFramePerSecond));
    enableDithering = stored.boolForKey(key(GIFExportDefaults::kEnableDithering));
    enableLooping = stored.boolForKey(key(GIFExportDefaults::kEnableLooping));
    useDynamicColorMap = stored.boolForKey(key(GIFExportDefaults::kDynamicColorMap));
    loopCount = int(stored.integerForKey(key(GIFExportDefaults::kLoopCount)));
    // The radio choice has no key of its own and follows from the count. It must be set before
    // updateButtonStates, or its initial true would replace a stored count of 3 by 0.
    loopForever = loopCount < 1;
    updateButtonStates();
}

const std::vector<int>& GIFExportOptions::frameRates() {
    static const std::vector<int> rates{30, 24, 15, 10, 5, 3, 2, 1};
    return rates;
}

// Compares whole numbers: 24.9 is shown as 24, at index 1, while 12 is not in the menu and gives
// no index.
std::optional<int> GIFExportOptions::selectedFrameRateIndex() const {
    const auto& rates = frameRates();
    const auto found = std::find(rates.begin(), rates.end(), truncated(gifFrameRate));
    if (found == rates.end())
        return std::nullopt;
    return int(found - rates.begin());
}

GIFExportOptions::LoopControls GIFExportOptions::updateButtonStates() {
    LoopControls controls{enableLooping, !loopForever && enableLooping};
    if (loopForever)
        loopCount = 0;
    // Comes after the test for forever on purpose. With both conditions true the count goes to 0
    // and then to 1; the other way round it would end as 0, which plays without end.
    if (!enableLooping)
        loopCount = 1;
    return controls;
}

// customPropertiesFromDefaults does not read kEnableLooping, so looping turned off reaches the
// export only as a count of 1. After a change to the loop choices, updateButtonStates therefore
// has to run before this.
void GIFExportOptions::applyPropertiesToDefaults() const {
    Platform::UserDefaults& stored = defaults();
    stored.setBool(enableDithering, key(GIFExportDefaults::kEnableDithering));
    stored.setBool(enableLooping, key(GIFExportDefaults::kEnableLooping));
    stored.setBool(useDynamicColorMap, key(GIFExportDefaults::kDynamicColorMap));
    stored.setBool(widthEditedLast, key(GIFExportDefaults::kWidthEditedLast));
    stored.setDouble(float(resizeWidth), key(GIFExportDefaults::kLastWidth));
    stored.setDouble(float(resizeHeight), key(GIFExportDefaults::kLastHeight));
    stored.setInteger(loopCount, key(GIFExportDefaults::kLoopCount));
    stored.setDouble(gifFrameRate, key(GIFExportDefaults::kFramePerSecond));
    updateUserDefaultsWithAspectSettings();
}

// Called alone, this leaves the stored sizes as they are but can change whether they are read as
// percent or as pixels.
void GIFExportOptions::updateUserDefaultsWithAspectSettings() const {
    Platform::UserDefaults& stored = defaults();
    stored.setInteger(unitType, key(GIFExportDefaults::kUnitType));
    stored.setBool(lockAspect, key(GIFExportDefaults::kLockAspect));
}

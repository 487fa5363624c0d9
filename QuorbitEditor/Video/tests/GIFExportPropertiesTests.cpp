/*
 * Checks the rules behind the export sheet without any widget. GIFExportOptions holds the custom
 * choices and applyPropertiesToDefaults stores them; GIFExportSettings reads the type back from
 * the same store and turns it, with the fade flag, into GIFExportProperties. In these tests the
 * two meet in the user defaults, so options have to be applied before settings can see them. The
 * fixture clears that shared store before each test.
 */
#include "QuorbitEditor/Video/GIFExportProperties.h"

#include "Platform/Core/UserDefaults.h"

#include <gtest/gtest.h>

using Platform::Media::MediaTime;

namespace {

class GIFExportSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        GIFExportDefaults::registerDefaults();
        // Removing a value uncovers the registered default, so registration and removal together
        // give each test the state of a first run.
        for (const char* name :
             {GIFExportDefaults::kOptimizationType, GIFExportDefaults::kFadeToBlack,
              GIFExportDefaults::kUnitType, GIFExportDefaults::kLockAspect,
              GIFExportDefaults::kWidthEditedLast, GIFExportDefaults::kLastWidth,
              GIFExportDefaults::kLastHeight, GIFExportDefaults::kFramePerSecond,
              GIFExportDefaults::kEnableDithering, GIFExportDefaults::kEnableLooping,
              GIFExportDefaults::kDynamicColorMap, GIFExportDefaults::kLoopCount})
            stored().removeObjectForKey(QString::fromLatin1(name));
    }
    static Platform::UserDefaults& stored() {
        return Platform::UserDefaults::standardUserDefaults();
    }
};

// The choices are stored without a separate save: a GIFExportSettings built afterwards starts with
// the type the previous one was given.
TEST_F(GIFExportSettingsTest, PresetsAndTheFadeChoiceGiveTheExportsSettings) {
    GIFExportSettings fresh;
    EXPECT_EQ(fresh.optimizationType(), 0u);
    EXPECT_FALSE(fresh.fadeToBlack());
    const GIFExportProperties screen = fresh.gifExportProperties(false);
    EXPECT_TRUE(screen.shouldScale);
    EXPECT_EQ(screen.scaleWidthPercent, 100);
    EXPECT_EQ(screen.fps, 5);
    EXPECT_EQ(screen.numberOfTimesToPlayback, 0);
    EXPECT_EQ(screen.fadeToBlackDuration, MediaTime::zero());
    EXPECT_DOUBLE_EQ(screen.ditheringFactor, 0.3);
    // The same preset with the fade on gets a full second. The faster preset and the custom type
    // use half a second.
    EXPECT_EQ(fresh.gifExportProperties(true).fadeToBlackDuration, MediaTime::make(1, 1));

    GIFExportSettings motion;
    motion.setOptimizationType(GIFExportSettings::HighMotion);
    const GIFExportProperties fast = motion.gifExportProperties(true);
    EXPECT_EQ(fast.scaleWidthPercent, 40);
    EXPECT_EQ(fast.scaleHeightPercent, 40);
    EXPECT_EQ(fast.fps, 15);
    EXPECT_EQ(fast.fadeToBlackDuration, MediaTime::make(1, 2));
    // The choices are stored for the next export.
    EXPECT_EQ(stored().integerForKey(QString::fromLatin1(GIFExportDefaults::kOptimizationType)), 1);
    EXPECT_TRUE(stored().boolForKey(QString::fromLatin1(GIFExportDefaults::kFadeToBlack)));
    EXPECT_EQ(GIFExportSettings().optimizationType(), 1u);
    EXPECT_EQ(GIFExportSettings::infoText(0), QStringLiteral("Framerate: 5 FPS"));
    EXPECT_EQ(GIFExportSettings::infoText(1),
              QStringLiteral("Resolution: 40% of original, Framerate: 15 FPS"));
}

TEST_F(GIFExportSettingsTest, CustomSettingsComeFromWhatTheOptionsStored) {
    struct Case {
        const char* name;
        unsigned unit;
        double width, height;
        float fps;
        bool shouldScale;
        int w, h, expectedFps;
    };
    // Sizes are cut to whole numbers, 50.9 to 50, and the rate is held between 1 and 30: 0 becomes
    // 1 and 500 becomes 30. A rate such as 7 that the menu lacks passes unchanged.
    for (const Case& c : {Case{"pixels", 0, 320, 200, 10, false, 320, 200, 10},
                          Case{"percent", 1, 50.9, 50, 24, true, 50, 50, 24},
                          Case{"rate off the menu", 1, 100, 100, 7, true, 100, 100, 7},
                          Case{"no rate", 1, 100, 100, 0, true, 100, 100, 1},
                          Case{"rate too high", 1, 100, 100, 500, true, 100, 100, 30}}) {
        SCOPED_TRACE(c.name);
        GIFExportOptions options;
        options.unitType = c.unit;
        options.resizeWidth = c.width;
        options.resizeHeight = c.height;
        options.gifFrameRate = c.fps;
        options.enableDithering = false;
        // Has to come before gifExportProperties, which builds the custom properties from the
        // stored values.
        options.applyPropertiesToDefaults();
        GIFExportSettings settings;
        settings.setOptimizationType(GIFExportSettings::Custom);
        const GIFExportProperties custom = settings.gifExportProperties(true);
        EXPECT_EQ(custom.shouldScale, c.shouldScale);
        EXPECT_EQ(c.shouldScale ? custom.scaleWidthPercent : custom.width, c.w);
        EXPECT_EQ(c.shouldScale ? custom.scaleHeightPercent : custom.height, c.h);
        EXPECT_EQ(custom.fps, c.expectedFps);
        EXPECT_FALSE(custom.ditheringEnabled);
        EXPECT_EQ(custom.fadeToBlackDuration, MediaTime::make(1, 2));
        EXPECT_EQ(settings.gifExportProperties(false).fadeToBlackDuration, MediaTime::zero());
    }
    // Custom settings given explicitly win over the stored ones.
    GIFExportSettings settings;
    settings.setOptimizationType(GIFExportSettings::Custom);
    GIFExportProperties given;
    given.fps = 2;
    settings.setCustomGIFExportProperties(given);
    EXPECT_EQ(settings.gifExportProperties(false).fps, 2);
}

TEST_F(GIFExportSettingsTest, AStoredTypeOutsideTheMenuIsClamped) {
    // Types run from 0 to 2, so a stored 7 ends at the last and -3 at the first. The sign matters:
    // taken as unsigned before the clamp, -3 would be a huge number and end at 2 instead of 0.
    stored().setInteger(7, QString::fromLatin1(GIFExportDefaults::kOptimizationType));
    EXPECT_EQ(GIFExportSettings().optimizationType(), 2u);
    stored().setInteger(-3, QString::fromLatin1(GIFExportDefaults::kOptimizationType));
    EXPECT_EQ(GIFExportSettings().optimizationType(), 0u);
}

TEST_F(GIFExportSettingsTest, TheLoopRulesAndTheFrameRateMenu) {
    struct Case {
        const char* name;
        bool looping, everyTime;
        int typed, count;
        bool radiosEnabled, fieldEnabled;
    };
    // count is both what updateButtonStates leaves in loopCount and what the export then gets.
    // Looping off overwrites the typed 3 with 1, forever overwrites it with 0, and otherwise the
    // typed number stays. A typed 0 therefore also loops without end, but its field stays enabled.
    for (const Case& c : {Case{"looping off", false, false, 3, 1, false, false},
                          Case{"forever", true, true, 3, 0, true, false},
                          Case{"three times", true, false, 3, 3, true, true},
                          Case{"zero typed", true, false, 0, 0, true, true}}) {
        SCOPED_TRACE(c.name);
        GIFExportOptions options;
        options.enableLooping = c.looping;
        options.loopForever = c.everyTime;
        options.loopCount = c.typed;
        // Changes loopCount as well as returning the control states, so it runs before the options
        // are stored.
        const auto controls = options.updateButtonStates();
        EXPECT_EQ(options.loopCount, c.count);
        EXPECT_EQ(controls.radioButtonsEnabled, c.radiosEnabled);
        EXPECT_EQ(controls.countFieldEnabled, c.fieldEnabled);
        options.applyPropertiesToDefaults();
        EXPECT_EQ(GIFExportSettings::customPropertiesFromDefaults().numberOfTimesToPlayback,
                  c.count);
    }
    EXPECT_EQ(GIFExportOptions::frameRates(), (std::vector<int>{30, 24, 15, 10, 5, 3, 2, 1}));
    GIFExportOptions options;
    EXPECT_EQ(options.gifFrameRate, 30.0f) << "the registered default";
    EXPECT_EQ(options.selectedFrameRateIndex(), 0);
    options.gifFrameRate = 15.7f;
    // 15.7 is cut to 15, entry 2; rounded to 16 it would match nothing. 7 has no entry at all,
    // which gives nullopt and not index 0.
    EXPECT_EQ(options.selectedFrameRateIndex(), 2);
    options.gifFrameRate = 7;
    EXPECT_EQ(options.selectedFrameRateIndex(), std::nullopt);
    // Written as a float, read back as the custom rate.
    options.applyPropertiesToDefaults();
    EXPECT_EQ(
        stored().objectForKey(QString::fromLatin1(GIFExportDefaults::kFramePerSecond)).toDouble(),
        7.0);
}

} // namespace

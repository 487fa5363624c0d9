// The GIF export view and its custom settings as a person sets them (offscreen widgets over
// the stored VideoDialog… choices).
#include "QuorbitEditor/Video/GIFExportDialogs.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Platform/Core/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// Registers the defaults and then removes the stored values, so reads fall back to the registered
// ones. Without it a test would start from choices left by the one before, since the controllers
// write to the shared store. A new choice needs its key in this list too.
void forgetChoices() {
    GIFExportDefaults::registerDefaults();
    for (const char* key : {GIFExportDefaults::kOptimizationType, GIFExportDefaults::kFadeToBlack,
                            GIFExportDefaults::kUnitType, GIFExportDefaults::kLockAspect,
                            GIFExportDefaults::kWidthEditedLast, GIFExportDefaults::kLastWidth,
                            GIFExportDefaults::kLastHeight, GIFExportDefaults::kFramePerSecond,
                            GIFExportDefaults::kEnableDithering, GIFExportDefaults::kEnableLooping,
                            GIFExportDefaults::kDynamicColorMap, GIFExportDefaults::kLoopCount})
        defaults().removeObjectForKey(QString::fromLatin1(key));
}

// setText alone does not emit textEdited, which Qt keeps for changes by the user, so the signal is
// sent by hand with the same text.
void type(QLineEdit* field, const QString& text) {
    field->setText(text);
    emit field->textEdited(text);
}

const QSizeF kVideo(640, 400);

} // namespace

// Walks one view through both presets and then builds a second one, which must come up with the
// stored type and fade.
TEST(GIFExportDialogs, PresetsGiveTheirSettingsAndTheFadeOnlyWhenChecked) {
    forgetChoices();
    GIFExportController view(kVideo);
    EXPECT_EQ(view.optimizationType(), 0u);
    EXPECT_FALSE(view.fadeToBlackCheckbox()->isChecked());
    EXPECT_EQ(view.infoLabel()->text(), "Framerate: 5 FPS");
    EXPECT_TRUE(view.exportOptionsView()->isHidden());
    // 0 playbacks stands for endless looping, and an unchecked fade gives a zero duration rather
    // than a missing one.
    auto fresh = view.gifExportProperties();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->shouldScale);
    EXPECT_EQ(fresh->scaleWidthPercent, 100);
    EXPECT_EQ(fresh->fps, 5);
    EXPECT_EQ(fresh->numberOfTimesToPlayback, 0);
    EXPECT_EQ(fresh->fadeToBlackDuration, Platform::Media::MediaTime::zero());

    view.fadeToBlackCheckbox()->setChecked(true);
    EXPECT_EQ(view.gifExportProperties()->fadeToBlackDuration,
              Platform::Media::MediaTime::make(1, 1));
    view.optimizationPopUp()->setCurrentIndex(1);
    // QComboBox emits activated only for a choice by the user, not for setCurrentIndex.
    emit view.optimizationPopUp()->activated(1);
    EXPECT_EQ(view.infoLabel()->text(), "Resolution: 40% of original, Framerate: 15 FPS");
    const auto motion = view.gifExportProperties();
    EXPECT_EQ(motion->scaleWidthPercent, 40);
    EXPECT_EQ(motion->scaleHeightPercent, 40);
    EXPECT_EQ(motion->fps, 15);
    // The fade length depends on the type: 1 s for the first preset, half a second here.
    EXPECT_EQ(motion->fadeToBlackDuration, Platform::Media::MediaTime::make(1, 2));
    // The type and the fade are the next export's start.
    EXPECT_EQ(defaults().integerForKey(GIFExportDefaults::kOptimizationType), 1);
    EXPECT_TRUE(defaults().boolForKey(GIFExportDefaults::kFadeToBlack));
    GIFExportController next(kVideo);
    EXPECT_EQ(next.optimizationPopUp()->currentIndex(), 1);
    EXPECT_TRUE(next.fadeToBlackCheckbox()->isChecked());
}

TEST(GIFExportDialogs, CustomSettingsAreTheOnesWrittenAndAnInvalidSizeDisablesCreate) {
    // shouldScale and the last three fields are what the export should get: width_ and height_ are
    // percentages when shouldScale is true and pixels otherwise, and loops is 1 for a single play
    // and 0 for no end. With looping off the typed 3 must not count.
    const struct Case {
        const char* name;
        unsigned unit;
        QString width, height;
        bool looping, endless;
        QString count;
        bool shouldScale;
        int width_, height_, loops;
    } cases[] = {
        {"pixels 320 × 200", 0, "320", "200", true, true, "0", false, 320, 200, 0},
        {"percent 50 × 50", 1, "50", "50", true, true, "0", true, 50, 50, 0},
        {"fractions are truncated", 1, "50.9", "50", true, true, "0", true, 50, 50, 0},
        {"looping off plays once", 1, "100", "100", false, false, "3", true, 100, 100, 1},
        {"a count of 3", 1, "100", "100", true, false, "3", true, 100, 100, 3},
        {"a count of 0 loops for ever", 1, "100", "100", true, false, "0", true, 100, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the registered defaults, or the unit and loop choices of the case
        // before would carry over.
        forgetChoices();
        GIFExportController view(kVideo);
        view.setOptimizationType(2);
        EXPECT_FALSE(view.exportOptionsView()->isHidden());
        EXPECT_TRUE(view.infoLabel()->isHidden());
        GIFExportOptionsController& options = *view.exportOptionsController();
        EXPECT_EQ(options.unitTypePopUp()->count(), 2) << "pixels and percent only";
        // Unlocked and with its unit set before any typing, so that each field keeps the number of
        // its case and 50 is taken in the right unit.
        options.setLockAspect(false);
        options.setUnitType(c.unit);
        type(options.widthField(), c.width);
        type(options.heightField(), c.height);
        options.loopingBox()->setChecked(c.looping);
        (c.endless ? options.loopInfiniteRadioButton() : options.loopCountRadioButton())
            ->setChecked(true);
        type(options.loopField(), c.count);
        options.updateButtonStates();
        EXPECT_EQ(options.loopInfiniteRadioButton()->isEnabled(), c.looping);
        EXPECT_TRUE(view.createButton()->isEnabled());
        // Custom properties are read from the stored defaults, so the fields have to be written
        // there before the view is asked.
        options.applyPropertiesToDefaults();
        const auto custom = view.gifExportProperties();
        ASSERT_TRUE(custom);
        EXPECT_EQ(custom->shouldScale, c.shouldScale);
        EXPECT_EQ(c.shouldScale ? custom->scaleWidthPercent : custom->width, c.width_);
        EXPECT_EQ(c.shouldScale ? custom->scaleHeightPercent : custom->height, c.height_);
        EXPECT_EQ(custom->numberOfTimesToPlayback, c.loops);
        // No case touches the rate, so this is the registered default.
        EXPECT_EQ(custom->fps, 30);
    }

    // An invalid custom size disables Create; the presets never block it.
    forgetChoices();
    GIFExportController view(kVideo);
    view.setOptimizationType(2);
    GIFExportOptionsController& options = *view.exportOptionsController();
    options.setLockAspect(false);
    options.setUnitType(0);
    // 30000 is above the 20000 pixels a side that GIFExporter::outputSize still accepts. Going
    // back to a preset enables the button again, though nothing has corrected the width.
    type(options.widthField(), "30000");
    EXPECT_FALSE(view.createButton()->isEnabled());
    view.setOptimizationType(0);
    EXPECT_TRUE(view.createButton()->isEnabled());
}

TEST(GIFExportDialogs, AnUnlistedStoredRateIsStillUsedAndCancelKeepsOnlyTheUnitAndTheLock) {
    forgetChoices();
    // Both values are stored before the view exists, since it takes its starting state from them.
    defaults().setDouble(7.0, QString::fromLatin1(GIFExportDefaults::kFramePerSecond));
    defaults().setInteger(2, QString::fromLatin1(GIFExportDefaults::kOptimizationType));
    {
        GIFExportController view(kVideo);
        // 7 is not one of the listed rates, so no entry is selected, yet the export keeps it.
        // Entry 2 is 15, from 30, 24, 15.
        EXPECT_EQ(view.exportOptionsController()->frameRatePopup()->currentIndex(), -1);
        EXPECT_EQ(view.gifExportProperties()->fps, 7);
        view.exportOptionsController()->frameRatePopup()->setCurrentIndex(2);
        view.exportOptionsController()->frameRateChanged();
        view.exportOptionsController()->applyPropertiesToDefaults();
        EXPECT_EQ(view.gifExportProperties()->fps, 15);
    }
    // A second view over what the first one stored. The unit and the lock stay stored after
    // Cancel, while the typed loop count does not get there, as applyPropertiesToDefaults is not
    // called on this view.
    GIFExportController view(kVideo);
    GIFExportOptionsController& options = *view.exportOptionsController();
    options.setUnitType(0);
    options.setLockAspect(false);
    type(options.loopField(), "9");
    options.loopCountRadioButton()->setChecked(true);
    view.cancelPressed();
    EXPECT_EQ(defaults().integerForKey(GIFExportDefaults::kUnitType), 0);
    EXPECT_FALSE(defaults().boolForKey(GIFExportDefaults::kLockAspect));
    EXPECT_EQ(defaults().integerForKey(GIFExportDefaults::kLoopCount), 0)
        << "Cancel wrote the loop count";
}

// The sheet's "?" opens the GIF help page and leaves the choices as they were.
TEST(GIFExportDialogs, TheHelpButtonOpensTheCreateGifHelp) {
    forgetChoices();
    QList<QUrl> opened;
    // Replaces the shared launcher with one that records the address instead of opening a page.
    HelpLauncher::setShared(HelpLauncher([] { return true; },
                                         [&](const QUrl& url) {
                                             opened << url;
                                             return true;
                                         },
                                         QString()));
    GIFExportController view(kVideo);
    auto* help = view.findChild<QPushButton*>(QStringLiteral("Help"));
    ASSERT_NE(help, nullptr);
    help->click();
    // A default launcher goes back before the ASSERT below can return, because the opener holds a
    // reference to the local list.
    HelpLauncher::setShared(HelpLauncher());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toString().contains(QLatin1String(kHelpRedirect_CreateGIF)))
        << opened[0].toString().toStdString();
    EXPECT_EQ(view.optimizationType(), 0u);
}

/*
 * Checks the scale picked for a wide legend, the wording of each help form, and the switch between
 * expanded and collapsed help. The scale is tested with plain numbers through a static function.
 * The other tests build a fresh controller per form, so nothing carries over from one form to the
 * next.
 */
#include "VistrelCapHelper/CaptureUI/CaptureHelpWindowController.h"

#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

namespace {

TEST(CaptureHelpWindow, ALegendTakingMoreThanFortyPercentOfTheFirstScreenShowsAtSixtyPercent) {
    struct Case {
        double legend;
        double screen;
        double scale;
    };
    // The limit is 40 % of the screen and is itself still full size: 1440 * 0.4 = 576, so 576
    // keeps 1.0 and 577 drops to 0.6. On 1920 the limit is 768, which 700 stays under. A screen
    // width of 0 gives 1.0.
    const Case cases[] = {
        {700, 1440, 0.6}, {700, 1920, 1.0}, {576, 1440, 1.0}, {577, 1440, 0.6}, {700, 0, 1.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CaptureHelpWindowController::scaleForLegendWidth(c.legend, c.screen),
                         c.scale)
            << c.legend << " on " << c.screen;
    EXPECT_DOUBLE_EQ(700 * CaptureHelpWindowController::scaleForLegendWidth(700, 1440), 420);
}

TEST(CaptureHelpWindow, OnlyTheVideoFormSpeaksOfRecordingAndThePanoramicOneHasTheVideoKeys) {
    using Form = CaptureHelpWindowController::Form;
    struct Case {
        Form form;
        bool records;
        bool imageKeys; // several areas and the scrolling keys
    };
    const Case cases[] = {
        {Form::Image, false, true},
        {Form::Video, true, false},
        {Form::Panoramic, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.form));
        CaptureHelpWindowController help(c.form);
        help.expandHelp(true);
        QStringList texts;
        for (const QLabel* label : help.expandedHelpView()->findChildren<QLabel*>())
            texts << label->text();
        const QString all = texts.join(QLatin1Char('\n'));
        EXPECT_EQ(all.contains(QLatin1String("record"), Qt::CaseInsensitive), c.records)
            << all.toStdString();
        // This looks for a label with exactly this text, while the checks on the joined text
        // accept a phrase anywhere inside a label.
        EXPECT_EQ(texts.contains(QStringLiteral("D / R / X")), c.imageKeys) << all.toStdString();
        EXPECT_EQ(all.contains(QLatin1String("several areas")), c.imageKeys) << all.toStdString();
    }
}

TEST(CaptureHelpWindow, EachFormShowsAloneAndTheGuideLineFollowsTheGuides) {
    for (auto form :
         {CaptureHelpWindowController::Form::Image, CaptureHelpWindowController::Form::Video,
          CaptureHelpWindowController::Form::Panoramic}) {
        CaptureHelpWindowController help(form);
        help.expandHelp(true);
        // Expanding twice must not put a second view into the layout, hence the count of 1 below.
        help.expandHelp(true);
        EXPECT_EQ(help.layout()->count(), 1) << "one form in the window";
        EXPECT_TRUE(help.expandedHelpView()->isVisibleTo(&help));
        EXPECT_EQ(help.contentSize().toSize(), help.expandedHelpView()->size());
        help.expandHelp(false);
        EXPECT_EQ(help.layout()->count(), 1);
        // The window itself is never shown here, so visibility is asked relative to it;
        // isVisible() would be false for both views.
        EXPECT_FALSE(help.expandedHelpView()->isVisibleTo(&help));
        EXPECT_TRUE(help.collapsedHelpView()->isVisibleTo(&help));
        EXPECT_LT(help.contentSize().width(), help.expandedHelpView()->width());
        help.captureGuidesToggled(true);
        EXPECT_EQ(help.guideToggleLabel()->text(), "to toggle size guides off");
        help.captureGuidesToggled(false);
        EXPECT_EQ(help.guideToggleLabel()->text(), "to toggle size guides on");
    }
}

} // namespace

/*
 * Drives the kit's widgets, theme colours and image helpers the way a user or caller would, then
 * reads back their state, their signals and the pixels they paint. Painted results are checked by
 * grabbing or rendering a widget into an image and comparing single pixels or counts of them. The
 * tests share the process-wide theme manager, so those that set a theme put it back to Light at
 * their end. The segmented control test also writes to the standard preferences and removes its
 * key. Being widget tests, they need a running QApplication.
 */
#include "Libraries/KorvaneKit/HyperlinkTextField.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKColor.h"
#include "Libraries/KorvaneKit/KRKColorWell.h"
#include "Libraries/KorvaneKit/KRKFontMenuController.h"
#include "Libraries/KorvaneKit/KRKFontPropertiesDelegate.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKPopUpButton.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Libraries/KorvaneKit/KRVPopover.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The brightest grey level among the pixels of `rect` in `image`.
int brightest(const QImage& image, const QRect& rect) {
    // Starts at 0, so an empty rectangle reads as black. QRect's bottom and right are the last row
    // and column inside it, hence the <= in both loops. The rectangle must lie within the image.
    int level = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            level = std::max(level, qGray(image.pixel(x, y)));
    return level;
}

} // namespace

TEST(KRKThemeManager, ThemeChangesAreAnnouncedOnceAndSwitchTheColours) {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // Starts from a known theme, so that the step to Dark is a real change whatever ran before.
    // The observer is added after this call, which keeps this change out of the count.
    theme.setThemeKey(QStringLiteral("Light"));
    const QColor lightText = theme.textColor();
    int posted = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [&](const Platform::Notification&) { ++posted; });
    theme.setThemeKey(QStringLiteral("Dark"));
    // Setting the current key again must post nothing.
    theme.setThemeKey(QStringLiteral("Dark"));
    // Counted before the return to Light below, which is a theme change as well.
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(theme.isDark());
    // Keys compare without regard to case: the theme was set as "Dark".
    EXPECT_TRUE(theme.isCurrentThemeForKeyWithThemeKey(QStringLiteral("dark")));
    EXPECT_NE(theme.textColor(), lightText);
    theme.setThemeKey(QStringLiteral("Light"));
    EXPECT_EQ(theme.textColor(), lightText);
}

TEST(KRKImage, TintingKeepsTheShapeAndTheKnownNamesHaveArtwork) {
    const QImage gear = KRKImage::themedImageWithName(QStringLiteral("settings.gear"));
    ASSERT_FALSE(gear.isNull());
    // An unknown name gives a null image, which callers can test for.
    EXPECT_TRUE(KRKImage::themedImageWithName(QStringLiteral("no-such-image")).isNull());
    for (const char* name :
         {"library-allFilesSort", "library-imageSort", "library-videoSort", "library-gifSort",
          "library-favoritesSort", "library-applications-light", "tag-small-icon"}) {
        const QImage mark = KRKImage::themedImageWithName(QString::fromLatin1(name));
        // Asserted because the loops below read a fixed 16 by 16 area.
        ASSERT_EQ(mark.size(), QSize(16, 16)) << name;
        int ink = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ink += qAlpha(mark.pixel(x, y)) > 128;
        // Each comparison above adds 1 for a pixel more than half opaque. A blank image of the
        // right size would pass the size check but fail here, where at least 11 such pixels are
        // needed.
        EXPECT_GT(ink, 10) << name;
    }
    const QImage red = KRKImage::imageTintedWithColor(gear, Qt::red);
    for (int y = 0; y < gear.height(); ++y)
        for (int x = 0; x < gear.width(); ++x) {
            // Tinting may change the colour of a pixel but not its alpha, so edges stay as smooth
            // as they were.
            EXPECT_EQ(qAlpha(red.pixel(x, y)), qAlpha(gear.pixel(x, y)));
            // Colour is compared for fully opaque pixels alone; partly transparent ones can lose
            // exactness to rounding when colours are stored multiplied by their alpha.
            if (qAlpha(red.pixel(x, y)) == 255) {
                EXPECT_EQ(QColor(red.pixel(x, y)), QColor(Qt::red));
            }
        }
}

TEST(KRKThemeManager, PopoverPalettesSetEveryRoleOfEveryGroup) {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // Back and forth, and a key in another case: each palette is the theme's at that moment,
    // never one kept from the theme before.
    for (const QString& key : {QStringLiteral("Light"), QStringLiteral("Dark"),
                               QStringLiteral("Light"), QStringLiteral("dark")}) {
        theme.setThemeKey(key);
        // Worked out from the key itself and not asked of the theme manager, so that the check of
        // isDark has an independent side.
        const bool dark = key.compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0;
        EXPECT_EQ(theme.isDark(), dark) << key.toStdString();
        const QPalette palette = theme.popoverAppearance();
        // colorInTheme takes the theme as an argument, so the expected colour doesn't hang on the
        // state under test.
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Window),
                  KRKThemeManager::colorInTheme(QStringLiteral("mainPanelColor"), dark))
            << key.toStdString();
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::WindowText),
                  KRKThemeManager::colorInTheme(QStringLiteral("textColor"), dark))
            << key.toStdString();
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                // NoRole lies inside the range of role numbers but stands for no colour, so it is
                // stepped over.
                if (role == QPalette::NoRole)
                    continue;
                // isBrushSet tells whether the palette sets a role itself. A role left unset would
                // be filled from another palette, such as the application's, and could bring light
                // colours into a dark pop-over.
                EXPECT_TRUE(palette.isBrushSet(group, QPalette::ColorRole(role)))
                    << key.toStdString() << " group " << group << " role " << role;
            }
        // Disabled text is the faded colour, in both themes.
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), theme.textFadedColor());
    }
    theme.setThemeKey(QStringLiteral("Light"));
}

// A disabled entry of a dark menu must read as disabled: no part of it, etching included,
// as bright as an enabled entry's text.
TEST(KRKThemeManager, DarkMenusDrawDisabledEntriesDimmed) {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    theme.setThemeKey(QStringLiteral("Dark"));
    QMenu menu;
    menu.setPalette(theme.popoverAppearance());
    // Both entries have the same text, so a difference in brightness can come from their state
    // alone.
    QAction* enabled = menu.addAction(QStringLiteral("Clipboard"));
    QAction* disabled = menu.addAction(QStringLiteral("Clipboard"));
    disabled->setEnabled(false);
    // popup() lays out and shows the menu without blocking, where exec() would wait for a user.
    // The action geometries used below come from this layout.
    menu.popup(QPoint(0, 0));
    const QImage picture = menu.grab().toImage();
    menu.close();
    // The picture is already taken, so the theme can go back before the checks, and a failing one
    // can't leave Dark behind.
    theme.setThemeKey(QStringLiteral("Light"));
    const int enabledLevel = brightest(picture, menu.actionGeometry(enabled));
    const int disabledLevel = brightest(picture, menu.actionGeometry(disabled));
    // Guards the next check: if no text had been drawn, a comparison of the two levels would mean
    // little. With the enabled text at 180, the disabled entry may reach 130 at most.
    EXPECT_GE(enabledLevel, 180) << "the enabled entry's light text is drawn";
    EXPECT_LE(disabledLevel, enabledLevel - 50) << enabledLevel << " " << disabledLevel;
}

TEST(KRKSegmentedControl, HiddenSegmentsKeepTheirIndexesAndAClickIsTakenWhenAsked) {
    KRKSegmentedControl control;
    control.setAllButtonsOrdered({"One", "Two", "Three"});
    // An empty label hides the segment but doesn't remove it, so "Three" keeps index 2. That index
    // is used in its button's object name, in the signal and in the selection.
    control.setLabel(QString(), 1);
    EXPECT_FALSE(control.isSegmentShown(1));
    auto* third = control.findChild<QAbstractButton*>(QStringLiteral("KRKSegment2"));
    ASSERT_TRUE(third);
    QList<int> clicked;
    QObject::connect(&control, &KRKSegmentedControl::segmentSwitch,
                     [&](int segment) { clicked << segment; });
    // A click is a request: it reports the segment, and the selection moves when the receiver
    // answers with segmentSelected(). Here it stays at 0 until that call and then becomes 2.
    third->click();
    EXPECT_EQ(clicked, QList<int>({2}));
    EXPECT_EQ(control.selectedSegment(), 0) << "not before the receiver takes it";
    control.segmentSelected();
    EXPECT_EQ(control.selectedSegment(), 2);
    EXPECT_EQ(control.adjustedSelectedSegment(), 2);
    // The two-segment form.
    KRKSegmentedControl two;
    // Setting the two titles is enough to make two segments; no list of buttons is given.
    two.setButtontitle1(QStringLiteral("Colors"));
    two.setButtontitle2(QStringLiteral("Styles"));
    EXPECT_EQ(two.segmentCount(), 2);
    EXPECT_EQ(two.labelForSegment(1), QStringLiteral("Styles"));

    // A configurable segment follows its preference, and its menu entry writes it.
    const QString key = QStringLiteral("KRKSegmentedControlTestShowsTwo");
    Platform::UserDefaults& prefs = Platform::UserDefaults::standardUserDefaults();
    // Written before the menu items are set, since the control must take up the stored value when
    // it is given the key.
    prefs.setBool(false, key);
    // Gives segment 1 its label back, which was emptied above. Otherwise it would be hidden for
    // that reason, and the check of the preference would prove nothing.
    control.setAllButtonsOrdered({"One", "Two", "Three"});
    control.setConfigurationMenuItems({{QStringLiteral("Two"), key}});
    EXPECT_FALSE(control.isSegmentShown(1));
    int changed = 0;
    QObject::connect(&control, &KRKSegmentedControl::configurationChanged, [&] { ++changed; });
    QObject owner;
    const QList<QAction*> entries = control.configurationActions(&owner);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_FALSE(entries.first()->isChecked());
    // Triggering the unchecked entry does three things at once: it stores true, shows the segment
    // and reports one change.
    entries.first()->trigger();
    EXPECT_TRUE(prefs.boolForKey(key));
    EXPECT_TRUE(control.isSegmentShown(1));
    EXPECT_EQ(changed, 1);
    // The standard preferences outlive this control, so the key is taken out again.
    prefs.removeObjectForKey(key);
}

TEST(HyperlinkTextField, TheLinkSitsBetweenEscapedTextsAndOnlyWebAddressesOpen) {
    const QString text = HyperlinkTextField::createHyperlinkStringWithFirstString(
        QStringLiteral("See <b>"), QStringLiteral("a&b"),
        QUrl(QStringLiteral("https://localhost/?q=\"x\"&y=1")), QStringLiteral(" now"));
    // The two kinds of text are made fit in different ways. Words get HTML escapes, so <b> is
    // shown and not obeyed. In the address the quotes become %22, which keeps them from ending the
    // href attribute, and its & becomes &amp;.
    EXPECT_EQ(text,
              QStringLiteral(
                  "See &lt;b&gt;<a href=\"https://localhost/?q=%22x%22&amp;y=1\">a&amp;b</a> now"));
    HyperlinkTextField field;
    field.setHyperlinkString(text);
    EXPECT_TRUE(field.showsLink());
    // The address is read back without the HTML escape, &amp; being & again, while %22 stays as it
    // is part of the address.
    EXPECT_EQ(field.linkAddress(), QStringLiteral("https://localhost/?q=%22x%22&y=1"));
    int opened = 0;
    QObject::connect(&field, &HyperlinkTextField::linkOpened, [&] { ++opened; });
    // Emits the label's own signal in place of a click. An address that isn't a web address must
    // not be reported as opened.
    emit field.linkActivated(QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(opened, 0);
    // A plain string is shown as it stands, even if it looks like a link, and the former address
    // is forgotten.
    field.setPlainString(QStringLiteral("<a href=\"https://localhost\">x</a>"));
    EXPECT_FALSE(field.showsLink());
    EXPECT_TRUE(field.linkAddress().isEmpty());
}

TEST(KRKColor, ColoursCompareByWhatTheyShowInSRGB) {
    struct Case {
        QColor a, b;
        bool equal;
    };
    // Some pairs need a word. Hue 0 at full saturation and value is pure red, so it equals 255, 0,
    // 0 in spite of the other notation. The values 0.5 and 0.5009 lie less than a quarter of an
    // 8-bit step (about 0.0039) apart and count as equal. Alpha counts as well. An unset colour
    // equals another unset one but not black, though its components read as 0.
    const Case cases[] = {
        {QColor(10, 20, 30), QColor(10, 20, 30), true},
        {QColor(10, 20, 30), QColor(10, 20, 31), false},
        {QColor(255, 0, 0), QColor::fromHsv(0, 255, 255), true},
        {QColor::fromRgbF(0.5f, 0.5f, 0.5f), QColor::fromRgbF(0.5009f, 0.5f, 0.5f), true},
        {QColor(10, 20, 30, 255), QColor(10, 20, 30, 128), false},
        {QColor(), QColor(), true},
        {QColor(), QColor(0, 0, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRKColor::isEqualToColor(c.a, c.b), c.equal)
            << c.a.name().toStdString() << " " << c.b.name().toStdString();
    const QColor converted = KRKColor::convertToSRGBColorSpace(QColor::fromCmyk(0, 255, 255, 0));
    // No cyan with full magenta and yellow is red. The notation is checked as well because
    // QColor's == tells a CMYK colour from an RGB one even when both show the same.
    EXPECT_EQ(converted.spec(), QColor::Rgb);
    EXPECT_EQ(converted, QColor(255, 0, 0));
}

TEST(KRKPopover, TheMaxXEdgeOpensBesideTheRightSideOrTheLeftWithoutRoom) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The window is 800 wide and the content 200. The first anchor ends at 200 and leaves plenty
    // of room on its right. The second ends at 750 and leaves 50 pixels, so the pop-over has to go
    // to the left.
    struct Case {
        QRect anchor;
        bool right;
    };
    for (const Case& c :
         {Case{QRect(100, 250, 100, 100), true}, Case{QRect(650, 250, 100, 100), false}}) {
        auto* content = new QWidget;
        content->setFixedSize(200, 120);
        KRKPopover* popover = KRKPopover::popoverForViewController(content);
        popover->showRelativeToRect(c.anchor, &window, KRKPopover::Edge::MaxX);
        // The pop-over's position is taken as a screen position and brought into the window's
        // coordinates, where the anchor is given.
        const QRect placed(window.mapFromGlobal(popover->pos()), popover->size());
        if (c.right)
            EXPECT_GE(placed.left(), c.anchor.right()) << placed.left();
        else
            EXPECT_LE(placed.right(), c.anchor.left()) << placed.right();
        // One pixel is allowed because the centre of an even height is rounded.
        EXPECT_NEAR(placed.center().y(), c.anchor.center().y(), 1);
        popover->close();
        // Lets the events left by close() run before the next pop-over opens.
        QApplication::processEvents();
    }
}

TEST(KRVPopover, ThePointerFacesTheControlInItsOwnColourAndTheBodyTakesTheFill) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The first control ends at y 25, so there is room below it and the pointer is on top. The
    // second ends at 580 in a window 600 high; the 20 pixels left can't hold a content of 120, so
    // the pop-over goes above and the pointer hangs from its bottom.
    struct Case {
        QRect anchor;
        bool onTop;
    };
    // Under a control at the window's top right (the pop-over is pushed left, the pointer stays
    // on the control), and above one at the bottom.
    for (const Case& c :
         {Case{QRect(740, 5, 40, 20), true}, Case{QRect(380, 560, 40, 20), false}}) {
        auto* content = new QWidget;
        content->setFixedSize(200, 120);
        KRVPopover* popover = KRVPopover::popoverForViewController(content);
        // Three colours could meet here, so fill and pointer get strong, different ones that no
        // theme is likely to supply by chance.
        popover->setFillColor(QColor(10, 200, 30));
        popover->setPointerColor(QColor(220, 20, 20));
        popover->setCornerRadius(5);
        popover->showRelativeToRect(c.anchor, &window, KRKPopover::Edge::MinY);
        const QPoint tip = popover->pointerTip();
        const QPoint anchorInPopover =
            popover->mapFromGlobal(window.mapToGlobal(c.anchor.center()));
        EXPECT_EQ(popover->pointerOnTop(), c.onTop);
        // The tip follows the centre of the control but keeps 13 pixels from either side. In a
        // pop-over 200 wide it stays between 13 and 187, however far the control lies to one side.
        EXPECT_NEAR(tip.x(), std::clamp(anchorInPopover.x(), 13, popover->width() - 13), 1);
        const QImage painted = popover->grab().toImage();
        // Steps 5 pixels from the tip into the pointer: down when it points up, up when it points
        // down.
        const QPoint inPointer = tip + QPoint(0, c.onTop ? 5 : -5);
        EXPECT_EQ(QColor(painted.pixel(inPointer)), QColor(220, 20, 20))
            << inPointer.x() << "," << inPointer.y();
        // The middle of the pop-over lies in the body, so it must show the fill and nothing of the
        // pointer's colour.
        EXPECT_EQ(QColor(painted.pixel(popover->width() / 2, popover->height() / 2)),
                  QColor(10, 200, 30));
        // The shape leaves the corners out.
        EXPECT_FALSE(popover->mask().contains(c.onTop ? QPoint(0, KRVPopover::kPointerHeight)
                                                      : QPoint(0, 0)));
        popover->close();
        QApplication::processEvents();
    }
}

namespace {

// The middle pixel of a widget's left quarter, painted off screen.
QColor paintedAt(QWidget& widget, QPoint point) {
    // Reads the pixel at the point the caller gives. grab() renders the widget even if it was
    // never shown, and building a QColor from the pixel drops its alpha.
    return QColor(widget.grab().toImage().pixel(point));
}

// What a font menu reads and sets: a font name and size it remembers.
class FontSource : public KRKFontPropertiesDelegate {
public:
    QString getFontName() const override { return name; }
    // Counts the writes as well as keeping the name, so the test can tell a menu that writes back
    // from one that merely reads.
    void setFontName(const QString& fontName) override {
        name = fontName;
        ++sets;
    }
    double getFontSize() const override { return 12; }
    QString name;
    int sets = 0;
};

} // namespace

TEST(KRKSwitch, ClicksFlipOnAndTheTrackShowsTheStateInTheThemesColours) {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    theme.setThemeKey(QStringLiteral("Light"));
    KRKSwitch toggle;
    toggle.resize(36, 20);
    QSignalSpy changed(&toggle, &KRKSwitch::onChanged);
    const QPoint track(30, 10);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(paintedAt(toggle, track), theme.switchInactiveBackgroundColor());
    // A colour set on the switch takes the place of the theme's colour for the off state.
    toggle.setOffStateBackgroundColor(QColor(200, 30, 30));
    EXPECT_EQ(paintedAt(toggle, track), QColor(200, 30, 30));
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(18, 10));
    EXPECT_TRUE(toggle.isOn());
    // Asserted because first() below needs an entry; its argument is the new state.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed.first().first().toBool());
    EXPECT_EQ(paintedAt(toggle, QPoint(6, 10)), theme.vistrelBlueColor());
    // The bindable property is "on", the user property bindings take.
    EXPECT_STREQ(toggle.metaObject()->userProperty().name(), "on");
    // A change through the property system must act and report like a click, which brings the
    // signals to two.
    toggle.setProperty("on", false);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(changed.size(), 2);
    toggle.setOn(true);
    theme.setThemeKey(QStringLiteral("Dark"));
    // The colour is asked of the theme again after the change, so the switch has to follow
    // whatever the current theme gives.
    EXPECT_EQ(paintedAt(toggle, QPoint(6, 10)), theme.vistrelBlueColor());
    theme.setThemeKey(QStringLiteral("Light"));
}

TEST(KRKButton, ToggleButtonsShowTheirAlternateTitleImageAndColourWhileOn) {
    // A diagonal line makes the two images easy to tell apart. This one is opaque at (0,0) and
    // (7,7); its mirror image is clear at (0,0) and opaque at (7,0). One pixel therefore tells
    // which image is shown.
    QImage mark(8, 8, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    for (int i = 0; i < 8; ++i)
        mark.setPixel(i, i, qRgb(0, 0, 0));
    QImage altMark = mark.mirrored(true, false);
    struct Case {
        KRKButton::ButtonType type;
        // Also the expected number of stateChanged signals: a momentary button goes back to 0 and
        // reports none, a toggle button reports one.
        int stateAfterClick;
    };
    for (const Case& c :
         {Case{KRKButton::ButtonType::Momentary, 0}, Case{KRKButton::ButtonType::Toggle, 1}}) {
        KRKButton button(QStringLiteral("Show Original"));
        button.setButtonType(c.type);
        button.setAlternateTitle(QStringLiteral("Show Edited"));
        button.setImage(mark);
        button.setAlternateImage(altMark);
        button.setTextColor(QColor(10, 20, 30));
        button.setTextAlternateColor(QColor(250, 250, 250));
        button.setSyncImageColorWithText(true);
        button.setCornerRadius(6);
        button.setMargin(10);
        button.resize(button.sizeHint());
        QSignalSpy stateChanged(&button, &KRKButton::stateChanged);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(button.state(), c.stateAfterClick);
        EXPECT_EQ(stateChanged.size(), c.stateAfterClick);
        const bool on = c.stateAfterClick == 1;
        EXPECT_EQ(button.shownTitle(), on ? "Show Edited" : "Show Original");
        EXPECT_EQ(button.shownTextColor(), on ? QColor(250, 250, 250) : QColor(10, 20, 30));
        // The image keeps its shape and takes the text colour.
        const QImage shown = button.shownImage();
        EXPECT_EQ(qAlpha(shown.pixel(0, 0)), on ? 0 : 255);
        // Samples a pixel on the line of the image shown, (7,0) when on and (7,7) when off, since
        // the clear ones carry no colour.
        EXPECT_EQ(QColor(shown.pixel(7, on ? 0 : 7)).rgb(), button.shownTextColor().rgb());
        // Two margins of 10, the image's 8 and the ordinary title. This is asked for even while
        // the shorter alternate title is shown, so the button still has room for the ordinary one.
        EXPECT_GE(button.sizeHint().width(),
                  20 + 8 + QFontMetrics(button.font()).horizontalAdvance("Show Original"));
        // A momentary button refuses the on state.
        button.setState(1);
        EXPECT_EQ(button.state(), c.type == KRKButton::ButtonType::Toggle ? 1 : 0);
    }
    KRKButton plain;
    plain.setImage(mark);
    // Without the wish to follow the text colour, the image comes back untouched.
    EXPECT_EQ(plain.shownImage(), mark);
    plain.setBackgroundColor(QColor(1, 100, 200));
    plain.resize(40, 24);
    EXPECT_EQ(paintedAt(plain, QPoint(3, 12)), QColor(1, 100, 200));
    // A stroke outlines the frame and leaves the fill inside.
    EXPECT_NE(paintedAt(plain, QPoint(20, 0)), QColor(Qt::white));
    // The edge was checked to be other than white just before, so white found there now comes from
    // the stroke. The pixel at x 3 keeps the fill, so the stroke must end before it.
    plain.setStrokeColor(Qt::white);
    EXPECT_EQ(paintedAt(plain, QPoint(20, 0)), QColor(Qt::white));
    EXPECT_EQ(paintedAt(plain, QPoint(0, 12)), QColor(Qt::white));
    EXPECT_EQ(paintedAt(plain, QPoint(3, 12)), QColor(1, 100, 200));
}

TEST(KRKFontMenuController, FillsTheFamiliesShowsTheSourcesFontAndWritesChoicesBack) {
    const QStringList families = KRKFontMenuController::availableFamilies();
    ASSERT_FALSE(families.isEmpty());
    // A family with a bold face, to choose a typeface of.
    QString family;
    // Takes the last family that has both faces, whatever the machine offers. The assertion after
    // the loop stops the test if none is installed.
    for (const QString& f : families)
        if (QFontDatabase::styles(f).contains(QStringLiteral("Bold")) &&
            QFontDatabase::styles(f).contains(QStringLiteral("Regular")))
            family = f;
    ASSERT_FALSE(family.isEmpty());
    FontSource source;
    source.name = family + QStringLiteral("-Bold");
    KRKPopUpButton fontPopUp;
    QComboBox members;
    // The constructor fills both pop-ups and selects what the source names: "-Bold" is split off
    // as the typeface and the rest is the family. Filling them must not count as a choice, so the
    // source sees no write.
    KRKFontMenuController menu(&fontPopUp, &members, &source);
    EXPECT_EQ(fontPopUp.count(), families.size());
    EXPECT_EQ(fontPopUp.titleOfSelectedItem(), family);
    EXPECT_EQ(members.currentText(), "Bold");
    EXPECT_EQ(members.itemText(0), "Regular");
    EXPECT_EQ(source.sets, 0);
    // The regular face writes the bare family, others "Family-Style".
    members.setCurrentIndex(0);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test emits
    // it by hand after moving the index.
    emit members.activated(0);
    EXPECT_EQ(source.name, family);
    const QString other = families.first() == family ? families.last() : families.first();
    const int otherIndex = fontPopUp.findText(other);
    fontPopUp.setCurrentIndex(otherIndex);
    emit fontPopUp.activated(otherIndex);
    // Compares the family alone, as the new family decides which typeface goes with it.
    EXPECT_EQ(KRKFontMenuController::familyOfFontName(source.name), other);
    // One write for each of the two choices.
    EXPECT_EQ(source.sets, 2);
    // A change made elsewhere shows; a font that is not installed shows under its name.
    source.name = QStringLiteral("No Such Family Qz");
    menu.updateFontMenu();
    EXPECT_EQ(fontPopUp.titleOfSelectedItem(), "No Such Family Qz");
    // Taking over a change from the source must not write it back.
    EXPECT_EQ(source.sets, 2);
    // Spaces are dropped from the style but kept in the family.
    EXPECT_EQ(KRKFontMenuController::fontNameFor("Liberation Serif", "Bold Italic"),
              "Liberation Serif-BoldItalic");
    EXPECT_EQ(KRKFontMenuController::fontNameFor("Liberation Serif", "Regular"),
              "Liberation Serif");
    // Without a member pop-up only the family is offered.
    FontSource lone;
    lone.name = family;
    KRKPopUpButton onlyFamilies;
    // A null member pop-up is allowed; the choice then writes the bare family name.
    KRKFontMenuController familyMenu(&onlyFamilies, nullptr, &lone);
    EXPECT_TRUE(onlyFamilies.selectItemWithTitle(other));
    emit onlyFamilies.activated(onlyFamilies.currentIndex());
    EXPECT_EQ(lone.name, other);
    // A title that isn't in the list is refused. The first pop-up could show this name because its
    // source held it, but this one has no such entry.
    EXPECT_FALSE(onlyFamilies.selectItemWithTitle("No Such Family Qz"));
}

TEST(KRKColorWell, PopoverSettingsAreKeptAndTheDarkAccentDiffersByTheme) {
    KRKColorWell well;
    // Hiding during the eyedropper is the default, so the test sets the opposite to see that it is
    // kept.
    EXPECT_TRUE(well.hidesDuringEyedropper());
    well.setHidesDuringEyedropper(false);
    well.setDisablePopoverCloseAnimation(true);
    EXPECT_FALSE(well.hidesDuringEyedropper());
    EXPECT_TRUE(well.disablePopoverCloseAnimation());
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    theme.setThemeKey(QStringLiteral("Light"));
    const QColor light = theme.vistrelDarkColor();
    theme.setThemeKey(QStringLiteral("Dark"));
    EXPECT_NE(theme.vistrelDarkColor(), light);
    // Differing from the light one isn't enough: the accent must not turn plain black on a dark
    // theme.
    EXPECT_NE(theme.vistrelDarkColor(), QColor(Qt::black));
    theme.setThemeKey(QStringLiteral("Light"));
}

// A well near each edge of a 1920 × 1080 screen whose top 30 pixels are a panel: the pop-up
// lies whole on the available area, under the well where there is room, else above it.
TEST(KRKColorWell, ThePopupLiesWholeOnTheScreenBesideItsWell) {
    // The area runs from y 30 to 1080, since QRect takes a position and a height.
    const QRect screen(0, 30, 1920, 1050);
    const QSize popup(170, 90);
    const struct {
        const char* where;
        QRect well;
        // The top left corner expected for the pop-up. Normally it is the well's left edge and 24
        // pixels below its top: 500 + 24 = 524. At the right, 1890 + 170 passes 1920, so x becomes
        // 1920 - 170 = 1750. At the bottom, 1074 + 90 passes 1080, so it goes above: 1050 - 90 =
        // 960. A well at x -20 gives 0, and one partly under the panel still has its pop-up at 34,
        // below the 30.
        QPoint at;
    } cases[] = {
        {"middle", QRect(800, 500, 44, 24), QPoint(800, 524)},
        {"right edge", QRect(1890, 500, 44, 24), QPoint(1750, 524)},
        {"bottom edge", QRect(800, 1050, 44, 24), QPoint(800, 960)},
        {"bottom right corner", QRect(1890, 1050, 44, 24), QPoint(1750, 960)},
        {"left of the screen", QRect(-20, 500, 44, 24), QPoint(0, 524)},
        {"under the panel", QRect(800, 10, 44, 24), QPoint(800, 34)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const QPoint at = KRKColorWell::popupPlace(c.well, popup, screen);
        EXPECT_EQ(at, c.at);
        // Touching the edge is allowed: 1750 + 170 is exactly 1920.
        EXPECT_TRUE(screen.contains(QRect(at, popup)));
    }
    // A screen smaller than the pop-up: its top left corner shows.
    EXPECT_EQ(KRKColorWell::popupPlace(QRect(50, 50, 44, 24), popup, QRect(0, 0, 100, 60)),
              QPoint(0, 0));
}

TEST(KRKButton, AtItsOwnSizeTheTitleIsDrawnWhole) {
    // The title's text pixels at the button's own size and with room to spare: centred, the
    // same glyphs either way unless the title was cut short.
    const auto textPixels = [](KRKButton& button, int width) {
        // The height stays the natural one, so the two pictures differ in width alone.
        button.resize(width, button.sizeHint().height());
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button.render(&image);
        // Counts bright pixels. The background is 40 and the text 255, so a limit of 120 takes in
        // the glyphs with the brighter part of their smoothed edges.
        int count = 0;
        // Inside the rounded frame, whose edge is drawn lighter.
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                count += qGray(image.pixel(x, y)) > 120;
        return count;
    };
    for (const char* title : {"Open Editor", "Presets", "Capture Preferences…", "Let Me Try!"}) {
        // Whole and fractional sizes both matter, as text widths are rounded differently at each,
        // and a width rounded down is what would cut a title short.
        for (qreal size : {8.5, 9.0, 10.0, 10.5, 11.0, 12.5, 13.0, 18.0}) {
            SCOPED_TRACE(std::string(title) + " at " + std::to_string(size));
            KRKButton button(QString::fromUtf8(title));
            button.setBackgroundColor(QColor(40, 40, 40));
            button.setTextColor(Qt::white);
            QFont font = button.font();
            font.setPointSizeF(size);
            button.setFont(font);
            const int own = button.sizeHint().width();
            // The 60 extra pixels are an even number, so a centred title moves by a whole 30 and
            // its glyphs are drawn alike. A title shortened at its own size would give a different
            // count.
            EXPECT_EQ(textPixels(button, own), textPixels(button, own + 60));
        }
    }
}

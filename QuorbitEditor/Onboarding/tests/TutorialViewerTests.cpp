/*
 * Tests the tutorial window by itself: loading a page, the three closing links, the close handler,
 * the resource hook and the window's height. SetUp writes a small lesson into the temporary folder
 * and points a viewer at it, while some tests add pages or use the program's own resources. Clicks
 * are made by emitting the browser's signal; the three button names close the window, other links
 * load a page in it. Results are read from the fixture's stores, refresh counter and opened list,
 * and from the viewer's count of resources asked for.
 */
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Onboarding/TutorialViewerController.h"
#include "QuorbitEditor/Onboarding/tests/OnboardingFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>

namespace {

class TutorialViewerTest : public OnboardingFixture {
protected:
    void SetUp() override {
        // The base comes first because it installs the stores and openers that the viewer's
        // buttons act on.
        OnboardingFixture::SetUp();
        // The folders have to exist before the pages are written into them. mkpath also creates
        // the missing parents.
        QDir(folder.path()).mkpath(QStringLiteral("onboarding/tutorials/lesson"));
        // A page with the three buttons, a link to a page beside it, a missing picture and a
        // broken link.
        TestSupport::writeFile(
            folder.file(QStringLiteral("onboarding/tutorials/lesson/index.html")),
            "<html><body><h1>Lesson</h1><img src=\"missing.png\">"
            "<a href=\"got_it\">Got it</a> <a href=\"learn_more\">Learn more</a> "
            "<a href=\"got_it_show_again\">Later</a> <a href=\"second.html\">Next</a> "
            "<a href=\"nowhere/at/all.html\">Broken</a></body></html>");
        TestSupport::writeFile(
            folder.file(QStringLiteral("onboarding/tutorials/lesson/second.html")),
            "<html><body><h1>Second page</h1></body></html>");
        viewer =
            std::make_unique<TutorialViewerController>(folder.file(QStringLiteral("onboarding")));
    }
    void TearDown() override {
        // The viewer goes first, while the services and stores are still in place.
        viewer.reset();
        OnboardingFixture::TearDown();
    }
    QUrl link(const char* name) const {
        return QUrl::fromLocalFile(folder.file(QStringLiteral("onboarding/tutorials/lesson/")) +
                                   QLatin1String(name));
    }
    // Clicks a link of the page as the browser reports it and waits for the window to close.
    bool clickAndClose(const char* name) {
        emit viewer->webView()->anchorClicked(QUrl(QLatin1String(name)));
        return TestSupport::waitUntil([this] { return !viewer->window()->isVisible(); });
    }

    std::unique_ptr<TutorialViewerController> viewer;
};

TEST_F(TutorialViewerTest, TheThreeButtonsMarkDoneInTheRightStoreAndClose) {
    struct Case {
        const char* button;
        const char* key;
        bool shared;
        bool done;
        QStringList opened;
    };
    // The same got_it is tried with both stores. learn_more marks the task done as well as opening
    // help, while got_it_show_again must leave no value, no refresh and no opened link.
    const std::vector<Case> cases = {
        {"got_it", "onboardingGrabTextPref", false, true, {}},
        {"got_it", "userHasCaptured", true, true, {}},
        {"learn_more",
         "onboardingSmartMovePref",
         false,
         true,
         {QStringLiteral("help:ONBOARDING_LESSON")}},
        {"got_it_show_again", "onboardingFavoritesPref", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.key);
        // One test runs all cases on the same viewer, so what the last case left behind is cleared
        // before the next.
        opened.clear();
        refreshCount = 0;
        int closes = 0;
        bool doneWhenHelpOpened = false;
        viewer->loadHTMLTutorial(QStringLiteral("lesson"), QStringLiteral("ONBOARDING_LESSON"),
                                 QLatin1String(c.key), c.shared, [&] { ++closes; });
        ASSERT_TRUE(viewer->window()->isVisible());
        EXPECT_TRUE(viewer->webView()->toPlainText().contains(QStringLiteral("Lesson")));
        // Takes the installed services and swaps only the help opener, for one that also notes
        // whether the window is still up. This happens after the page is loaded, so the viewer
        // must use the services as they are at the click.
        OnboardingServices services = OnboardingServices::current();
        services.openHelp = [&](const QString& tag) {
            opened << QStringLiteral("help:") + tag;
            doneWhenHelpOpened = viewer->window()->isVisible();
        };
        OnboardingServices::install(services);
        ASSERT_TRUE(clickAndClose(c.button));
        Platform::UserDefaults& store = c.shared ? *shared : *defaults;
        Platform::UserDefaults& other = c.shared ? *defaults : *shared;
        EXPECT_EQ(store.boolForKey(QLatin1String(c.key)), c.done);
        // Looks for the key itself rather than its value, so that even a stored false in the wrong
        // store is noticed.
        EXPECT_FALSE(other.objectForKey(QLatin1String(c.key)).isValid());
        // A refresh is posted once when the task is marked done, which is what makes open lists
        // draw the new tick. Closing without marking posts none.
        EXPECT_EQ(refreshCount, c.done ? 1 : 0);
        EXPECT_EQ(opened, c.opened);
        // Without a help call the note keeps its starting false and says nothing, so it is checked
        // only where help was opened.
        if (!c.opened.isEmpty()) {
            EXPECT_TRUE(doneWhenHelpOpened) << "the help opens before the window closes";
        }
        // The handler runs once per showing, whichever of the three links closed the window.
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(TutorialViewerTest, EveryShowReplacesTheCloseHandlerAndAnEmptyKeyWritesNothing) {
    int simplifyCloses = 0;
    viewer->loadHTMLTutorial(QStringLiteral("lesson"), QStringLiteral("ONBOARDING_SIMPLIFY"),
                             QStringLiteral("onboardingSimplifyPref"), false,
                             [&] { ++simplifyCloses; });
    // Closed directly, not through a link: the handler belongs to the closing of the window, not
    // to the buttons.
    viewer->window()->close();
    EXPECT_EQ(simplifyCloses, 1);
    // A checklist row's tutorial comes without a handler: the Simplify one must not run.
    viewer->loadHTMLTutorial(QStringLiteral("lesson"), QString(), QString(), false);
    // Taken after the page is shown and before the click, so a value stored under the empty key
    // would show up as a difference.
    const QVariantMap before = defaults->dictionaryRepresentation();
    ASSERT_TRUE(clickAndClose("got_it"));
    EXPECT_EQ(simplifyCloses, 1);
    // With no key there is nothing to mark, so the lists are not told to refresh either.
    EXPECT_EQ(refreshCount, 0);
    EXPECT_EQ(defaults->dictionaryRepresentation(), before);
    // A null redirect name opens no help.
    viewer->loadHTMLTutorial(QStringLiteral("lesson"), QString(), QString(), false);
    ASSERT_TRUE(clickAndClose("learn_more"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TutorialViewerTest, LinksAndPicturesPassTheHookAndMissingResourcesNeverCrash) {
    viewer->loadHTMLTutorial(QStringLiteral("lesson"), QString(), QString(), false);
    // The count goes up for requests, found or not: the lesson's picture does not exist and still
    // counts, which gives at least two.
    const int afterPage = viewer->resourcesLoaded();
    EXPECT_GE(afterPage, 2) << "the page and its picture";
    // A link that is not one of the three buttons loads in the same window. The new text is there
    // as soon as the signal returns, so no wait is needed.
    emit viewer->webView()->anchorClicked(QUrl(QStringLiteral("second.html")));
    EXPECT_TRUE(viewer->webView()->toPlainText().contains(QStringLiteral("Second page")));
    EXPECT_GT(viewer->resourcesLoaded(), afterPage);
    const int afterSecond = viewer->resourcesLoaded();
    emit viewer->webView()->anchorClicked(QUrl(QStringLiteral("nowhere/at/all.html")));
    // The failed page is asked for exactly once, and the window stays open so that the user can
    // still close it with a button or go on.
    EXPECT_EQ(viewer->resourcesLoaded(), afterSecond + 1);
    EXPECT_TRUE(viewer->window()->isVisible());

    // A tutorial without its page shows an empty one.
    TestSupport::LogCapture log;
    viewer->loadHTMLTutorial(QStringLiteral("absent"), QString(), QString(), false);
    EXPECT_TRUE(viewer->window()->isVisible());
    // The text of the page shown before must be gone, not left standing under the new tutorial's
    // name.
    EXPECT_TRUE(viewer->webView()->toPlainText().isEmpty());
    viewer->window()->close();

    // Without the onboarding folder nothing opens, and the reason is logged.
    TutorialViewerController lost(folder.file(QStringLiteral("no-such-folder")));
    int closes = 0;
    lost.loadHTMLTutorial(QStringLiteral("lesson"), QString(),
                          QStringLiteral("onboardingGrabTextPref"), false, [&] { ++closes; });
    // This differs from a missing page, which still opens an empty window: without the folder the
    // window stays hidden and no tutorial URL is set.
    EXPECT_FALSE(lost.window()->isVisible());
    EXPECT_TRUE(log.contains(QStringLiteral("no onboarding folder")));
    EXPECT_FALSE(lost.tutorialURL().isValid());
}

TEST_F(TutorialViewerTest, TheProgramsOwnTutorialsAllCarryTheThreeButtons) {
    const QDir tutorials(QStringLiteral(VISTREL_RESOURCES_DIR "/onboarding/tutorials"));
    const QStringList expected = {
        QStringLiteral("combine_images"),      QStringLiteral("favorites"),
        QStringLiteral("grab_text"),           QStringLiteral("install_vistrel"),
        QStringLiteral("marking_up_an_image"), QStringLiteral("scrolling_pano"),
        QStringLiteral("share_a_capture_mac"), QStringLiteral("simplify"),
        QStringLiteral("smart_move"),          QStringLiteral("system_colorpicker"),
        QStringLiteral("taking_a_capture"),    QStringLiteral("theming_quickstyles")};
    // Both sides are sorted by name, so the expected list has to stay in that order. It holds the
    // eleven tutorials of the two checklists and the colour panel's. A folder added or removed
    // must be changed here too.
    EXPECT_EQ(tutorials.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        // The page is searched as raw bytes, so the links must be written exactly like this, with
        // double quotes. Otherwise the check fails even if the link would work.
        const QByteArray page =
            TestSupport::readFile(tutorials.filePath(name + QStringLiteral("/index.html")));
        for (const char* button :
             {"href=\"got_it\"", "href=\"learn_more\"", "href=\"got_it_show_again\""})
            EXPECT_TRUE(page.contains(button)) << button;
        // A picture is required only for pages that mention one.
        if (page.contains("picture.png")) {
            EXPECT_TRUE(
                QFileInfo::exists(tutorials.filePath(name + QStringLiteral("/picture.png"))));
        }
    }
}

} // namespace

TEST_F(TutorialViewerTest, APictureShownAgainStillPassesTheHookAndShows) {
    QDir(folder.path()).mkpath(QStringLiteral("onboarding/tutorials/pictured"));
    // One flat colour in a small, uneven size makes the picture easy to recognise later. PNG loses
    // nothing, so the colour can be compared exactly.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    ASSERT_TRUE(
        picture.save(folder.file(QStringLiteral("onboarding/tutorials/pictured/picture.png"))));
    TestSupport::writeFile(
        folder.file(QStringLiteral("onboarding/tutorials/pictured/index.html")),
        "<html><body><img src=\"picture.png\"><a href=\"got_it\">Got it</a></body></html>");
    const QUrl pictureURL = QUrl::fromLocalFile(
        folder.file(QStringLiteral("onboarding/tutorials/pictured/picture.png")));
    // Shown, another page, shown again: each showing asks for the page and its picture.
    QList<int> requests;
    // The lesson in between makes the third pass a real return to the page and not a reload of the
    // one on show.
    for (const char* name : {"pictured", "lesson", "pictured"}) {
        // The counter runs on over the viewer's life, so each showing is measured as the
        // difference from its start.
        const int before = viewer->resourcesLoaded();
        viewer->loadHTMLTutorial(QLatin1String(name), QString(), QString(), false);
        viewer->webView()->document()->size(); // laid out, as a paint would
        requests << viewer->resourcesLoaded() - before;
        viewer->window()->close();
    }
    EXPECT_GE(requests.value(0), 2);
    // The browser may already know the picture from the first showing, yet the second must again
    // ask for both page and picture. The middle entry, the lesson, is not checked.
    EXPECT_GE(requests.value(2), 2);
    const QImage shown = viewer->webView()
                             ->document()
                             ->resource(QTextDocument::ImageResource, pictureURL)
                             .value<QImage>();
    // Asking the document by the picture's full address shows that the image itself arrived, not
    // just that it was requested.
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(40, 30));
    EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(200, 30, 30));
}

// The window is as high as its page: no empty half window below a short tutorial, and a page
// longer than the screen scrolls inside a window that stays on it.
TEST_F(TutorialViewerTest, TheWindowTakesThePagesHeightWithinTheScreen) {
    QString longPage = QStringLiteral("<html><body><h1>Long</h1>");
    // Two hundred paragraphs are meant to be taller than the screen, so that this page has to
    // scroll.
    for (int i = 0; i < 200; ++i)
        longPage += QStringLiteral("<p>Step %1 of a long lesson.</p>").arg(i);
    longPage += QStringLiteral("<a href=\"got_it\">Got it</a></body></html>");
    QDir(folder.path()).mkpath(QStringLiteral("onboarding/tutorials/long"));
    TestSupport::writeFile(folder.file(QStringLiteral("onboarding/tutorials/long/index.html")),
                           longPage.toUtf8());
    const QString shipped = QStringLiteral(VISTREL_RESOURCES_DIR "/onboarding");
    TutorialViewerController programs(shipped);
    // One showing: which viewer, which tutorial, and whether the page is expected to scroll. The
    // cases run in order on shared viewers, and the second needs the first to have shown the same
    // page.
    const struct Case {
        const char* name;
        TutorialViewerController* viewer;
        const char* tutorial;
        bool scrolls;
        // The window's height before the showing, as the person left it; 0 leaves it.
        int heightBefore = 0;
    } cases[] = {
        {"the Simplify tutorial", &programs, "simplify", false},
        // The same page again: the browser keeps it, yet the window is fitted again.
        {"the Simplify tutorial again, after its window was made taller", &programs, "simplify",
         false, 900},
        {"the Smart Move tutorial", &programs, "smart_move", false},
        {"a page of two hundred steps", viewer.get(), "long", true},
    };
    // The available area leaves out what the desktop keeps for itself, such as a task bar.
    const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the height before the page is loaded, so that the fitting has something to undo.
        if (c.heightBefore)
            c.viewer->window()->resize(c.viewer->window()->width(), c.heightBefore);
        c.viewer->loadHTMLTutorial(QString::fromLatin1(c.tutorial), QString(), QString(), false,
                                   {});
        // Lets waiting resize and layout events run, so that the sizes below are the final ones.
        QApplication::processEvents();
        QWidget* window = c.viewer->window();
        TutorialBrowser* page = c.viewer->webView();
        EXPECT_LE(window->height(), screenHeight);
        // The scroll bar's maximum is above 0 only when the page is taller than the visible area.
        EXPECT_EQ(page->verticalScrollBar()->maximum() > 0, c.scrolls);
        if (!c.scrolls) {
            // What is left below the page's last line: its bottom margin and little more.
            const int blank = page->viewport()->height() - int(page->document()->size().height());
            // For example, a visible area of 500 over a page of 470 leaves 30, which passes. Less
            // than 0 would cut off the end of the page, and 40 or more would be the empty space
            // the fitting is there to remove, as when the 900 set above were kept.
            EXPECT_GE(blank, 0);
            EXPECT_LT(blank, 40) << "window " << window->height() << " high";
        }
        window->close();
    }
#ifdef VISTREL_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    for (const char* theme : {"Light", "Dark"}) {
        // The theme is set before the tutorial is loaded, so that the page is built with it.
        KRKThemeManager::sharedInstance().setThemeKey(QString::fromLatin1(theme));
        programs.loadHTMLTutorial(QStringLiteral("simplify"), QString(), QString(), false, {});
        QApplication::processEvents();
        // The theme's name in lower case ends the file name, as in simplify-tutorial-dark.png.
        programs.window()->grab().save(
            QStringLiteral(VISTREL_SCREENSHOT_DIR "/simplify-tutorial-%1.png")
                .arg(QString::fromLatin1(theme).toLower()));
        programs.window()->close();
    }
    // The theme manager is shared by the whole process, so Light is set again for the tests that
    // follow.
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
#endif
}

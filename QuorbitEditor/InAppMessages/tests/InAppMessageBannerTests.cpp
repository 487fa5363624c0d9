/*
 * Checks the banner from its geometry to the effects of its buttons. The layout is tested as plain
 * arithmetic; the fixture then joins a real queue to a view controller, where a button press goes
 * to the action delegate and the close button takes the message out of the queue. Delayed
 * announcements run on a manual clock, so a test has to advance it before it can see them. The
 * last test drives the action handler by itself, with callbacks in place of the editor and a
 * catcher in place of the desktop.
 */
#include "Libraries/KorvaneKit/ColoredBackgroundView.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/InAppMessages/InAppMessageActionHandler.h"
#include "QuorbitEditor/InAppMessages/InAppMessageViewController.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"
#include "TestSupport/TestSupport.h"

#include <QDesktopServices>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(InAppMessageLayout, OneLineWrapsAndNarrowWindows) {
    // first and second are the button widths. A text on one line gets its own width plus 10, so
    // 200 becomes 210; a wrapped text gets the room there is, rounded down to a multiple of 50, so
    // 560 becomes 550 and 260 becomes 250. Height is 17 a line plus 13, and buttons placed below
    // add 25: two lines make 34 + 13 + 25 = 72.
    struct Case {
        double view, text, first, second;
        bool hasButtons;
        int lines;
        double textWidth, height;
        bool below;
    };
    // Room = view - 10 - (first + 10 + second + 10) - 20 - 10.
    const Case cases[] = {
        // A short text in a wide window: one line, 17 + 13, buttons beside.
        {900, 200, 80, 0, true, 1, 210, 30, false},
        {900, 200, 0, 0, false, 1, 210, 30, false},
        // Wider than the room beside the buttons (600 - 40 - 130 = 430): the buttons go below
        // and the text may use 560; ceil(710 / 560) = 2 lines at 550 (snapped to 50).
        {600, 700, 80, 30, true, 2, 550, 2 * 17 + 13 + 20 + 5, true},
        // Fits beside on one line.
        {600, 400, 80, 30, true, 1, 410, 30, false},
        // Moved below but then fits on one line: still below.
        {600, 500, 80, 30, true, 1, 510, 30 + 25, true},
        // No buttons: never below, even when it wraps.
        {300, 900, 0, 0, false, 4, 250, 4 * 17 + 13, false},
        // Too narrow for anything: one line.
        {20, 300, 80, 0, true, 1, 310, 30 + 25, true},
        {0, 300, 0, 0, false, 1, 310, 30, false},
        {-50, 300, 0, 0, false, 1, 310, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " text " << c.text);
        const auto layout =
            InAppMessageLayout::compute(c.view, c.text, c.first, c.second, 20, 20, c.hasButtons);
        EXPECT_EQ(layout.lines, c.lines);
        EXPECT_DOUBLE_EQ(layout.textWidth, c.textWidth);
        EXPECT_DOUBLE_EQ(layout.textHeight, c.lines * 17.0);
        EXPECT_DOUBLE_EQ(layout.height, c.height);
        EXPECT_EQ(layout.buttonsBelow, c.below);
        EXPECT_EQ(layout.buttonTextSpacePriority, c.below ? 700 : 900);
    }
}

namespace {

class Recorder : public InAppMessageActionDelegate {
public:
    void handleAction(const QString& action, const QString& data) override {
        // Action and data are joined into one entry, so a single list comparison checks the
        // pairing of the two as well as the order of the presses.
        actions << action + QLatin1Char('|') + data;
    }
    QStringList actions;
};

// The queue holds plain pointers to defaults, clock and center. Members are destroyed in reverse
// order of declaration, so keep the queue declared after those three or it would outlive what it
// points to.
class BannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before a queue exists, because the queue's file is a keyed archive holding
        // these classes.
        InAppMessage::registerArchiveClasses();
        defaults =
            std::make_unique<Platform::UserDefaults>(folder.file(QStringLiteral("editor.plist")));
        PendingInAppMessages::Services services;
        services.defaults = defaults.get();
        services.clock = &clock;
        services.center = &center;
        services.fileLocation = folder.file(QStringLiteral("InAppMessages"));
        queue = std::make_unique<PendingInAppMessages>(services);
        token = center.addObserver(
            QString::fromLatin1(PendingInAppMessages::bannerNotificationsChanged), nullptr,
            [this](const Platform::Notification&) { ++posted; });
    }
    TestSupport::TemporaryFolder folder;
    // Time stands still until a test calls advance, and the queue's delayed posts come out during
    // that call.
    Platform::ManualClock clock;
    Platform::NotificationCenter center;
    std::unique_ptr<Platform::UserDefaults> defaults;
    std::unique_ptr<PendingInAppMessages> queue;
    Platform::ObserverToken token;
    int posted = 0;
};

} // namespace

TEST_F(BannerTest, ShowsTwoButtonsSendsTheirActionsAndCloseDismissesForGood) {
    auto message = InAppMessage::fromJSON(R"({"text":"Three buttons","buttons":[
        {"text":"One","actiontype":"url","data":"https://a.invalid/"},{"actiontype":"steptool","data":"x"},
        {"text":"Three","actiontype":"grabtext"}]})");
    queue->appendMessage(message);
    queue->appendMessage(InAppMessage::fromJSON(R"({"text":"next","priority":1})"));
    auto recorder = std::make_shared<Recorder>();
    InAppMessageViewController banner;
    // The close button needs the queue to dismiss from, and the other buttons need the delegate,
    // so both are set before anything is clicked.
    banner.setQueue(queue.get());
    banner.setActionDelegate(recorder);
    banner.setMessage(message);
    banner.resize(900, 30);
    banner.show();
    EXPECT_EQ(banner.messageLabel()->text(), QStringLiteral("Three buttons"));
    EXPECT_EQ(banner.firstButton()->text(), QStringLiteral("One"));
    EXPECT_EQ(banner.secondButton()->text(), QStringLiteral("OK")); // a button without a title
    EXPECT_EQ(banner.background()->backgroundColor(),
              KRKThemeManager::sharedInstance().vistrelBlueColor());
    EXPECT_EQ(banner.height(), 30);
    // The second button is pressed first, so the recorded order shows that the two are not
    // swapped. The third button in the JSON has no place in the banner.
    banner.secondButton()->click();
    banner.firstButton()->click();
    EXPECT_EQ(recorder->actions, (QStringList{QStringLiteral("steptool|x"),
                                              QStringLiteral("url|https://a.invalid/")}));
    EXPECT_EQ(queue->messages()->size(), 2); // an action leaves the message queued

    bool uninstalled = false;
    banner.setOnUninstall([&] { uninstalled = true; });
    // Reset so that the counts below cover just what follows the close.
    posted = 0;
    banner.closeButton()->click();
    EXPECT_TRUE(uninstalled);
    EXPECT_FALSE(queue->messages()->contains(message));
    EXPECT_EQ(posted, 0);
    // The clock has not moved since the two messages were appended, so anything the queue had
    // scheduled by then has to come out together with the dismissal's post, as one announcement.
    clock.advance(1s);
    EXPECT_EQ(posted, 1); // the next message follows a second later
    EXPECT_EQ(queue->messageToShow()->message(), QStringLiteral("next"));
}

TEST_F(BannerTest, WithoutButtonsTheTextStandsAloneAndNarrowWindowsDoNotFail) {
    auto message = InAppMessage::fromJSON(
        R"({"text":"Just words that go on for a while in a narrow strip","color":"#204080"})");
    InAppMessageViewController banner;
    // No queue and no delegate are set here: showing and laying out a message has to work without
    // them.
    banner.setMessage(message);
    banner.show();
    // isVisibleTo asks whether the button would show along with the banner, so the answer does not
    // depend on the banner being on screen.
    EXPECT_FALSE(banner.firstButton()->isVisibleTo(&banner));
    EXPECT_FALSE(banner.secondButton()->isVisibleTo(&banner));
    EXPECT_EQ(banner.background()->backgroundColor(), QColor(0x20, 0x40, 0x80));
    // The margins take 40, so widths 0 and 5 leave no room for text at all, 60 leaves 20 and 200
    // leaves 160.
    for (int width : {0, 5, 60, 200}) {
        banner.resize(width, banner.height());
        EXPECT_FALSE(banner.layout().buttonsBelow);
        // 30 is the height of one line, 17 + 13, and the least the banner may shrink to.
        EXPECT_GE(banner.height(), 30);
    }
    banner.resize(200, banner.height());
    EXPECT_GT(banner.layout().lines, 1);
}

TEST_F(BannerTest, BundledMessagesAreOfferedOncePerUserAndOnlyWhenKept) {
    // The resources folder is a string literal given by the build, which is why it can be joined
    // to the path by juxtaposition. The test reads the messages that ship with the editor.
    const QString shipped = QString::fromLatin1(VISTREL_RESOURCES_DIR "/InAppMessages");
    PendingInAppMessages::Services services;
    services.defaults = defaults.get();
    services.clock = &clock;
    services.center = &center;
    // Without a list nothing is kept, so nothing is marked offered.
    PendingInAppMessages none(services);
    // Both queues share the same defaults, so a mark set here would keep the second queue from
    // taking the messages below.
    none.offerBundledMessages(shipped);
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("2018message1")));

    queue->offerBundledMessages(shipped);
    // The count follows the shipped folder: adding or removing a bundled message means changing it
    // here, after the second offer and in the range of keys at the end.
    ASSERT_EQ(queue->messages()->size(), 6);
    for (const auto& message : *queue->messages()) {
        EXPECT_FALSE(message->buttons().isEmpty());
        EXPECT_TRUE(message->expirationDate().isEmpty());
    }
    EXPECT_EQ(queue->messageToShow()->buttons()[0]->action(), QStringLiteral("grabtext"));
    // The second offer adds nothing, because the marks in the defaults are already set.
    queue->offerBundledMessages(shipped);
    EXPECT_EQ(queue->messages()->size(), 6);
    for (int index = 1; index <= 6; ++index)
        EXPECT_TRUE(defaults->boolForKey(QStringLiteral("2018message%1").arg(index)));
}

namespace {

// Stands in for the desktop's handlers of the schemes a message might name.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls the handler by its name through the meta-object system, so the method
    // has to be invokable, be called open and take a QUrl. Q_OBJECT in a source file is also why
    // the .moc is included at the end.
    Q_INVOKABLE void open(const QUrl& url) { opened << url.toString(); }
    QStringList opened;
};

} // namespace

TEST(InAppMessageActions, TheActionTableReachesTheEditorAndOnlyHttpsOpens) {
    UrlCatcher catcher;
    // The refused schemes are caught too, so that opening one would show up in the list and not
    // reach the desktop.
    for (const char* scheme : {"https", "http", "file", "smb", "vistrel"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    QList<int> tools;
    int grabs = 0;
    bool moveShown = false;
    QList<bool> smartMove;
    InAppMessageActionHandler::Services services;
    // Keeps moveShown in step with the last tool chosen, as the editor's own tool state would be;
    // currentToolIsMove reads it back for Smart Move.
    services.setToolType = [&](int type) {
        tools << type;
        moveShown = type == InAppMessageActionHandler::kMoveTool;
        return true;
    };
    services.currentToolIsMove = [&] { return moveShown; };
    services.setSmartMoveEnabled = [&](bool on) {
        smartMove << on;
        return true;
    };
    services.grabText = [&] { ++grabs; };
    InAppMessageActionHandler handler(services);

    // tools holds the numbers passed to setToolType. In switchtool the name is matched with its
    // case: Wand gives 18, while the unknown wand falls back to 0 and an empty name selects
    // nothing.
    struct Case {
        const char* action;
        const char* data;
        QList<int> tools;
        int grabs;
        QStringList opened;
    };
    const Case cases[] = {
        {"url",
         "https://tips.vistrel.invalid/tips",
         {},
         0,
         {QStringLiteral("https://tips.vistrel.invalid/tips")}},
        {"url", "", {}, 0, {}},
        {"url", "file:///etc/passwd", {}, 0, {}},
        {"url", "smb://server/share", {}, 0, {}},
        {"url", "http://tips.vistrel.invalid/", {}, 0, {}},
        {"url", "vistrel://x", {}, 0, {}},
        {"url", "not a url at all", {}, 0, {}},
        {"movetool", "", {6}, 0, {}},
        {"steptool", "", {8}, 0, {}},
        {"selectiontool", "", {0}, 0, {}},
        {"switchtool", "Wand", {18}, 0, {}},
        {"switchtool", "wand", {0}, 0, {}},
        {"switchtool", "Callout", {1}, 0, {}},
        {"switchtool", "", {}, 0, {}},
        {"grabtext", "", {}, 1, {}},
        {"GRABTEXT", "", {}, 0, {}},
        {"unknown", "https://tips.vistrel.invalid/", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.data);
        // moveShown is left alone between cases. The last tool the table selects is Callout's 1,
        // so it is false again when Smart Move is tried.
        tools.clear();
        grabs = 0;
        catcher.opened.clear();
        handler.handleAction(QString::fromLatin1(c.action), QString::fromLatin1(c.data));
        EXPECT_EQ(tools, c.tools);
        EXPECT_EQ(grabs, c.grabs);
        EXPECT_EQ(catcher.opened, c.opened);
    }
    // Smart Move selects the Move tool and, once it shows, switches detection on.
    tools.clear();
    handler.handleAction(QStringLiteral("smartmove"), QString());
    EXPECT_EQ(tools, QList<int>{6});
    // The list is not cleared after the table, so a single entry also shows that no action in the
    // table switched detection on.
    EXPECT_EQ(smartMove, QList<bool>{true});
    // URL handlers belong to the whole process, so they are removed before other tests run.
    for (const char* scheme : {"https", "http", "file", "smb", "vistrel"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

#include "InAppMessageBannerTests.moc"

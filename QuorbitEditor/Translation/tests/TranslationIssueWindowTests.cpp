/*
 * Checks the window that lists issues after an import: when closing it asks first, what the alerts
 * say, and that a new import is barred while it is open. The window controller is a shared object
 * and the "do not ask again" choice lives in the user defaults, so both carry over from one case
 * to the next. Alerts are answered by a script installed for the length of a scope, and the help
 * launcher is replaced by one that records the addresses it is given.
 */
#include "QuorbitEditor/Translation/TranslationIssueWindowController.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Libraries/KorvaneKit/KRKIssueList.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString kSuppress =
    QString::fromLatin1(TranslationIssueWindowController::kSuppressDiscardAlertKey);

// The severity of the one line a test list holds. Info closes without a question; warnings and
// errors ask.
enum class Line { Info, Warning, Error };

// Builds a list through the shared current list: clear it, add one issue with one detail, then
// take it over with endIssueList. The detail has to be added before that last call, which hands
// out the finished list.
std::shared_ptr<KRKIssueList> listWith(Line line) {
    KRKIssueList::currentIssueList().clear();
    KRKIssue& issue = KRKIssueList::currentIssueList().rootIssueForURL(
        QStringLiteral("/library/Red_French.vistproj"));
    if (line == Line::Warning)
        issue.addWarningDetails(QStringLiteral("Source file contains additional callouts."), {},
                                nullptr);
    else if (line == Line::Error)
        issue.addErrorDetails(QStringLiteral("Unable to create translation file"), {}, nullptr);
    else
        issue.addInfoDetails(QStringLiteral("Imported."), {}, nullptr);
    return KRKIssueList::endIssueList();
}

// Answers every alert with a fixed button and tick box state, and keeps the alerts for later
// checks. The script holds a pointer to this object, so the object must stay where it was created
// until its destructor takes the script out again.
struct AlertScript {
    QList<Platform::Alert> shown;
    explicit AlertScript(int response, bool suppressed) {
        Platform::Alert::setTestScript([this, response, suppressed](const Platform::Alert& alert) {
            shown << alert;
            return Platform::Alert::Answer{response, suppressed};
        });
    }
    ~AlertScript() { Platform::Alert::setTestScript({}); }
};

// Pending events are handled first, so a show or close that is still under way counts before the
// window is looked at.
bool isOpen() {
    QCoreApplication::processEvents();
    auto* window = TranslationIssueWindowController::shared().translationIssueWindow();
    return window && window->isVisible();
}

} // namespace

TEST(TranslationIssueWindow, ClosingAListWithIssuesAsksFirstUnlessTheQuestionWasTurnedOff) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    // Starts with the question turned on, whatever an earlier run left in the defaults.
    defaults.removeObjectForKey(kSuppress);
    QWidget parent;
    auto& review = TranslationIssueWindowController::shared();
    // One attempt to close the window. The response and ticked fields make up the scripted answer;
    // the last three say whether the alert appears, whether the window survives, and what the
    // defaults hold afterwards.
    struct Case {
        const char* name;
        Line line;
        int response;
        bool ticked;
        bool asks;
        bool staysOpen;
        bool suppressedAfter;
    };
    // The order matters, because the stored choice is not reset between cases: the fourth turns
    // the question off and the fifth relies on it. In the second the box is ticked but Cancel is
    // pressed, and the tick must not be stored.
    const Case cases[] = {
        {"info lines only close at once", Line::Info, Platform::Alert::kFirstButtonReturn, false,
         false, false, false},
        {"Cancel keeps a warning list open", Line::Warning, Platform::Alert::kSecondButtonReturn,
         true, true, true, false},
        {"Discard closes it; the box left clear", Line::Error, Platform::Alert::kFirstButtonReturn,
         false, true, false, false},
        {"Discard with the box ticked turns the question off", Line::Warning,
         Platform::Alert::kFirstButtonReturn, true, true, false, true},
        {"later closes of a list with errors are silent", Line::Error,
         Platform::Alert::kSecondButtonReturn, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        review.showIssueList(listWith(c.line), &parent);
        ASSERT_TRUE(isOpen());
        // While the list is open no new import may start.
        EXPECT_FALSE(review.canTranslate());
        // Installed just before the close, so the alerts it records belong to that close.
        AlertScript script(c.response, c.ticked);
        review.translationIssueWindow()->close();
        EXPECT_EQ(isOpen(), c.staysOpen);
        EXPECT_EQ(review.canTranslate(), !c.staysOpen);
        // Stops the test on a wrong count, because first() below needs an element. In the silent
        // cases even one alert is a failure.
        ASSERT_EQ(script.shown.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(script.shown.first().messageText,
                      QStringLiteral("Do you want to discard the current list?"));
            EXPECT_EQ(script.shown.first().informativeText,
                      QStringLiteral("The list contains issues that may require you to review or "
                                     "edit the translated files."));
            EXPECT_EQ(script.shown.first().buttons, (QStringList{"Discard", "Cancel"}));
            EXPECT_TRUE(script.shown.first().showsSuppressionButton);
        }
        EXPECT_EQ(defaults.boolForKey(kSuppress), c.suppressedAfter);
        // Clears away the window that Cancel left open. In the other cases it is closed already
        // and this changes nothing.
        review.closeTranslationIssueWindow();
        ASSERT_FALSE(isOpen());
    }

    // The import closes the window itself without asking, whatever it lists.
    defaults.removeObjectForKey(kSuppress);
    review.showIssueList(listWith(Line::Error), &parent);
    {
        // The scripted answer is Cancel, so if this way of closing did ask, the window would stay
        // open and both checks would fail.
        AlertScript script(Platform::Alert::kSecondButtonReturn, false);
        review.closeTranslationIssueWindow();
        EXPECT_FALSE(isOpen());
        EXPECT_TRUE(script.shown.isEmpty());
    }
    // The alert is only built and inspected here, not shown, so no script is needed.
    const auto ask = TranslationIssueWindowController::canNotTranslateAlert();
    EXPECT_EQ(ask->messageText,
              QStringLiteral("The Review Imported Translations panel is still open."));
    EXPECT_EQ(
        ask->informativeText,
        QStringLiteral("Do you want to close and discard the current list to import a new file?"));
    EXPECT_EQ(ask->buttons, (QStringList{"Discard", "Cancel"}));
}

TEST(TranslationIssueWindow, TheHeaderSaysWhatToDoAndItsHelpButtonOpensTheReviewHelp) {
    QList<QUrl> opened;
    // Stands in for the shared launcher, so the click records the URL and opens nothing outside
    // the test.
    HelpLauncher::setShared(HelpLauncher([] { return true; },
                                         [&](const QUrl& url) {
                                             opened << url;
                                             return true;
                                         },
                                         QString()));
    QWidget parent;
    auto& review = TranslationIssueWindowController::shared();
    review.showIssueList(listWith(Line::Info), &parent);
    ASSERT_TRUE(isOpen());
    auto* window = review.translationIssueWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Review Imported Translations"));
    EXPECT_TRUE(TranslationIssueWindowController::headerText().startsWith(
        QStringLiteral("The files below require your attention.")));
    // The button is looked up by its object name, so renaming it in the window breaks this test.
    auto* help = window->findChild<QPushButton*>(QStringLiteral("TranslationIssueHelp"));
    ASSERT_TRUE(help);
    help->click();
    ASSERT_EQ(opened.size(), 1);
    // Only the topic name is checked, which leaves the rest of the address free to change.
    EXPECT_TRUE(opened.first().toString().contains(QStringLiteral("HELP_TRANSLATION_ISSUES")))
        << opened.first().toString().toStdString();
    review.closeTranslationIssueWindow();
    // The recording launcher refers to the local list of URLs, so it has to be replaced before the
    // test returns.
    HelpLauncher::setShared(HelpLauncher());
}

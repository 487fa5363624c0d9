/*
 * Tests the About window and the two prompts through real widgets, pressing buttons found by
 * object name and checking what reaches the opener or the completion. The window, the openers, the
 * feature switches, the bundle root and the language belong to the whole process, so the tests
 * reset what they change, except the window, which stays. That makes the order matter: the test
 * that expects no window must run before another one shows it. A modal prompt blocks its caller,
 * so its answer is queued on a timer beforehand.
 */
#include "Platform/Core/tests/BundleTestAccess.h"
#include "QuorbitEditor/AboutBox/AboutBoxController.h"
#include "QuorbitEditor/AboutBox/SmallPrompts.h"

#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/ColoredBackgroundView.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"

#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// A program root of its own whose resources the test lays out.
struct BundleRoot {
    // Members are constructed before this body runs, so dir already exists. In the destructor it
    // is deleted after the body, when the main root no longer points at it.
    BundleRoot() { Platform::BundleTestAccess::setMainRoot(dir.path()); }
    ~BundleRoot() {
        Platform::BundleTestAccess::setMainRoot(QString());
        // Reset here because a test may change the language for each row, and the next test would
        // inherit the last one.
        Platform::StringTables::setLanguage(QString());
    }
    // Asks the main bundle for the folder, so the file lands where urlForResourceWithName looks:
    // "de" and "Acknowledgments.rtf" give de.lproj/Acknowledgments.rtf under this root.
    void addResource(const QString& language, const QString& file, const QByteArray& data) {
        const QString folder = Platform::Bundle::main().resourcePath(language + ".lproj");
        // Succeeds for a folder that exists too, so one language can hold several files.
        QDir().mkpath(folder);
        TestSupport::writeFile(folder + "/" + file, data);
    }
    QTemporaryDir dir;
};

} // namespace

TEST(AboutBox, VersionAndCopyrightTexts) {
    struct Row {
        QString branch;
        QString text;
    };
    // A null and an empty QString are different values, yet both must leave out the branch and the
    // space before it.
    const QList<Row> rows = {
        {QString(), "Version 2019.1.8 (2019.0)"},
        {"", "Version 2019.1.8 (2019.0)"},
        {"feature/about", "Version 2019.1.8 (2019.0) feature/about"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AboutBoxController::versionText("2019.1.8", "2019.0", row.branch), row.text)
            << row.branch.toStdString();
    EXPECT_EQ(AboutBoxController::copyrightText("© 2019 Korvane"), "Copyright © 2019 Korvane");
}

TEST(AboutBox, OneWindowShowsTheVersionWithTheBranchSwitchOnWhite) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // Must come before the first showAboutBox, because the constructor reads the switch once.
    shared.configureFeatureSwitches(
        {{QString::fromLatin1(KRVFeatureSwitchingBranchNameInAboutBoxKey), "nightly-7"}});
    // Fails when an earlier test in the same process has shown the window.
    ASSERT_EQ(AboutBoxController::sharedController(), nullptr);
    AboutBoxController::showAboutBox();
    AboutBoxController* box = AboutBoxController::sharedController();
    ASSERT_TRUE(box);
    AboutBoxController::showAboutBox();
    EXPECT_EQ(AboutBoxController::sharedController(), box) << "the window is made once";
    EXPECT_TRUE(box->isVisible());
    // The short version is written out and has to change together with
    // VersionCalculator::kApplicationVersion; the bundle's version is asked for.
    EXPECT_EQ(box->aboutboxVersionInfo(),
              AboutBoxController::versionText("2019.1.8", Platform::Bundle::main().version(),
                                              "nightly-7"));
    EXPECT_EQ(box->aboutboxCopyrightInfo(), "Copyright © 2019 Korvane");
    EXPECT_EQ(box->backgroundView()->backgroundColor(), QColor(Qt::white));
    const QStringList buttons = {"licenseAgreement", "acknowledgments", "privacyPolicy"};
    for (const QString& name : buttons)
        EXPECT_TRUE(box->findChild<QPushButton*>(name)) << name.toStdString();
    shared.configureFeatureSwitches({});
}

TEST(AboutBox, AResourceIsCopiedFromTheProgramsLanguageOrEnglish) {
    BundleRoot root;
    root.addResource("en", "Acknowledgments.rtf", "english");
    root.addResource("de", "Acknowledgments.rtf", "deutsch");
    root.addResource("en", "VistrelLicense.pdf", "licence");
    struct Row {
        QString language;
        QString name;
        QString extension;
        QByteArray copied; // empty: no resource
    };
    // The rows take the lookup through its four outcomes: no language set, a file in the language,
    // the English file in its place, and no file at all.
    const QList<Row> rows = {
        {"", "Acknowledgments", "rtf", "english"},
        {"de", "Acknowledgments", "rtf", "deutsch"},
        {"de", "VistrelLicense", "pdf", "licence"}, // no German copy: the English one
        {"fr", "Missing", "pdf", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language.toStdString() + " " + row.name.toStdString());
        Platform::StringTables::setLanguage(row.language);
        const QUrl first = AboutBoxController::urlForResourceWithName(row.name, row.extension);
        if (row.copied.isEmpty()) {
            EXPECT_TRUE(first.isEmpty());
            continue;
        }
        ASSERT_TRUE(first.isLocalFile());
        // The copy keeps the resource's name; only its folder is random.
        EXPECT_EQ(QFileInfo(first.toLocalFile()).fileName(), row.name + "." + row.extension);
        EXPECT_EQ(TestSupport::readFile(first.toLocalFile()), row.copied);
        // Each copy has a folder of its own: an open copy is never overwritten.
        const QUrl second = AboutBoxController::urlForResourceWithName(row.name, row.extension);
        EXPECT_NE(QFileInfo(second.toLocalFile()).absolutePath(),
                  QFileInfo(first.toLocalFile()).absolutePath());
        // AboutBoxController does not delete its copies, so the test does. absolutePath is the
        // copy's own folder, not the temporary folder around it.
        QDir(QFileInfo(first.toLocalFile()).absolutePath()).removeRecursively();
        QDir(QFileInfo(second.toLocalFile()).absolutePath()).removeRecursively();
    }
}

TEST(AboutBox, ButtonsOpenOneCopyAgainAndAMissingResourceDoesNothing) {
    // The root can be set although the window may already exist from an earlier test, because a
    // resource is looked up at the press and not when the window is built.
    BundleRoot root;
    root.addResource("en", "Acknowledgments.rtf", "thanks");
    QList<QUrl> opened;
    AboutBoxController::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    AboutBoxController::showAboutBox();
    AboutBoxController* box = AboutBoxController::sharedController();
    ASSERT_TRUE(box);
    box->findChild<QPushButton*>("acknowledgments")->click();
    box->findChild<QPushButton*>("acknowledgments")->click();
    // Stops before at(0) and at(1) would reach past the end of the list.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0), opened.at(1)) << "the second press opens the first copy";
    EXPECT_EQ(TestSupport::readFile(opened.at(0).toLocalFile()), QByteArray("thanks"));

    opened.clear();
    // This relies on no earlier press of the button having found a file: the window would have
    // kept that address and would open it whatever this root holds.
    box->findChild<QPushButton*>("licenseAgreement")->click(); // no licence in this root
    EXPECT_TRUE(opened.isEmpty());

    box->findChild<QPushButton*>("privacyPolicy")->click();
    ASSERT_EQ(opened.size(), 1);
    // The expected address comes from the redirecter itself, so the test checks the tag and the
    // route to the opener, not the wording of the link.
    EXPECT_EQ(opened.first(), VistrelKRVRedirecter::krvURLForTag("privacypolicy"));
    // The replaced opener refers to the local list opened, so it must not outlive this function.
    AboutBoxController::setOpener({});
}

TEST(SmallPrompts, TheUsageDataPromptAnswersConsentOnlyForItsConsentButton) {
    struct Row {
        QString what;
        std::function<void(UsageDataPromptController&)> answer;
        // What the completion receives. Tag 7 arrives as 7, and it counts as refusal because it
        // differs from kConsentTag.
        unsigned result;
    };
    const QList<Row> rows = {
        {"consent",
         [](UsageDataPromptController& p) { p.findChild<QPushButton*>("consent")->click(); }, 1},
        {"refusal",
         [](UsageDataPromptController& p) { p.findChild<QPushButton*>("refuse")->click(); }, 0},
        {"window closed", [](UsageDataPromptController& p) { p.close(); }, 0},
        {"another tag", [](UsageDataPromptController& p) { p.finishPrompt(7); }, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what.toStdString());
        // Queued before the prompt exists and run by the event loop that exec starts, when the
        // prompt is the active modal widget. row can be captured by reference because the call
        // below returns only after the prompt has closed.
        QTimer::singleShot(0, [&] {
            auto* prompt =
                dynamic_cast<UsageDataPromptController*>(QApplication::activeModalWidget());
            ASSERT_TRUE(prompt);
            row.answer(*prompt);
        });
        // An optional tells a completion that was never called from one that was given 0.
        std::optional<unsigned> result;
        UsageDataPromptController::promptWithCompletionHandler([&](unsigned r) { result = r; });
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, row.result);
        // Only a result of 1 is consent to the caller.
        EXPECT_EQ(*result == UsageDataPromptController::kConsentTag, row.what == "consent");
    }
}

TEST(SmallPrompts, MoreInfoOpensTheExplanationAndTheNoticeEndsWithItsButton) {
    QList<QUrl> opened;
    UsageDataPromptController::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    // Never shown: click() works on a hidden button as well. help() just opens the address, so the
    // result is still the refusal it started as.
    UsageDataPromptController prompt;
    prompt.findChild<QPushButton*>("help")->click();
    EXPECT_EQ(opened, QList<QUrl>({VistrelKRVRedirecter::krvURLForTag("pemomoreinfo")}));
    EXPECT_EQ(prompt.result(), 0u);
    UsageDataPromptController::setOpener({});

    // Without this queued press runModal would wait for a user. The widget is looked up when the
    // timer fires, since the notice is a local of runModal and cannot be reached otherwise.
    QTimer::singleShot(0, [] {
        auto* notice =
            dynamic_cast<MenubarHiddenWindowController*>(QApplication::activeModalWidget());
        ASSERT_TRUE(notice);
        notice->findChild<QPushButton*>("ok")->click();
    });
    EXPECT_EQ(MenubarHiddenWindowController::runModal(),
              MenubarHiddenWindowController::kStopResponse);
}

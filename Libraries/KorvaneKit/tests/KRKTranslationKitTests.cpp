// The kit's parts of the translation import: the RTF translation reader, the language picker,
// the merge sheet and the page dots.
#include "Libraries/KorvaneKit/KRKDotControl.h"
#include "Libraries/KorvaneKit/KRKIssueWindow.h"
#include "Libraries/KorvaneKit/KRKLanguageViewController.h"
#include "Libraries/KorvaneKit/KRKLocalizationRTFReader.h"
#include "Libraries/KorvaneKit/KRKMergePanel.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Builds one hidden RTF group with the tag, the guid, the file address and the source text, parted
// by single spaces. The two encodings keep the fields from breaking that layout: a space in a path
// becomes %20, and "two\nlines" becomes two%0Alines, so braces, backslashes and line ends of the
// source never reach the RTF raw. The guid goes in as it is and must hold no space.
QByteArray marker(const QString& guid, const QString& path, const QString& source) {
    return "{\\v VISTREL-UNIT " + guid.toUtf8() + ' ' + QUrl::fromLocalFile(path).toEncoded() +
           ' ' + QUrl::toPercentEncoding(source) + "}";
}

// Swaps the process-wide default locale for the life of a scope, so that language names don't
// depend on the machine running the tests. The destructor puts the former locale back even when an
// ASSERT leaves the test early.
struct PinnedLocale {
    explicit PinnedLocale(const char* name) : before(QLocale()) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~PinnedLocale() { QLocale::setDefault(before); }
    QLocale before;
};

// Keeps the reported codes in order, so a test can check both what was picked and that nothing
// else was reported.
class Delegate : public KRKLanguageDelegate {
public:
    void languageChanged(const QString& code) override { codes.append(code); }
    QStringList codes;
};

} // namespace

// One document holds the ordinary cases side by side: text before the first marker that belongs to
// no unit, accents in two notations, inner and trailing paragraph ends, and hidden text that is no
// marker.
TEST(KRKLocalizationRTFReader, ReadsEachUnitsTranslationAfterItsHiddenMarker) {
    const QString first = QStringLiteral("/library/My Capture é.vistproj");
    const QString second = QStringLiteral("/library/Other.vistproj");
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Helvetica;}}\\f0 Strings for translation\\par " +
        marker(QStringLiteral("g-1"), first, QStringLiteral("Click here & wait")) +
        "Cliquez ici et \\'e9coutez\\par " +
        marker(QStringLiteral("g-2"), first, QStringLiteral("two\nlines")) +
        "deux\\par lignes\\par\\par " + "{\\v a note}" +
        marker(QStringLiteral("g-3"), second, QStringLiteral("Menu")) +
        "Men\\u252?\\par {\\v VISTREL-UNIT onlyaguid}ignored\\par}";
    Platform::Error error;
    // The static parse takes the project name from its caller, whereas the reader built on a path,
    // tested below, derives it from the file.
    const auto data = KRKLocalizationRTFReader::parse(rtf, QStringLiteral("Strings"), &error);
    ASSERT_TRUE(data) << error.message.toStdString();
    EXPECT_EQ(data->projectName(), QStringLiteral("Strings"));
    // Asserted, not just expected, because the lines below index up to item 2.
    ASSERT_EQ(data->items().size(), 3);
    const auto& a = data->items()[0];
    EXPECT_EQ(a.guid, QStringLiteral("g-1"));
    EXPECT_EQ(a.fileURL, first);
    EXPECT_EQ(a.sourceText, QStringLiteral("Click here & wait"));
    EXPECT_EQ(a.destinationText, QString::fromUtf8("Cliquez ici et écoutez"));
    EXPECT_FALSE(a.targetLanguage) << "an RTF file names no language";
    EXPECT_EQ(data->items()[1].sourceText, QStringLiteral("two\nlines"));
    EXPECT_EQ(data->items()[1].destinationText, QStringLiteral("deux\nlignes"));
    // The third unit carries its own path, so one RTF file can hold units of several projects.
    EXPECT_EQ(data->items()[2].fileURL, second);
    EXPECT_EQ(data->items()[2].destinationText, QString::fromUtf8("Menü"))
        << "a damaged marker ends the unit before it and starts none";
}

TEST(KRKLocalizationRTFReader, AFileWithoutUnitsOrNoRtfOrTooLargeGivesNoData) {
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QByteArray content;
    };
    // The third case has a whole, valid marker, but the outer group is never closed: damaged RTF
    // must give no data at all, not the units read so far.
    const QList<Case> cases = {
        {"plain RTF without units", "{\\rtf1 Just a letter\\par}"},
        {"hidden text that is no unit", "{\\rtf1{\\v something else}text\\par}"},
        {"a damaged RTF", "{\\rtf1 " + marker("g", "/l/a.vistproj", "s") + "text"},
        {"an XLIFF file", "<?xml version=\"1.0\"?><xliff version=\"1.2\"/>"},
    };
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("t.rtf"));
        QFile file(path);
        // The cases share one path, so Truncate is needed to keep the tail of a longer earlier
        // content out of a shorter one. The file is closed before the reader opens it, which
        // flushes the buffered bytes.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        const KRKLocalizationRTFReader reader(path);
        EXPECT_FALSE(reader.localizationData()) << c.name;
        // Each refusal must also leave a message, so that the caller has something to show.
        EXPECT_FALSE(reader.error().message.isEmpty()) << c.name;
    }
    const QString big = folder.filePath(QStringLiteral("big.rtf"));
    QFile large(big);
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // One byte above the limit; resize sets the length without building the content in memory.
    ASSERT_TRUE(large.resize(KRKLocalizationRTFReader::kMaximumFileSize + 1));
    large.close();
    EXPECT_FALSE(KRKLocalizationRTFReader(big).localizationData());
    EXPECT_FALSE(KRKLocalizationRTFReader(folder.filePath(QStringLiteral("missing.rtf")))
                     .localizationData());
    EXPECT_FALSE(KRKLocalizationRTFReader(folder.path()).localizationData()) << "a folder";

    const QString good = folder.filePath(QStringLiteral("Strings French.rtf"));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 " + marker("g", "/l/a.vistproj", "s") + "t\\par}");
    file.close();
    // A well-formed file read from disk is named after its base name: "Strings French.rtf" gives
    // "Strings French", with the space kept.
    const KRKLocalizationRTFReader reader(good);
    ASSERT_TRUE(reader.localizationData());
    EXPECT_EQ(reader.localizationData()->projectName(), QStringLiteral("Strings French"));
}

TEST(KRKLanguageViewController, NamesLanguagesInTheUsersLanguageAndReportsEachPick) {
    {
        PinnedLocale english("en_US");
        EXPECT_EQ(KRKLanguageViewController::displayNameForCode(QStringLiteral("fr")),
                  QStringLiteral("French"));
        EXPECT_EQ(KRKLanguageViewController::displayNameForCode(QStringLiteral("de-CH")),
                  QStringLiteral("German (Switzerland)"));
        // An unknown code and an empty one both give an empty name, not the code itself.
        EXPECT_EQ(KRKLanguageViewController::displayNameForCode(QStringLiteral("qqq")), QString());
        EXPECT_EQ(KRKLanguageViewController::displayNameForCode(QString()), QString());

        KRKLanguageViewController picker;
        Delegate delegate;
        picker.setDelegate(&delegate);
        picker.setCurrentLanguageCode(QStringLiteral("fr"));
        EXPECT_EQ(picker.currentLanguageCode(), QStringLiteral("fr"));
        EXPECT_TRUE(delegate.codes.isEmpty()) << "a preset is no pick";
        // An unknown code clears the selection; the earlier "fr" must not stay behind.
        picker.setCurrentLanguageCode(QStringLiteral("qqq"));
        EXPECT_EQ(picker.currentLanguageCode(), QString());

        // The search narrows the list; Return picks the first language left.
        picker.show();
        QTest::keyClicks(picker.searchField(), QStringLiteral("german"));
        int shown = 0;
        // The search hides items and leaves them in the list, so count() alone would say nothing
        // about what is shown.
        for (int i = 0; i < picker.list()->count(); ++i)
            if (!picker.list()->item(i)->isHidden()) {
                ++shown;
                EXPECT_TRUE(picker.list()->item(i)->text().contains(QStringLiteral("German")));
            }
        // More than one German entry must be left, or the Return below would not show that the
        // first of several is taken.
        EXPECT_GT(shown, 1);
        QTest::keyClick(picker.searchField(), Qt::Key_Return);
        // Comparing the whole list also proves that neither the presets nor the typing reported
        // anything.
        EXPECT_EQ(delegate.codes, QStringList{QStringLiteral("de")});
        EXPECT_TRUE(picker.pickLanguageCode(QStringLiteral("ja")));
        EXPECT_EQ(delegate.codes.last(), QStringLiteral("ja"));
    }
    // The inner scope has ended, so this saves the original locale and not en_US. The same static
    // calls must now answer in German, which they could not if names were kept from the first use.
    PinnedLocale german("de_DE");
    EXPECT_EQ(KRKLanguageViewController::displayNameForCode(QStringLiteral("fr")),
              QString::fromUtf8("Französisch"));
    const auto& languages = KRKLanguageViewController::availableLanguages();
    EXPECT_TRUE(std::any_of(languages.begin(), languages.end(), [](const auto& l) {
        return l.first == QStringLiteral("de") && l.second == QStringLiteral("Deutsch");
    }));
}

TEST(KRKMergePanel, AnswersOnceWithTheFileAndTheChosenLanguage) {
    PinnedLocale english("en_US");
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Strings.rtf"));
    // The unnamed QFile creates an empty file and closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    QWidget window;
    window.show();

    QStringList answers;
    auto* panel = KRKMergePanel::krkMergePanel(&window);
    QComboBox* language = panel->languagePopUp();
    EXPECT_EQ(language->itemText(0), QStringLiteral("As in the file"));
    // Empty data marks the entry that leaves the language to the file, so the answer then carries
    // an empty code.
    EXPECT_EQ(language->itemData(0).toString(), QString());
    // Index 0 is the entry above and -1 means not found, hence greater than 0.
    EXPECT_GT(language->findData(QStringLiteral("fr")), 0);
    bool helped = false;
    panel->setHelpButtonPressedBlock([&] { helped = true; });
    panel->dialog()->findChild<QPushButton*>(QStringLiteral("KRKMergePanelHelp"))->click();
    EXPECT_TRUE(helped);
    QPointer<QFileDialog> dialog = panel->dialog();
    // The handler writes to a local list by reference, so that list must outlive the sheet. Each
    // answer is joined as path|code to compare both parts at once.
    panel->beginSheetModalForWindow(&window, [&](const QString& chosen, const QString& code) {
        answers << chosen + QLatin1Char('|') + code;
    });
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Chosen after the sheet has begun: the code must be read when the dialog is accepted, not
    // when it opens.
    language->setCurrentIndex(language->findData(QStringLiteral("fr")));
    dialog->selectFile(file);
    // QFileDialog::accept is protected, so it is reached by name through the meta-object; the
    // direct connection runs it before the call returns.
    QMetaObject::invokeMethod(dialog.data(), "accept", Qt::DirectConnection);
    // Lets pending events run first, so that a second, late answer would show up in the list.
    QTest::qWait(0);
    EXPECT_EQ(answers, QStringList{file + QStringLiteral("|fr")});

    answers.clear();
    auto* cancelled = KRKMergePanel::krkMergePanel(&window);
    cancelled->beginSheetModalForWindow(&window, [&](const QString& chosen, const QString& code) {
        answers << chosen + QLatin1Char('|') + code;
    });
    // Cancelling answers too, with an empty path and an empty code, and does so before reject
    // returns.
    cancelled->dialog()->reject();
    EXPECT_EQ(answers, QStringList{QStringLiteral("|")});
}

TEST(KRKDotControl, DrawsTheSelectedDotInTheEnabledColour) {
    KRKDotControl dots;
    dots.setNumberOfDots(2);
    dots.setEnabledDotColor(QColor(0, 120, 255));
    dots.setDisabledDotColor(QColor(193, 193, 193));
    dots.setSelectedDot(5);
    EXPECT_EQ(dots.selectedDot(), 1) << "clamped to the last page";
    // The sampling below counts on the natural size, where dot n is looked up at x = 16n + 4.
    dots.resize(dots.sizeHint());
    const auto colourAt = [&](int dot) {
        const QImage image = dots.grab().toImage();
        const int x = dot * 16 + 4;
        // Scales the widget position to image pixels, as a grab on a high-density screen is larger
        // than the widget: at twice the density, x 20 for dot 1 becomes 40.
        return image.pixelColor(x * image.width() / dots.width(), image.height() / 2);
    };
    EXPECT_EQ(colourAt(1), QColor(0, 120, 255));
    EXPECT_EQ(colourAt(0), QColor(193, 193, 193));
    dots.setSelectedDot(0);
    EXPECT_EQ(colourAt(0), QColor(0, 120, 255));
    EXPECT_EQ(colourAt(1), QColor(193, 193, 193));
}

// The issue window draws every file of its list with its picture and marked lines, and a
// single click reports the file a row or line names; its close asks first.
TEST(KRKIssueWindowTest, RowsShowEachFileAndItsLinesAndAClickReportsTheFileItNames) {
    auto list = std::make_shared<KRKIssueList>();
    QImage picture(KRKIssueWindow::kThumbnailSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    // The first request for a path creates its row, and the bare call for B below relies on that.
    // A later request reaches the same row, which is how B gets its picture further down.
    KRKIssue& copy = list->rootIssueForURL(QStringLiteral("/lib/A_French.vistproj"));
    copy.setThumbnail(picture);
    // This line names another file than its row, and the error after it names none; the clicks
    // below tell the two apart.
    copy.addWarningDetails(QStringLiteral("Source file contains additional callouts."),
                           QStringLiteral("/lib/A.vistproj"), nullptr);
    copy.addErrorDetails(QStringLiteral("Damaged"), QString(), nullptr);
    list->rootIssueForURL(QStringLiteral("/lib/B_French.vistproj"));

    KRKIssueWindow window;
    window.setHeaderText(QStringLiteral("Look at these"));
    window.setNoIssuesText(QStringLiteral("Fine."));
    window.setIssueList(list);
    QStringList clicked;
    int helps = 0;
    QObject::connect(&window, &KRKIssueWindow::issueClicked,
                     [&](const QString& path) { clicked << path; });
    QObject::connect(&window, &KRKIssueWindow::helpRequested, [&] { ++helps; });
    window.show();
    // The clicks are sent to positions on the screen, so the window must be exposed and laid out
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTreeWidget* tree = window.issueTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* a = tree->topLevelItem(0);
    QTreeWidgetItem* b = tree->topLevelItem(1);
    EXPECT_EQ(a->text(0), QStringLiteral("A_French.vistproj"));
    EXPECT_FALSE(a->icon(0).isNull());
    EXPECT_TRUE(b->icon(0).isNull());
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->child(0)->text(0), QStringLiteral("Source file contains additional callouts."));
    EXPECT_FALSE(a->child(0)->icon(0).isNull());
    // A file without lines still gets one child, which shows the text for no issues.
    ASSERT_EQ(b->childCount(), 1);
    EXPECT_EQ(b->child(0)->text(0), QStringLiteral("Fine."));

    // A line pointing elsewhere reports that file; a line pointing nowhere, its row's file.
    const auto click = [&](QTreeWidgetItem* item) {
        // An item scrolled out of sight has no usable place in the viewport, so it is brought into
        // view before its centre is clicked.
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
    };
    click(a->child(0));
    click(a->child(1));
    click(b);
    EXPECT_EQ(clicked,
              (QStringList{"/lib/A.vistproj", "/lib/A_French.vistproj", "/lib/B_French.vistproj"}));
    window.helpButton()->click();
    EXPECT_EQ(helps, 1);

    // Drawn again from the list: a thumbnail set later shows.
    list->rootIssueForURL(QStringLiteral("/lib/B_French.vistproj")).setThumbnail(picture);
    window.reloadList();
    // The row is fetched again because a and b belong to the drawing before the reload.
    EXPECT_FALSE(tree->topLevelItem(1)->icon(0).isNull());

    // Captured by reference, so the later change to true reaches the handler already set.
    bool allow = false;
    int asked = 0;
    window.setShouldClose([&] {
        ++asked;
        return allow;
    });
    // Escape takes the same path as close(): it asks, is refused and leaves the window open. With
    // the close below that makes two questions.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    allow = true;
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked, 2);
}

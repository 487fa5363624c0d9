/*
 * Drives the Combine window's controllers directly inside the test process and checks the grid,
 * image order, captions, window lifetime and theme pane. The fixture gives a test its own library
 * folder and closes a leftover window afterwards, since one open window blocks the making of
 * another. Documents pass from the list given to the window, through cells that edit their
 * captions, into the combined document. That result and the response are read from the window
 * controller after its completion has run. No event loop is spun here, so the checked effects must
 * happen within the calls themselves.
 */
#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Combine/CombineCollectionViewItem.h"
#include "QuorbitEditor/Combine/CombineImages.h"
#include "QuorbitEditor/Combine/CombineImagesSettingsViewController.h"
#include "QuorbitEditor/Combine/CombineViewController.h"
#include "QuorbitEditor/Combine/CombineWindowController.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Galleries/GalleryItem.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Makes a square picture held in memory, with the bitmap's size equal to its pixel count.
// Successive calls return distinct documents with identical pixels, so tests tell them apart by
// pointer.
std::shared_ptr<ImageDocument> document(int side = 60) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGreen);
    return ImageDocument::createDocumentFromImageRep(Platform::Bitmap(image, QSizeF(side, side)));
}

class CombineWindowTest : public ::testing::Test {
protected:
    // Registration is shared by the whole suite, so it runs once before the first test instead of
    // before each one.
    static void SetUpTestSuite() { QuorbitDocument::registerAll(); }
    void SetUp() override {
        library = libraryParent.file(QStringLiteral("Autosaved Captures.localized"));
        // The folder has to exist before it is handed over as the autosave directory; a failure of
        // either step stops the test before its body runs.
        ASSERT_TRUE(QDir().mkpath(library));
        ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(library));
    }
    void TearDown() override {
        // A test that stops early on an ASSERT can leave its window open. The current window is
        // reached through a static, so it would outlive the fixture and make creation fail in the
        // next test.
        if (CombineWindowController* open = CombineWindowController::current())
            open->window()->close();
        // Qt carries out deleteLater when an event loop gets to it, and no loop runs here. Sending
        // the deferred deletions by hand, with nullptr for every receiver, destroys those objects
        // while the temporary folders still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A picture file per name, written in the order given, read back as documents.
    QList<std::shared_ptr<ImageDocument>> filesNamed(const QStringList& names) {
        QList<std::shared_ptr<ImageDocument>> documents;
        for (const QString& name : names) {
            const QString path = files.file(name + QStringLiteral(".png"));
            QImage image(40, 30, QImage::Format_ARGB32);
            image.fill(Qt::red);
            // EXPECT is used because ASSERT returns without a value, which does not compile in a
            // function that returns a list.
            EXPECT_TRUE(image.save(path));
            auto read = CombineImages::workingDocumentForFile(path);
            EXPECT_TRUE(read) << path.toStdString();
            documents.append(read);
        }
        return documents;
    }

    static QStringList namesOf(const QList<std::shared_ptr<ImageDocument>>& documents) {
        QStringList names;
        for (const auto& each : documents)
            names.append(QFileInfo(each->fileURL()).completeBaseName());
        return names;
    }

    // The library sits in a different temporary folder from the source pictures, so pictures
    // written by filesNamed don't show up when a test lists the library.
    TestSupport::TemporaryFolder libraryParent;
    TestSupport::TemporaryFolder files;
    QString library;
};

TEST_F(CombineWindowTest, GridColumnsAndCellsFollowWidthAndZoom) {
    // Three cells of 160 would take 480 of the 500, yet two columns are expected, so the column
    // count isn't the width simply divided by the cell. Two cells leave 180; the expected inset
    // shares 170 of it among the three gaps around them, about 56.67 each.
    const auto atOne = CombineViewController::gridMetrics(500, 1.0);
    EXPECT_EQ(atOne.itemSize, QSizeF(160, 160));
    EXPECT_EQ(atOne.columns, 2);
    EXPECT_NEAR(atOne.inset, 170.0 / 3, 1e-9);
    EXPECT_EQ(CombineViewController::gridMetrics(500, 1.1).itemSize, QSizeF(176, 176));

    CombineViewController controller;
    controller.setSelectedDocuments({document(), document()});
    // Thirty steps are meant to overshoot the limit, so the check covers the clamping too: further
    // clicks must stay on the bound. The way down starts at the maximum and therefore crosses the
    // full zoom range.
    for (int step = 0; step < 30; ++step)
        controller.zoomInClicked();
    EXPECT_DOUBLE_EQ(controller.zoomValue(), CombineViewController::kMaximumZoom);
    for (int step = 0; step < 30; ++step)
        controller.zoomOutClicked();
    EXPECT_DOUBLE_EQ(controller.zoomValue(), CombineViewController::kMinimumZoom);
}

TEST_F(CombineWindowTest, FirstListIsInCreationOrderAndMovesFollowTheIndexRule) {
    auto documents = filesNamed({"A", "B", "C", "D"});
    ASSERT_EQ(documents.size(), 4);
    // The files' own creation times decide (several may share one tick of the clock; those
    // keep the caller's order).
    const QList<std::shared_ptr<ImageDocument>> given{documents[3], documents[1], documents[0],
                                                      documents[2]};
    auto expected = given;
    // The expectation is computed, as the creation times depend on the file system. Distinct times
    // give A, B, C, D; four equal ones give D, B, A, C, which is why the sort must be stable.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return QFileInfo(a->fileURL()).birthTime() < QFileInfo(b->fileURL()).birthTime();
    });
    CombineViewController controller;
    controller.setSelectedDocuments(given);
    EXPECT_EQ(namesOf(controller.selectedDocuments()), namesOf(expected));
    // Later lists keep the order given: A B C D, then A dropped in the gap before D.
    controller.setSelectedDocuments(documents);
    EXPECT_EQ(namesOf(controller.selectedDocuments()), (QStringList{"A", "B", "C", "D"}));
    // The target is a gap counted before the item is taken out. A leaves index 0, the others shift
    // down by one, and gap 3 becomes index 2, giving B, C, A, D.
    EXPECT_TRUE(controller.moveItem(0, 3, 1));
    EXPECT_EQ(namesOf(controller.selectedDocuments()), (QStringList{"B", "C", "A", "D"}));
    // Several cells at once, or a drag from elsewhere, change nothing.
    EXPECT_FALSE(controller.moveItem(0, 2, 2));
    EXPECT_FALSE(controller.moveItem(-1, 2, 1));
    EXPECT_EQ(namesOf(controller.selectedDocuments()), (QStringList{"B", "C", "A", "D"}));
    // Numbers follow the new order.
    EXPECT_EQ(controller.itemAt(2)->counterLabel()->text(), QStringLiteral("3"));
    // Index 2 is zero-based while its label reads 3. Checking the document as well shows that the
    // cell moved along with its number.
    EXPECT_EQ(controller.itemAt(2)->imageDocument(), documents[0]);
}

TEST_F(CombineWindowTest, KeepsAtLeastTwoImages) {
    CombineViewController controller;
    const auto a = document(), b = document(), c = document();
    controller.setSelectedDocuments({a, b, c});
    controller.closeItem(b);
    EXPECT_EQ(controller.selectedDocuments(), (QList<std::shared_ptr<ImageDocument>>{a, c}));
    // Two images remain at this point, so closing another would leave one. The request is ignored
    // and the list keeps its size.
    controller.closeItem(a);
    EXPECT_EQ(controller.selectedDocuments().size(), 2);
}

TEST_F(CombineWindowTest, CaptionsComeFromTheDocumentsNotFromTheCells) {
    const auto a = document(), b = document();
    // This caption is set before the window exists, so the cell has to read it from the document
    // when it is made.
    b->setCombineImagesCaption(QStringLiteral("kept"));
    auto* window = CombineWindowController::createCombineWindowWithDocuments({a, b});
    ASSERT_TRUE(window);
    CombineViewController* content = window->contentViewController();
    // Typing in a cell lands on its document at once.
    QLineEdit* field = content->itemAt(0)->captionTextField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("typed"));
    EXPECT_EQ(a->combineImagesCaption(), QStringLiteral("typed"));
    EXPECT_EQ(content->itemAt(1)->captionTextField()->text(), QStringLiteral("kept"));
    // The cells are made again (as scrolling does); the captions stay with the documents.
    content->setSelectedDocuments(content->selectedDocuments());
    content->settingsViewController()->titleTextField()->setText(QStringLiteral("Title"));
    bool completed = false;
    window->showWithCompletion([&] { completed = true; });
    // Combining runs the completion before it returns, so the flag can be checked on the next
    // line. The controller must still be alive then, as the response and the document are read
    // from it afterwards.
    content->combine();
    EXPECT_TRUE(completed);
    EXPECT_EQ(window->response(), CombineWindowController::kCombineResponse);
    const auto combined = window->combinedDocument();
    ASSERT_TRUE(combined);
    QStringList texts;
    // The cast skips image objects, leaving the title first and then the captions in the order of
    // the documents.
    for (const auto& object : combined->objects())
        if (const auto text = std::dynamic_pointer_cast<TextGraphic>(object))
            texts.append(text->currentText().string());
    EXPECT_EQ(texts, (QStringList{"Title", "typed", "kept"}));
}

TEST_F(CombineWindowTest, OneWindowAtATimeAndOnlyForTwoToTen) {
    EXPECT_FALSE(CombineWindowController::createCombineWindowWithDocuments({document()}));
    QList<std::shared_ptr<ImageDocument>> eleven;
    // Eleven is the smallest count above the limit of ten, as one document is the largest below
    // the minimum of two.
    for (int i = 0; i < 11; ++i)
        eleven.append(document(10));
    EXPECT_FALSE(CombineWindowController::createCombineWindowWithDocuments(eleven));

    auto* first =
        CombineWindowController::createCombineWindowWithDocuments({document(), document()});
    ASSERT_TRUE(first);
    bool completed = false;
    first->showWithCompletion([&] { completed = true; });
    EXPECT_TRUE(CombineWindowController::isShowing());
    EXPECT_FALSE(
        CombineWindowController::createCombineWindowWithDocuments({document(), document()}));
    // Cancel closes it without a document; a new window may be made after.
    first->contentViewController()->cancelCombine();
    EXPECT_TRUE(completed);
    EXPECT_EQ(first->response(), CombineWindowController::kCancelResponse);
    EXPECT_FALSE(first->combinedDocument());
    EXPECT_FALSE(CombineWindowController::isShowing());

    // No deferred deletions have been processed since the cancel, so closing alone must free the
    // place for a new window.
    auto* second =
        CombineWindowController::createCombineWindowWithDocuments({document(), document()});
    ASSERT_TRUE(second);
    bool closed = false;
    second->showWithCompletion([&] { closed = true; });
    second->window()->close(); // the window's own close control
    EXPECT_TRUE(closed);
    EXPECT_FALSE(second->combinedDocument());
    // Covers both ways of leaving the window without combining: neither the cancel nor the close
    // may write a file to the library.
    const QStringList written = QDir(library).entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
}

// Choosing a theme in the pane switches the editor's tool theme, counts the switch, and the
// text and number colours and the font follow the chosen theme.
TEST_F(CombineWindowTest, ChoosingAThemeSwitchesTheToolThemeAndItsColoursAndFontFollow) {
    // Declared before the manager so that the folder is destroyed after it, locals being destroyed
    // in reverse order.
    TestSupport::TemporaryFolder themesFolder;
    ToolThemeManager themes(themesFolder.path());
    ToolThemeManager::install(&themes);
    const Platform::Color teal = Platform::Color::rgb(0, 0.5, 0.5),
                          amber = Platform::Color::rgb(1, 0.75, 0);
    auto harbour = std::make_shared<ToolTheme>(QStringLiteral("Harbour"));
    harbour->setColors({teal, amber, Platform::Color::rgb(0, 0, 1)});
    auto label = std::make_shared<TextGraphic>();
    label->setFontName(QStringLiteral("Liberation Serif-Bold"));
    // The theme has no font setting of its own here; the pane has to take the font from the text
    // graphic among the tool styles.
    harbour->setToolStyles({GalleryItem::galleryItemWithGraphic(label)});
    auto plain = std::make_shared<ToolTheme>(QStringLiteral("Plain"));
    plain->setColors({Platform::Color::rgb(0, 0, 0)});
    ASSERT_TRUE(themes.addNewTheme(harbour));
    ASSERT_TRUE(themes.addNewTheme(plain));
    // The theme added last becomes the current one. Choosing Harbour below is therefore a real
    // switch and not a repeat choice.
    ASSERT_EQ(themes.currentThemeName(), QStringLiteral("Plain"));
    // The collector is shared by the process, so earlier events are dropped to let the count below
    // start from zero.
    DataCollector::sharedDataCollector().clearRecordedEvents();

    // Made after the manager is installed and filled, so the picker starts with both themes and
    // Plain selected.
    CombineImagesSettingsViewController pane;
    StackablePopUpButton* picker = pane.themePicker();
    ASSERT_EQ(picker->numberOfItems(), 2);
    EXPECT_EQ(picker->selectedItem() ? picker->selectedItem()->text() : QString(),
              QStringLiteral("Plain"));
    picker->chooseItem(picker->itemArray().at(0));
    EXPECT_EQ(themes.currentThemeName(), QStringLiteral("Harbour"));
    int counted = 0;
    for (const auto& event : DataCollector::sharedDataCollector().recordedEvents())
        if (event.key == QLatin1String("Switched between tool themes") &&
            event.category == QLatin1String("Editor"))
            ++counted;
    // Exactly one event is expected, so any refresh of the picker that follows the switch must not
    // count as a second choice.
    EXPECT_EQ(counted, 1);
    CombineImagesSettings& settings = pane.updateSettings();
    // The wells hold Qt colours: compared as the wells show them.
    ASSERT_TRUE(settings.fontColor() && settings.numberImagesColor());
    // The theme's first colour goes to the text and its second to the numbers; neither of these
    // two settings takes the third, blue.
    EXPECT_EQ(settings.fontColor()->toQColor(), teal.toQColor());
    EXPECT_EQ(settings.numberImagesColor()->toQColor(), amber.toQColor());
    EXPECT_EQ(settings.getFontName(), QStringLiteral("Liberation Serif-Bold"));
    // The pop-up lists the family alone, while the settings keep the full name including the bold
    // style.
    EXPECT_EQ(pane.fontFamilyPopUp()->currentText(), QStringLiteral("Liberation Serif"));

    // A theme of one colour leaves the colours and the font as they were.
    picker->chooseItem(picker->itemArray().at(1));
    EXPECT_EQ(themes.currentThemeName(), QStringLiteral("Plain"));
    // The call to updateSettings refreshes the settings before the font is read through the
    // earlier reference. A missing colour falls back to a default one, so the comparison doesn't
    // dereference an empty optional.
    EXPECT_EQ(pane.updateSettings().fontColor().value_or(Platform::Color()).toQColor(),
              teal.toQColor());
    EXPECT_EQ(settings.getFontName(), QStringLiteral("Liberation Serif-Bold"));
    // The manager is a local of this test, so it is uninstalled before it goes out of scope.
    ToolThemeManager::install(nullptr);
}

} // namespace

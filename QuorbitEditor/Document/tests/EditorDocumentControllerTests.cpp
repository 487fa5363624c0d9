/*
 * Exercises a document controller inside a fixture that surrounds it with a manual clock, a
 * recording tray, a test window, a memory pasteboard and scripted alerts. The usual path is to
 * make a capture in a temporary autosave folder, edit it by raising its change count, move the
 * clock, and then look at the files, alerts and tray events. The controller's timers follow the
 * manual clock while writes run on real queues, so a test first advances time and then waits for a
 * condition. Injected file faults, the alert script and the installed controller are shared static
 * state, which SetUp establishes and TearDown undoes. A fault has to be cleared before a later
 * write is expected to land.
 */
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Platform/Archive/ArchivedCollections.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Image/GifWriter.h"
#include "Platform/Image/ImageCodecs.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/AutosavedEdits.h"
#include "QuorbitEditor/Document/AutosavedEditsOffer.h"
#include "QuorbitEditor/Document/EditJournal.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/NewImagePrompt.h"
#include "QuorbitEditor/Document/tests/FakeLibrary.h"
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"
#include "QuorbitEditor/Document/tests/TestEditorWindow.h"
#include "QuorbitEditor/Utilities/FileDataHelper.h"
#include "TestSupport/TestSupport.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utime.h>

using namespace std::chrono_literals;
using Platform::Alert;
using Platform::Document;

namespace {

// Red is the mark of an edit: a test gives the document this background colour and then looks for
// it in a file. That tells something only because a fresh capture's background is not red, even
// though its picture is full of blue pixels.
const Platform::Color kRed = Platform::Color::rgb(1, 0, 0, 1);
// Stands for an earlier edit in the journal test, so that finding red there proves the last edit
// was the one written.
const Platform::Color kBlue = Platform::Color::rgb(0, 0, 1, 1);

// Resolves symbolic links and dots, so that one place reached by two spellings compares equal; a
// temporary folder may itself lie behind a link. Qt gives an empty string for a path that does not
// exist, so two paths that are both absent compare equal as well.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// The bitmap is made from the image alone, without a size in points, and then a pixel counts as a
// point: the pasteboard test gets a 12 by 9 canvas from picture(12, 9).
Platform::Bitmap picture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    return Platform::Bitmap(image);
}

// Reads the file through a throwaway document that is not handed to the controller, so looking at
// a file changes neither the document list nor the tray. A file that does not read gives nullopt,
// which differs from every colour: an EXPECT_EQ with a colour then fails, but an EXPECT_NE passes.
std::optional<Platform::Color> backgroundColourInFile(const QString& path) {
    ImageDocument document;
    Platform::Error error;
    if (!document.initWithContentsOfURL(path, "com.korvane.vistproj", &error))
        return std::nullopt;
    return document.docData()->backgroundColor();
}

// Gives each test a fresh controller, folders and doubles. The helpers hide the waiting: capture()
// returns when the first file has landed, advance() when the timer's writes are back, and
// closeAndWait() when the close has been decided.
class EditorDocumentControllerTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, ahead of the first SetUp, since the tests read and write
    // project archives from the start.
    static void SetUpTestSuite() { ImageDocument::registerArchiveClass(); }
    void SetUp() override {
        // The tests that move the autosave folder count on this name: the folder keeps it under
        // its new parent, so they look for "Autosaved Captures" inside the chosen destination.
        folder = autosaveParent.file("Autosaved Captures");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(folder));
        EditorDocumentController::install(&controller);
        controller.setEditorWindow(&window);
        controller.setLibrary(&library);
        controller.setPasteboard(&pasteboard);
        ControlFormatterErrorHandler::setBeepHandler([this] { ++beeps; });
        // Looks at answerFor when an alert comes up and not when the script is set, so a test can
        // change its answers halfway. With answerFor empty the first button is pressed, which for
        // the save question means Save.
        Alert::setTestScript([this](const Alert& alert) {
            return Alert::Answer{answerFor ? answerFor(alert) : Alert::kFirstButtonReturn};
        });
        Alert::clearRecordedAlerts();
    }
    // The faults, the alert script, the beep handler and the installed controller are static and
    // would outlive this fixture. Two of the handlers capture `this`, so they have to go before
    // the members they use are destroyed.
    void TearDown() override {
        Platform::FileFaults::clear();
        Alert::setTestScript({});
        ControlFormatterErrorHandler::setBeepHandler({});
        EditorDocumentController::install(nullptr);
    }

    // The capture is not shown in the window, and its first write has landed when this returns. A
    // test therefore starts from an unsaved document with a file on disk and no edits pending, and
    // any later write comes from what the test does next.
    std::shared_ptr<ImageDocument> capture() {
        const auto info = VistrelImageCapture::createWithBitmap(picture(40, 30));
        return written(controller.openDocForImageCapture(*info, false));
    }
    // Closes every document and waits for the writes the closes make.
    void closeEverything() {
        // Works on a copy of the list, because a close can take its document out of the
        // controller's own list while the loop is running.
        const auto open = controller.documents();
        for (const auto& document : open)
            controller.closeDocument(document);
        // A failed ASSERT leaves just this helper, not the test that called it. Callers that must
        // not go on with documents still open wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(TestSupport::waitUntil([this] { return controller.closesInFlight() == 0; }));
    }
    // Closes and waits for the outcome.
    bool closeAndWait(const EditorDocumentController::DocumentRef& document) {
        // Empty means that no outcome has come yet, which a plain bool could not tell from a close
        // that was refused. If the wait runs out, the test is marked failed and the answer is
        // false.
        std::optional<bool> closed;
        controller.closeDocument(document, [&](bool outcome) { closed = outcome; });
        EXPECT_TRUE(TestSupport::waitUntil([&] { return closed.has_value(); }));
        return closed.value_or(false);
    }
    // A capture's first write runs on the write queue: waits until it has landed.
    std::shared_ptr<ImageDocument> written(std::shared_ptr<ImageDocument> document) {
        // Asks for both signs because they come at different times: the file can be on disk before
        // the write's outcome has reached the main thread, and it is that outcome that clears the
        // edited mark.
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            return QFileInfo::exists(document->fileURL()) &&
                   !document->isDocumentEditedForUnsaved();
        }));
        return document;
    }
    // Runs the event loop until the unsaved documents' writes have come back.
    void settle() {
        // Counts just the unsaved documents' saves. Autosaves of files elsewhere, journals, folder
        // moves, closes and picture read-backs are not covered by this number, so tests of those
        // wait on a condition of their own.
        ASSERT_TRUE(
            TestSupport::waitUntil([this] { return controller.unsavedSavesInFlight() == 0; }));
    }
    // Fires the timers that fall due and then waits for the unsaved documents' writes they start.
    // A test that has to act between the start of a write and its outcome calls clock.advance()
    // directly instead.
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        settle();
    }

    TestSupport::TemporaryFolder autosaveParent;
    TestSupport::TemporaryFolder elsewhere;
    QString folder;
    // The order of declaration matters from here on: the controller is built on the clock and the
    // tray on the controller, and destruction runs the other way round, so the tray goes before
    // the controller and the controller before the clock.
    Platform::ManualClock clock;
    EditorDocumentController controller{clock};
    TestEditorWindow window;
    FakeLibrary library;
    Platform::MemoryPasteboard pasteboard;
    RecordingTrayManager tray{controller};
    // Returns the code of the button to press for the given alert. Tests that set it inside a loop
    // empty it again, since their lambdas refer to variables of that round.
    std::function<int(const Alert&)> answerFor;
    int beeps = 0;
};

TEST_F(EditorDocumentControllerTest, ACaptureGetsADatedProjectFileOfItsOwn) {
    // The main thread goes on at once; the file follows from the write queue, and a second
    // capture of the same second never takes the name of one still being written.
    const auto info = VistrelImageCapture::createWithBitmap(picture(40, 30));
    // Not waited for on purpose: the second capture is opened while this one may still have no
    // file. A name picked only by looking into the folder could then be given out twice.
    const auto other = controller.openDocForImageCapture(*info, false);
    const auto document = written(controller.openDocForImageCapture(*info, false));
    written(other);
    EXPECT_NE(other->fileURL(), document->fileURL());
    EXPECT_TRUE(QFileInfo::exists(other->fileURL()));
    ASSERT_TRUE(document);
    EXPECT_TRUE(QFileInfo::exists(document->fileURL()));
    EXPECT_EQ(canonical(QFileInfo(document->fileURL()).absolutePath()), canonical(folder));
    EXPECT_TRUE(QFileInfo(document->fileURL()).fileName().endsWith(".vistproj"));
    EXPECT_TRUE(document->isUnsavedDoc());
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->isDocumentEditedForUnsaved());
    // An event reads as the row where the document went in, then whether it is to be selected.
    // Both captures went in at row 0, so the newer one stands above the older, and both are
    // selected although neither is shown in the window.
    EXPECT_EQ(tray.events(), (QStringList{"added 0 select", "added 0 select"}));
}

// A capture the window shows has its name at once but is written only after the window has
// painted it; who waits for its project (the pending archive's removal) hears of it once the
// file is there, and at once afterwards. A capture not shown is written at once.
TEST_F(EditorDocumentControllerTest, AShownCaptureIsWrittenAfterTheWindowPaintedIt) {
    // Painting is put off until paint() is called, which holds the capture in the state between
    // being shown and being written. It is switched off again at the end of the test.
    window.holdPaints(true);
    const auto info = VistrelImageCapture::createWithBitmap(picture(40, 30));
    const auto document = controller.openDocForImageCapture(*info, true);
    ASSERT_TRUE(document);
    EXPECT_EQ(window.currentDocument(), document);
    EXPECT_FALSE(document->fileURL().isEmpty());
    bool landed = false, fileWasThere = false;
    // The file is looked for inside the callback, because the order is the point: checking after
    // the wait could find a file that landed later than the news of it.
    document->afterFirstWrite([&] {
        landed = true;
        fileWasThere = QFileInfo::exists(document->fileURL());
    });
    EXPECT_TRUE(document->isFirstWritePending());
    // Gives work already waiting for the main thread its turn. If the write did not depend on the
    // paint, its start or its outcome could show up here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(landed);
    EXPECT_FALSE(QFileInfo::exists(document->fileURL())) << "written before the window painted";

    window.paint();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return landed; }));
    EXPECT_TRUE(fileWasThere);
    EXPECT_FALSE(document->isFirstWritePending());
    bool again = false;
    document->afterFirstWrite([&] { again = true; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return again; }));

    const auto hidden = controller.openDocForImageCapture(*info, false);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return QFileInfo::exists(hidden->fileURL()); }));
    window.holdPaints(false);
}

// A capture whose project cannot be written (a full autosave folder) has its pending archive
// as its only copy on disk: who waits for the project (the archive's removal) hears of it only
// once a later write, with space again, has put the project there.
TEST_F(EditorDocumentControllerTest, WhoWaitsForACapturesProjectHearsOnlyOnceAWriteLanded) {
    const auto info = VistrelImageCapture::createWithBitmap(picture(40, 30));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "not shown");
        // The fault is tied to the autosave folder, so writes in other places still work. It is
        // injected anew in each round, since the round before ended by clearing it.
        Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, folder);
        window.holdPaints(shown);
        const auto document = controller.openDocForImageCapture(*info, shown);
        ASSERT_TRUE(document);
        int landings = 0;
        bool fileWasThere = false;
        document->afterFirstWrite([&] {
            ++landings;
            fileWasThere = QFileInfo::exists(document->fileURL());
        });
        if (shown)
            window.paint();
        // The failed first write, and its outcome on the main queue, have come back.
        bool drained = false;
        // Puts a marker behind the capture's write on the write queue, and from there behind that
        // write's outcome on the main queue. Once the marker has run, both are over. A plain wait
        // would not do, because a failed write leaves no file to wait for. This depends on both
        // queues keeping their order.
        Document::writeQueue()->async(
            [&] { Platform::DispatchQueue::main()->async([&] { drained = true; }); });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return drained; }));
        EXPECT_EQ(landings, 0) << "told of a project that is not on disk";
        EXPECT_FALSE(QFileInfo::exists(document->fileURL()));
        EXPECT_TRUE(document->isFirstWritePending());
        EXPECT_TRUE(document->isDocumentEditedForUnsaved());

        advance(15s); // the save timer's write fails too
        EXPECT_EQ(landings, 0);
        Platform::FileFaults::clear();
        // No new edit is needed for the retry: the failed write left the document marked as
        // edited, so the save timer comes round again after another 15 seconds, and this time the
        // write succeeds.
        advance(15s);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return landings > 0; }));
        EXPECT_EQ(landings, 1);
        EXPECT_TRUE(fileWasThere);
        EXPECT_FALSE(document->isFirstWritePending());
        window.holdPaints(false);
        ASSERT_NO_FATAL_FAILURE(closeEverything());
        EXPECT_EQ(landings, 1);
    }
}

// A capture is named after the moment it was taken, also when it is taken in later (the
// editor was gone when it was made); one without that moment is named after now. The moment's
// name taken already gives the next free one.
TEST_F(EditorDocumentControllerTest, ACaptureIsNamedAfterTheMomentItWasTaken) {
    const QDateTime taken(QDate(2020, 1, 2), QTime(3, 4, 5));
    // Opens a capture with or without a date and returns the name of its file. The documents stay
    // open and their files stay in the folder, so the second call with the same moment finds the
    // plain name taken and gets " (1)".
    const auto capturedAt = [&](std::optional<QDateTime> date) {
        const auto info = VistrelImageCapture::createWithBitmap(picture(40, 30));
        if (date) {
            const auto metadata = CaptureMetadata::create();
            metadata->setCaptureDate(*date);
            info->setCaptureMetadata(metadata);
        }
        return QFileInfo(written(controller.openDocForImageCapture(*info, false))->fileURL())
            .fileName();
    };
    EXPECT_EQ(capturedAt(taken), QStringLiteral("2020-01-02_03-04-05.vistproj"));
    EXPECT_EQ(capturedAt(taken), QStringLiteral("2020-01-02_03-04-05 (1).vistproj"));
    // The exact second of the capture is not known to the test, so only the year at the start of
    // the name is compared.
    EXPECT_TRUE(capturedAt(std::nullopt).startsWith(QString::number(QDate::currentDate().year())));
}

TEST_F(EditorDocumentControllerTest,
       TwoEditsTenSecondsApartAreWrittenOnceFifteenSecondsAfterTheFirst) {
    const auto document = capture();
    const QString path = document->fileURL();
    // Removing the file turns it into a probe: its return shows that a write took place, without
    // comparing contents or times.
    ASSERT_TRUE(QFile::remove(path));

    document->updateChangeCount(Document::ChangeDone);
    advance(10s);
    document->updateChangeCount(Document::ChangeDone);
    // The clock stands at 10 + 4.9 = 14.9 seconds after the first edit. If the second edit
    // restarted the wait, the file would come at 25 seconds; the next 100 ms bring it at 15.
    advance(4900ms);
    EXPECT_FALSE(QFileInfo::exists(path)) << "the second edit must not restart the wait";
    advance(100ms);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(document->isDocumentEditedForUnsaved());
    EXPECT_FALSE(controller.unsavedDocumentSaveTimerIsPending());

    // Nothing more is written without a new edit; a new edit waits its own 15 seconds.
    ASSERT_TRUE(QFile::remove(path));
    // Two full waits pass with no edit. The file stays away, so the timer does not go on by itself
    // once everything is written.
    advance(30s);
    EXPECT_FALSE(QFileInfo::exists(path));
    document->updateChangeCount(Document::ChangeDone);
    advance(14s);
    EXPECT_FALSE(QFileInfo::exists(path));
    advance(1s);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(EditorDocumentControllerTest, AFailedWriteKeepsTheDocumentEditedAndIsRetried) {
    // Starts listening before the write fails, as the log line is checked later on.
    TestSupport::LogCapture log;
    const auto document = capture();
    const QString path = document->fileURL();
    const QByteArray before = TestSupport::readFile(path);
    document->docData()->setBackgroundColor(kRed);
    document->updateChangeCount(Document::ChangeDone);

    // Creating, writing and renaming are all made to fail, so the write cannot get through by
    // whichever of these steps it takes. The check of the old bytes shows that the project on disk
    // is not touched until a complete new one can take its place.
    for (const auto operation : {Platform::FileOperation::Create, Platform::FileOperation::Write,
                                 Platform::FileOperation::Rename})
        Platform::FileFaults::inject(operation, EROFS, folder);
    advance(15s);
    EXPECT_TRUE(document->isDocumentEditedForUnsaved());
    EXPECT_EQ(TestSupport::readFile(path), before) << "the good file must stay as it was";
    EXPECT_TRUE(log.contains("could not be written"));
    // The timer has to be running again after the failure. Without it the edit would stay in
    // memory until another edit or a close caused a write.
    EXPECT_TRUE(controller.unsavedDocumentSaveTimerIsPending()) << "the write is tried again";

    Platform::FileFaults::clear();
    advance(15s);
    EXPECT_FALSE(document->isDocumentEditedForUnsaved());
    EXPECT_EQ(backgroundColourInFile(path), kRed);
}

TEST_F(EditorDocumentControllerTest, VideoDocumentsAndDocumentsElsewhereAreNotWrittenAsUnsaved) {
    // A document of a PNG file elsewhere is never overwritten with project data.
    const QString png = elsewhere.file("shot.png");
    ASSERT_TRUE(
        Platform::ImageCodecs::writeFile(png, picture(10, 10), Platform::BitmapFileType::PNG));
    const QByteArray original = TestSupport::readFile(png);
    std::shared_ptr<EditorDocumentController::DocumentRef::element_type> opened;
    // A small file is opened before this call returns, so the completion has run already and
    // `opened` can be checked without waiting. A file over kLargestFileReadInPlace finishes later,
    // as the GIF tests show.
    controller.openDocumentWithContentsOfURL(
        png, false, [&](const auto& document, bool, const auto&) { opened = document; });
    ASSERT_TRUE(opened);
    opened->updateChangeCount(Document::ChangeDone);
    // Fifteen seconds is the round of the unsaved documents. The separate autosave for files
    // elsewhere comes at sixty, so nothing at all may be written here, and the document has to
    // stay edited.
    advance(15s);
    EXPECT_EQ(TestSupport::readFile(png), original);
    EXPECT_TRUE(opened->isDocumentEdited());
}

TEST_F(EditorDocumentControllerTest, TheDocumentListAnnouncesWhereAndWhetherToSelect) {
    TestSupport::LogCapture log;
    // A document without a file URL is refused: one beep, one warning in the log, and neither the
    // list nor the tray hears of it. The check on the beep count also shows that nothing beeped
    // earlier.
    auto untitled = std::make_shared<ImageDocument>();
    controller.addDocument(untitled);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(log.contains("***WARNING*** - attempt to add document: {"));
    EXPECT_TRUE(log.contains("} with a nil fileURL has been ignored."));
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_TRUE(tray.events().isEmpty());

    // Opened from outside: selected; from within the program: not.
    for (const auto& [name, fromWithin, expected] :
         {std::tuple{"outside.png", false, "added 0 select"},
          std::tuple{"within.png", true, "added 0 keep"}}) {
        // The two ways of opening differ in the last word of the tray event alone: a file opened
        // from outside takes the selection, while one opened by the program leaves it as it was.
        // Both go in at row 0.
        const QString path = elsewhere.file(name);
        ASSERT_TRUE(
            Platform::ImageCodecs::writeFile(path, picture(8, 8), Platform::BitmapFileType::PNG));
        tray.clearEvents();
        if (fromWithin)
            controller.vistrelOpenDocumentWithContentsOfURL(path, false, {});
        else
            controller.openDocumentWithContentsOfURL(path, false, {});
        EXPECT_EQ(tray.events(), QStringList{expected}) << name;
    }

    // After the selection; with no selection at the top.
    tray.setSelection({});
    tray.clearEvents();
    const auto first = capture();
    // capture() announces its document as selected, so the selection and the recorded events are
    // emptied once more before the case of no selection is tried.
    tray.setSelection({});
    tray.clearEvents();
    auto another = ImageDocument::createDocumentFromImageRep(picture(5, 5));
    // Gives the document its place among the unsaved ones before it is added; without a file URL
    // it would be turned away like the untitled one above.
    another->setupUnsavedDocument();
    controller.addDocumentAfterSelected(another, false);
    EXPECT_EQ(tray.events(), QStringList{"added 0 keep"});
    tray.setSelection({1});
    tray.clearEvents();
    // With row 1 selected the document goes in at row 2, right after it. The earlier call with
    // nothing selected gave row 0.
    controller.addDocumentAfterSelected(first, false);
    EXPECT_EQ(tray.events(), QStringList{"added 2 keep"});
}

TEST_F(EditorDocumentControllerTest, TheOpenWrapperReportsCancelledOnlyWhenNothingIsLeftToShow) {
    const QString good = elsewhere.file("good.png");
    ASSERT_TRUE(
        Platform::ImageCodecs::writeFile(good, picture(8, 8), Platform::BitmapFileType::PNG));
    const QString damaged = elsewhere.file("damaged.vistproj");
    TestSupport::writeFile(damaged, "not a project");
    const QString style = elsewhere.file("look.vistrelstyle");
    TestSupport::writeFile(style, "style");
    // Answers true for the style file alone, meaning that the application has dealt with it.
    // Opening then ends with no document and no error, which the caller must not take for a
    // failure.
    controller.services().applicationOpenFile = [&](const QString& path) { return path == style; };

    struct Case {
        const char* name;
        QString path;
        bool fromWithin;
        bool document;
        // The error the caller hears: none, the handled marker, or the real one.
        enum { None, Handled, Real } error;
        int alerts;
    };
    // The two damaged rows show who tells the user. From outside, the controller shows the alert
    // itself and hands back a cancelled marker, so the caller does not report it a second time.
    // From within, no alert appears and the caller gets the real error to deal with.
    const Case cases[] = {
        {"opened", good, false, true, Case::None, 0},
        {"damaged from outside", damaged, false, false, Case::Handled, 1},
        {"damaged from within", damaged, true, false, Case::Real, 0},
        {"taken by the application", style, false, false, Case::None, 0},
    };
    for (const Case& c : cases) {
        closeEverything();
        Alert::clearRecordedAlerts();
        int calls = 0;
        EditorDocumentController::DocumentRef opened;
        Platform::Error heard;
        // Counts its calls, since a caller relies on exactly one, whichever way the opening ends.
        // The small files used here finish before the call returns.
        auto completion = [&](const auto& document, bool, const Platform::Error& error) {
            ++calls;
            opened = document;
            heard = error;
        };
        if (c.fromWithin)
            controller.vistrelOpenDocumentWithContentsOfURL(c.path, false, completion);
        else
            controller.openDocumentWithContentsOfURL(c.path, false, completion);
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(bool(opened), c.document) << c.name;
        EXPECT_EQ(Alert::recordedAlerts().size(), c.alerts) << c.name;
        switch (c.error) {
        case Case::None:
            EXPECT_TRUE(heard.isNull()) << c.name;
            break;
        case Case::Handled: {
            EXPECT_TRUE(EditorDocumentController::isUserCancelledError(heard)) << c.name;
            // The marker carries the real error under kUnderlyingErrorKey. It is unpacked to show
            // that nothing is lost, and that the alert used this error's message and suggestion.
            const auto real = EditorDocumentController::errorFromVariant(
                heard.userInfo.value(EditorDocumentController::kUnderlyingErrorKey));
            ASSERT_TRUE(real) << c.name;
            EXPECT_EQ(real->code, ImageDocument::kReadErrorCode) << c.name;
            EXPECT_EQ(Alert::recordedAlerts().first().messageText, real->message) << c.name;
            EXPECT_EQ(Alert::recordedAlerts().first().informativeText, real->recoverySuggestion);
            break;
        }
        case Case::Real:
            EXPECT_EQ(heard.code, ImageDocument::kReadErrorCode) << c.name;
            EXPECT_FALSE(EditorDocumentController::isUserCancelledError(heard)) << c.name;
            break;
        }
    }
}

// Every movie, also the WebM and Matroska files the desktop's recorders write, goes to the video
// document, which makes an MPEG-4 copy of what it cannot edit; other files are no movie.
TEST_F(EditorDocumentControllerTest, EveryKindOfMovieOpensAsAVideoDocument) {
    QStringList videos;
    controller.services().newVideoDocumentWithURL = [&](const QString& path) {
        videos << path;
        // No document is handed back, so a movie too ends with the error for files that cannot be
        // opened. What tells a movie from the text file is the list of paths the video maker was
        // asked for.
        return EditorDocumentController::DocumentRef();
    };
    const struct {
        const char* name;
        bool movie;
    } cases[] = {{"clip.mp4", true},
                 {"clip.mov", true},
                 {"Screencast.webm", true},
                 {"Screencast.mkv", true},
                 {"notes.txt", false}};
    for (const auto& c : cases) {
        const QString path = elsewhere.file(c.name);
        TestSupport::writeFile(path, "bytes");
        videos.clear();
        Platform::Error error;
        EXPECT_FALSE(controller.makeDocumentWithContentsOfURL(path, QString(), &error)) << c.name;
        EXPECT_EQ(videos, c.movie ? QStringList{path} : QStringList()) << c.name;
        EXPECT_EQ(error.recoverySuggestion,
                  QStringLiteral("Vistrel cannot open files of this type."))
            << c.name;
    }
}

// A GIF too large to read in place is looked into and read on a worker: a still one opens as
// a picture without the animated maker being asked, and an animated one its maker does not
// take opens as a picture of its first frame.
TEST_F(EditorDocumentControllerTest, ALargeGIFIsReadOnAWorkerAndOpensAsAPictureWhenNotAnimated) {
    // The seed is fixed, so each run gets the same pictures and the same file sizes.
    QRandomGenerator random(7);
    auto noise = [&random] {
        QImage image(1000, 1000, QImage::Format_RGB32);
        // Random pixels hardly compress, which is what takes the file past the size limit; a plain
        // colour would shrink to almost nothing. Setting the top byte makes every pixel opaque.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, random.generate() | 0xff000000u);
        return image;
    };
    const struct {
        const char* name;
        int frames;
    } cases[] = {{"still.gif", 1}, {"animated.gif", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<Platform::GifWriter::Frame> frames;
        for (int i = 0; i < c.frames; ++i)
            frames.append({noise(), 0.5});
        const QString path = elsewhere.file(c.name);
        TestSupport::writeFile(path, Platform::GifWriter::write(frames, {}, false));
        // Guards the premise. If the limit were raised above these files, the test would stop here
        // and not go on to check the wrong path.
        ASSERT_GT(QFileInfo(path).size(), EditorDocumentController::kLargestFileReadInPlace);
        QStringList askedToAnimate;
        controller.services().newAnimatedGIFDocumentWithURL = [&](const QString& asked) {
            askedToAnimate << asked;
            return EditorDocumentController::DocumentRef();
        };
        // Three states are needed: not called yet, called with no document, and called with one.
        // The first has to hold right after the call, because a file this large is read on a
        // worker.
        std::optional<EditorDocumentController::DocumentRef> opened;
        controller.openDocumentWithContentsOfURL(
            path, false, [&](const EditorDocumentController::DocumentRef& document, bool, auto) {
                opened = document;
            });
        EXPECT_FALSE(opened) << "read in place";
        ASSERT_TRUE(TestSupport::waitUntil([&] { return opened.has_value(); }));
        ASSERT_TRUE(*opened);
        EXPECT_EQ((*opened)->fileURL(), path);
        EXPECT_TRUE(std::dynamic_pointer_cast<ImageDocument>(*opened));
        EXPECT_EQ(askedToAnimate, c.frames > 1 ? QStringList{path} : QStringList());
        // The completion comes back through the event loop, so the document is in the controller
        // by now and is closed before the next round starts.
        controller.closeDocument(*opened);
    }
}

TEST_F(EditorDocumentControllerTest,
       ALargeAnimatedGIFIsReadByItsReaderOnAWorkerAndMadeOnTheMainThread) {
    QRandomGenerator random(11);
    QVector<Platform::GifWriter::Frame> frames;
    for (int i = 0; i < 2; ++i) {
        QImage image(1000, 1000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, random.generate() | 0xff000000u);
        frames.append({image, 0.5});
    }
    const QByteArray gif = Platform::GifWriter::write(frames, {}, false);
    // Without this the GIF might be read in place, and the checks on threads below would have no
    // meaning.
    ASSERT_GT(gif.size(), EditorDocumentController::kLargestFileReadInPlace);
    // The reader's document, or none: then the GIF opens as a still picture.
    for (const bool readerGivesADocument : {true, false}) {
        SCOPED_TRACE(readerGivesADocument ? "a document" : "none");
        const QString path = elsewhere.file(readerGivesADocument ? "made.gif" : "declined.gif");
        TestSupport::writeFile(path, gif);
        QThread* const mainThread = QThread::currentThread();
        // Starts out true, so that a reader which is not called at all fails the check below. It
        // is atomic because a worker writes it while the test belongs to the main thread.
        std::atomic<bool> readOnMain{true};
        bool madeOnMain = false;
        int askedToAnimate = 0;
        const auto made = std::make_shared<ImageDocument>();
        // Must not be asked in this test: once a reader for workers is installed, falling back to
        // this maker would read the large file on the main thread. The count is expected to stay
        // at 0 even when the reader declines.
        controller.services().newAnimatedGIFDocumentWithURL = [&](const QString&) {
            ++askedToAnimate;
            return EditorDocumentController::DocumentRef();
        };
        // Works in two stages. The outer function runs on a worker and does the reading; what it
        // returns runs on the main thread and makes the document. Returning nullptr declines the
        // file, which then opens as a still picture.
        controller.services().readAnimatedGIFDocument =
            [&, readerGivesADocument](
                const QString& asked) -> std::function<EditorDocumentController::DocumentRef()> {
            readOnMain = QThread::currentThread() == mainThread;
            EXPECT_EQ(asked, path);
            if (!readerGivesADocument)
                return nullptr;
            return [&]() -> EditorDocumentController::DocumentRef {
                madeOnMain = QThread::currentThread() == mainThread;
                made->setFileURL(path);
                return made;
            };
        };
        std::optional<EditorDocumentController::DocumentRef> opened;
        controller.openDocumentWithContentsOfURL(
            path, false, [&](const EditorDocumentController::DocumentRef& document, bool, auto) {
                opened = document;
            });
        EXPECT_FALSE(opened) << "read in place";
        ASSERT_TRUE(TestSupport::waitUntil([&] { return opened.has_value(); }));
        ASSERT_TRUE(*opened);
        EXPECT_FALSE(readOnMain) << "the reader ran on the main thread";
        EXPECT_EQ(askedToAnimate, 0) << "the main thread's maker read the file";
        if (readerGivesADocument) {
            EXPECT_EQ(*opened, made);
            EXPECT_TRUE(madeOnMain);
        } else {
            EXPECT_NE(*opened, made);
            EXPECT_EQ((*opened)->fileURL(), path);
        }
        controller.closeDocument(*opened);
    }
    // Both lambdas refer to variables of this test, while the controller lives on until the
    // fixture is destroyed, so they are taken out before the test ends.
    controller.services().readAnimatedGIFDocument = nullptr;
    controller.services().newAnimatedGIFDocumentWithURL = nullptr;
}

TEST_F(EditorDocumentControllerTest, AFinishedGIFExportIsReadOffTheMainThreadThenJoinsTheTray) {
    // Two frames of plain colour make a small file, unlike the noisy GIFs above. Even so, the
    // finished export is expected to go to a worker and not to be read in place.
    QImage first(40, 30, QImage::Format_RGB32);
    first.fill(Qt::red);
    QImage second = first;
    second.fill(Qt::blue);
    const QString path = elsewhere.file("export.gif");
    TestSupport::writeFile(path,
                           Platform::GifWriter::write({{first, 0.5}, {second, 0.5}}, {}, false));
    QThread* const mainThread = QThread::currentThread();
    // True until the reader says otherwise, so a reader that was not called could not pass for one
    // that ran on a worker.
    std::atomic<bool> readOnMain{true};
    const auto made = std::make_shared<ImageDocument>();
    controller.services().readAnimatedGIFDocument =
        [&](const QString&) -> std::function<EditorDocumentController::DocumentRef()> {
        readOnMain = QThread::currentThread() == mainThread;
        return [&]() -> EditorDocumentController::DocumentRef {
            made->setFileURL(path);
            return made;
        };
    };
    controller.newGIFDocumentFromURL(path);
    EXPECT_FALSE(controller.documents().contains(made)) << "read in place";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller.documents().contains(made); }));
    EXPECT_FALSE(readOnMain);
    controller.closeDocument(made);
    controller.services().readAnimatedGIFDocument = nullptr;
}

TEST_F(EditorDocumentControllerTest, AReadOnlyVolumeErrorIsShownAsAReadOnlyLocation) {
    // Builds three errors nested in one another: the outer one for the save, inside it one for the
    // volume and innermost the system's. The outer one also carries the file's path. The two codes
    // are parameters, so the same nesting can be made with a pair that matches and with pairs that
    // do not.
    auto wrapped = [](qint64 volumeCode, qint64 posixCode) {
        Platform::Error posix{Platform::kPOSIXErrorDomain, posixCode, "system text"};
        Platform::Error volume{Platform::kGeneralErrorDomain, volumeCode, "volume text"};
        volume.userInfo.insert(EditorDocumentController::kUnderlyingErrorKey,
                               EditorDocumentController::errorToVariant(posix));
        Platform::Error error{Platform::kGeneralErrorDomain, 512, "You can't save the file."};
        error.userInfo.insert(EditorDocumentController::kUnderlyingErrorKey,
                              EditorDocumentController::errorToVariant(volume));
        error.userInfo.insert(EditorDocumentController::kURLErrorKey, "/media/disc/shot.png");
        return error;
    };
    const Platform::Error readOnly = controller.willPresentError(wrapped(642, 30));
    // The new error keeps the outer message and the path, but takes a domain, code and reason of
    // its own. Its underlying error now has code 30, so the one for the volume no longer stands in
    // between.
    EXPECT_EQ(readOnly.domain, "Vistrel");
    EXPECT_EQ(readOnly.code, 30);
    EXPECT_EQ(readOnly.message, "You can't save the file.");
    EXPECT_EQ(readOnly.recoverySuggestion, "The specified location is read-only.");
    EXPECT_EQ(readOnly.userInfo.value("NSLocalizedFailureReason"),
              "The specified location is read-only.");
    EXPECT_EQ(readOnly.userInfo.value("NSURL"), "/media/disc/shot.png");
    EXPECT_EQ(
        EditorDocumentController::errorFromVariant(readOnly.userInfo.value("NSUnderlyingError"))
            ->code,
        30);
    // Both codes have to match. In (642, 13) the inner one is wrong and in (640, 30) the outer
    // one, and in both cases the error comes back as it was.
    for (const auto& [volumeCode, posix] : {std::pair{642, 13}, std::pair{640, 30}}) {
        const Platform::Error other = wrapped(volumeCode, posix);
        EXPECT_EQ(controller.willPresentError(other), other) << volumeCode << " " << posix;
    }
}

TEST_F(EditorDocumentControllerTest, ClosingAllAsksOnlyForTheEditedProjectElsewhere) {
    struct Case {
        const char* name;
        int answer;
        bool closed;
    };
    // The answers follow the alert's button order: first Save, second Cancel, third Don't Save.
    // The first two rows let the quit go ahead and the last one stops it.
    for (const Case& c : {Case{"don't save", Alert::kThirdButtonReturn, true},
                          Case{"save", Alert::kFirstButtonReturn, true},
                          Case{"cancel", Alert::kSecondButtonReturn, false}}) {
        closeEverything();
        const QString outside = elsewhere.file("outside.vistproj");
        {
            ImageDocument project;
            ASSERT_TRUE(project.writeToURL(outside, "com.korvane.vistproj", nullptr));
        }
        // The project is written afresh in each round by a document that is gone by now, so the
        // file starts without red, and red found in it later can come only from answering Save.
        EditorDocumentController::DocumentRef project;
        controller.openDocumentWithContentsOfURL(
            outside, false, [&](const auto& document, bool, const auto&) { project = document; });
        ASSERT_TRUE(project) << c.name;
        std::static_pointer_cast<ImageDocument>(project)->docData()->setBackgroundColor(kRed);
        project->updateChangeCount(Document::ChangeDone);
        const auto first = capture();
        const auto second = capture();
        const auto third = capture();
        // An edit not yet written must reach its file when the capture closes.
        second->docData()->setBackgroundColor(kRed);
        second->updateChangeCount(Document::ChangeDone);
        ASSERT_EQ(controller.documents().size(), 4);

        Alert::clearRecordedAlerts();
        answerFor = [&](const Alert&) { return c.answer; };
        // Counts the calls, since a cancelled question is expected to bring none at all, not a
        // call with false. The wait is cut to 200 ms for that case, because it can end in no other
        // way than by running out.
        int completions = 0;
        controller.closeAllDocuments([&](bool closedAll) {
            ++completions;
            EXPECT_TRUE(closedAll);
        });
        // The edited capture is written on the write queue before it closes.
        TestSupport::waitUntil([&] { return completions > 0; }, c.closed ? 5000ms : 200ms);
        // Four documents are open and two of them are edited, yet there is one question. The
        // edited capture belongs to the autosave folder and is simply written; only the project
        // elsewhere is the user's to decide.
        ASSERT_EQ(Alert::recordedAlerts().size(), 1) << c.name;
        EXPECT_EQ(Alert::recordedAlerts().first().messageText,
                  "Do you want to save the changes made to the document “outside.vistproj”?");
        EXPECT_EQ(Alert::recordedAlerts().first().buttons,
                  (QStringList{"Save", "Cancel", "Don't Save"}));
        EXPECT_EQ(completions, c.closed ? 1 : 0) << c.name;
        EXPECT_EQ(controller.documents().isEmpty(), c.closed) << c.name;
        EXPECT_EQ(controller.terminationWasCancelled(), !c.closed) << c.name;
        // The tray stops listening when everything closes and goes on when the quit is cancelled.
        // The inequality of the two bools checks both outcomes at once.
        EXPECT_TRUE(tray.isListening() != c.closed) << c.name;
        if (c.closed) {
            EXPECT_EQ(backgroundColourInFile(second->fileURL()), kRed) << c.name;
        }
        // Compares two bools, so this also fails when the file turns red although Save was not the
        // answer.
        EXPECT_EQ(backgroundColourInFile(outside) == kRed, c.answer == Alert::kFirstButtonReturn)
            << c.name;
        answerFor = {};
        // A closed round leaves the tray deaf to document changes, so it is started again for the
        // next one.
        if (!tray.isListening())
            tray.startListeningForDocumentChanges();
    }
}

TEST_F(EditorDocumentControllerTest, DocumentsMovedWithTheAutosaveFolderWriteToTheirNewPlace) {
    const auto first = capture();
    const auto second = capture();
    const QString destination = elsewhere.file("Chosen");
    ASSERT_TRUE(QDir().mkpath(destination));
    // A folder of the same name is there with a file of the first capture's name: merge.
    const QString target = destination + "/Autosaved Captures";
    // With this folder in place the move cannot simply put the whole autosave folder there. It has
    // to ask and then bring over the files one by one, giving a new name where one is taken.
    ASSERT_TRUE(QDir().mkpath(target));
    const QString clash = target + "/" + QFileInfo(first->fileURL()).fileName();
    TestSupport::writeFile(clash, "someone else's file");

    answerFor = [](const Alert& alert) {
        EXPECT_EQ(alert.messageText, "Autosave directory already exists");
        return Alert::kFirstButtonReturn;
    };
    // The move goes on after this call returns, so the results are read only once moveIsRunning()
    // has turned false.
    controller.moveAutosavedDocsTo(destination);
    ASSERT_TRUE(TestSupport::waitUntil([this] { return !controller.moveIsRunning(); }));
    EXPECT_EQ(Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(canonical(AutoSaveDirectoryHelper::autoSaveDirectory()), canonical(target));
    EXPECT_EQ(TestSupport::readFile(clash), "someone else's file");
    for (const auto& document : {first, second}) {
        EXPECT_EQ(canonical(QFileInfo(document->fileURL()).absolutePath()), canonical(target));
        EXPECT_TRUE(QFileInfo::exists(document->fileURL()));
        EXPECT_TRUE(document->isUnsavedDoc());
        // Three places have to agree on the new path: the document, the disk and the tray's own
        // item. An item with the old path would point into a folder that no longer exists.
        EXPECT_EQ(tray.items().at(tray.indexOf(document)).path, document->fileURL());
    }
    EXPECT_NE(first->fileURL(), clash);

    // The next edit is written to the new file, not to the folder that is gone.
    first->docData()->setBackgroundColor(kRed);
    first->updateChangeCount(Document::ChangeDone);
    advance(15s);
    EXPECT_FALSE(first->isDocumentEditedForUnsaved());
    EXPECT_EQ(backgroundColourInFile(first->fileURL()), kRed);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(EditorDocumentControllerTest, AMoveThatFailsKeepsTheOldFolderInUse) {
    const auto document = capture();
    const QString before = document->fileURL();
    const QString destination = elsewhere.file("Chosen");
    ASSERT_TRUE(QDir().mkpath(destination));
    // Only renames into the new folder fail. The move therefore gets under way and then cannot
    // bring the file over, which is a different case from a destination refused at the start.
    Platform::FileFaults::inject(Platform::FileOperation::Rename, EACCES,
                                 destination + "/Autosaved Captures/");
    controller.moveAutosavedDocsTo(destination);
    ASSERT_TRUE(TestSupport::waitUntil([this] { return !controller.moveIsRunning(); }));
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Alert::recordedAlerts().first().messageText, "Some files could not be moved");
    // After the failure everything points to the old place again: the setting, the document's URL
    // and the file itself. Had the setting alone changed, the next capture would land in a folder
    // the others are not in.
    EXPECT_EQ(canonical(AutoSaveDirectoryHelper::autoSaveDirectory()), canonical(folder));
    EXPECT_EQ(document->fileURL(), before);
    EXPECT_TRUE(QFileInfo::exists(before));
    EXPECT_TRUE(document->isUnsavedDoc());
}

TEST_F(EditorDocumentControllerTest, MoveErrorsBeforeStartingShowTheirTexts) {
    // Into the folder that already holds the autosave folder.
    controller.moveAutosavedDocsTo(autosaveParent.path());
    // Checked without waiting, as this refusal comes before any move starts. The first button of
    // the alert is pressed by the default script.
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Alert::recordedAlerts().first().messageText,
              "Unable to change the Autosave location.");
    EXPECT_EQ(Alert::recordedAlerts().first().informativeText,
              "Make sure you entered a valid path and there is enough free disk space available.");
    EXPECT_FALSE(controller.moveIsRunning());
    EXPECT_EQ(canonical(AutoSaveDirectoryHelper::autoSaveDirectory()), canonical(folder));
}

TEST_F(EditorDocumentControllerTest, ACaptureWithAShareTaskAndTextGrabbing) {
    QStringList triggers;
    // Optional, so that a grab that did not happen fails the comparison with false further down.
    std::optional<bool> grabCopies;
    controller.services().triggerInAppMessage = [&](const QString& trigger) {
        triggers << trigger;
    };
    controller.services().grabText = [&](const auto&, bool copy) { grabCopies = copy; };
    // The tasks are stored as an archive, and reading them back needs their classes to be
    // registered.
    CaptureArchive::registerAll();
    const auto info = VistrelImageCapture::createWithBitmap(picture(20, 10));
    info->setScale(2.0);
    info->captureMetadata()->setAppName(QStringLiteral("Mail"));
    info->setCaptureTasks({ShareDestinationTask::taskWithShareGUID(QStringLiteral("output-1"),
                                                                   QStringLiteral("Mail")),
                           GenericCaptureTask::taskWithOperation(GenericCaptureTask::GrabText)});
    const auto document = written(controller.openDocForImageCapture(*info, true));
    // The share task is kept with the file; the metadata lands on it once it is written.
    const auto stored = FileDataHelper::getFileDataForFileURL(
        document->fileURL(), FileDataHelper::kCaptureTasksKey, CaptureArchive::allowedClasses());
    ASSERT_TRUE(stored);
    // Two tasks went in and one is stored. The text grab was carried out when the capture opened,
    // while the share task stays with the file and has to keep its identifier.
    ASSERT_EQ(Platform::listItems(*stored).size(), 1);
    const auto share =
        Platform::objectFromVariantAs<ShareDestinationTask>(Platform::listItems(*stored).value(0));
    ASSERT_TRUE(share);
    EXPECT_EQ(share->shareGUID(), QStringLiteral("output-1"));
    // The metadata is put on the file after the file has landed, so written() is not enough here
    // and the test waits for the name itself.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return CaptureMetadata::fromFile(document->fileURL())->appName() == QStringLiteral("Mail");
    }));
    EXPECT_EQ(triggers, (QStringList{"Capture: Preset with Share", "Capture: Text Grab Capture"}));
    EXPECT_EQ(grabCopies, false);
    EXPECT_EQ(document->scale(), 2.0);
    EXPECT_EQ(window.currentDocument(), document);
}

TEST_F(EditorDocumentControllerTest, NewDocumentsFromThePasteboard) {
    int htmlReads = 0;
    QStringList videos;
    // Stands in for the maker of documents from HTML. Returning true says that it has taken the
    // content on, so no document is expected to come from the controller itself.
    EditorDocumentController::setHTMLPasteboardDocumentMaker([&](Platform::Pasteboard& board) {
        EXPECT_TRUE(board.hasType(Platform::Pasteboard::kHtml));
        ++htmlReads;
        return true;
    });
    controller.services().newVideoDocumentWithURL = [&](const QString& path) {
        videos << path;
        return EditorDocumentController::DocumentRef();
    };
    const QString png = elsewhere.file("picture.png");
    ASSERT_TRUE(
        Platform::ImageCodecs::writeFile(png, picture(12, 9), Platform::BitmapFileType::PNG));
    const QString movie = elsewhere.file("clip.mov");
    TestSupport::writeFile(movie, "movie bytes");

    struct Case {
        const char* name;
        // Puts the content on the pasteboard. A board is made afresh for each case, so types left
        // by one case cannot sway the next.
        std::function<void(Platform::Pasteboard&)> fill;
        int documents;
        int html;
        int videos;
    };
    // The numbers after each filler are the new documents, the HTML reads and the videos. Exactly
    // one of them is 1 in each row, so content taken by two makers would fail as surely as content
    // taken by none.
    const Case cases[] = {
        {"html only",
         [](Platform::Pasteboard& board) {
             board.declareTypes({Platform::Pasteboard::kHtml}, {});
             board.setData("<img src='https://example.org/a.png'>", Platform::Pasteboard::kHtml);
         },
         0, 1, 0},
        {"plain image",
         [](Platform::Pasteboard& board) { board.writeImage(picture(12, 9).image()); }, 1, 0, 0},
        {"png file", [&](Platform::Pasteboard& board) { board.writeFileNames({png}); }, 1, 0, 0},
        {"movie file", [&](Platform::Pasteboard& board) { board.writeFileNames({movie}); }, 0, 0,
         1},
    };
    for (const Case& c : cases) {
        Platform::MemoryPasteboard board;
        c.fill(board);
        const qsizetype before = controller.documents().size();
        htmlReads = 0;
        videos.clear();
        controller.newDocumentFromPasteboard(board);
        EXPECT_EQ(controller.documents().size() - before, c.documents) << c.name;
        EXPECT_EQ(htmlReads, c.html) << c.name;
        EXPECT_EQ(videos.size(), c.videos) << c.name;
        if (c.documents) {
            const auto made =
                std::static_pointer_cast<ImageDocument>(controller.documents().last());
            EXPECT_TRUE(made->isUnsavedDoc()) << c.name;
            // The same 12 by 9 picture arrives once as image data and once as a PNG file, and both
            // ways must give a canvas of that size.
            EXPECT_EQ(made->canvasSize(), QSizeF(12, 9)) << c.name;
        }
        if (c.videos) {
            // The movie lay in the other folder but is handed over by a path in the autosave
            // folder, so the new document does not work on the file that was copied.
            EXPECT_EQ(canonical(QFileInfo(videos.first()).absolutePath()), canonical(folder));
        }
    }
    // The maker is static and captures variables of this test, so it is removed before they go.
    EditorDocumentController::setHTMLPasteboardDocumentMaker({});
}

TEST_F(EditorDocumentControllerTest, ACopiedWholeDocumentBecomesADocumentWithItsOwnFile) {
    const auto original = capture();
    const QByteArray archive = original->documentArchive();
    ASSERT_FALSE(archive.isEmpty());
    const QString type = Platform::Pasteboard::mimeType(ImageDocument::kDocumentPasteboardType);
    // The clipboard here is the memory pasteboard the fixture gave the controller, and it holds
    // the whole document as one archive under the program's own type.
    pasteboard.declareTypes({type}, {});
    pasteboard.setData(archive, type);
    clock.advance(1s);
    controller.newDocumentFromClipboard();
    ASSERT_EQ(controller.documents().size(), 2);
    const auto pasted = controller.documents().last();
    EXPECT_NE(pasted, original);
    EXPECT_NE(pasted->fileURL(), original->fileURL());
    // There is no waiting here: unlike a capture's, the pasted document's file is expected to be
    // on disk when the call returns.
    EXPECT_TRUE(QFileInfo::exists(pasted->fileURL()));
    EXPECT_TRUE(pasted->isUnsavedDoc());
}

TEST_F(EditorDocumentControllerTest, CommandValidationFollowsTheTrayAndTheCurrentDocument) {
    auto untitled = std::make_shared<ImageDocument>();
    window.showDocument(untitled);
    // With one row selected the current document counts. The untitled one has no file that could
    // go to the trash, yet it can be duplicated.
    tray.setSelection({0});
    EXPECT_FALSE(controller.validateUserInterfaceItem("moveToTrash:"));
    EXPECT_TRUE(controller.validateUserInterfaceItem("duplicate:"));
    // With two rows selected the answers turn round: the selected documents can be trashed, while
    // duplicating and revealing are refused.
    tray.setSelection({0, 1});
    EXPECT_TRUE(controller.validateUserInterfaceItem("moveToTrash:"));
    EXPECT_FALSE(controller.validateUserInterfaceItem("duplicate:"));
    EXPECT_FALSE(controller.validateUserInterfaceItem("revealInFinder:"));
    // Trashing needs the window in front, even with the rows still selected. Saving everything
    // does not.
    window.setFrontMost(false);
    EXPECT_FALSE(controller.validateUserInterfaceItem("moveToTrash:"));
    EXPECT_TRUE(controller.validateUserInterfaceItem("saveAllDocuments:"));

    EXPECT_FALSE(controller.shouldEnableNewFromClipboard());
    pasteboard.declareTypes({Platform::Pasteboard::kHtml}, {});
    EXPECT_TRUE(controller.validateToolbarItem("newDocumentFromClipboard:"));
}

TEST_F(EditorDocumentControllerTest, DiscardingWritesTheTrayFirstAndTrashesTheFiles) {
    const auto first = capture();
    const auto second = capture();
    const QString firstPath = first->fileURL();
    tray.clearEvents();
    controller.discardDocuments({first, second});
    // The tray is archived before the first document leaves it, so this event has to come ahead of
    // all the others.
    EXPECT_EQ(tray.events().first(), "archived");
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_TRUE(tray.items().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(firstPath));
    // Discarded files are moved to the trash under their own names and not erased, so they can
    // still be brought back.
    EXPECT_TRUE(QFileInfo::exists(Platform::FileSystem::trashFilesFolder() + "/" +
                                  QFileInfo(firstPath).fileName()));
    // A fresh document counts as blank, while a null pointer does not and must not be followed.
    EXPECT_TRUE(controller.isBlankDocument(std::make_shared<ImageDocument>()));
    EXPECT_FALSE(controller.isBlankDocument(nullptr));
}

TEST_F(EditorDocumentControllerTest, EditedDocumentsElsewhereAreAutosavedEveryMinute) {
    const QString png = elsewhere.file("elsewhere.png");
    ASSERT_TRUE(
        Platform::ImageCodecs::writeFile(png, picture(8, 8), Platform::BitmapFileType::PNG));
    const QByteArray original = TestSupport::readFile(png);
    EditorDocumentController::DocumentRef opened;
    controller.openDocumentWithContentsOfURL(
        png, false, [&](const auto& document, bool, const auto&) { opened = document; });
    ASSERT_TRUE(opened);
    opened->updateChangeCount(Document::ChangeDone);
    // The autosave takes the whole file name, extension included, and adds its own: elsewhere.png
    // becomes elsewhere.png.vistproj.
    const QString autosaved = folder + "/elsewhere.png.vistproj";
    // The copy is absent after 59 seconds and due after 60. advance() waits for the unsaved
    // documents' saves but not for this kind of write, so the file is waited for separately below.
    advance(59s);
    EXPECT_FALSE(QFileInfo::exists(autosaved));
    advance(1s);
    // Written on the document's write queue, off the main thread.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return QFileInfo::exists(autosaved); }));
    EXPECT_EQ(TestSupport::readFile(png), original);
    EXPECT_TRUE(opened->isDocumentEdited()) << "an autosave is not a save";
}

TEST_F(EditorDocumentControllerTest, NewImagesFromThePromptCountAChosenColourOnce) {
    QStringList counted;
    controller.services().incrementUsage = [&](const QString& key, const QString& category) {
        counted << category + "/" + key;
    };
    struct Case {
        const char* name;
        bool alwaysUseLastSize;
        std::optional<QColor> choice; // none: the prompt is cancelled
        int prompts;
        int documents;
        QStringList counts;
    };
    // In the first row red is on offer but no prompt appears, so it is neither used nor counted.
    // Choosing the clear colour makes a document without counting as a change of background, and
    // cancelling makes nothing.
    const Case cases[] = {
        {"always the last size", true, QColor(Qt::red), 0, 1, {}},
        {"clear colour", false, NewImagePrompt::clearColor(), 1, 1, {}},
        {"red", false, QColor(255, 0, 0), 1, 1, {"Editor/Background Color Changed"}},
        {"cancelled", false, std::nullopt, 1, 0, {}},
    };
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        defaults.setBool(c.alwaysUseLastSize, NewImagePrompt::kAlwaysUseLastSizeKey);
        int prompts = 0;
        // Replaced in each round, as it refers to that round's case and counter. It sets the
        // colour and confirms, or cancels when there is no choice.
        NewImagePrompt::setTestScript([&](NewImagePrompt& prompt) {
            ++prompts;
            if (!c.choice) {
                prompt.cancel();
                return;
            }
            prompt.canvasColorWell()->setColor(*c.choice);
            prompt.ok();
        });
        counted.clear();
        const qsizetype before = controller.documents().size();
        controller.newDocumentWithPrompt();
        EXPECT_EQ(prompts, c.prompts) << c.name;
        EXPECT_EQ(controller.documents().size() - before, c.documents) << c.name;
        EXPECT_EQ(counted, c.counts) << c.name;
        // Leaves out the row without a prompt and the cancelled one: the first took no colour from
        // the script, and the second made no document to look at.
        if (c.documents && c.prompts) {
            const auto made =
                std::static_pointer_cast<ImageDocument>(controller.documents().last());
            EXPECT_TRUE(made->isUnsavedDoc()) << c.name;
            EXPECT_TRUE(made->isDocumentEditedForUnsaved()) << c.name;
            // The document counts as edited because it still has to be written, but its colour is
            // not a step that undo could take back.
            EXPECT_FALSE(made->undoManager()->canUndo()) << "the colour is where the image starts";
            if (c.counts.size()) {
                EXPECT_EQ(made->docData()->backgroundColor(),
                          Platform::Color::fromQColor(*c.choice));
            }
        }
    }
    NewImagePrompt::setTestScript({});
    // The defaults are shared by the whole process, so the key is removed lest later tests run
    // without a prompt.
    defaults.removeObjectForKey(NewImagePrompt::kAlwaysUseLastSizeKey);
}

TEST_F(EditorDocumentControllerTest, DuplicateOpensACopyBesideTheFileBeforeTheSelection) {
    const auto original = capture();
    original->docData()->setBackgroundColor(kRed);
    original->updateChangeCount(Document::ChangeDone);
    window.showDocument(original);
    tray.clearEvents();
    // Works on the window's current document. The edit made above is pending at this moment, and a
    // copy of the file as it stands would lack it.
    controller.duplicate();
    ASSERT_EQ(controller.documents().size(), 2);
    const auto copy = controller.documents().last();
    const QFileInfo source(original->fileURL());
    // The name is built from the original's name without its extension: a file "a.vistproj" would
    // give "a copy.vistproj" beside it.
    EXPECT_EQ(QFileInfo(copy->fileURL()).fileName(), source.completeBaseName() + " copy.vistproj");
    EXPECT_EQ(tray.events(), QStringList{"added 0 select"});
    // The pending edit reached the original first, so the copy has it too.
    EXPECT_FALSE(original->isDocumentEditedForUnsaved());
    EXPECT_EQ(backgroundColourInFile(copy->fileURL()), kRed);
    EXPECT_TRUE(copy->isUnsavedDoc());
}

} // namespace

TEST_F(EditorDocumentControllerTest, SaveAsOfACaptureKeepsItsProjectInTheTrayAfterIt) {
    const auto document = capture();
    const QString png = elsewhere.file("shot.png");
    std::optional<Platform::Error> outcome;
    document->saveToURL(png, QStringLiteral("public.png"), Document::SaveOperationSaveAs,
                        [&](const Platform::Error& error) { outcome = error; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->isNull());
    EXPECT_EQ(document->fileURL(), png);
    // Saving as a PNG turns the capture's document into one for the PNG. Its editable content
    // lives on in a second document, named after the PNG and placed one row below.
    ASSERT_EQ(controller.documents().size(), 2);
    const auto project = controller.documents().last();
    EXPECT_EQ(QFileInfo(project->fileURL()).fileName(), QStringLiteral("shot.vistproj"));
    EXPECT_EQ(tray.events().last(),
              QStringLiteral("added 1 keep")); // after the capture, not selected
}

TEST_F(EditorDocumentControllerTest, AnOlderUnsavedWriteNeverLandsAfterANewerOne) {
    const auto document = capture();
    const QString path = document->fileURL();
    const Platform::Color green = Platform::Color::rgb(0, 1, 0, 1);
    document->docData()->setBackgroundColor(green);
    document->updateChangeCount(Document::ChangeDone);

    // The shared background pool is busy (drawing frames, recognition), so the timer's
    // write of the green state cannot start before the user's next edit is saved.
    std::promise<void> release;
    // A shared future can be waited on by several threads, and a single set_value lets them all
    // go.
    std::shared_future<void> released = release.get_future().share();
    // One blocker for each thread of the pool. With fewer, a free thread could still run the green
    // write in time and the order would not be put to the test.
    const int threads = std::max(1, QThread::idealThreadCount());
    for (int n = 0; n < threads; ++n)
        Platform::DispatchQueue::global()->async([released] { released.wait(); });
    // Moves the clock without settling. advance() would wait for the outcome of the green write,
    // while the red edit has to be made and saved before that.
    clock.advance(15s);
    document->docData()->setBackgroundColor(kRed);
    document->updateChangeCount(Document::ChangeDone);
    // Saves red while the pool is still blocked. If the green write sat in the pool, it would run
    // after the release and put the older colour over this one. Writes that keep their order leave
    // red in the file whatever the pool does.
    controller.saveAllDocuments();
    release.set_value();
    settle();

    EXPECT_EQ(backgroundColourInFile(path), kRed) << "the older state replaced the newer one";
    EXPECT_FALSE(document->isDocumentEditedForUnsaved());
}

TEST_F(EditorDocumentControllerTest, AnUndoAndANewEditDuringAWriteStayToBeSaved) {
    const auto document = capture();
    const QString path = document->fileURL();
    document->docData()->setBackgroundColor(kRed);
    document->updateChangeCount(Document::ChangeDone);
    clock.advance(15s); // the write starts; its outcome waits for the main queue
    // Undo and a new edit bring the count back to 1, but this is not the state written.
    document->updateChangeCount(Document::ChangeUndone);
    const Platform::Color green = Platform::Color::rgb(0, 1, 0, 1);
    document->docData()->setBackgroundColor(green);
    document->updateChangeCount(Document::ChangeDone);
    // Lets the outcome of the red write arrive. The change count was 1 when it started and is 1
    // again now, so comparing counts would clear the mark and the green edit would not be written
    // at close.
    settle();
    EXPECT_TRUE(document->isDocumentEditedForUnsaved()) << "the new edit was marked saved";

    // It is written by the next save and reaches the file when the document closes.
    ASSERT_TRUE(closeAndWait(document));
    EXPECT_EQ(backgroundColourInFile(path), green);
}

TEST_F(EditorDocumentControllerTest, AFailedWriteKeepsTheDocumentOpenOnCloseAndAtQuit) {
    const auto document = capture();
    const QString path = document->fileURL();
    const QByteArray before = TestSupport::readFile(path);
    document->docData()->setBackgroundColor(kRed);
    document->updateChangeCount(Document::ChangeDone);
    Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, folder);
    const QString name = QFileInfo(path).fileName();
    const QString message = QStringLiteral("The document “%1” could not be saved.").arg(name);

    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // Stays empty until the quit step, whose completion fills it in; the other two steps leave it
    // alone.
    std::optional<bool> closedAll;
    for (const Step& step :
         {Step{"close", [&] { EXPECT_FALSE(closeAndWait(document)); }},
          Step{"select and close",
               [&] {
                   // This way of closing takes no completion here, so its end is seen from the
                   // number of closes still under way.
                   controller.selectAndCloseDocument(document);
                   ASSERT_TRUE(
                       TestSupport::waitUntil([&] { return controller.closesInFlight() == 0; }));
               }},
          Step{"quit", [&] {
                   controller.closeAllDocuments([&](bool all) { closedAll = all; });
                   ASSERT_TRUE(TestSupport::waitUntil([&] { return closedAll.has_value(); }));
                   // The completion does come here, with false. That differs from a question the
                   // user cancels, where the closing test above expects no call at all.
                   EXPECT_FALSE(*closedAll);
                   EXPECT_TRUE(controller.terminationWasCancelled());
                   EXPECT_TRUE(tray.isListening());
               }}}) {
        // Cleared before each step, so that one alert means this very step spoke. The same failure
        // is to be told again each time the user asks to close.
        Alert::clearRecordedAlerts();
        step.run();
        ASSERT_EQ(Alert::recordedAlerts().size(), 1) << step.name;
        EXPECT_EQ(Alert::recordedAlerts().first().messageText, message) << step.name;
        EXPECT_EQ(Alert::recordedAlerts().first().informativeText,
                  QStringLiteral("The file “%1” couldn’t be saved because there isn’t enough "
                                 "space.")
                      .arg(name))
            << step.name;
        EXPECT_TRUE(controller.documents().contains(document)) << step.name;
        EXPECT_TRUE(document->isDocumentEditedForUnsaved()) << step.name;
        EXPECT_EQ(TestSupport::readFile(path), before) << step.name;
    }

    // With space again, quitting writes the edit and closes everything.
    Platform::FileFaults::clear();
    // The quit step left false in here. Without the reset the wait below would end at once with
    // that old answer.
    closedAll.reset();
    controller.closeAllDocuments([&](bool all) { closedAll = all; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return closedAll.has_value(); }));
    EXPECT_EQ(closedAll, std::optional<bool>(true));
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_EQ(backgroundColourInFile(path), kRed);
}

// A timed write that fails (a full autosave folder) is said when it happens, once however often
// the timer tries again; the first round with space again writes it, and a later failure is
// said again.
TEST_F(EditorDocumentControllerTest, AFailedTimedWriteIsSaidOnceAndWrittenWhenSpaceReturns) {
    const auto document = capture();
    const QString path = document->fileURL();
    const QString name = QFileInfo(path).fileName();
    Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, folder);
    document->docData()->setBackgroundColor(kRed);
    document->updateChangeCount(Document::ChangeDone);
    // An edit alone starts just the timer; the failure is met, and told, when the timer's write
    // runs.
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
    advance(15s);
    ASSERT_EQ(Alert::recordedAlerts().size(), 1) << "the failure was not said when it happened";
    EXPECT_EQ(Alert::recordedAlerts().first().messageText,
              QStringLiteral("The document “%1” could not be saved.").arg(name));
    EXPECT_EQ(Alert::recordedAlerts().first().informativeText,
              QStringLiteral("The file “%1” couldn’t be saved because there isn’t enough space.")
                  .arg(name));
    // Three more failing rounds, 45 seconds in all. The document stays edited and is tried again
    // each time, but the alert is not repeated.
    for (int round = 0; round < 3; ++round)
        advance(15s);
    EXPECT_EQ(Alert::recordedAlerts().size(), 1) << "said again at every try";
    EXPECT_TRUE(document->isDocumentEditedForUnsaved());

    Platform::FileFaults::clear();
    advance(15s);
    EXPECT_EQ(backgroundColourInFile(path), kRed) << "not written once space returned";
    EXPECT_FALSE(document->isDocumentEditedForUnsaved());
    EXPECT_EQ(Alert::recordedAlerts().size(), 1);

    // The write that landed in between has ended the silence about this document, so a new failure
    // counts as news and brings the second alert.
    Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, folder);
    document->docData()->setBackgroundColor(Platform::Color::rgb(0, 1, 0, 1));
    document->updateChangeCount(Document::ChangeDone);
    advance(15s);
    EXPECT_EQ(Alert::recordedAlerts().size(), 2) << "a new failure after a write that landed";
    Platform::FileFaults::clear();
    EXPECT_TRUE(closeAndWait(document));
}

// A capture that arrives on a full autosave folder: its failed write is said once, also when
// the quit's Save All and its last write meet the same failure, and a Save asked for while the
// alert still shows adds none over it; once it is closed, a Save asked for says it again.
TEST_F(EditorDocumentControllerTest, AFailedWriteOfACaptureIsSaidOnceNotStackedAtTheQuit) {
    const auto info = VistrelImageCapture::createWithBitmap(picture(40, 30));
    const struct {
        const char* name;
        bool timerFirst; // the save timer's round fails before the quit
    } cases[] = {{"a quit at once", false}, {"a quit after the timer's round", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Alert::clearRecordedAlerts();
        Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, folder);
        // Alerts stay up until dismissAlerts() is called, so the test can act while one is
        // showing.
        window.holdAlerts(true);
        const auto document = controller.openDocForImageCapture(*info, false);
        ASSERT_TRUE(document);
        bool drained = false;
        // The same marker as in the test of the first write: once it has gone through the write
        // queue and the main queue, the failed write and its outcome are behind it.
        Document::writeQueue()->async(
            [&] { Platform::DispatchQueue::main()->async([&] { drained = true; }); });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return drained; }));
        EXPECT_TRUE(Alert::recordedAlerts().isEmpty()) << "the capture's own write is not said";
        if (c.timerFirst) {
            advance(15s);
            EXPECT_EQ(Alert::recordedAlerts().size(), 1);
            // The user asks for a save, which would normally deserve an answer, but the alert
            // about this capture is still up and says the same thing.
            controller.saveAllDocuments(); // Save, while the alert shows
            EXPECT_EQ(Alert::recordedAlerts().size(), 1) << "stacked over the one showing";
        }
        // The quit's writes: Save All, then the last write of each unsaved document.
        controller.saveAllDocuments();
        // The second pass meets the same failure as the Save All before it. In the case without
        // the timer the Save All brings the alert, in the other the timer did, and the count is 1
        // in both.
        controller.saveUnsavedDocumentsOnSeparateThread(false);
        EXPECT_EQ(Alert::recordedAlerts().size(), 1) << "one capture, one alert";
        EXPECT_TRUE(document->isDocumentEditedForUnsaved());
        window.dismissAlerts();
        // With the alert gone, an explicit save speaks again. Silence is kept only while the first
        // alert shows, so the user is not left thinking that this save worked.
        controller.saveAllDocuments();
        EXPECT_EQ(Alert::recordedAlerts().size(), 2) << "a Save asked for after it is closed";
        window.dismissAlerts();
        window.holdAlerts(false);
        Platform::FileFaults::clear();
        // Comes after the fault is cleared: the capture is still edited, and a close that cannot
        // write it would keep the document open for the next round.
        ASSERT_NO_FATAL_FAILURE(closeEverything());
    }
}

// A quit's own writes, and which of their failures hold it back: every edited unsaved document
// whose write fails, for whatever reason, since its edits are then in memory only. Not one whose
// write lands, one with nothing to write, nor a file elsewhere, which the quit's review asks
// about. The writes themselves say nothing, nor does the save timer's next failing round: the
// held quit tells of them in its own alert.
TEST_F(EditorDocumentControllerTest, AQuitIsHeldByEachUnsavedDocumentWhoseWriteFails) {
    const QString png = elsewhere.file("elsewhere.png");
    ASSERT_TRUE(
        Platform::ImageCodecs::writeFile(png, picture(10, 10), Platform::BitmapFileType::PNG));
    const struct {
        const char* name;
        bool unsaved; // a capture of the autosave folder, or the PNG elsewhere
        bool edited;
        // The reasons differ but the result is the same, as the rows from the full disk to the
        // read-only folder all hold the quit. It is the edit not reaching the disk that counts,
        // not the error code.
        int fault; // the errno every write in both folders fails with; 0 for none
        bool holds;
    } cases[] = {
        {"a full disk", true, true, ENOSPC, true},
        {"a file larger than the process may write", true, true, EFBIG, true},
        {"a quota", true, true, EDQUOT, true},
        {"a failing disk", true, true, EIO, true},
        {"a read-only folder", true, true, EROFS, true},
        {"the write lands", true, true, 0, false},
        {"nothing to write", true, false, ENOSPC, false},
        {"a file elsewhere", false, true, ENOSPC, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Alert::clearRecordedAlerts();
        EditorDocumentController::DocumentRef document;
        // The red background goes only to captures. The PNG is merely marked as edited, which is
        // enough to see whether the quit leaves it alone.
        if (c.unsaved) {
            document = capture();
            if (c.edited)
                std::static_pointer_cast<ImageDocument>(document)->docData()->setBackgroundColor(
                    kRed);
        } else {
            controller.openDocumentWithContentsOfURL(
                png, false, [&](const auto& opened, bool, const auto&) { document = opened; });
        }
        ASSERT_TRUE(document);
        if (c.edited)
            document->updateChangeCount(Document::ChangeDone);
        const QString path = document->fileURL();
        const QByteArray before = TestSupport::readFile(path);
        if (c.fault) {
            // Faults are set for both folders, so the row for the file elsewhere shows that its
            // write is not tried, not that it happened to succeed.
            Platform::FileFaults::inject(Platform::FileOperation::Write, c.fault, folder);
            Platform::FileFaults::inject(Platform::FileOperation::Write, c.fault, elsewhere.path());
        }

        // Writes at once and returns the documents that could not be written, each with its error.
        // It shows no alert, which leaves the caller to tell of all of them together.
        const auto unwritten = controller.writeUnsavedDocumentsBeforeQuit();
        ASSERT_EQ(unwritten.size(), c.holds ? 1 : 0);
        // While the quit's alert shows, the save timer's round fails alike and says nothing.
        if (c.holds)
            advance(15s);
        // Cleared ahead of the checks and the close at the end of the round, which has to write
        // the edits that were held back.
        Platform::FileFaults::clear();
        EXPECT_TRUE(Alert::recordedAlerts().isEmpty()) << "said by the quit, not by the writes";
        if (c.holds) {
            EXPECT_EQ(unwritten.first().document, document);
            EXPECT_TRUE(unwritten.first().error.message.contains(QFileInfo(path).fileName()))
                << unwritten.first().error.message.toStdString();
            EXPECT_TRUE(document->isDocumentEditedForUnsaved()) << "the edits are kept";
            EXPECT_EQ(TestSupport::readFile(path), before) << "the good file stays as it was";
        } else if (c.unsaved) {
            EXPECT_FALSE(document->isDocumentEditedForUnsaved());
            // Compares two bools: an edited capture must be red in its file, and one with nothing
            // to write must not be.
            EXPECT_EQ(backgroundColourInFile(path) == kRed, c.edited);
        } else {
            EXPECT_EQ(TestSupport::readFile(path), before) << "no project data in a PNG";
            EXPECT_TRUE(document->isDocumentEdited()) << "left to the review's question";
            // Puts the change count back to zero. Otherwise closing would ask about the PNG, and
            // the default answer would save it.
            document->updateChangeCount(Document::ChangeCleared);
        }
        ASSERT_NO_FATAL_FAILURE(closeEverything());
        ASSERT_TRUE(controller.documents().isEmpty());
    }
}

TEST_F(EditorDocumentControllerTest, AnAutosaveElsewhereNeverReplacesAnotherDocumentsProject) {
    const auto document = capture();
    const QString saved = elsewhere.file("Shot.vistproj");
    std::optional<Platform::Error> outcome;
    document->saveToURL(saved, QStringLiteral("com.korvane.vistproj"),
                        Document::SaveOperationSaveAs,
                        [&](const Platform::Error& error) { outcome = error; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->isNull());
    // The capture's project stays in the autosave folder under the new name.
    const QString project = folder + "/Shot.vistproj";
    // The name is taken at this point, and the document now saved elsewhere has the same one. That
    // is the clash the autosave below has to avoid.
    ASSERT_TRUE(QFileInfo::exists(project));
    const QByteArray projectBytes = TestSupport::readFile(project);

    // Two rounds are needed: the first picks a free name, and the second must use it again. A new
    // search each minute would find "Shot (1)" taken and move on to "Shot (2)". The colours
    // differ, so each round has something new to write.
    for (int minute = 1; minute <= 2; ++minute) {
        document->docData()->setBackgroundColor(minute == 1 ? kRed
                                                            : Platform::Color::rgb(0, 1, 0, 1));
        document->updateChangeCount(Document::ChangeDone);
        advance(60s);
        // The saved file is already a project, so the autosave adds no second extension. It would
        // be Shot.vistproj, which belongs to the capture's project, so the next free number is
        // taken.
        const QString autosaved = folder + "/Shot (1).vistproj";
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            return canonical(document->autosavedContentsFileURL()) == canonical(autosaved) &&
                   !document->isSaving();
        })) << "minute "
            << minute;
        EXPECT_EQ(TestSupport::readFile(project), projectBytes) << "minute " << minute;
        EXPECT_FALSE(QFileInfo::exists(folder + "/Shot (2).vistproj"))
            << "the document keeps the name it took";
    }
}

TEST_F(EditorDocumentControllerTest, AttributesOfTheFileSurviveEveryKindOfSave) {
    const QString name = QStringLiteral("com.korvane.vistrel.captureMetadata");
    const QByteArray value = "taken 2026-12-19";
    struct Case {
        const char* name;
        // Saves the document and answers the file that must keep the attribute.
        std::function<QString(const std::shared_ptr<ImageDocument>&)> save;
    };
    const std::vector<Case> cases{
        {"unsaved write on the timer",
         [&](const auto& document) {
             document->updateChangeCount(Document::ChangeDone);
             advance(15s);
             return document->fileURL();
         }},
        {"unsaved write on close",
         [&](const auto& document) {
             // The path is kept before the close, after which the test no longer relies on the
             // document.
             const QString path = document->fileURL();
             document->updateChangeCount(Document::ChangeDone);
             EXPECT_TRUE(closeAndWait(document));
             return path;
         }},
        {"save as",
         [&](const auto& document) {
             std::optional<Platform::Error> outcome;
             document->saveToURL(elsewhere.file("kept.png"), QStringLiteral("public.png"),
                                 Document::SaveOperationSaveAs,
                                 [&](const Platform::Error& error) { outcome = error; });
             EXPECT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }));
             // The attribute is looked for on the project left in the autosave folder, not on the
             // PNG, because the project is the file that carries on from the capture's.
             return folder + "/kept.vistproj";
         }},
        {"save", [&](const auto& document) {
             std::optional<Platform::Error> outcome;
             document->updateChangeCount(Document::ChangeDone);
             document->saveToURL(document->fileURL(), document->fileType(),
                                 Document::SaveOperationSave,
                                 [&](const Platform::Error& error) { outcome = error; });
             EXPECT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }));
             return document->fileURL();
         }}};
    for (const Case& c : cases) {
        const auto document = capture();
        // Set on the file directly, so the document in memory knows nothing of it. It survives
        // only if a save carries over the attributes of the file it replaces.
        ASSERT_TRUE(Platform::ExtendedAttributes::setValue(document->fileURL(), name, value))
            << c.name;
        document->docData()->setBackgroundColor(kRed);
        const QString file = c.save(document);
        // Red shows that the file really was written anew. Without this check, a save that did
        // nothing would keep the attribute and pass.
        EXPECT_EQ(backgroundColourInFile(file), kRed) << c.name;
        EXPECT_EQ(Platform::ExtendedAttributes::value(file, name), std::optional(value)) << c.name;
    }
}

TEST_F(EditorDocumentControllerTest, SetUpRemovesOnlyTemporaryFilesNoWriterHolds) {
    const auto document = capture();
    // A writer's temporary file is hidden and named after its project: a dot, the project's name,
    // another dot and six characters.
    const QString base = folder + "/." + QFileInfo(document->fileURL()).fileName();
    const QString stale = base + ".Ab12Cd";
    const QString held = base + ".Ef34Gh";
    const QString fresh = base + ".Ij56Kl";
    for (const QString& path : {stale, held, fresh})
        TestSupport::writeFile(path, "part of a project");
    // Interrupted an hour ago, apart from the fresh one.
    const time_t old = time(nullptr) - 3600;
    // Age and lock are tried apart: `stale` is old and free, `held` is old but locked, and `fresh`
    // is free but new. Only the first meets both conditions for removal.
    const utimbuf times{old, old};
    for (const QString& path : {stale, held})
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    // A writer of another run still at work holds its file.
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the opened file, not to the process, so it also stands against the
    // controller opening the same file within this process. It is held until the descriptor is
    // closed, which comes after setUp() has looked.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    controller.setUp();
    ::close(fd);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(held));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(document->fileURL()));
}

TEST_F(EditorDocumentControllerTest, AnAutosaveElsewhereFollowsItsProjectThroughAFolderMove) {
    const QString png = elsewhere.file("elsewhere.png");
    ASSERT_TRUE(
        Platform::ImageCodecs::writeFile(png, picture(8, 8), Platform::BitmapFileType::PNG));
    EditorDocumentController::DocumentRef opened;
    controller.openDocumentWithContentsOfURL(
        png, false, [&](const auto& document, bool, const auto&) { opened = document; });
    ASSERT_TRUE(opened);
    opened->updateChangeCount(Document::ChangeDone);
    advance(60s);
    // The path alone is not enough: the file has to exist and the save has to be over, or the move
    // could start in the middle of the write.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return QFileInfo::exists(opened->autosavedContentsFileURL()) && !opened->isSaving();
    }));

    const QString destination = elsewhere.file("Chosen");
    ASSERT_TRUE(QDir().mkpath(destination));
    controller.moveAutosavedDocsTo(destination);
    ASSERT_TRUE(TestSupport::waitUntil([this] { return !controller.moveIsRunning(); }));
    opened->updateChangeCount(Document::ChangeDone);
    advance(60s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !opened->isSaving(); }));
    const QString moved = destination + "/Autosaved Captures/elsewhere.png.vistproj";
    // The document has to learn its autosave's new path. With the old one it would look for a free
    // name, find its own moved copy in the way and write a second file with " (1)".
    EXPECT_EQ(canonical(opened->autosavedContentsFileURL()), canonical(moved));
    EXPECT_FALSE(QFileInfo::exists(destination + "/Autosaved Captures/elsewhere.png (1).vistproj"));
}

TEST_F(EditorDocumentControllerTest,
       AutosavedEditsOfAFileElsewhereAreOfferedAtTheNextStartOnlyUntilDecided) {
    const QString kProject = QStringLiteral("com.korvane.vistproj");
    const QString kKeep = QStringLiteral("Keep File");
    const QString kRestore = QStringLiteral("Restore");
    // Before: what happened to the edited document before the editor stopped. After the stop,
    // the tray may have reopened the file.
    struct Case {
        const char* name;
        std::function<void(const EditorDocumentController::DocumentRef&, const QString& png)>
            before;
        bool reopened;
        // The button pressed; empty when nothing is to be offered.
        QString answer;
        bool copyStays;
    };
    // Saves over the PNG itself and waits for the outcome. It serves both as something that
    // happened before the stop and, at the end, as the way a restored document settles its edits.
    const auto saved = [](const auto& document, const QString& png) {
        std::optional<Platform::Error> outcome;
        document->saveToURL(png, QStringLiteral("public.png"), Document::SaveOperationSave,
                            [&](const Platform::Error& error) { outcome = error; });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->isNull());
    };
    // The rows differ in what decides about the copy. Restoring leaves it until the edits are
    // saved; keeping the file, saving and Don't Save remove it. Where the file is newer than the
    // copy or is gone, nothing is offered, but the copy stays on disk.
    const std::vector<Case> cases{
        {"killed, the tray reopened the file, restored", {}, true, kRestore, true},
        {"killed, nothing reopened the file, restored", {}, false, kRestore, true},
        {"killed, the file kept", {}, true, kKeep, false},
        {"saved before the stop", saved, true, {}, false},
        {"closed with Don't Save",
         [&](const auto& document, const QString&) {
             // The third button is Don't Save. The document has left the list when the call
             // returns, since nothing had to be written.
             answerFor = [](const Alert&) { return Alert::kThirdButtonReturn; };
             controller.selectAndCloseDocument(document);
             answerFor = {};
             ASSERT_FALSE(controller.documents().contains(document));
         },
         true,
         {},
         false},
        {"the file written again after the edits",
         [](const auto& document, const QString& png) {
             // Puts the copy half an hour back, and the PNG is then written with the time of now.
             // The file is newer than the edits, so restoring them would undo what was done to it
             // since.
             const time_t before = time(nullptr) - 1800;
             const utimbuf times{before, before};
             ASSERT_EQ(::utime(QFile::encodeName(document->autosavedContentsFileURL()).constData(),
                               &times),
                       0);
             ASSERT_TRUE(Platform::ImageCodecs::writeFile(png, picture(8, 8),
                                                          Platform::BitmapFileType::PNG));
         },
         true,
         {},
         true},
        {"the file gone",
         [](const auto&, const QString& png) { ASSERT_TRUE(QFile::remove(png)); },
         false,
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeEverything();
        const QString png = elsewhere.file("shot.png");
        ASSERT_TRUE(
            Platform::ImageCodecs::writeFile(png, picture(8, 8), Platform::BitmapFileType::PNG));
        // Written a while before the edits.
        const time_t old = time(nullptr) - 3600;
        // The file is put an hour back so that the autosave is clearly newer. Written in the same
        // second, the two could not be told apart by time.
        const utimbuf times{old, old};
        ASSERT_EQ(::utime(QFile::encodeName(png).constData(), &times), 0);
        const QByteArray original = TestSupport::readFile(png);
        EditorDocumentController::DocumentRef opened;
        controller.openDocumentWithContentsOfURL(
            png, false, [&](const auto& document, bool, const auto&) { opened = document; });
        ASSERT_TRUE(opened);
        std::static_pointer_cast<ImageDocument>(opened)->docData()->setBackgroundColor(kRed);
        opened->updateChangeCount(Document::ChangeDone);
        advance(60s);
        // The autosave writes on a worker, which a loaded machine may hold back for seconds.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                return QFileInfo::exists(opened->autosavedContentsFileURL()) && !opened->isSaving();
            },
            30s));
        const QString copy = opened->autosavedContentsFileURL();
        // The copy carries the path of the file it belongs to, which is how a later start finds
        // that file with no document open.
        EXPECT_EQ(AutosavedEdits::fileOf(copy), QFileInfo(png).absoluteFilePath());
        EXPECT_EQ(backgroundColourInFile(copy), kRed);
        if (c.before)
            c.before(opened, png);
        // The stop: the documents go without a word, as in a killed editor.
        for (const auto& document : controller.documents())
            controller.removeDocument(document);
        // Lets go of the test's own reference, so that the document does not live on past the
        // stop. Removing a document neither asks nor writes, and so the copy stays behind.
        opened.reset();
        Alert::clearRecordedAlerts();

        EditorDocumentController::DocumentRef reopened;
        // Plays the part of the tray at the next start. The file row that is gone cannot be
        // reopened, whatever its flag says.
        if (c.reopened && QFileInfo::exists(png))
            controller.openDocumentWithContentsOfURL(
                png, true, [&](const auto& document, bool, const auto&) { reopened = document; });
        // Recognises the offer by its first button and presses the second one only where the case
        // is to keep the file. Any other alert gets its first button.
        answerFor = [&](const Alert& alert) {
            return alert.buttons.value(0) == kRestore && c.answer == kKeep
                       ? Alert::kSecondButtonReturn
                       : Alert::kFirstButtonReturn;
        };
        AutosavedEditsOffer::offer(controller);
        answerFor = {};
        const auto alerts = Alert::recordedAlerts();
        // The first message is printed on failure, as it tells which question came up unasked.
        // value(0) gives an empty alert when the list is empty, so the line works either way.
        if (c.answer.isEmpty()) {
            EXPECT_TRUE(alerts.isEmpty()) << alerts.value(0).messageText.toStdString();
        } else {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().messageText,
                      QStringLiteral("Restore the unsaved changes to “shot.png”?"));
            EXPECT_EQ(alerts.first().buttons, QStringList({kRestore, kKeep}));
        }
        EXPECT_EQ(QFileInfo::exists(copy), c.copyStays);
        if (c.answer == kKeep) {
            EXPECT_EQ(TestSupport::readFile(png), original) << "the file is left as it is";
        }

        // Counts the open documents of the PNG. Restoring into a second document would leave two
        // of them for one file, and whichever was saved last would win.
        int ofTheFile = 0;
        EditorDocumentController::DocumentRef restored;
        for (const auto& document : controller.documents())
            if (canonical(document->fileURL()) == canonical(png)) {
                ++ofTheFile;
                restored = document;
            }
        // The restored document takes the place of the reopened one and is shown as edited, while
        // the PNG on disk still has its old bytes. The user can still decide not to save.
        if (c.answer == kRestore) {
            ASSERT_EQ(ofTheFile, 1) << "one document of the file, not a second beside it";
            EXPECT_NE(restored, reopened);
            EXPECT_TRUE(restored->isDocumentEdited());
            EXPECT_EQ(
                std::static_pointer_cast<ImageDocument>(restored)->docData()->backgroundColor(),
                kRed);
            EXPECT_EQ(window.currentDocument(), restored);
            EXPECT_EQ(TestSupport::readFile(png), original) << "restored as an unsaved change";
            // Saving the restored edits removes their copy; nothing is offered again.
            saved(restored, png);
            // Once the edits are in the file, the copy has served its purpose. Left behind, it
            // could bring up the same question at the next start.
            EXPECT_FALSE(QFileInfo::exists(copy));
            Alert::clearRecordedAlerts();
            AutosavedEditsOffer::offer(controller);
            EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
        } else {
            EXPECT_EQ(ofTheFile, reopened ? 1 : 0);
            if (reopened) {
                EXPECT_FALSE(reopened->isDocumentEdited());
            }
        }
        // Some cases leave the copy on purpose. It is removed here so that the next round's
        // autosave finds the name free and no old edits are offered.
        QFile::remove(copy);
    }
}

TEST_F(EditorDocumentControllerTest, OnlyACopyNamingAFileIsOfferedAndNeverTheCopyOfAnother) {
    // A capture's own project in the autosave folder names no file: it is no autosaved edit.
    const auto document = capture();
    const QString png = elsewhere.file("other.png");
    ASSERT_TRUE(
        Platform::ImageCodecs::writeFile(png, picture(8, 8), Platform::BitmapFileType::PNG));
    // The PNG is made older than any copy, so its age cannot be the reason why nothing is offered
    // below.
    const time_t old = time(nullptr) - 3600;
    const utimbuf times{old, old};
    ASSERT_EQ(::utime(QFile::encodeName(png).constData(), &times), 0);
    EXPECT_TRUE(AutosavedEditsOffer::editsToOffer(controller).isEmpty());

    // One naming a relative path or a folder is not offered either.
    const QString copy = folder + "/named.vistproj";
    // A real project under another name, so it reads well and only the attribute decides whether
    // it counts as autosaved edits.
    ASSERT_TRUE(QFile::copy(document->fileURL(), copy));
    // A relative path would depend on the folder the program was started in, and a folder cannot
    // be opened as a picture, so neither is a file to restore into.
    for (const QString& named : {QStringLiteral("other.png"), elsewhere.path()}) {
        ASSERT_TRUE(Platform::ExtendedAttributes::setString(
            copy, QString::fromLatin1(AutosavedEdits::kFileAttribute), named));
        EXPECT_TRUE(AutosavedEditsOffer::editsToOffer(controller).isEmpty()) << named.toStdString();
    }
    ASSERT_TRUE(Platform::ExtendedAttributes::setString(
        copy, QString::fromLatin1(AutosavedEdits::kFileAttribute), png));
    // The same copy is offered as soon as it names an existing file by its full path, which shows
    // that the attribute alone made the difference.
    ASSERT_EQ(AutosavedEditsOffer::editsToOffer(controller).size(), 1);

    // A document of that file that is saved removes only its own copy, not one that names the
    // file but that it did not write.
    EditorDocumentController::DocumentRef opened;
    controller.openDocumentWithContentsOfURL(
        png, false, [&](const auto& each, bool, const auto&) { opened = each; });
    ASSERT_TRUE(opened);
    // Marks an edit and then clears it, as a save does. The clearing may remove an autosaved copy
    // of this document, but it never wrote one, and the copy that names the same file belongs to
    // others.
    opened->updateChangeCount(Document::ChangeDone);
    opened->updateChangeCount(Document::ChangeCleared);
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(document->fileURL()));
}

TEST_F(EditorDocumentControllerTest,
       AnEditIsJournalledAfterAQuietSecondAndAtTheLatestTwoAfterTheFirst) {
    // Times count from the first edit. The two limits lie 1 ms apart, so the journal has to come
    // at the exact moment.
    struct Case {
        const char* name;
        std::vector<std::chrono::milliseconds> edits;
        // The journal is not there at `notBefore` and is there at `by`, both after the first edit.
        std::chrono::milliseconds notBefore;
        std::chrono::milliseconds by;
    };
    // The journal waits for a second without edits, so an edit at 800 ms moves it to 1800. With
    // edits up to 1900 that rule would give 2900, but the limit of two seconds after the first
    // edit brings it at 2000.
    const std::vector<Case> cases{
        {"one edit", {0ms}, 999ms, 1000ms},
        {"a second edit 800 ms later", {0ms, 800ms}, 1799ms, 1800ms},
        {"edits every half second", {0ms, 500ms, 1000ms, 1500ms, 1900ms}, 1999ms, 2000ms},
    };
    // Waits for the journals being written and then for the write queue to run empty. The empty
    // block returns once all that was queued before it is done, so a journal queued for removal is
    // gone by then.
    const auto journalsLanded = [&] {
        EXPECT_TRUE(TestSupport::waitUntil([&] { return controller.journalsInFlight() == 0; }));
        // A removal runs on the write queue too.
        Platform::Document::writeQueue()->sync([] {});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = capture();
        const QString path = document->fileURL();
        const QString journal = EditJournal::pathFor(path);
        std::chrono::milliseconds now{0};
        // Takes a time since the first edit and moves the clock by the difference, so the cases
        // can be written in absolute times. For edits at 500 and 1000 ms it advances by 500 twice.
        const auto until = [&](std::chrono::milliseconds at) {
            advance(at - now);
            now = at;
            journalsLanded();
        };
        for (const auto at : c.edits) {
            until(at);
            if (at < c.notBefore) {
                EXPECT_FALSE(QFileInfo::exists(journal)) << at.count();
            }
            // Earlier edits are blue and the last one is red, so a journal made too early, or from
            // an older state, would show in its colour.
            document->docData()->setBackgroundColor(at == c.edits.back() ? kRed : kBlue);
            document->updateChangeCount(Document::ChangeDone);
        }
        until(c.notBefore);
        EXPECT_FALSE(QFileInfo::exists(journal));
        until(c.by);
        ASSERT_TRUE(QFileInfo::exists(journal));
        EXPECT_EQ(backgroundColourInFile(journal), kRed) << "the journal holds the last edit";
        EXPECT_NE(backgroundColourInFile(path), kRed) << "the project waits for its 15 seconds";
        // A journal is itself a readable project, but without the preview, which a whole write
        // does have.
        EXPECT_FALSE(ImageDocument::previewDataForDocument(journal).has_value())
            << "a journal renders no preview";

        // The whole write holds it all: the journal goes.
        until(15s);
        // At 15 seconds the project has the same edit, so the journal is no longer needed. It goes
        // only after the whole write, and at no moment is the edit on neither of the two.
        EXPECT_EQ(backgroundColourInFile(path), kRed);
        journalsLanded();
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_TRUE(closeAndWait(document));
    }

    // An edit undone before the whole write: its journal goes with the next round.
    const auto document = capture();
    const QString journal = EditJournal::pathFor(document->fileURL());
    document->updateChangeCount(Document::ChangeDone);
    advance(1s);
    journalsLanded();
    ASSERT_TRUE(QFileInfo::exists(journal));
    // The count is back at zero, so no whole write will come to clear the journal away. Left
    // behind, it would be newer than its project, and the next start would bring the undone edit
    // back.
    document->updateChangeCount(Document::ChangeUndone);
    ASSERT_FALSE(document->isDocumentEditedForUnsaved());
    advance(1s);
    journalsLanded();
    EXPECT_FALSE(QFileInfo::exists(journal));
}

TEST_F(EditorDocumentControllerTest, AStartGivesAProjectTheEditsOfItsNewerJournalAndLosesNothing) {
    const QString kAttribute = QStringLiteral("com.korvane.vistrel.captureMetadata");
    const time_t hourAgo = time(nullptr) - 3600;
    struct Case {
        const char* name;
        // Makes the journal of `project` (holding red) what the case says.
        std::function<void(const QString& project, const QString& journal)> arrange;
        bool projectTakesIt;
    };
    // Sets a file's time, as a start judges by time which of the two files is the newer.
    const auto age = [](const QString& path, time_t when) {
        const utimbuf times{when, when};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    };
    // In the first and last rows the project is made old, so the journal is the newer file; the
    // damaged one is then turned down for its contents and not for its age. A journal older than
    // its project holds nothing the project lacks and must not put it back.
    const std::vector<Case> cases{
        {"newer than its project",
         [&](const QString& project, const QString&) { age(project, hourAgo); }, true},
        {"older than its project",
         [&](const QString&, const QString& journal) { age(journal, hourAgo); }, false},
        {"its project never written",
         [&](const QString& project, const QString&) { ASSERT_TRUE(QFile::remove(project)); },
         true},
        {"damaged",
         [&](const QString& project, const QString& journal) {
             TestSupport::writeFile(journal, "not a project");
             age(project, hourAgo);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = capture();
        const QString project = document->fileURL();
        const QString journal = EditJournal::pathFor(project);
        ASSERT_TRUE(Platform::ExtendedAttributes::setValue(project, kAttribute, "taken"));
        // The change count is left alone on purpose, so no timer writes the edit and red reaches
        // the disk by the journal alone.
        document->docData()->setBackgroundColor(kRed);
        // Behind what the first write left to do on the write queue, as a journal is.
        Platform::Document::writeQueue()->sync([] {});
        Platform::Error error;
        // Writes the journal as the running editor would have left it: a snapshot of the document
        // under the journal's path.
        ASSERT_TRUE(Document::writeSnapshot(
            document->snapshotOfType("com.korvane.vistproj", &error), journal, &error));
        // Killed: the project never got the edit.
        controller.removeDocument(document);
        const auto before = backgroundColourInFile(project);
        ASSERT_NE(before, kRed);
        c.arrange(project, journal);

        // Plays the next start. The journals have been dealt with when it returns, so the files
        // are checked without waiting.
        controller.setUp();
        EXPECT_FALSE(QFileInfo::exists(journal));
        if (c.projectTakesIt) {
            EXPECT_EQ(backgroundColourInFile(project), kRed);
            // A journal has no preview, so simply renaming it to the project's name would fail
            // here.
            EXPECT_TRUE(ImageDocument::previewDataForDocument(project).has_value())
                << "the project is written whole";
        } else {
            EXPECT_EQ(backgroundColourInFile(project), before);
        }
        // In the row left out the project was deleted along with its attribute, so there is
        // nothing to keep. In the others the attribute survives even where the journal replaced
        // the contents.
        if (QString(c.name) != QLatin1String("its project never written")) {
            EXPECT_EQ(Platform::ExtendedAttributes::value(project, kAttribute),
                      std::optional(QByteArray("taken")));
        }
        if (QString(c.name) == QLatin1String("damaged")) {
            // The file is looked for by the journal's name with something added, since the name
            // itself must be gone. The Hidden filter lets names that begin with a dot be listed
            // too.
            const QStringList aside = QDir(folder).entryList({QFileInfo(journal).fileName() + "*"},
                                                             QDir::Files | QDir::Hidden);
            EXPECT_EQ(aside.size(), 1) << "a journal that does not read is set aside, not lost";
        }
    }
}

namespace {

// Every pixel its own value, so a picture decoded wrongly cannot pass for the original.
QImage varied(QImage::Format format, bool seeThrough) {
    QImage image(64, 48, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The alpha runs through the range and wraps round: at x = 63 and y = 47 it is (252 +
            // 47) % 256 = 43. An opaque picture has 255 everywhere.
            const int alpha = seeThrough ? (x * 4 + y) % 256 : 255;
            // The factors keep each colour within a byte for 64 by 48 pixels: at most 63 * 4 =
            // 252, 47 * 5 = 235 and 63 * 3 = 189. Premultiplying changes nothing at alpha 255, so
            // the same line serves the formats without alpha.
            image.setPixel(x, y, qPremultiply(qRgba(x * 4, y * 5, (x ^ y) * 3, alpha)));
        }
    return image;
}

// Colour above alpha: no straight-alpha PNG holds these, so they never read back.
QImage inconsistentPremultiplied() {
    QImage image(32, 24, QImage::Format_ARGB32_Premultiplied);
    // The alpha is 0x0A, or 10, and the colours are 0xC8, or 200. A premultiplied colour can be no
    // larger than its alpha, so a trip through straight alpha gives back 10 at most and the pixels
    // no longer match.
    image.fill(0x0AC8C8C8);
    return image;
}

} // namespace

// A document not shown lets go of its background's pixels once its PNG reads back as them,
// and decodes them again, the same, when asked; its edits, undo and writes are untouched.
TEST_F(EditorDocumentControllerTest, DocumentsNotShownLetTheirPicturesGoAndGetThemBackTheSame) {
    // The case with a shape writes it to a project and reads it back, which needs its classes
    // registered.
    ShapeGraphic::registerArchiveClass();
    RegularPolygonGraphic::registerArchiveClass();
    struct Case {
        const char* name;
        // Makes the document; `edit` is set to the object whose change is left unsaved.
        std::function<std::shared_ptr<ImageDocument>(std::shared_ptr<ShapeGraphic>& edit)> make;
        bool shown;
        // Let go at the first look, once the last write lands, or never.
        enum { AtOnce, AfterTheWrite, Never } release;
    };
    // The 64 by 48 pixels are given as 32 by 24 points, two pixels to a point. A picture decoded
    // from its PNG must come back with this size and not with one point per pixel.
    const auto captureOf = [this](const QImage& image) {
        return [this, image](std::shared_ptr<ShapeGraphic>&) {
            const auto info =
                VistrelImageCapture::createWithBitmap(Platform::Bitmap(image, QSizeF(32, 24)));
            return written(controller.openDocForImageCapture(*info, false));
        };
    };
    // Leaves the new background unwritten and the document edited. The PNG on disk is still that
    // of the old picture, so there is nothing yet from which the new one could be decoded.
    const auto replacedBy = [this](const QImage& image) {
        return [this, image](std::shared_ptr<ShapeGraphic>&) {
            const auto document = capture();
            document->setBackgroundImageRep(Platform::Bitmap(image));
            document->updateChangeCount(Document::ChangeDone);
            return document;
        };
    };
    // Writes the replaced background too, so that a document which still keeps its pixels does so
    // because the PNG differs, not because it has not been written.
    const auto replacedAndWritten = [this, replacedBy](const QImage& image) {
        return [this, replace = replacedBy(image)](std::shared_ptr<ShapeGraphic>& edit) {
            const auto document = replace(edit);
            controller.saveAllDocuments();
            settle();
            return document;
        };
    };
    const Case cases[] = {
        {"an opaque capture", captureOf(varied(QImage::Format_ARGB32_Premultiplied, false)), false,
         Case::AtOnce},
        {"an opaque capture without alpha", captureOf(varied(QImage::Format_RGB32, false)), false,
         Case::AtOnce},
        {"a see-through capture", captureOf(varied(QImage::Format_ARGB32_Premultiplied, true)),
         false, Case::AtOnce},
        {"a capture tagged Display P3", captureOf([] {
             QImage image = varied(QImage::Format_ARGB32_Premultiplied, false);
             image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
             return image;
         }()),
         false, Case::AtOnce},
        {"a capture with an unsaved edit",
         [this](std::shared_ptr<ShapeGraphic>& edit) {
             const auto document = capture();
             auto shape = std::make_shared<RegularPolygonGraphic>();
             shape->updatePointsForRect({4, 4, 20, 10});
             document->addObject(shape);
             document->updateChangeCount(Document::ChangeDone);
             // Changed after the shape was added, so this is the latest step in the undo history.
             // The test takes it back at the end, when the picture has been let go and decoded
             // again.
             shape->setValue(7.0f, QStringLiteral("strokeWidth"));
             QCoreApplication::processEvents();
             edit = shape;
             return document;
         },
         false, Case::AtOnce},
        {"a project opened from its file",
         [this](std::shared_ptr<ShapeGraphic>&) {
             // Written by a separate document and then read from disk, so the picture of the
             // document under test comes from a file from the start and not from a capture.
             ImageDocument project;
             project.setBackgroundImageRep(
                 Platform::Bitmap(varied(QImage::Format_ARGB32_Premultiplied, true)));
             project.docData()->setCanvasSize({64, 48});
             const QString path = elsewhere.file("opened.vistproj");
             EXPECT_TRUE(project.writeToURL(path, "com.korvane.vistproj", nullptr));
             auto document = std::make_shared<ImageDocument>();
             Platform::Error error;
             EXPECT_TRUE(document->initWithContentsOfURL(path, "com.korvane.vistproj", &error));
             controller.addDocumentWithoutSwitching(document);
             return document;
         },
         false, Case::AtOnce},
        {"a background replaced since the last write",
         replacedBy(varied(QImage::Format_ARGB32_Premultiplied, true)), false, Case::AfterTheWrite},
        {"a background whose PNG does not read back",
         replacedAndWritten(inconsistentPremultiplied()), false, Case::Never},
        {"the shown document", captureOf(varied(QImage::Format_RGB32, false)), true, Case::Never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ShapeGraphic> edit;
        const auto document = c.make(edit);
        ASSERT_TRUE(document);
        // A second document to show in place of the first, since only a document that is not shown
        // may let its picture go.
        const auto other = capture();
        // Tells both the test window and the controller, as the controller learns from
        // documentShown() which document must have its pixels.
        const auto show = [&](const std::shared_ptr<MediaDocument>& shown) {
            window.showDocument(shown);
            controller.documentShown(shown);
        };
        show(c.shown ? std::static_pointer_cast<MediaDocument>(document) : other);
        // A deep copy, so that the comparison later does not lean on pixels the document has let
        // go of or decoded anew.
        const QImage before = document->backgroundImageRep()->image().copy();
        const QSizeF pointsBefore = document->backgroundImageRep()->size();
        const quint64 revision = document->docData()->revision();
        const bool edited = document->isDocumentEditedForUnsaved();
        // Waits for the read-backs first: the PNG is decoded and compared in the background, and
        // the pixels may go only after it has matched.
        const auto letGo = [&] {
            EXPECT_TRUE(
                TestSupport::waitUntil([&] { return controller.pictureReadBacksInFlight() == 0; }));
            return document->docData()->backgroundPixelsReleased();
        };

        // Not before the delay.
        clock.advance(EditorDocumentController::kHiddenPicturesReleaseDelay - 1s);
        // One second short of the delay nothing is let go, and the next second completes it.
        // letGo() would wait for a read-back started too early, so it could not slip past this
        // check.
        EXPECT_FALSE(letGo());
        clock.advance(1s);
        // At the first look the new background has no PNG yet, so the pixels are the only copy and
        // stay. After the save timer's write and one more delay they can go.
        if (c.release == Case::AfterTheWrite) {
            EXPECT_FALSE(letGo()) << "let go with no PNG to decode again";
            // advance() waits for the write to land. The next step needs no such wait, because
            // letGo() does its own.
            advance(EditorDocumentController::kUnsavedDocumentSaveDelay);
            clock.advance(EditorDocumentController::kHiddenPicturesReleaseDelay);
        }
        EXPECT_EQ(letGo(), c.release != Case::Never);
        EXPECT_EQ(document->docData()->revision(), revision) << "letting go is no visible change";
        // Letting go neither saves nor marks an edit, so the state stays as it was, except where
        // the branch above had the document written. For the unsaved shape this holds only while
        // the release delay is shorter than the save delay.
        EXPECT_EQ(document->isDocumentEditedForUnsaved(),
                  edited && c.release != Case::AfterTheWrite);

        if (edit) {
            // The edit is written from the PNG alone; the document stays without its pixels.
            advance(EditorDocumentController::kUnsavedDocumentSaveDelay);
            EXPECT_FALSE(document->isDocumentEditedForUnsaved());
            EXPECT_TRUE(document->docData()->backgroundPixelsReleased());
            ImageDocument written;
            ASSERT_TRUE(written.initWithContentsOfURL(document->fileURL(), "com.korvane.vistproj",
                                                      nullptr));
            ASSERT_EQ(written.objects().size(), 1);
            // The format may differ after reading from the file, so the picture is converted
            // before it is compared. The shape and the unchanged background show that the write
            // needed no pixels in memory.
            EXPECT_EQ(written.backgroundImageRep()->image().convertToFormat(before.format()),
                      before);
        }

        // Showing the document is what brings the pixels back; the checks follow at once, so they
        // have to be there when the call returns.
        show(document);
        const auto& back = document->backgroundImageRep();
        ASSERT_TRUE(back);
        EXPECT_FALSE(document->docData()->backgroundPixelsReleased());
        // Format and colour space are checked by themselves, as a decoder may well pick others: an
        // opaque picture could come back without alpha, and the Display P3 tag could be lost.
        EXPECT_EQ(back->image().format(), before.format());
        EXPECT_EQ(back->image().colorSpace(), before.colorSpace());
        EXPECT_EQ(back->image(), before);
        // The PNG's pixel count alone does not give this size: for the captures made above it is
        // 32 by 24 points for 64 by 48 pixels.
        EXPECT_EQ(back->size(), pointsBefore);
        if (edit) {
            ASSERT_EQ(document->objects().size(), 1);
            EXPECT_EQ(edit->strokeWidth(), 7.0f);
            ASSERT_TRUE(document->undoManager()->canUndo());
            // Acts on the very shape kept in `edit`, whose width goes from 7 back to 5. Had the
            // document been loaded again from its file to get the picture back, the history and
            // this object would no longer belong to it.
            document->undoManager()->undo();
            EXPECT_EQ(edit->strokeWidth(), 5.0f) << "the undo history went with the pixels";
        }
        // Takes the document out of the window before it is closed, so the next round starts with
        // nothing shown.
        show(nullptr);
        closeEverything();
    }
}

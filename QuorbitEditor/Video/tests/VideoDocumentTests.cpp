/*
 * Checks a video document from opening through cutting, undo, saving, conversion, sharing, copying
 * and closing, against real coded movies. The fixtures draw a number into each frame, so a cut is
 * judged by reading the numbers back from the composition in memory or from a written file and
 * comparing them with the list framesExcept gives. Writing and converting finish in the event
 * loop, and the tests wait for a callback, a changed file address or a state before they check.
 * The alert script, document adder, clock and installed controller are shared by the process, and
 * each has to be put back before the locals it refers to are gone.
 */
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "QuorbitEditor/Video/VideoDocument.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include "Platform/Core/Clock.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/Paths.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Media/AssetReader.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/tests/TestEditorWindow.h"
#include "QuorbitEditor/Import/LibraryFileImporter.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform::Media;

namespace {

// Gives the frame numbers left after the removed ranges, each range counted from its first frame
// up to but not including its last. framesExcept(90, {{30, 60}}) is 0–29 and 60–89. The ranges are
// in frames of the original movie, not of a timeline already cut, and may overlap.
std::vector<int> framesExcept(int count, std::initializer_list<std::pair<int, int>> removed) {
    std::vector<int> kept;
    for (int i = 0; i < count; ++i) {
        bool cut = false;
        for (const auto& [from, to] : removed)
            cut = cut || (i >= from && i < to);
        if (!cut)
            kept.push_back(i);
    }
    return kept;
}

// Decodes the first video track from its start and reads the number drawn in each picture, so both
// a missing frame and a frame out of order change the result. The composition must have a video
// track.
std::vector<int> timelineCodes(const Composition& composition) {
    VideoTrackReader reader(*composition.tracksWithMediaType(MediaType::Video).front());
    std::vector<int> codes;
    while (auto sample = reader.next())
        codes.push_back(MovieFixtures::decodeFrame(sample->image));
    return codes;
}

// The two scrubber states have different keys, so a test can tell whether the controller was
// handed the state from before the cut or the one from after it.
CutAction cut(double start, double end) {
    CutAction action;
    action.startTime = start;
    action.endTime = end;
    action.preScrubberState = {{"before", start}};
    action.postScrubberState = {{"after", end}};
    return action;
}

// The tests share one folder and one source clip of 90 frames at 30 a second, with sound. It lasts
// 3 s, so a time in seconds times 30 is the frame number: a cut of 1.0–2.0 takes frames 30–59.
class VideoDocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        // Coding the movie is done once for the suite; the tests work on copies of it.
        ASSERT_TRUE(MovieFixtures::writeCodedMovie(folder->filePath("clip.mp4"), 90, 30, true));
        // The library, as the editor makes it when it starts.
        ASSERT_TRUE(QDir().mkpath(AutoSaveDirectoryHelper::autoSaveDirectory()));
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    // Scripts set by the tests capture their locals by reference. Clearing the script here also
    // covers a test that an ASSERT ended early.
    void TearDown() override { Platform::Alert::setTestScript({}); }

    // A fresh copy of the fixture, so each test may write over it.
    static QString freshClip(const QString& name) {
        const QString path = folder->filePath(name);
        // QFile::copy does not overwrite, and some tests ask for the same name in each pass of a
        // loop, so the old file is removed first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(folder->filePath("clip.mp4"), path));
        return path;
    }
    static bool cutAsUser(VideoDocument& document, const CutAction& action) {
        // One undo group for each cut makes it a step of its own, as a user's action would be, so
        // two cuts in a row are undone one at a time. The group is closed even if the cut is
        // refused.
        document.undoManager()->beginUndoGrouping();
        const bool done = document.cutWithParameters(action);
        document.undoManager()->endUndoGrouping();
        return done;
    }
    static bool write(VideoDocument& document, const QString& path,
                      Platform::Error* failure = nullptr) {
        // Turns the asynchronous write into a plain call. The result is true only if the callback
        // came and carried no error, so a write that never ends counts as a failure too.
        bool finished = false;
        Platform::Error result;
        document.writeToURL(path, [&](const Platform::Error& error) {
            result = error;
            finished = true;
        });
        EXPECT_TRUE(waitFor([&] { return finished; }));
        if (failure)
            *failure = result;
        return finished && result.isNull();
    }
    static inline QTemporaryDir* folder = nullptr;
};

TEST_F(VideoDocumentTest, OpensAMovieUneditedWithItsThumbnailSizeAndBadge) {
    const auto document = VideoDocument::newDocumentWithURL(freshClip("open.mp4"));
    ASSERT_TRUE(document->composition());
    EXPECT_FALSE(document->isDocumentEdited());
    // The 160 x 96 picture is brought to a height of 80: 160 x 80 / 96 is 133.3, so the width is
    // 133.
    EXPECT_EQ(document->thumbnail().size(), QSize(133, 80));
    EXPECT_EQ(document->canvasSize(), QSizeF(160, 96));
    EXPECT_EQ(document->canvasSizeAsString(), "160 x 96");
    EXPECT_FLOAT_EQ(document->frameRate(), 30.0f);
    EXPECT_FALSE(document->hasMultipleAudioTracks());
    EXPECT_EQ(document->sharingUTIType(), "public.mpeg-4");
    EXPECT_EQ(document->writableTypesForSave(),
              QStringList({"public.mpeg-4", "com.compuserve.gif"}));
    document->setTrayBadgeString("01:05");
    EXPECT_EQ(document->videoTrayBadgeString(), "01:05");
    // The badge for a file adds the extension to the stored text.
    EXPECT_EQ(document->trayBadgeStringForFileURL(document->fileURL()), "01:05 mp4");
    const auto menu = document->trayMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Duplicate");
    EXPECT_FALSE(VideoDocument::validatesUserInterfaceItem("printDocument:"));
    EXPECT_TRUE(VideoDocument::validatesUserInterfaceItem("copy:"));

    // A file that is no movie: the one message, nothing made.
    QFile junk(folder->filePath("junk.mp4"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    Platform::Error error;
    // Loaded into a document that already holds a movie, to show that a failed load reports its
    // error without replacing what was there.
    EXPECT_FALSE(document->loadMovie(junk.fileName(), &error));
    EXPECT_EQ(error.message, "Vistrel could not open the movie.");
    EXPECT_EQ(error.recoverySuggestion, "The file is corrupted or damaged.");
    EXPECT_EQ(error.code, -1);
    EXPECT_TRUE(document->composition()); // the earlier movie stays
}

TEST_F(VideoDocumentTest, CutsReplayOnTheTimelineTheEarlierCutsLeftAndUndoAndRedo) {
    const auto document = VideoDocument::newDocumentWithURL(freshClip("cuts.mp4"));
    auto controller = std::make_shared<RecordingVideoController>();
    document->setVideoController(controller);
    // Giving the document a controller loads the movie into it at once. Later entries in loads
    // come from cuts and undos, so back() is the newest.
    ASSERT_EQ(controller->loads.size(), 1u);
    const std::vector<int> original = timelineCodes(*document->composition());
    ASSERT_EQ(original, framesExcept(90, {}));

    ASSERT_TRUE(cutAsUser(*document, cut(1.0, 2.0))); // frames 30–59
    ASSERT_TRUE(cutAsUser(*document, cut(0.5, 1.0))); // then 15–29
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->editedState());
    // Both cuts are given in the timeline of their moment. The second lies before the first, so
    // its times still mean the original frames 15–29, and together they leave out 15–59.
    EXPECT_EQ(timelineCodes(*document->composition()), framesExcept(90, {{15, 60}}));
    EXPECT_EQ(controller->loads.back().scrubberState, cut(0.5, 1.0).postScrubberState);
    EXPECT_EQ(document->undoManager()->undoActionName(), "Cut Video");

    // Undoing goes back to the timeline the first cut left, not to the whole movie, and hands the
    // controller the undone cut's state from before it.
    document->undoManager()->undo();
    EXPECT_EQ(timelineCodes(*document->composition()), framesExcept(90, {{30, 60}}));
    EXPECT_EQ(controller->loads.back().scrubberState, cut(0.5, 1.0).preScrubberState);
    document->undoManager()->undo();
    EXPECT_EQ(timelineCodes(*document->composition()), original);
    // With no cuts left the document counts as unedited again, without a save.
    EXPECT_FALSE(document->isDocumentEdited());
    document->undoManager()->redo();
    EXPECT_EQ(timelineCodes(*document->composition()), framesExcept(90, {{30, 60}}));
    EXPECT_EQ(document->actions().size(), 1u);

    // Selection as its own composition: 0.5–1.5 s of the edited timeline.
    const auto selection = document->createCompositionFromCutParameters(cut(0.5, 1.5));
    ASSERT_TRUE(selection);
    // After the redo only frames 30–59 are cut. The times 0.5–1.5 s are places 15–44 of what is
    // left: places 15–29 hold frames 15–29, and places 30–44 hold frames 60–74.
    EXPECT_EQ(timelineCodes(*selection),
              std::vector<int>({15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74}));
    // Making a composition of the selection does not count as a cut.
    EXPECT_EQ(document->actions().size(), 1u);

    // An undo with nothing left in the list changes nothing.
    document->discardChanges();
    EXPECT_FALSE(document->isDocumentEdited());
    const auto before = document->composition();
    // The same composition object must still be there, so an empty undo may not even rebuild an
    // equal one.
    document->undoLastAction();
    EXPECT_EQ(document->composition(), before);
}

TEST_F(VideoDocumentTest, RefusesCutsOutsideTheVideoOrOfAllOfIt) {
    const auto document = VideoDocument::newDocumentWithURL(freshClip("bad.mp4"));
    const double nan = std::nan("");
    // In turn: empty, reversed, not a number at either end, starting before zero, ending past 3 s,
    // the whole video, and endless. Comparisons with NaN are false, so a range check that merely
    // looks for a bad order would let it through.
    const CutAction refused[] = {cut(1.0, 1.0),  cut(2.0, 1.0), cut(nan, 1.0), cut(0.0, nan),
                                 cut(-0.5, 1.0), cut(2.0, 3.5), cut(0.0, 3.0), cut(0.0, INFINITY)};
    for (const CutAction& action : refused) {
        Platform::Error error;
        EXPECT_FALSE(document->cutWithParameters(action, &error))
            << action.startTime << "–" << action.endTime;
        EXPECT_FALSE(error.isNull());
    }
    // A refused cut leaves neither an action nor an undo step, and the timeline keeps its 90
    // frames.
    EXPECT_TRUE(document->actions().empty());
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_EQ(timelineCodes(*document->composition()).size(), 90u);
}

TEST_F(VideoDocumentTest, ALongerSoundIsTrimmedOnOpeningButNotAfterAnUndo) {
    const QString longer = folder->filePath("longer.mp4");
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", folder->filePath("clip.mp4"), "-f", "lavfi", "-i",
                                       "sine=duration=5", "-map", "0:v", "-map", "1:a", "-c:v",
                                       "copy", "-c:a", "aac", longer}));
    const auto document = VideoDocument::newDocumentWithURL(longer);
    ASSERT_TRUE(document->composition());
    // The picture lasts 3 s and the sound 5 s; on opening, the timeline ends with the picture.
    EXPECT_NEAR(document->composition()->duration().seconds(), 3.0, 1e-6);
    ASSERT_TRUE(cutAsUser(*document, cut(0.0, 1.0)));
    document->undoManager()->undo();
    // The undo leaves the sound's full length in the timeline. Coded AAC comes in whole packets,
    // so its end is only near 5 s.
    EXPECT_NEAR(document->composition()->duration().seconds(), 5.0, 0.05);
}

TEST_F(VideoDocumentTest, AnUneditedCopyIsTheFileWithItsAttributesAnEditedOneIsTheCutMovie) {
    const QString source = freshClip("save-source.mp4");
    Platform::ExtendedAttributes::setString(source, "com.Vistrel.metaData.title", "Recorded");
    const auto document = VideoDocument::newDocumentWithURL(source);
    const QString copy = folder->filePath("save-copy.mp4");
    ASSERT_TRUE(write(*document, copy));
    QFile a(source), b(copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The uncut copy must match byte for byte, so the movie was not coded again. The title is an
    // extended attribute, held outside the file's contents, and has to be carried over separately.
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_EQ(Platform::ExtendedAttributes::string(copy, "com.Vistrel.metaData.title"), "Recorded");

    ASSERT_TRUE(cutAsUser(*document, cut(1.0, 2.0)));
    const QString edited = folder->filePath("save-edited.mp4");
    ASSERT_TRUE(write(*document, edited));
    // The edited movie is newly written, so the frames are read from the file and the title has to
    // be put on it again.
    EXPECT_EQ(MovieFixtures::frameCodesOf(edited), framesExcept(90, {{30, 60}}));
    EXPECT_EQ(Platform::ExtendedAttributes::string(edited, "com.Vistrel.metaData.title"),
              "Recorded");
    EXPECT_EQ(MovieFixtures::probe(edited, "stream=codec_name", "a"), "aac");

    // A second write while one runs is refused at once.
    ASSERT_TRUE(cutAsUser(*document, cut(0.0, 0.5)));
    // The flags are filled by callbacks that hold references to them, which is why the test waits
    // for the first write before it ends.
    bool first = false, second = false;
    Platform::Error secondError;
    document->writeToURL(folder->filePath("busy-1.mp4"),
                         [&](const Platform::Error&) { first = true; });
    document->writeToURL(folder->filePath("busy-2.mp4"), [&](const Platform::Error& error) {
        secondError = error;
        second = true;
    });
    // Checked without running the event loop: the refusal has to come during the second call
    // itself.
    EXPECT_TRUE(second);
    EXPECT_FALSE(secondError.isNull());
    // A cut is refused as well while the movie is being written, so the timeline under the writer
    // does not change.
    EXPECT_FALSE(document->cutWithParameters(cut(0.0, 0.2)));
    EXPECT_TRUE(waitFor([&] { return first; }));
}

TEST_F(VideoDocumentTest, ReplaceWritesInPlaceAndDuplicateLeavesTheCutsAlone) {
    const QString source = freshClip("replace.mp4");
    const auto document = VideoDocument::newDocumentWithURL(source);
    std::vector<std::shared_ptr<MediaDocument>> added;
    // Takes the place of the editor's own way of adding a document, so the duplicate can be looked
    // at without a window.
    VideoDocument::setDocumentAdder(
        [&](const std::shared_ptr<MediaDocument>& made, bool, bool) { added.push_back(made); });
    ASSERT_TRUE(cutAsUser(*document, cut(2.0, 3.0)));

    document->duplicate();
    ASSERT_TRUE(waitFor([&] { return !added.empty(); }));
    EXPECT_EQ(added.front()->fileURL(), folder->filePath("replace copy.mp4"));
    // The duplicate holds the cut movie as its own file, frames 0–59, while the source document
    // still has the cut as an action that can be undone.
    EXPECT_EQ(MovieFixtures::frameCodesOf(added.front()->fileURL()), framesExcept(90, {{60, 90}}));
    EXPECT_EQ(document->actions().size(), 1u); // the source keeps its cut and its undo
    EXPECT_TRUE(document->undoManager()->canUndo());

    bool saved = false;
    document->reallySaveDocument([&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    EXPECT_FALSE(document->isDocumentEdited());
    // The cut is now in the source file itself, and the document shows the 2 s that remain as an
    // unedited movie.
    EXPECT_EQ(MovieFixtures::frameCodesOf(source), framesExcept(90, {{60, 90}}));
    EXPECT_NEAR(document->composition()->duration().seconds(), 2.0, 0.05);
    // The adder refers to the local list, so it is removed before the list goes.
    VideoDocument::setDocumentAdder({});
}

// The minute's autosave never writes a cut over the movie: only Save does, after asking.
TEST_F(VideoDocumentTest, TheAutosaveLeavesAnEditedMovieAsItIs) {
    EditorDocumentController controller;
    const QString source = freshClip("autosaved.mp4");
    const auto document = VideoDocument::newDocumentWithURL(source);
    controller.addDocumentWithoutSwitching(document);
    ASSERT_TRUE(cutAsUser(*document, cut(1.0, 2.0)));
    ASSERT_TRUE(document->isDocumentEdited());

    // The autosave is tried two ways: through the controller's round over its documents, and by a
    // direct save with the autosave operation.
    controller.autosaveDocumentsElsewhere();
    bool answered = false;
    document->saveToURL(source, document->fileType(),
                        Platform::Document::SaveOperationAutosaveElsewhere,
                        [&](const Platform::Error& error) { answered = error.isNull(); });
    // The autosave answers with success before the call returns and without writing. The document
    // must stay edited, or closing it would no longer ask about the cut.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(document->isSavingMovie()) << "an autosave started writing the movie";
    EXPECT_EQ(MovieFixtures::frameCodesOf(source), framesExcept(90, {}));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->actions().size(), 1u);
}

TEST_F(VideoDocumentTest, ClosingAnEditedVideoAsksFourWays) {
    struct Case {
        int response;
        bool closes;
        bool editedAfter;
    };
    // The responses follow the order of the buttons: Save a Copy, Replace, Cancel, Don't Save. The
    // fourth has no constant of its own and is the third plus one.
    const Case cases[] = {
        {Platform::Alert::kThirdButtonReturn, false, true},     // Cancel
        {Platform::Alert::kThirdButtonReturn + 1, true, false}, // Don't Save
        {Platform::Alert::kSecondButtonReturn, true, false},    // Replace
    };
    for (const Case& c : cases) {
        // A new copy for each case, because Replace writes the cut into the file and the next case
        // would otherwise start from a shorter movie.
        const auto document = VideoDocument::newDocumentWithURL(freshClip("close.mp4"));
        ASSERT_TRUE(cutAsUser(*document, cut(0.0, 1.0)));
        Platform::Alert::clearRecordedAlerts();
        Platform::Alert::setTestScript([&](const Platform::Alert&) {
            return Platform::Alert::Answer{c.response, false};
        });
        // Empty until the callback comes, so "not answered yet" differs from the answer false that
        // Cancel gives.
        std::optional<bool> decided;
        EXPECT_TRUE(document->canCloseDocumentInteractively([&](bool close) { decided = close; }));
        ASSERT_TRUE(waitFor([&] { return decided.has_value(); }));
        EXPECT_EQ(*decided, c.closes) << c.response;
        EXPECT_EQ(document->isDocumentEdited(), c.editedAfter) << c.response;
        const auto alerts = Platform::Alert::recordedAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].messageText, "Do you want to save your changes to the video?");
        EXPECT_EQ(alerts[0].buttons,
                  QStringList({"Save a Copy", "Replace", "Cancel", "Don't Save"}));
    }
    // Unedited: no question.
    const auto clean = VideoDocument::newDocumentWithURL(freshClip("close.mp4"));
    // The false return means there was no question to ask, as opposed to a close that was turned
    // down.
    EXPECT_FALSE(clean->canCloseDocumentInteractively([](bool) {}));
}

TEST_F(VideoDocumentTest, AQuickTimeMovieIsConvertedOnlyWhenTheUserSaysSoWithItsSoundMixed) {
    const QString mov = folder->filePath("turned.mov");
    // The movie gets two sound tracks, the clip's own and a tone, and a display rotation; the
    // picture itself is copied without coding it again.
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", folder->filePath("clip.mp4"), "-f", "lavfi", "-i",
                                       "sine=frequency=1000:duration=3", "-map", "0:v", "-map",
                                       "0:a", "-map", "1:a", "-c:v", "copy", "-c:a", "aac",
                                       "-metadata:s:v:0", "rotate=90", mov}));
    // Cancel is tried first, while no converted file exists yet, and then Convert on a new
    // document of the same movie.
    for (const int answer :
         {Platform::Alert::kSecondButtonReturn, Platform::Alert::kFirstButtonReturn}) {
        Platform::Alert::clearRecordedAlerts();
        Platform::Alert::setTestScript([&](const Platform::Alert&) {
            return Platform::Alert::Answer{answer, false};
        });
        const auto document = VideoDocument::newDocumentWithURL(mov);
        ASSERT_TRUE(document->hasMultipleAudioTracks());
        document->convertVideoIfNeeded(mov);
        ASSERT_TRUE(waitFor([&] { return !Platform::Alert::recordedAlerts().isEmpty(); }));
        EXPECT_EQ(Platform::Alert::recordedAlerts()[0].messageText,
                  "Do you want to convert the video to .mp4?");
        EXPECT_EQ(Platform::Alert::recordedAlerts()[0].buttons, QStringList({"Convert", "Cancel"}));
        if (answer == Platform::Alert::kSecondButtonReturn) {
            EXPECT_FALSE(document->isConverting());
            EXPECT_EQ(document->fileURL(), mov);
            continue;
        }
        // The document takes the new file's address when the conversion has ended, so the address
        // is what to wait for.
        ASSERT_TRUE(waitFor([&] { return document->fileURL().endsWith(".mp4"); }));
        EXPECT_EQ(document->fileURL(), folder->filePath("turned.mp4"));
        EXPECT_FALSE(document->hasMultipleAudioTracks()); // both mixed into one
        EXPECT_EQ(timelineCodes(*document->composition()).size(), 90u);
        EXPECT_TRUE(QFile::exists(mov)); // a movie the user opened stays
    }

    // A system recording is marked so when imported and converts without the question; a
    // folder's name means nothing.
    ASSERT_TRUE(QDir(folder->path()).mkpath("Screen Recordings"));
    const QString named = folder->filePath("Screen Recordings/named.mov");
    ASSERT_TRUE(QFile::copy(mov, named));
    const QString marked = folder->filePath("marked.mov");
    ASSERT_TRUE(QFile::copy(mov, marked));
    Platform::ExtendedAttributes::setString(marked, VideoDocument::kSystemRecordingAttribute, "1");
    // The folder's name suggests a recording but the file lacks the attribute; only the mark on
    // the file counts.
    EXPECT_FALSE(VideoDocument::newDocumentWithURL(named)->isSystemRecording());
    Platform::Alert::clearRecordedAlerts();
    const auto system = VideoDocument::newDocumentWithURL(marked);
    EXPECT_TRUE(system->isSystemRecording());
    system->convertVideoIfNeeded(marked);
    ASSERT_TRUE(waitFor([&] { return system->fileURL().endsWith(".mp4"); }));
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    // It lives in the library from then on, still marked; its original goes, as the shared
    // preference does not keep it.
    EXPECT_EQ(QFileInfo(system->fileURL()).absolutePath(),
              QFileInfo(AutoSaveDirectoryHelper::autoSaveDirectory()).absoluteFilePath());
    // The mark is carried over to the converted file, so opening it from the library still shows
    // where it came from.
    EXPECT_TRUE(system->isSystemRecording());
    EXPECT_EQ(timelineCodes(*system->composition()).size(), 90u);
    EXPECT_FALSE(QFile::exists(marked));
    // No converted file may appear beside the original, since this one goes to the library.
    EXPECT_FALSE(QFile::exists(folder->filePath("marked.mp4")));
}

// With the shared setting that keeps originals, a system recording's own file stays after
// the conversion the library keeps.
TEST_F(VideoDocumentTest, AKeptSystemRecordingsOriginalStaysAfterItsConversion) {
    const QString mov = folder->filePath("kept.mov");
    // The streams are copied into a QuickTime file, so the movie needs converting only for its
    // container.
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", folder->filePath("clip.mp4"), "-c", "copy", mov}));
    Platform::ExtendedAttributes::setString(mov, VideoDocument::kSystemRecordingAttribute, "1");
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(true, QStringLiteral("KeepOriginalSystemCapture"));
    Platform::Alert::clearRecordedAlerts();
    const auto system = VideoDocument::newDocumentWithURL(mov);
    system->convertVideoIfNeeded(mov);
    ASSERT_TRUE(waitFor([&] { return system->fileURL().endsWith(".mp4"); }));
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    EXPECT_TRUE(QFile::exists(mov));
    // The setting is shared with the other tests, which expect originals to be removed, so it is
    // taken out again.
    shared.removeObjectForKey(QStringLiteral("KeepOriginalSystemCapture"));
}

// The desktop's screencast tools write WebM and Matroska: marked as a system recording, such
// a file becomes an MPEG-4 copy in the library without a question, and its original goes.
TEST_F(VideoDocumentTest, ASystemScreencastInWebMOrMatroskaBecomesAnMPEG4CopyWithoutAQuestion) {
    struct Case {
        const char* name;
        QStringList codec;
    } cases[] = {
        {"cast.webm",
         {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "500k"}},
        {"cast.mkv", {"-c:v", "copy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cast = folder->filePath(c.name);
        ASSERT_TRUE(MovieFixtures::ffmpeg(QStringList{"-i", folder->filePath("clip.mp4"), "-an"} +
                                          c.codec + QStringList{cast}));
        Platform::ExtendedAttributes::setString(cast, VideoDocument::kSystemRecordingAttribute,
                                                "1");
        Platform::Alert::clearRecordedAlerts();
        const auto system = VideoDocument::newDocumentWithURL(cast);
        system->convertVideoIfNeeded(cast);
        ASSERT_TRUE(waitFor([&] { return system->fileURL().endsWith(".mp4"); }));
        EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
        // The number of frames is compared, which catches pictures dropped or doubled on the way
        // between the containers.
        EXPECT_EQ(timelineCodes(*system->composition()).size(), 90u);
        EXPECT_FALSE(QFile::exists(cast));
    }
}

// Import to Library copies the movie with its capture metadata into the library and shows
// it there; the document stays with its own file. Without a library nothing is made.
TEST_F(VideoDocumentTest, ImportToLibraryCopiesTheMovieWithItsMetadataAndShowsIt) {
    EditorDocumentController controller;
    LibraryFileImporter importer;
    TestEditorWindow window;
    EditorDocumentController::install(&controller);
    controller.setEditorWindow(&window);
    const QString clip = freshClip("imported.mp4");
    ASSERT_TRUE(Platform::ExtendedAttributes::setString(
        clip, "com.Vistrel.metaData.applicationName", "Recorder"));
    const auto document = VideoDocument::newDocumentWithURL(clip);
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    // The library is shared by the whole suite and may already hold a file of this name, so the
    // new one is found by what was there before.
    const QStringList before = library.entryList({"imported*.mp4"}, QDir::Files);

    // With an editor controller but no library set, the call must do nothing: no file and no event
    // in the window.
    document->importToLibrary(); // no library yet
    EXPECT_EQ(library.entryList({"imported*.mp4"}, QDir::Files), before);
    EXPECT_TRUE(window.events().isEmpty());

    controller.setLibrary(&importer);
    document->importToLibrary();
    QStringList added = library.entryList({"imported*.mp4"}, QDir::Files);
    for (const QString& name : before)
        added.removeAll(name);
    ASSERT_EQ(added.size(), 1);
    const QString copy = library.filePath(added.front());
    EXPECT_EQ(MovieFixtures::frameCodesOf(copy), MovieFixtures::frameCodesOf(clip));
    EXPECT_EQ(Platform::ExtendedAttributes::string(copy, "com.Vistrel.metaData.applicationName"),
              "Recorder");
    // A single event, the reveal of the copy: the window is not asked to open it or to switch to
    // it.
    EXPECT_EQ(window.events(), QStringList{"reveal " + copy});
    // The document goes on with the user's file, so later edits do not reach the library's copy.
    EXPECT_EQ(document->fileURL(), clip);
    EditorDocumentController::install(nullptr);
}

} // namespace

TEST_F(VideoDocumentTest, SharingGivesTheFileUncutAndAWrittenMovieOfWhatIsSeenOrSelected) {
    // One way of sharing: the cut made beforehand, the scrubber's selection, the answer to the
    // question if it comes, and what the shared file should then hold. Equal start and end times,
    // as in an empty CutAction, mean that nothing is selected.
    struct Case {
        const char* name;
        std::optional<CutAction> madeCut;
        CutAction selection;
        int answer; // to "Use Selection" / "Use Whole Video"
        bool ownFile;
        std::vector<int> frames;
    };
    // In the third case frames 30–59 are cut, and the selection 0.5–1.5 s then covers 15–29 and
    // 60–74, so 0–14 and 75–89 are left out too. In the last case no frame is missing, yet a movie
    // is written and not the source file given.
    const Case cases[] = {
        {"unedited, nothing selected", std::nullopt, {}, 0, true, framesExcept(90, {})},
        {"a cut", cut(1.0, 2.0), {}, 0, false, framesExcept(90, {{30, 60}})},
        {"a selection of the cut timeline", cut(1.0, 2.0), cut(0.5, 1.5),
         Platform::Alert::kFirstButtonReturn, false,
         framesExcept(90, {{0, 15}, {30, 60}, {75, 90}})},
        {"the whole video despite a selection", std::nullopt, cut(0.5, 1.5),
         Platform::Alert::kSecondButtonReturn, false, framesExcept(90, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = freshClip("share.mp4");
        const auto document = VideoDocument::newDocumentWithURL(source);
        const auto controller = std::make_shared<RecordingVideoController>();
        document->setVideoController(controller);
        if (c.madeCut) {
            ASSERT_TRUE(cutAsUser(*document, *c.madeCut));
        }
        // The selection is set after the cut because its times belong to the edited timeline.
        controller->selection = c.selection;
        QStringList asked;
        Platform::Alert::setTestScript([&](const Platform::Alert& alert) {
            asked << alert.messageText;
            return Platform::Alert::Answer{c.answer, false};
        });

        auto info = document->captureInfoForSharing();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->fileURL, source);
        EXPECT_EQ(info->title, "share");
        Platform::Error error;
        ASSERT_TRUE(document->processCaptureInfoForSharing(*info, &error))
            << error.description().toStdString();
        // The question comes once if there is a selection and not at all otherwise; the answer 0
        // in the first two cases is never used.
        EXPECT_EQ(asked.size(), c.selection.startTime != c.selection.endTime ? 1 : 0);
        if (c.ownFile) {
            EXPECT_EQ(info->fileURL, source);
            continue;
        }
        const QFileInfo shared(info->fileURL);
        EXPECT_NE(shared.absoluteFilePath(), QFileInfo(source).absoluteFilePath());
        EXPECT_EQ(shared.fileName(), "share.mp4");
        // The folder around the shared file gives group and others no read access, and others
        // cannot enter it.
        EXPECT_EQ(QFile::permissions(shared.absolutePath()) &
                      (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther),
                  QFile::Permissions());
        EXPECT_EQ(MovieFixtures::frameCodesOf(info->fileURL), c.frames);
        // Sharing keeps the cuts: the document is as edited as before.
        EXPECT_EQ(document->isDocumentEdited(), c.madeCut.has_value());
        // The operation's state is back at its ordinary value, so a later save is not taken for a
        // share.
        EXPECT_EQ(document->savingState(), VideoDocument::kSaving);
    }
}

// The selection goes through an export of its own; one still running at its time limit is
// cancelled and, once it has ended, replaced by the whole edited video; a cancel by the user
// ends the share with nothing left.
TEST_F(VideoDocumentTest, ASelectionExportPastItsTimeGivesTheWholeVideoAndACancelGivesNothing) {
    // Time moves only when the test advances it, so the limit is reached exactly when wanted and
    // without a real wait.
    Platform::ManualClock clock;
    VideoDocument::setClock(&clock);
    Platform::Alert::setTestScript([](const Platform::Alert&) {
        return Platform::Alert::Answer{Platform::Alert::kFirstButtonReturn, false};
    });
    for (const bool userCancels : {false, true}) {
        SCOPED_TRACE(userCancels ? "cancelled by the user" : "past its time");
        const auto document = VideoDocument::newDocumentWithURL(freshClip("late.mp4"));
        const auto controller = std::make_shared<RecordingVideoController>();
        document->setVideoController(controller);
        ASSERT_TRUE(cutAsUser(*document, cut(1.0, 2.0)));
        controller->selection = cut(0.5, 1.5);
        bool ended = false;
        QString path;
        Platform::Error error;
        document->processedVideoForSharing(
            [&](const QString& shared, const Platform::Error& failure) {
                path = shared;
                error = failure;
                ended = true;
            });
        // The export has only just started (opening its decoders and encoder takes longer
        // than this step).
        if (userCancels)
            document->cancelWrite();
        else
            clock.advance(VideoDocument::kSelectionExportTimeLimit);
        // Cancelling the selection's export is not the end in the time-limit case: the callback
        // comes after the whole video has been written in its place.
        ASSERT_TRUE(waitFor([&] { return ended; }));
        if (userCancels) {
            EXPECT_TRUE(path.isEmpty());
            // The user's cancel is told apart from other failures by its code.
            EXPECT_EQ(error.code, -128);
        } else {
            ASSERT_FALSE(path.isEmpty()) << error.description().toStdString();
            // Frames 0–29 and 60–89: the cut still applies, and the selection of 0.5–1.5 s no
            // longer does.
            EXPECT_EQ(MovieFixtures::frameCodesOf(path), framesExcept(90, {{30, 60}}));
            // Hidden files are listed too, so a partial file left under a hidden name would be
            // found.
            EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{"late.mp4"})
                << "the cancelled export left nothing beside it";
        }
        EXPECT_FALSE(document->isSavingMovie());
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_EQ(document->savingState(), VideoDocument::kSaving);
    }
    // The clock is a local of this test, so the document class must drop it before the test
    // returns.
    VideoDocument::setClock(nullptr);
}

TEST_F(VideoDocumentTest, CopyPutsTheCutMovieOnThePasteboardAndACancelledCopyLeavesNothing) {
    const auto document = VideoDocument::newDocumentWithURL(freshClip("copy.mp4"));
    const QString fileNames = QLatin1String(Platform::Pasteboard::kUrlList);
    Platform::MemoryPasteboard unedited;
    VideoDocument::copyToPasteboard(document, unedited);
    ASSERT_TRUE(waitFor([&] { return unedited.data(fileNames).has_value(); }));
    // Without cuts the document's own file goes on the pasteboard and no movie is written.
    EXPECT_EQ(Platform::Pasteboard::decodeUrlList(*unedited.data(fileNames)),
              QList<QUrl>{QUrl::fromLocalFile(document->fileURL())});

    ASSERT_TRUE(cutAsUser(*document, cut(2.0, 3.0)));
    Platform::MemoryPasteboard pasteboard;
    VideoDocument::copyToPasteboard(document, pasteboard);
    // The copy of a cut movie has started but not ended when the call returns; the pasteboard gets
    // its data later.
    EXPECT_TRUE(document->isSavingMovie());
    EXPECT_EQ(document->operationString(), "Copying video...");
    ASSERT_TRUE(waitFor([&] { return pasteboard.data(fileNames).has_value(); }));
    const QList<QUrl> urls = Platform::Pasteboard::decodeUrlList(*pasteboard.data(fileNames));
    ASSERT_EQ(urls.size(), 1);
    // The address must be that of a new file, since the document's own file still holds the frames
    // that were cut.
    EXPECT_NE(urls.front().toLocalFile(), document->fileURL());
    EXPECT_EQ(MovieFixtures::frameCodesOf(urls.front().toLocalFile()),
              framesExcept(90, {{60, 90}}));
    EXPECT_TRUE(document->isDocumentEdited());

    // Cancelled while it writes: nothing on the pasteboard, no movie or folder left behind.
    const QDir temporary(Platform::Paths::temporaryDirectory());
    // Earlier copies may have left folders of this kind that are still in use, so the list is
    // compared with itself and not with an empty one.
    const QStringList before = temporary.entryList({"shared-video-*"}, QDir::Dirs);
    Platform::MemoryPasteboard cancelled;
    Platform::Alert::setTestScript([](const Platform::Alert&) {
        return Platform::Alert::Answer{0, false};
    });
    VideoDocument::copyToPasteboard(document, cancelled);
    // The cancel has to reach a write that is running, so the test makes sure of that first.
    ASSERT_TRUE(document->isSavingMovie());
    document->cancelWrite();
    // The cancel takes effect in the event loop, so the pasteboard and the folders are checked
    // after the writing has stopped.
    ASSERT_TRUE(waitFor([&] { return !document->isSavingMovie(); }));
    EXPECT_FALSE(cancelled.data(fileNames).has_value());
    EXPECT_EQ(temporary.entryList({"shared-video-*"}, QDir::Dirs), before);
}

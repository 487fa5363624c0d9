// Background recognition of library captures with a scripted engine: the order documents are
// read in, the pause a grab makes, what is remembered across a restart, a damaged stored
// value and the bounded text kept in the metadata.
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/TextRecognition/CaptureOCRProcessor.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Reads each image as the text "words of <name>", the name kept in the image's text key;
// records the order and can hold a reading until told to go on.
struct FakeEngine {
    // Recognition calls in on the queue's thread while the test body looks on from its own, so
    // what both touch during a reading goes through this mutex.
    std::mutex mutex;
    std::condition_variable changed;
    QStringList read;
    bool holding = false;
    // True while a reading is stopped inside `recognise`, which is how a test knows that a
    // document is really under way.
    bool held = false;
    bool starts = true;
    // Read without the lock, so it has to be filled before a processor can run.
    QStringList unopenable;

    CaptureOCRProcessor::Services services() {
        CaptureOCRProcessor::Services s;
        s.startEngine = [this] {
            std::lock_guard lock(mutex);
            return starts;
        };
        s.recognise = [this](const QImage& image) -> std::optional<QString> {
            std::unique_lock lock(mutex);
            const QString name = image.text(QStringLiteral("name"));
            // Announces the hold before waiting. The wait gives up the mutex, which lets release()
            // and readSoFar() in meanwhile; the name is recorded after it, so `read` lists
            // finished readings, not begun ones.
            held = holding;
            changed.notify_all();
            changed.wait(lock, [this] { return !holding; });
            held = false;
            read << name;
            return QStringLiteral("words of ") + name;
        };
        s.openProject = [this](const QString& path) -> std::optional<QImage> {
            if (unopenable.contains(path))
                return std::nullopt;
            // Named after the file, so a project reopened from disk reads the same as the image
            // first queued: a path ending in "old" gives "words of old".
            return imageNamed(QFileInfo(path).fileName());
        };
        // A new serial queue for each call, so two processors in one test do not share one.
        s.queue = Platform::DispatchQueue::makeSerial(QStringLiteral("test recognition"));
        return s;
    }
    QStringList readSoFar() {
        std::lock_guard lock(mutex);
        return read;
    }
    void release() {
        std::lock_guard lock(mutex);
        holding = false;
        changed.notify_all();
    }
    // The recogniser is handed nothing but an image, so the name travels in the image's own text;
    // the pixels do not matter.
    static QImage imageNamed(const QString& name) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setText(QStringLiteral("name"), name);
        return image;
    }
};

QString key() {
    return QString::fromLatin1(CaptureOCRProcessor::kUnprocessedDocumentsKey);
}

class BackgroundRecognition : public ::testing::Test {
protected:
    // Cleared before a test as well as after it: a list left behind by a run that broke off would
    // be loaded by the first processor made here.
    void SetUp() override {
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(key());
        setSwitch(true);
    }
    void TearDown() override {
        VistrelSharedUserDefaults::standardUserDefaults().removeFeatureSwitchOverrides();
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(key());
        // Saving over a damaged value writes this second key, which must not reach the next test
        // either.
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            key() + QStringLiteral(" (damaged)"));
    }
    static void setSwitch(bool on) {
        VistrelSharedUserDefaults::standardUserDefaults().setValue(
            on, QString::fromLatin1(KRVFeatureSwitchingLibraryOCRKey));
    }
    // The contents are never parsed, because the fake engine opens projects by name; the file is
    // there for its metadata. EXPECT is used since gtest's ASSERT needs a function returning void.
    QString file(const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("project");
        return path;
    }
    static std::optional<QString> storedText(const QString& path) {
        return CaptureMetadata::fromFile(path)->ocrText();
    }
    void queue(CaptureOCRProcessor& processor, const QString& name) {
        processor.checkFileForText(file(name), FakeEngine::imageNamed(name));
    }
    // Idle means that nothing is being read, not that the queue is empty: a pause or an engine
    // that does not start leaves files waiting. The time limit turns a hang into a failure.
    static bool idle(CaptureOCRProcessor& processor) {
        return TestSupport::waitUntil([&] { return !processor.isProcessing(); },
                                      std::chrono::seconds(20));
    }

    QTemporaryDir dir;
    // The services capture this object by pointer; as a fixture member it outlives the processors,
    // which are locals of the test bodies.
    FakeEngine engine;
};

TEST_F(BackgroundRecognition,
       DocumentsAreReadOneAfterAnotherInQueueingOrderAndKeptInTheirMetadata) {
    CaptureOCRProcessor processor(engine.services());
    // "a" may already be in reading when "b" and "c" are queued; the order has to hold either way.
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        queue(processor, name);
    ASSERT_TRUE(idle(processor));
    EXPECT_EQ(engine.readSoFar(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(storedText(dir.filePath("c")), QStringLiteral("words of c"));
    EXPECT_TRUE(processor.pendingFiles().isEmpty());
}

TEST_F(BackgroundRecognition, WithTheSwitchOffNothingIsQueuedButFilesOfTheLastRunAreStillRead) {
    {
        // Paused, so "old" is still waiting when the list is saved. The end of the block stands
        // for the quit, and the processor after it for the next start.
        CaptureOCRProcessor first(engine.services());
        first.pauseProcessing();
        queue(first, "old");
        first.saveUnprocessedDocuments();
    }
    setSwitch(false);
    CaptureOCRProcessor processor(engine.services());
    queue(processor, "new");
    // "new" was refused, and "old" came from the saved list. Loading that list starts no reading;
    // the resume below does.
    EXPECT_EQ(processor.pendingFiles(), QStringList{dir.filePath("old")});
    processor.resumeProcessing();
    ASSERT_TRUE(idle(processor));
    EXPECT_EQ(engine.readSoFar(), QStringList{"old"});
    EXPECT_FALSE(storedText(dir.filePath("new")).has_value());
}

TEST_F(BackgroundRecognition, WaitingDocumentsSurviveAQuitAndThisRunsGoFirst) {
    {
        CaptureOCRProcessor first(engine.services());
        first.pauseProcessing();
        queue(first, "one");
        queue(first, "two");
        first.saveUnprocessedDocuments();
        EXPECT_TRUE(engine.readSoFar().isEmpty());
    }
    CaptureOCRProcessor next(engine.services());
    EXPECT_EQ(next.pendingFiles(), (QStringList{dir.filePath("one"), dir.filePath("two")}));
    // Keeps "fresh" from starting the moment it is queued, so the order seen below is the queue's
    // choice and not a matter of timing.
    next.pauseProcessing();
    queue(next, "fresh");
    next.resumeProcessing();
    ASSERT_TRUE(idle(next));
    // "fresh" was queued last but belongs to this run, so it goes ahead of the two remembered
    // files, which keep their own order.
    EXPECT_EQ(engine.readSoFar(), (QStringList{"fresh", "one", "two"}));
    EXPECT_EQ(storedText(dir.filePath("two")), QStringLiteral("words of two"));
}

TEST_F(BackgroundRecognition, AnUnopenableOrFilelessDocumentLeavesTheQueueAndTheRestAreRead) {
    {
        CaptureOCRProcessor first(engine.services());
        first.pauseProcessing();
        queue(first, "gone");
        queue(first, "kept");
        first.saveUnprocessedDocuments();
    }
    // The file exists on disk; it is the opener that gives nothing for it.
    engine.unopenable << dir.filePath("gone");
    CaptureOCRProcessor processor(engine.services());
    processor.pauseProcessing();
    // Here the image is at hand but there is no path to keep its text under, so it is not even
    // recognised: "nofile" is missing from the list read.
    processor.checkFileForText(QString(), FakeEngine::imageNamed("nofile"));
    processor.resumeProcessing();
    ASSERT_TRUE(idle(processor));
    EXPECT_EQ(engine.readSoFar(), QStringList{"kept"});
    EXPECT_TRUE(processor.pendingFiles().isEmpty());
}

TEST_F(BackgroundRecognition, AnEngineThatDoesNotStartKeepsTheDocumentFirstInLine) {
    engine.starts = false;
    CaptureOCRProcessor processor(engine.services());
    queue(processor, "a");
    // The processor comes to rest with a document still waiting, rather than trying the engine
    // over and over; the resume further down makes the next attempt.
    ASSERT_TRUE(idle(processor));
    EXPECT_EQ(processor.pendingFiles(), QStringList{dir.filePath("a")});
    engine.starts = true;
    processor.resumeProcessing();
    ASSERT_TRUE(idle(processor));
    EXPECT_EQ(engine.readSoFar(), QStringList{"a"});
}

TEST_F(BackgroundRecognition, APauseLetsTheRunningDocumentFinishAndStartsNoOtherUntilResumed) {
    // Set before the first document is queued, so that its reading is sure to be held.
    engine.holding = true;
    CaptureOCRProcessor processor(engine.services());
    queue(processor, "running");
    queue(processor, "waiting");
    // Without this wait the pause could come before "running" has started, and then nothing would
    // be read at all.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            std::lock_guard lock(engine.mutex);
            return engine.held;
        },
        std::chrono::seconds(20)));
    // Paused before the release; the other way round, "waiting" could start in between.
    processor.pauseProcessing();
    engine.release();
    ASSERT_TRUE(idle(processor));
    EXPECT_EQ(engine.readSoFar(), QStringList{"running"});
    EXPECT_EQ(processor.pendingFiles(), QStringList{dir.filePath("waiting")});
    processor.resumeProcessing();
    ASSERT_TRUE(idle(processor));
    EXPECT_EQ(engine.readSoFar(), (QStringList{"running", "waiting"}));
}

TEST_F(BackgroundRecognition, ADamagedStoredValueIsKeptAndNothingIsQueuedFromIt) {
    // Bytes that are no archive, a value of the wrong type, and empty bytes.
    const QList<QVariant> damaged = {QByteArray("not an archive at all"),
                                     QStringLiteral("a string"), QByteArray()};
    for (const QVariant& value : damaged) {
        // Stored before the processor is made, since the list is loaded on construction.
        Platform::UserDefaults::standardUserDefaults().setObject(value, key());
        CaptureOCRProcessor processor(engine.services());
        EXPECT_TRUE(processor.pendingFiles().isEmpty());
        // Loading leaves the unreadable value where it was; it moves to the second key when the
        // list is saved.
        EXPECT_EQ(Platform::UserDefaults::standardUserDefaults().objectForKey(key()), value);
        queue(processor, "after");
        ASSERT_TRUE(idle(processor));
        // The quit writes the list afresh and keeps the damaged value aside.
        processor.saveUnprocessedDocuments();
        EXPECT_EQ(Platform::UserDefaults::standardUserDefaults().objectForKey(
                      key() + QStringLiteral(" (damaged)")),
                  value);
    }
    // One "after" for each of the three values: a damaged list does not keep new documents from
    // being read.
    EXPECT_EQ(engine.readSoFar(), (QStringList{"after", "after", "after"}));
}

// A file remembered from the last run is opened on the recognition thread: its background,
// without annotations; a file that is no project gives nothing.
TEST(RememberedProject, OpensOffTheMainThreadToItsBackgroundImage) {
    QuorbitDocument::registerAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Shot.vistproj"));
    {
        auto document = std::make_shared<ImageDocument>();
        QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(20, 200, 90));
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(120, 80)));
        document->setCanvasSize(QSizeF(120, 80));
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
            << error.message.toStdString();
    }
    // The right extension with the wrong contents, so it is the contents that must be rejected.
    const QString damaged = dir.filePath(QStringLiteral("Damaged.vistproj"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a project");
    file.close();
    // The real opener, not the fake one, called on a plain thread as the recognition queue would
    // call it.
    const auto open = CaptureOCRProcessor::defaultServices().openProject;
    std::optional<QImage> good, bad, missing;
    std::thread reader([&] {
        good = open(path);
        bad = open(damaged);
        missing = open(dir.filePath(QStringLiteral("Gone.vistproj")));
    });
    // Joined before the checks, so the three results are complete and no longer shared between
    // threads.
    reader.join();
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->size(), QSize(120, 80));
    // The middle of the 120 by 80 image. The colour is opaque, so premultiplied storage gives it
    // back exactly.
    EXPECT_EQ(good->pixelColor(60, 40), QColor(20, 200, 90));
    EXPECT_FALSE(bad.has_value());
    EXPECT_FALSE(missing.has_value());
}

// The limit counts bytes, not characters: 1024 two-byte letters or 512 four-byte ones make 2048.
// With 2000 x, a space and 100 y, the limit falls among the y, so the cut goes back to the space
// and leaves 2000. A single word longer than the limit has no space to go back to and is cut
// between letters.
TEST(StoredRecognisedText, IsCutToTwoKilobytesOfUtf8AtAWordBoundary) {
    const QString eacute = QString::fromUtf8("\xc3\xa9");
    struct Case {
        const char* name;
        QString text;
        QString expected; // empty: checked by the rules alone
    } cases[] = {
        {"short, white space collapsed", QStringLiteral("  two\n\twords  "),
         QStringLiteral("two words")},
        {"exactly the limit", QString(2048, QLatin1Char('x')), QString(2048, QLatin1Char('x'))},
        {"space right at the limit", QString(2048, QLatin1Char('x')) + QStringLiteral(" tail"),
         QString(2048, QLatin1Char('x'))},
        {"cut back to the last space",
         QString(2000, QLatin1Char('x')) + QStringLiteral(" ") + QString(100, QLatin1Char('y')),
         QString(2000, QLatin1Char('x'))},
        {"two-byte letters in words", (eacute.repeated(5) + QStringLiteral(" ")).repeated(400), {}},
        {"one word of two-byte letters", eacute.repeated(2000), eacute.repeated(1024)},
        {"one word of four-byte letters", QString::fromUtf8("\xf0\x9f\x98\x80").repeated(1000),
         QString::fromUtf8("\xf0\x9f\x98\x80").repeated(512)},
    };
    // The case without an expected text has words of five two-byte letters, 11 bytes with the
    // space. 186 of them end at byte 2045 and the next would pass 2048, so the cut belongs after
    // the 186th.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stored = CaptureOCRProcessor::storedText(c.text);
        const QByteArray utf8 = stored.toUtf8();
        EXPECT_LE(utf8.size(), 2048);
        EXPECT_EQ(QString::fromUtf8(utf8).toUtf8(), utf8);
        // A letter cut in half would decode to a replacement character, and the result would no
        // longer be the beginning of the collapsed text.
        EXPECT_TRUE(c.text.simplified().startsWith(stored));
        // Without an expected text, the character after the cut must be a space, which shows that
        // no word was split.
        if (!c.expected.isEmpty())
            EXPECT_EQ(stored, c.expected);
        else
            EXPECT_TRUE(c.text.simplified().mid(stored.size()).startsWith(QLatin1Char(' ')));
    }
}

} // namespace

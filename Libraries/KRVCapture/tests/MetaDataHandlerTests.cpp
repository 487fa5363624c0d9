// The recording's metadata handlers: what each makes of its samples, read back through the
// library's own reader, and the recording's metadata fed with recorded desktop events.
#include "Libraries/KRVCapture/CaptureHandlers.h"
#include "Libraries/KRVCapture/RecordingMetaData.h"
#include "Libraries/KRVMetaData/MetaDataReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

using namespace KRVCapture;
using Platform::Display::InputEvent;
namespace Streams = KRVCapture::MetaDataStreams;

namespace {

template <typename T> struct Entry {
    double time;
    T value;
    bool operator==(const Entry&) const = default;
};

template <typename T> class Collect final : public KRVMetaData::DataStreamObserver<T> {
public:
    bool dataRead(double time, const T& value) override {
        entries.push_back({time, value});
        return true;
    }
    std::vector<Entry<T>> entries;
};

// The entries of one stream of the map, read as the editor reads them; fails the test when
// the stream is missing or its header is not the library's.
template <typename T>
std::vector<Entry<T>> entriesOf(const KRVMetaData::MetaDataMap& streams,
                                const KRVMetaData::uuid& id) {
    const auto found = streams.find(id);
    if (found == streams.end()) {
        ADD_FAILURE() << "no stream " << id;
        return {};
    }
    std::istringstream in(found->second);
    Collect<T> collect;
    EXPECT_TRUE(KRVMetaData::MetaDataReader<T>().parseStream(&collect, in, 0, found->second.size()))
        << id;
    KRVMetaData::MetaDataHeader header;
    EXPECT_TRUE(KRVMetaData::parseMetaDataHeader(found->second, &header));
    EXPECT_EQ(header.entrySize, KRVMetaData::metaDataFixedEntrySize<T>()) << id;
    return collect.entries;
}

template <typename Handler> KRVMetaData::MetaDataMap streamsOf(const Handler& handler) {
    KRVMetaData::MetaDataMap streams;
    handler.addStreams(streams);
    return streams;
}

InputEvent event(InputEvent::Kind kind) {
    InputEvent made;
    made.kind = kind;
    return made;
}
InputEvent moved(int x, int y) {
    InputEvent made = event(InputEvent::Kind::PointerMoved);
    made.position = {x, y};
    return made;
}
InputEvent button(bool pressed, quint32 number, int x, int y) {
    InputEvent made =
        event(pressed ? InputEvent::Kind::ButtonPressed : InputEvent::Kind::ButtonReleased);
    made.detail = number;
    made.position = {x, y};
    return made;
}
InputEvent key(bool pressed, quint32 keySym) {
    InputEvent made = event(pressed ? InputEvent::Kind::KeyPressed : InputEvent::Kind::KeyReleased);
    made.keySym = keySym;
    return made;
}
InputEvent window(const char* className, const char* title) {
    InputEvent made = event(InputEvent::Kind::ActiveWindowChanged);
    made.window = 0x400001;
    made.windowClass = QString::fromLatin1(className);
    made.windowTitle = QString::fromLatin1(title);
    return made;
}

// The engine's factories with no capture handler of their own: the metadata alone.
template <typename Base> class MetaDataOnly : public Base {
public:
    MP4CaptureHandler* createScreenCaptureHandler(const CaptureOptions&) override {
        return nullptr;
    }
    MP4CaptureHandler* createSystemAudioCaptureHandler(const CaptureOptions&) override {
        return nullptr;
    }
    MP4CaptureHandler* createCameraCaptureHandler(const CaptureOptions&) override {
        return nullptr;
    }
};
using DefaultFactory = MetaDataOnly<DefaultMetaDataCaptureHandlerFactory>;

constexpr quint32 kShiftL = 0xffe1, kControlR = 0xffe4, kSuperL = 0xffeb, kAltGr = 0xfe03;

} // namespace

TEST(CursorActionHandler, EachButtonEventBecomesItsActionAndTheWheelCountsItsStepsOnce) {
    struct Case {
        std::uint32_t button;
        bool pressed;
        std::optional<std::uint32_t> action;
    };
    const Case cases[] = {
        {1, true, 1u},
        {1, false, 1u | Streams::kButtonReleased},
        {2, true, 2u},
        {3, false, 3u | Streams::kButtonReleased},
        {4, true, 4u},            // wheel up: a step
        {4, false, std::nullopt}, // its release is no second step
        {7, true, 7u},
        {7, false, std::nullopt},
        {8, true, 8u},  // a side button
        {12, true, 8u}, // further buttons share the last number
        {12, false, 8u | Streams::kButtonReleased},
        {0, true, std::nullopt}, // no button
    };
    CursorActionHandler handler("CursorAction");
    std::vector<Entry<std::uint32_t>> expected;
    double time = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << (c.pressed ? " down" : " up"));
        EXPECT_EQ(CursorActionHandler::actionFor(c.button, c.pressed), c.action);
        handler.sample(time, c.button, c.pressed);
        if (c.action)
            expected.push_back({time, *c.action});
        time += 0.25;
    }
    EXPECT_EQ(entriesOf<std::uint32_t>(streamsOf(handler), Streams::cursorAction()), expected);
}

TEST(KeyStrokeHandler, KeysCarryTheModifiersHeldBeforeThemAndReleasesAreMarked) {
    struct Case {
        quint32 keySym;
        bool pressed;
        std::optional<KRVMetaData::KeyStroke> stroke;
    };
    const std::uint32_t up = Streams::kKeyReleased;
    const Case cases[] = {
        {0x61, true, KRVMetaData::KeyStroke(0x61, 0)}, // a
        {0x61, false, KRVMetaData::KeyStroke(0x61, up)},
        {kShiftL, true, KRVMetaData::KeyStroke(kShiftL, 0)}, // the modifier itself: none before
        {0x61, true, KRVMetaData::KeyStroke(0x61, Streams::kShift)},
        {kControlR, true, KRVMetaData::KeyStroke(kControlR, Streams::kShift)},
        {0xff0d, true, KRVMetaData::KeyStroke(0xff0d, Streams::kShift | Streams::kControl)},
        {kShiftL, false, KRVMetaData::KeyStroke(kShiftL, Streams::kShift | Streams::kControl | up)},
        {0x62, true, KRVMetaData::KeyStroke(0x62, Streams::kControl)},
        {kControlR, false, KRVMetaData::KeyStroke(kControlR, Streams::kControl | up)},
        {kSuperL, true, KRVMetaData::KeyStroke(kSuperL, 0)},
        {kAltGr, true, KRVMetaData::KeyStroke(kAltGr, Streams::kSuper)},
        {0x63, true, KRVMetaData::KeyStroke(0x63, Streams::kSuper | Streams::kAlt)},
        {0, true, std::nullopt}, // a keycode without a keysym
        {kSuperL, false, KRVMetaData::KeyStroke(kSuperL, Streams::kSuper | Streams::kAlt | up)},
        {kAltGr, false, KRVMetaData::KeyStroke(kAltGr, Streams::kAlt | up)},
        {0x64, true, KRVMetaData::KeyStroke(0x64, 0)}, // every modifier let go
    };
    KeyStrokeHandler handler("KeyStroke");
    std::vector<Entry<KRVMetaData::KeyStroke>> expected;
    double time = 1.0;
    for (const Case& c : cases) {
        handler.sample(time, c.keySym, c.pressed);
        if (c.stroke)
            expected.push_back({time, *c.stroke});
        time += 0.1;
    }
    EXPECT_EQ(entriesOf<KRVMetaData::KeyStroke>(streamsOf(handler), Streams::keyStroke()),
              expected);
}

TEST(FrontMostWindowHandler, EachStreamTakesAnEntryOnlyWhenItsOwnValueChanges) {
    FrontMostWindowHandler handler("FrontMostWindow");
    handler.sample(0.0, "PatternWindow", "Pattern");
    handler.sample(0.5, "PatternWindow", "Pattern");     // the same again: nothing
    handler.sample(1.0, "PatternWindow", "Other title"); // only the title
    handler.sample(1.5, "Openbox", "Other title");       // only the class
    handler.sample(2.0, "", "");                         // no active window
    const auto streams = streamsOf(handler);
    EXPECT_EQ(
        entriesOf<std::string>(streams, Streams::frontMostApplication()),
        (std::vector<Entry<std::string>>{{0.0, "PatternWindow"}, {1.5, "Openbox"}, {2.0, ""}}));
    EXPECT_EQ(entriesOf<std::string>(streams, Streams::frontMostWindowTitle()),
              (std::vector<Entry<std::string>>{{0.0, "Pattern"}, {1.0, "Other title"}, {2.0, ""}}));
}

TEST(CursorLocationHandler, APointerThatStaysPutAddsNothingAndTimeNeverRunsBackwards) {
    CursorLocationHandler handler("CursorLocation");
    handler.sample(0.0, {10, 20});
    handler.sample(0.1, {10, 20});
    handler.sample(0.2, {11, 20});
    handler.sample(0.15, {12, 21}); // a sample stamped behind the last keeps the stream in order
    handler.sample(0.3, {-5, 400}); // outside the frame is where the pointer was
    EXPECT_EQ(entriesOf<KRVMetaData::Point>(streamsOf(handler), Streams::cursorLocation()),
              (std::vector<Entry<KRVMetaData::Point>>{
                  {0.0, {10, 20}}, {0.2, {11, 20}}, {0.2, {12, 21}}, {0.3, {-5, 400}}}));
}

TEST(MetaDataCaptureHandler, AHandlerThatHeardNothingStillGivesItsStreamAndDiscardForgetsAll) {
    KeyStrokeHandler keys("KeyStroke");
    EXPECT_TRUE(entriesOf<KRVMetaData::KeyStroke>(streamsOf(keys), Streams::keyStroke()).empty());
    keys.sample(0.5, 0x61, true);
    ASSERT_EQ(entriesOf<KRVMetaData::KeyStroke>(streamsOf(keys), Streams::keyStroke()).size(), 1u);
    keys.discard();
    EXPECT_TRUE(streamsOf(keys).empty());
}

TEST(DefaultMetaDataCaptureHandlerFactory, GivesEveryHandlerAndAPlainFactoryNone) {
    DefaultFactory factory;
    const QRect region(100, 50, 640, 360);
    const auto scale = factory.createRecordingScaleFactorFile(region, 2.0, "RecordingScaleFactor");
    const auto area = factory.createRecordingRegionFile(region, "RecordingRegion");
    const auto facts = factory.createSystemDataFile({"Linux", "X11"}, "SystemData");
    ASSERT_TRUE(scale && area && facts);
    EXPECT_EQ(entriesOf<double>(streamsOf(*scale), KRVMetaData::recordingScaleUUID()),
              (std::vector<Entry<double>>{{0.0, 2.0}}));
    EXPECT_EQ(entriesOf<KRVMetaData::Rect>(streamsOf(*area), Streams::recordingRegion()),
              (std::vector<Entry<KRVMetaData::Rect>>{{0.0, {100, 50, 640, 360}}}));
    EXPECT_EQ(entriesOf<KRVMetaData::StringList>(streamsOf(*facts), Streams::systemData()),
              (std::vector<Entry<KRVMetaData::StringList>>{{0.0, {"Linux", "X11"}}}));
    EXPECT_TRUE(
        factory.createFrontMostWindowHandler("a") && factory.createCursorLocationHandler("b") &&
        factory.createCursorActionHandler("c") && factory.createKeyStrokeHandler("d") &&
        factory.createRecordingCutTimeHandler("e") && factory.createPresentationDataHandler("f"));

    MetaDataOnly<CaptureHandlerFactory> plain;
    RecordingMetaData none(plain, region, QSize(640, 360), 1.0, true);
    EXPECT_FALSE(none.wantsInput());
    EXPECT_TRUE(none.streams().empty());
}

TEST(RecordingMetaData, ThePointerLandsInTheMoviesPixels) {
    DefaultFactory factory;
    struct Case {
        QRect region;
        QSize movie;
        QPoint root;
        KRVMetaData::Point expected;
    };
    const Case cases[] = {
        {{0, 0, 640, 360}, {640, 360}, {0, 0}, {0, 0}},
        {{100, 100, 640, 360}, {640, 360}, {200, 360}, {100, 260}},
        {{100, 100, 640, 360}, {320, 180}, {200, 360}, {50, 130}},      // scaled to half
        {{100, 100, 640, 360}, {1280, 720}, {101, 101}, {2, 2}},        // scaled to double
        {{100, 100, 640, 360}, {640, 360}, {50, 90}, {-50, -10}},       // left of and above it
        {{100, 100, 640, 360}, {320, 180}, {99, 99}, {-1, -1}},         // rounded down, not to 0
        {{1920, 0, 1280, 1024}, {1280, 1024}, {2000, 1023}, {80, 1023}} // a second screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.root.x() << "," << c.root.y());
        RecordingMetaData metaData(factory, c.region, c.movie, 1.0, true);
        EXPECT_EQ(metaData.moviePoint(c.root), c.expected);
    }
}

TEST(RecordingMetaData, RecordedDesktopEventsBecomeEveryStreamAndPausesKeepOnlyTheWindow) {
    DefaultFactory factory;
    RecordingMetaData metaData(factory, QRect(100, 100, 640, 360), QSize(640, 360), 1.0, true);
    ASSERT_TRUE(metaData.wantsInput());
    // A session as the desktop reported it: the time is the recording's, nullopt while paused.
    const std::vector<std::pair<std::optional<double>, InputEvent>> session = {
        {0.0, window("PatternWindow", "Pattern")},
        {0.2, moved(150, 150)},
        {0.4, moved(300, 250)},
        {0.5, button(true, 1, 300, 250)},
        {0.6, button(false, 1, 302, 251)},
        {0.8, key(true, 0x61)},
        {0.9, key(false, 0x61)},
        {std::nullopt, moved(500, 400)},              // paused: the pointer is not followed,
        {std::nullopt, key(true, 0x62)},              // nor the keys,
        {std::nullopt, window("Openbox", "Desktop")}, // but the window is kept for the resume
        {std::nullopt, window("xterm", "Terminal")},
    };
    for (const auto& [seconds, happened] : session)
        metaData.inputEvent(happened, seconds);
    metaData.resumed(1.0, 2.5);
    metaData.inputEvent(moved(110, 120), 1.2);

    const KRVMetaData::MetaDataMap streams = metaData.streams();
    std::vector<KRVMetaData::uuid> ids;
    for (const auto& [id, bytes] : streams)
        ids.push_back(id);
    std::vector<KRVMetaData::uuid> expectedIds = {Streams::cursorAction(),
                                                  Streams::cursorLocation(),
                                                  Streams::cutTime(),
                                                  Streams::keyStroke(),
                                                  Streams::recordingRegion(),
                                                  Streams::frontMostApplication(),
                                                  Streams::frontMostWindowTitle(),
                                                  KRVMetaData::recordingScaleUUID(),
                                                  Streams::presentationData(),
                                                  Streams::systemData()};
    std::sort(expectedIds.begin(), expectedIds.end());
    EXPECT_EQ(ids, expectedIds);

    EXPECT_EQ(entriesOf<KRVMetaData::Point>(streams, Streams::cursorLocation()),
              (std::vector<Entry<KRVMetaData::Point>>{
                  {0.2, {50, 50}}, {0.4, {200, 150}}, {0.6, {202, 151}}, {1.2, {10, 20}}}));
    EXPECT_EQ(entriesOf<std::uint32_t>(streams, Streams::cursorAction()),
              (std::vector<Entry<std::uint32_t>>{{0.5, 1u}, {0.6, 1u | Streams::kButtonReleased}}));
    EXPECT_EQ(entriesOf<KRVMetaData::KeyStroke>(streams, Streams::keyStroke()),
              (std::vector<Entry<KRVMetaData::KeyStroke>>{{0.8, {0x61, 0}},
                                                          {0.9, {0x61, Streams::kKeyReleased}}}));
    EXPECT_EQ(entriesOf<std::string>(streams, Streams::frontMostApplication()),
              (std::vector<Entry<std::string>>{{0.0, "PatternWindow"}, {1.0, "xterm"}}));
    EXPECT_EQ(entriesOf<double>(streams, Streams::cutTime()),
              (std::vector<Entry<double>>{{1.0, 2.5}}));
    EXPECT_EQ(entriesOf<KRVMetaData::Rect>(streams, Streams::recordingRegion()),
              (std::vector<Entry<KRVMetaData::Rect>>{{0.0, {100, 100, 640, 360}}}));
    EXPECT_TRUE(entriesOf<KRVMetaData::StringList>(streams, Streams::presentationData()).empty());

    metaData.discard();
    EXPECT_TRUE(metaData.streams().empty());
}

TEST(RecordingMetaData, WithTheMetadataOffOnlyTheScaleIsWrittenAndNothingListens) {
    DefaultFactory factory;
    RecordingMetaData metaData(factory, QRect(0, 0, 640, 360), QSize(1280, 720), 2.0, false);
    EXPECT_FALSE(metaData.wantsInput());
    metaData.inputEvent(key(true, 0x61), 0.5);
    const auto streams = metaData.streams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(entriesOf<double>(streams, KRVMetaData::recordingScaleUUID()),
              (std::vector<Entry<double>>{{0.0, 2.0}}));
}

#pragma once

#include "Libraries/KRVMetaData/MetaDataEncoding.h"
#include "Libraries/KRVMetaData/MetaDataParser.h"
#include "Libraries/KRVMetaData/Uuid.h"
#include "Libraries/KRVMetaData/ValueTypes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace KRVCapture {

// Which stream of the recording's metadata carries what. Every time is the recording's own
// (seconds of recorded picture, pauses left out).
namespace MetaDataStreams {
// uint32, one per button event: the button (1 left, 2 middle, 3 right, 4 to 7 the wheel up,
// down, left, right, 8 on further buttons) with kButtonReleased for a release. The wheel's
// steps are presses alone.
KRVMetaData::uuid cursorAction();
inline constexpr std::uint32_t kButtonReleased = 0x100;
// Point: the pointer's hot spot in the movie's pixels from its top-left corner; outside the
// frame when the pointer is.
KRVMetaData::uuid cursorLocation();
// double, at each resume: the seconds of the pause that the recording's time leaves out.
KRVMetaData::uuid cutTime();
// KeyStroke: `a` the key's keysym (its first group and level), `b` the modifiers held before
// it (kShift, kControl, kAlt, kSuper) with kKeyReleased for a release.
KRVMetaData::uuid keyStroke();
inline constexpr std::uint32_t kShift = 1, kControl = 2, kAlt = 4, kSuper = 8;
inline constexpr std::uint32_t kKeyReleased = 0x100;
// Rect, once at 0: the recorded area of the root in native pixels (x, y, width, height).
KRVMetaData::uuid recordingRegion();
// string: the active window's WM_CLASS class, and its title, at each change.
KRVMetaData::uuid frontMostApplication();
KRVMetaData::uuid frontMostWindowTitle();
// list of strings: what a presentation showed.
KRVMetaData::uuid presentationData();
// list of strings, once at 0: facts about the system.
KRVMetaData::uuid systemData();
} // namespace MetaDataStreams

// One or more streams of a recording's metadata, held in memory until the movie is finished
// and appended to it: nothing of them (keys among them) reaches the disk outside the
// recording's own file. Samples arrive on the input's thread; the streams are read on the
// engine's.
class MetaDataCaptureHandler {
public:
    explicit MetaDataCaptureHandler(std::string name) : m_name(std::move(name)) {}
    virtual ~MetaDataCaptureHandler();
    MetaDataCaptureHandler(const MetaDataCaptureHandler&) = delete;
    MetaDataCaptureHandler& operator=(const MetaDataCaptureHandler&) = delete;

    const std::string& name() const { return m_name; }
    // Every stream: its header and its entries (a header alone when nothing happened).
    void addStreams(KRVMetaData::MetaDataMap& streams) const;
    // Forgets every entry, the memory they were held in overwritten first.
    void discard();

protected:
    // A new stream of this handler, with its header.
    template <typename T> int addStream(const KRVMetaData::uuid& id);
    // One entry; a time before the stream's last is moved up to it, so the stream stays
    // in ascending time.
    template <typename T> void record(int stream, double time, const T& value);

private:
    struct Stream {
        KRVMetaData::uuid id;
        std::string bytes;
        double lastTime = 0;
    };
    std::string m_name;
    mutable std::mutex m_mutex;
    std::vector<Stream> m_streams;
};

// The active window's class and title, at each change of either.
class FrontMostWindowHandler : public MetaDataCaptureHandler {
public:
    explicit FrontMostWindowHandler(std::string name);
    void sample(double time, const std::string& className, const std::string& title);

private:
    int m_class = 0, m_title = 0;
    std::optional<std::string> m_lastClass, m_lastTitle;
};

// The pointer's place in the movie's pixels, at each move.
class CursorLocationHandler : public MetaDataCaptureHandler {
public:
    explicit CursorLocationHandler(std::string name);
    void sample(double time, KRVMetaData::Point moviePixels);

private:
    int m_stream = 0;
    std::optional<KRVMetaData::Point> m_last;
};

// The buttons pressed and released.
class CursorActionHandler : public MetaDataCaptureHandler {
public:
    explicit CursorActionHandler(std::string name);
    void sample(double time, std::uint32_t button, bool pressed);
    static std::optional<std::uint32_t> actionFor(std::uint32_t button, bool pressed);

private:
    int m_stream = 0;
};

// The keys pressed and released, with the modifiers held.
class KeyStrokeHandler : public MetaDataCaptureHandler {
public:
    explicit KeyStrokeHandler(std::string name);
    void sample(double time, std::uint32_t keySym, bool pressed);

private:
    int m_stream = 0;
    std::uint32_t m_modifiers = 0;
};

// Where the recording was paused: the join and the time the pause left out.
class RecordingCutTimeHandler : public MetaDataCaptureHandler {
public:
    explicit RecordingCutTimeHandler(std::string name);
    void sample(double time, double secondsLeftOut);

private:
    int m_stream = 0;
};

// A stream of one entry at the recording's start.
class MetaDataFileHandler : public MetaDataCaptureHandler {
public:
    template <typename T>
    MetaDataFileHandler(std::string name, const KRVMetaData::uuid& id, const T& value)
        : MetaDataCaptureHandler(std::move(name)) {
        record<T>(addStream<T>(id), 0.0, value);
    }
};

// What a presentation showed while it was recorded. Nothing on this system's desktops tells
// it (no presentation program reports its slides), so its stream holds no entries unless a
// caller samples it.
class KRVMPresentationDataHandler : public MetaDataCaptureHandler {
public:
    // The folder is where the engine of the other platform kept its stream; here the stream
    // is held in memory like every other.
    static std::shared_ptr<KRVMPresentationDataHandler> create(const std::string& folder,
                                                               const std::string& name);
    explicit KRVMPresentationDataHandler(std::string name);
    void sample(double time, const KRVMetaData::StringList& shown);

private:
    int m_stream = 0;
};

template <typename T> int MetaDataCaptureHandler::addStream(const KRVMetaData::uuid& id) {
    std::ostringstream header;
    KRVMetaData::MetaDataHeader fields;
    fields.id = id;
    fields.version = KRVMetaData::currentVersionForUUID(id);
    fields.entrySize = KRVMetaData::metaDataFixedEntrySize<T>();
    KRVMetaData::writeMetaDataHeader(header, fields);
    std::lock_guard lock(m_mutex);
    m_streams.push_back({id, header.str(), 0});
    return int(m_streams.size()) - 1;
}

template <typename T> void MetaDataCaptureHandler::record(int stream, double time, const T& value) {
    std::lock_guard lock(m_mutex);
    Stream& into = m_streams[std::size_t(stream)];
    time = std::max(time, into.lastTime);
    into.lastTime = time;
    std::ostringstream entry;
    KRVMetaData::metaDataWrite<T>(time, value, &entry);
    into.bytes += entry.str();
}

} // namespace KRVCapture

#include "Libraries/KRVCapture/MetaDataCaptureHandlers.h"

#include <algorithm>

namespace KRVCapture {

namespace MetaDataStreams {

namespace {
// The library's table names every stream by its fourth byte.
KRVMetaData::uuid tableId(std::uint8_t byte3) {
    for (const KRVMetaData::KnownStream& row : KRVMetaData::knownStreams())
        if (row.id.bytes[3] == byte3)
            return row.id;
    return {};
}
} // namespace

KRVMetaData::uuid cursorAction() {
    return tableId(0xef);
}
KRVMetaData::uuid cursorLocation() {
    return tableId(0xf2);
}
KRVMetaData::uuid cutTime() {
    return tableId(0xf3);
}
KRVMetaData::uuid keyStroke() {
    return tableId(0xf5);
}
KRVMetaData::uuid recordingRegion() {
    return tableId(0xf6);
}
KRVMetaData::uuid frontMostApplication() {
    return tableId(0xf8);
}
KRVMetaData::uuid frontMostWindowTitle() {
    return tableId(0xf9);
}
KRVMetaData::uuid presentationData() {
    return tableId(0x00);
}
KRVMetaData::uuid systemData() {
    return tableId(0xfc);
}

} // namespace MetaDataStreams

// MetaDataCaptureHandler

MetaDataCaptureHandler::~MetaDataCaptureHandler() {
    discard();
}

void MetaDataCaptureHandler::addStreams(KRVMetaData::MetaDataMap& streams) const {
    std::lock_guard lock(m_mutex);
    for (const Stream& stream : m_streams)
        streams[stream.id] = stream.bytes;
}

void MetaDataCaptureHandler::discard() {
    std::lock_guard lock(m_mutex);
    for (Stream& stream : m_streams) {
        // Keys are among the entries: their bytes do not stay behind in freed memory.
        std::fill(stream.bytes.begin(), stream.bytes.end(), '\0');
        stream.bytes.clear();
        stream.bytes.shrink_to_fit();
    }
    m_streams.clear();
}

// FrontMostWindowHandler

FrontMostWindowHandler::FrontMostWindowHandler(std::string name)
    : MetaDataCaptureHandler(std::move(name)),
      m_class(addStream<std::string>(MetaDataStreams::frontMostApplication())),
      m_title(addStream<std::string>(MetaDataStreams::frontMostWindowTitle())) {}

void FrontMostWindowHandler::sample(double time, const std::string& className,
                                    const std::string& title) {
    if (m_lastClass != className) {
        record(m_class, time, className);
        m_lastClass = className;
    }
    if (m_lastTitle != title) {
        record(m_title, time, title);
        m_lastTitle = title;
    }
}

// CursorLocationHandler

CursorLocationHandler::CursorLocationHandler(std::string name)
    : MetaDataCaptureHandler(std::move(name)),
      m_stream(addStream<KRVMetaData::Point>(MetaDataStreams::cursorLocation())) {}

void CursorLocationHandler::sample(double time, KRVMetaData::Point moviePixels) {
    if (m_last == moviePixels)
        return;
    record(m_stream, time, moviePixels);
    m_last = moviePixels;
}

// CursorActionHandler

CursorActionHandler::CursorActionHandler(std::string name)
    : MetaDataCaptureHandler(std::move(name)),
      m_stream(addStream<std::uint32_t>(MetaDataStreams::cursorAction())) {}

std::optional<std::uint32_t> CursorActionHandler::actionFor(std::uint32_t button, bool pressed) {
    if (button == 0)
        return std::nullopt;
    const bool wheel = button >= 4 && button <= 7;
    if (wheel && !pressed)
        return std::nullopt; // a wheel's step is its press; the release says nothing more
    const std::uint32_t which = std::min<std::uint32_t>(button, 8);
    return pressed ? which : which | MetaDataStreams::kButtonReleased;
}

void CursorActionHandler::sample(double time, std::uint32_t button, bool pressed) {
    if (const auto action = actionFor(button, pressed))
        record(m_stream, time, *action);
}

// KeyStrokeHandler

namespace {
// The modifier a keysym holds down, 0 for other keys.
std::uint32_t modifierOf(std::uint32_t keySym) {
    switch (keySym) {
    case 0xffe1: // Shift_L
    case 0xffe2: // Shift_R
        return MetaDataStreams::kShift;
    case 0xffe3: // Control_L
    case 0xffe4: // Control_R
        return MetaDataStreams::kControl;
    case 0xffe9: // Alt_L
    case 0xffea: // Alt_R
    case 0xfe03: // ISO_Level3_Shift (AltGr)
        return MetaDataStreams::kAlt;
    case 0xffeb: // Super_L
    case 0xffec: // Super_R
        return MetaDataStreams::kSuper;
    default:
        return 0;
    }
}
} // namespace

KeyStrokeHandler::KeyStrokeHandler(std::string name)
    : MetaDataCaptureHandler(std::move(name)),
      m_stream(addStream<KRVMetaData::KeyStroke>(MetaDataStreams::keyStroke())) {}

void KeyStrokeHandler::sample(double time, std::uint32_t keySym, bool pressed) {
    if (keySym == 0)
        return;
    const std::uint32_t held = m_modifiers;
    if (const std::uint32_t modifier = modifierOf(keySym))
        m_modifiers = pressed ? m_modifiers | modifier : m_modifiers & ~modifier;
    record(m_stream, time,
           KRVMetaData::KeyStroke(keySym, held | (pressed ? 0 : MetaDataStreams::kKeyReleased)));
}

// RecordingCutTimeHandler

RecordingCutTimeHandler::RecordingCutTimeHandler(std::string name)
    : MetaDataCaptureHandler(std::move(name)),
      m_stream(addStream<double>(MetaDataStreams::cutTime())) {}

void RecordingCutTimeHandler::sample(double time, double secondsLeftOut) {
    record(m_stream, time, secondsLeftOut);
}

// KRVMPresentationDataHandler

std::shared_ptr<KRVMPresentationDataHandler>
KRVMPresentationDataHandler::create(const std::string&, const std::string& name) {
    return std::make_shared<KRVMPresentationDataHandler>(name);
}

KRVMPresentationDataHandler::KRVMPresentationDataHandler(std::string name)
    : MetaDataCaptureHandler(std::move(name)),
      m_stream(addStream<KRVMetaData::StringList>(MetaDataStreams::presentationData())) {}

void KRVMPresentationDataHandler::sample(double time, const KRVMetaData::StringList& shown) {
    record(m_stream, time, shown);
}

} // namespace KRVCapture

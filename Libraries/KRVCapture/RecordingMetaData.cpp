/*
 * Gathers what happens around a recording, such as pointer, keys, windows and pauses, as metadata
 * streams beside the movie. The constructor asks the factory for handlers, inputEvent and resumed
 * feed them under one mutex, and streams collects their content into one map. Handlers the factory
 * declines stay null and are skipped. The destructor discards the handlers, so streams has to be
 * called before the object goes.
 */
#include "Libraries/KRVCapture/RecordingMetaData.h"

#include <cmath>

namespace KRVCapture {

using Platform::Display::InputEvent;

RecordingMetaData::RecordingMetaData(CaptureHandlerFactory& factory, QRect region,
                                     QSize moviePixels, double scale, bool withInput)
    : m_region(region), m_movie(moviePixels) {
    // Lists a handler for streams and discard, and returns it with its own type so that a member
    // can feed it. A null passes through unlisted.
    const auto keep = [this](auto handler) {
        if (handler)
            m_handlers.push_back(handler);
        return handler;
    };
    keep(factory.createRecordingScaleFactorFile(region, scale, "RecordingScaleFactor"));
    // Without input only the scale is recorded, the members below stay null and wantsInput is
    // false.
    if (!withInput)
        return;
    m_frontMost = keep(factory.createFrontMostWindowHandler("FrontMostWindow"));
    keep(factory.createPresentationDataHandler("PresentationData"));
    m_location = keep(factory.createCursorLocationHandler("CursorLocation"));
    m_action = keep(factory.createCursorActionHandler("CursorAction"));
    m_keys = keep(factory.createKeyStrokeHandler("KeyStroke"));
    keep(factory.createRecordingRegionFile(region, "RecordingRegion"));
    keep(factory.createSystemDataFile({}, "SystemData"));
    m_cuts = keep(factory.createRecordingCutTimeHandler("RecordingCutTime"));
}

RecordingMetaData::~RecordingMetaData() {
    discard();
}

bool RecordingMetaData::wantsInput() const {
    return m_frontMost || m_location || m_action || m_keys;
}

// Maps a root position into the movie. With a region at (100, 50) of 800 x 600 and a movie of 1600
// x 1200, (110, 60) becomes (20, 20). Points outside are not clamped: x = 99 gives -2. An empty
// side uses a factor of 1 to avoid dividing by zero.
KRVMetaData::Point RecordingMetaData::moviePoint(QPoint rootPixels) const {
    const double sx = m_region.width() > 0 ? double(m_movie.width()) / m_region.width() : 1.0;
    const double sy = m_region.height() > 0 ? double(m_movie.height()) / m_region.height() : 1.0;
    return {std::int32_t(std::floor((rootPixels.x() - m_region.x()) * sx)),
            std::int32_t(std::floor((rootPixels.y() - m_region.y()) * sy))};
}

void RecordingMetaData::inputEvent(const InputEvent& event, std::optional<double> seconds) {
    std::lock_guard lock(m_mutex);
    // An event without a time belongs to no moment of the movie. Only the latest window change is
    // kept, for resumed to apply.
    if (!seconds) {
        if (event.kind == InputEvent::Kind::ActiveWindowChanged)
            m_windowDuringPause = event;
        return;
    }
    apply(event, std::max(0.0, *seconds));
}

// Called with m_mutex held, from inputEvent and resumed.
void RecordingMetaData::apply(const InputEvent& event, double seconds) {
    switch (event.kind) {
    case InputEvent::Kind::PointerMoved:
        if (m_location)
            m_location->sample(seconds, moviePoint(event.position));
        break;
    case InputEvent::Kind::ButtonPressed:
    case InputEvent::Kind::ButtonReleased:
        // The position is sampled with the button too, so a click has its place even if no move
        // came before it.
        if (m_location)
            m_location->sample(seconds, moviePoint(event.position));
        if (m_action)
            m_action->sample(seconds, event.detail, event.kind == InputEvent::Kind::ButtonPressed);
        break;
    case InputEvent::Kind::KeyPressed:
    case InputEvent::Kind::KeyReleased:
        if (m_keys)
            m_keys->sample(seconds, event.keySym, event.kind == InputEvent::Kind::KeyPressed);
        break;
    case InputEvent::Kind::ActiveWindowChanged:
        if (m_frontMost)
            m_frontMost->sample(seconds, event.windowClass.toStdString(),
                                event.windowTitle.toStdString());
        break;
    }
}

void RecordingMetaData::resumed(double seconds, double secondsLeftOut) {
    std::lock_guard lock(m_mutex);
    if (m_cuts)
        m_cuts->sample(seconds, secondsLeftOut);
    // A window that came to the front during the pause is recorded at the moment of resuming, then
    // forgotten so that the next resume does not repeat it.
    if (m_windowDuringPause) {
        apply(*m_windowDuringPause, seconds);
        m_windowDuringPause.reset();
    }
}

KRVMetaData::MetaDataMap RecordingMetaData::streams() const {
    KRVMetaData::MetaDataMap streams;
    for (const auto& handler : m_handlers)
        handler->addStreams(streams);
    return streams;
}

void RecordingMetaData::discard() {
    for (const auto& handler : m_handlers)
        handler->discard();
}

} // namespace KRVCapture

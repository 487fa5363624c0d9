#pragma once

#include "Libraries/KRVCapture/CaptureHandlers.h"
#include "Platform/Display/InputMonitor.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>
#include <mutex>
#include <optional>

namespace KRVCapture {

// The metadata one recording writes: the factory's handlers, fed with what the desktop's
// input and the recording's pauses tell, gathered into the streams appended to the movie.
class RecordingMetaData {
public:
    // `region`: the recorded area of the root, native pixels; `moviePixels`: the frame size;
    // `scale`: the movie's pixels per point. Without `withInput` (the options' metadata off)
    // only the recording scale is written.
    RecordingMetaData(CaptureHandlerFactory& factory, QRect region, QSize moviePixels, double scale,
                      bool withInput);
    ~RecordingMetaData();
    RecordingMetaData(const RecordingMetaData&) = delete;
    RecordingMetaData& operator=(const RecordingMetaData&) = delete;

    // Whether a handler wants the desktop's input (pointer, buttons, keys, active window).
    bool wantsInput() const;
    // An event at the recording's time `seconds`, or during a pause (nullopt): then only the
    // active window is kept, for the resume.
    void inputEvent(const Platform::Display::InputEvent& event, std::optional<double> seconds);
    // The recording goes on at `seconds` after a pause of `secondsLeftOut`.
    void resumed(double seconds, double secondsLeftOut);
    // Every stream, headers alone for the handlers that heard nothing.
    KRVMetaData::MetaDataMap streams() const;
    // Forgets every entry (the keys among them).
    void discard();

    // Where a point of the root lies in the movie's pixels.
    KRVMetaData::Point moviePoint(QPoint rootPixels) const;

private:
    void apply(const Platform::Display::InputEvent& event, double seconds);

    QRect m_region;
    QSize m_movie;
    std::vector<std::shared_ptr<MetaDataCaptureHandler>> m_handlers;
    std::shared_ptr<FrontMostWindowHandler> m_frontMost;
    std::shared_ptr<CursorLocationHandler> m_location;
    std::shared_ptr<CursorActionHandler> m_action;
    std::shared_ptr<KeyStrokeHandler> m_keys;
    std::shared_ptr<RecordingCutTimeHandler> m_cuts;
    std::mutex m_mutex;
    std::optional<Platform::Display::InputEvent> m_windowDuringPause;
};

} // namespace KRVCapture

#pragma once

#include "QuorbitEditor/Video/EditorVideoView.h"
#include "QuorbitEditor/Video/ScrubberView.h"
#include "QuorbitEditor/Video/VideoControllerProtocol.h"

#include "Platform/Core/ObserverToken.h"
#include "Platform/Media/MediaTime.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <optional>

class VideoDocument;

// Drives the video editor for the one video document the editor window shows: joins the
// document to the video view and its floating panel, plays, pauses, steps and loops (an
// animated GIF's loop count n plays n + 1 times, 0 for ever), keeps the time labels and the
// play button, and answers what the document asks of its player. Main thread.
class VideoController : public QObject,
                        public VideoControllerProtocol,
                        public VideoControllerDelegateProtocol,
                        public std::enable_shared_from_this<VideoController> {
    Q_OBJECT
public:
    using MediaTime = Platform::Media::MediaTime;

    // Joins itself to the view and its panel (the panel becomes the view's). Made through
    // std::make_shared: the document holds it weakly.
    VideoController(EditorVideoView* view, VideoControlView* panel);
    ~VideoController() override;

    // Shows the document (nil detaches); nothing happens for the one already shown.
    void setDocument(const std::shared_ptr<VideoDocument>& document);
    std::shared_ptr<VideoDocument> document() const { return m_document; }
    void unloadVideo();

    // What the document asks.
    void loadComposition(const std::shared_ptr<const Platform::Media::Composition>& composition,
                         const QVariantMap& scrubberState) override;
    void clearCutHistory() override;
    CutAction parametersForCutAction() const override;
    // The frame showing as a new image document before the selected tray item.
    void saveCurrentFrame() override;
    void saveVideoAsGif(const QString& path, const QVariantMap& properties,
                        Platform::Document::SaveOperation operation) override;

    // What the view tells.
    void movieStatusReadyToPlay();
    void setCurrentMediaTime(const MediaTime& time);
    void playerItemDidReachEnd();

    // The scrubber's requests.
    void scrubberValueChanged(double seconds) override;
    void scrubberMouseDown(QMouseEvent* event) override;
    void scrubberMouseDrag(QMouseEvent* event) override;
    void scrubberMouseUp(QMouseEvent* event) override;
    void scrubberCancel(QMouseEvent* event) override;

    // Commands.
    // "Vistrel cannot cut the entire video" (with a beep) when all of it is selected.
    void cutSelection();
    void cancelSelection();
    // The panel's GIF button: the selection or the whole video (asked when a range is
    // selected) through the GIF settings sheet.
    void saveVideoAsGifFromPanel();
    const std::shared_ptr<class GIFExporter>& gifExporter() const { return m_gifExporter; }
    void playpause();
    void nextFrame();
    void prevFrame();
    void jumpToBeginning();
    void jumpToEnd();
    void minVolume();
    void maxVolume();

    // Showing and hiding in the main area.
    void show(bool shown);
    static QString zoomValueAsString() { return tr("100%"); }

    double currentTimeInSeconds() const;
    double durationInSeconds() const;
    double currentTime() const { return currentTimeInSeconds(); }
    bool nextFrameAvailable() const { return currentTimeInSeconds() < durationInSeconds(); }
    bool previousFrameAvailable() const { return currentTimeInSeconds() != 0; }
    bool wholeVideoSelected() const;
    // 0 before the selection, 1 from its start up to its end, 2 at or after its end.
    quint32 playheadZoneForTimeInSeconds(double seconds) const;
    quint32 playheadZone() const { return m_playheadZone; }
    bool docIsImmutable() const { return m_docIsImmutable; }
    // The time and frame ("0:00:05.07") shown beside the dragged item.
    QString frameDisplayText(double seconds) const;
    void placeFrameDisplayPanel();
    void updateCutCancelView();
    ScrubberView* scrubber() const { return m_scrubber; }
    QWidget* cutCancelView() const { return m_cutCancelView; }
    QWidget* frameDisplayPanel() const { return m_frameDisplayPanel; }
    // "0:00:05": whole seconds, one hour digit.
    static QString timeLabelForSeconds(qint64 seconds);
    QString elapsedTimeAttrString() const;
    QString endTimeAttrString() const;

    void setCurrentTime(double seconds, bool shouldReset = false);
    void timeChanged();
    void startPlayback();
    void stopPlayback();
    void tearDownMovie();
    void updateUI();
    bool isPlaying() const;
    // Off only for Edit ▸ Copy, which the editor view answers.
    static bool validateUserInterfaceItem(const QString& action) {
        return action != QLatin1String("copy:");
    }

    std::optional<int> loopCount() const { return m_loopCount; }
    qint64 numberOfLoopsPlayed() const { return m_numberOfLoopsPlayed; }

signals:
    void timeLabelsChanged();

private:
    QPointer<EditorVideoView> m_movieView;
    QPointer<VideoControlView> m_controlView;
    QPointer<ScrubberView> m_scrubber;
    QPointer<QWidget> m_cutCancelView;
    QPointer<QPushButton> m_cutButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QWidget> m_frameDisplayPanel;
    QPointer<QLabel> m_frameDisplayLabel;
    std::shared_ptr<VideoDocument> m_document;
    bool m_docIsImmutable = false;
    bool m_wasPlaying = false;
    quint32 m_playheadZone = 0;
    bool m_justPerformedCut = false;
    QVariantMap m_savedScrubberState;
    bool m_hasSavedScrubberState = false;
    int m_enableAutoStop = 0;
    std::optional<int> m_loopCount;
    qint64 m_numberOfLoopsPlayed = 0;
    Platform::ObserverToken m_themeObserver;
    std::shared_ptr<class GIFExporter> m_gifExporter;
};

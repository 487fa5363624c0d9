/*
 * Ties a video view, its control panel and a document together and keeps the playhead, labels and
 * scrubber in step. setDocument() registers with the document, which hands back a composition
 * through loadComposition(); the view gets the movie, and movieStatusReadyToPlay() then restores
 * or resets the scrubber. After that, seeks, steps and time reports end in timeChanged(), which
 * refreshes the panel and stores the scrubber state in the document. Scrubber callbacks pause and
 * resume around a drag. Cutting and the panel's GIF export take their range from the scrubber.
 */
#include "QuorbitEditor/Video/VideoController.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "QuorbitEditor/Video/AssetAdditions.h"
#include "QuorbitEditor/Video/EditorVideoView.h"
#include "QuorbitEditor/Video/GIFExportDialogs.h"
#include "QuorbitEditor/Video/GIFExporter.h"
#include "QuorbitEditor/Video/PlaybackHUDArtwork.h"
#include "QuorbitEditor/Video/VideoControlView.h"
#include "QuorbitEditor/Video/VideoDocument.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Text/NumberFormatting.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Sharing/OutputMessageManager.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

using Platform::Media::MediaTime;

namespace {
QIcon tinted(const char* name, const QColor& colour) {
    return QIcon(
        QPixmap::fromImage(PlaybackHUDArtwork::image(QString::fromLatin1(name), colour, 2.0)));
}
// The small view with Cut and Cancel over the selection, on its tinted background.
class CutCancelView : public QWidget {
public:
    explicit CutCancelView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("CutCancelView"));
        const QSize size =
            PlaybackHUDArtwork::pointSize(QStringLiteral("PlaybackHUD_cutting_button_bg"));
        // The extra 8 points lie below the artwork, which is painted from the top left corner; the
        // 14 point bottom margin keeps the buttons off them.
        setFixedSize(size.width(), size.height() + 8);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 3, 6, 14);
        layout->setSpacing(6);
        cut = new QPushButton(tr("Cut"), this);
        cut->setObjectName(QStringLiteral("cutButton"));
        cut->setCheckable(true);
        cancel = new QPushButton(tr("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        for (QPushButton* button : {cut, cancel}) {
            button->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(button);
        }
    }
    QPushButton* cut = nullptr;
    QPushButton* cancel = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), PlaybackHUDArtwork::image(
                                             QStringLiteral("PlaybackHUD_cutting_button_bg"),
                                             KRKThemeManager::sharedInstance().mainPanelColor(),
                                             devicePixelRatioF()));
    }
};

} // namespace

// Without a view nothing is built, so the methods below test the scrubber, buttons and frame
// display before use. The panel may be null on its own; then there is no scrubber and no
// selection.
VideoController::VideoController(EditorVideoView* view, VideoControlView* panel)
    : m_movieView(view), m_controlView(panel) {
    if (!view)
        return;
    view->setController(this);
    view->setControlView(panel);
    if (panel) {
        connect(panel->playButton(), &QToolButton::clicked, this, [this] { playpause(); });
        connect(panel->prevFrameButton(), &QToolButton::clicked, this, [this] { prevFrame(); });
        connect(panel->nextFrameButton(), &QToolButton::clicked, this, [this] { nextFrame(); });
        connect(panel->zeroVolumeButton(), &QToolButton::clicked, this, [this] { minVolume(); });
        connect(panel->maxVolumeButton(), &QToolButton::clicked, this, [this] { maxVolume(); });
        // The slider and the view's volume follow each other.
        connect(panel->volumeSlider(), &QSlider::valueChanged, this, [this](int) {
            if (m_movieView && m_controlView)
                m_movieView->setVolume(float(m_controlView->volumeSlider()->volume()));
        });
        connect(view, &EditorVideoView::volumeChanged, this, [this](float volume) {
            if (m_controlView) {
                // Without the blocker the slider would send its rounded value back: a volume of
                // 0.333 shows as 33 and would return to the view as 0.33.
                const QSignalBlocker quiet(m_controlView->volumeSlider());
                m_controlView->volumeSlider()->setVolume(volume);
                m_controlView->volumeSlider()->update();
            }
        });
    }
    if (panel) {
        m_scrubber = new ScrubberView(panel);
        m_scrubber->setGeometry(panel->scrubberFrame());
        m_scrubber->setVideoControllerDelegate(this);
        // The cut/cancel view floats over the selection, in the panel's clear top.
        auto* cutCancel = new CutCancelView(panel);
        m_cutCancelView = cutCancel;
        m_cutButton = cutCancel->cut;
        m_cancelButton = cutCancel->cancel;
        // With the scrubber's top at 44 the view ends at 52, so the artwork, 8 points shorter than
        // the view, ends just at the scrubber's top.
        cutCancel->move(0, panel->scrubberFrame().top() + 8 - cutCancel->height());
        cutCancel->hide();
        connect(m_cutButton, &QPushButton::clicked, this, [this] { cutSelection(); });
        connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelSelection(); });
        connect(panel->gifOutputButton(), &QToolButton::clicked, this,
                [this] { saveVideoAsGifFromPanel(); });
        connect(panel->pngOutputButton(), &QToolButton::clicked, this,
                [this] { saveCurrentFrame(); });
    }
    // The time and frame beside the dragged item, above everything.
    m_frameDisplayPanel = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    m_frameDisplayPanel->setObjectName(QStringLiteral("FrameDisplayPanel"));
    m_frameDisplayPanel->setAttribute(Qt::WA_TranslucentBackground);
    m_frameDisplayPanel->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QHBoxLayout(m_frameDisplayPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frameDisplayLabel = new QLabel(m_frameDisplayPanel);
    m_frameDisplayLabel->setAlignment(Qt::AlignCenter);
    m_frameDisplayLabel->setAutoFillBackground(true);
    m_frameDisplayLabel->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_frameDisplayLabel);
    m_themeObserver = Platform::NotificationCenter::defaultCenter().addObserverOnMainQueue(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { updateUI(); });
    updateUI();
}

VideoController::~VideoController() {
    // The frame display is a top level widget without a parent, so no other widget deletes it; the
    // Cut and Cancel view goes with the control panel.
    delete m_frameDisplayPanel.data();
}

// Applies the theme colours and the current state to the controls. Runs at the end of construction
// and again on each theme change; without a control panel only the video view is repainted.
void VideoController::updateUI() {
    if (m_movieView)
        m_movieView->update();
    if (!m_controlView)
        return;
    m_controlView->update();
    const QColor text = KRKThemeManager::sharedInstance().textColor();
    // Pause shows only while playing with a next frame available; timeChanged() makes the same
    // test, so both must change together.
    m_controlView->playButton()->setIcon(tinted(isPlaying() && nextFrameAvailable()
                                                    ? "PlaybackHUD_Pause_Enabled"
                                                    : "PlaybackHUD_Play_Enabled",
                                                text));
    m_controlView->prevFrameButton()->setIcon(tinted("PlaybackHUD_PreviousFrame_Enabled", text));
    m_controlView->nextFrameButton()->setIcon(tinted("PlaybackHUD_NextFrame_Enabled", text));
    m_controlView->gifOutputButton()->setIcon(tinted("PlaybackHUD_GIFOutput", text));
    m_controlView->pngOutputButton()->setIcon(tinted("PlaybackHUD_PNGOutput", text));
    m_controlView->zeroVolumeButton()->setIcon(tinted("PlaybackHUD_Audio_Level0", text));
    m_controlView->maxVolumeButton()->setIcon(tinted("PlaybackHUD_Audio_Level100", text));
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(14);
    if (m_cutButton && m_cancelButton) {
        const auto& theme = KRKThemeManager::sharedInstance();
        m_cutButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border-radius: 2px; "
                           "padding: 2px 10px; } QPushButton:pressed { color: %2; }")
                .arg(theme.vistrelBlueColor().name(), text.name()));
        m_cancelButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 2px; "
                           "padding: 2px 10px; }")
                .arg(theme.controlColor().name(), text.name()));
        m_cutCancelView->update();
    }
    if (m_frameDisplayLabel) {
        QColor background = KRKThemeManager::sharedInstance().mainPanelColor();
        background.setAlphaF(0.8f);
        QPalette palette = m_frameDisplayLabel->palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, text);
        m_frameDisplayLabel->setPalette(palette);
    }
    for (QLabel* label :
         {m_controlView->elapsedLabel(), m_controlView->endLabel(), m_frameDisplayLabel.data()}) {
        if (!label)
            continue;
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }
    m_controlView->elapsedLabel()->setText(elapsedTimeAttrString());
    m_controlView->endLabel()->setText(endTimeAttrString());
}

// Swaps the document; the same one again does nothing, and null only unloads. The controller must
// be owned by a shared_ptr before a document is set, because shared_from_this() throws otherwise.
// m_document is stored before the new document is told, as loadComposition() sets no movie without
// it.
void VideoController::setDocument(const std::shared_ptr<VideoDocument>& document) {
    if (document == m_document)
        return;
    tearDownMovie();
    if (m_document)
        m_document->setVideoController(nullptr);
    m_document = document;
    if (!document)
        return;
    // A file that cannot be written or carries the immutable flag; unreadable flags count as
    // not immutable.
    const QString path = document->fileURL();
    const QFileInfo file(path);
    // Must be settled before the controller is handed over, since loadComposition() reads it to
    // decide whether a selection is allowed.
    m_docIsImmutable = (file.exists() && !file.isWritable()) ||
                       Platform::FileSystem::isImmutable(path).value_or(false);
    // The document answers at once with the composition to load.
    document->setVideoController(std::shared_ptr<VideoControllerProtocol>(shared_from_this()));
    const bool volume = document->shouldShowVolumeControl();
    if (m_controlView) {
        m_controlView->volumeSlider()->setVisible(volume);
        m_controlView->zeroVolumeButton()->setVisible(volume);
        m_controlView->maxVolumeButton()->setVisible(volume);
    }
    m_loopCount = GIFAdditions::gifLoopCount(document->fileURL());
    if (m_loopCount)
        m_numberOfLoopsPlayed = 0;
}

void VideoController::unloadVideo() {
    setDocument(nullptr);
}

void VideoController::tearDownMovie() {
    stopPlayback();
    if (m_movieView)
        m_movieView->setMovie(nullptr);
}

// Starts a load but sets no position: a non-empty scrubber state is kept until
// movieStatusReadyToPlay(), when the movie's duration can be used.
void VideoController::loadComposition(
    const std::shared_ptr<const Platform::Media::Composition>& composition,
    const QVariantMap& scrubberState) {
    if (m_scrubber)
        m_scrubber->setAllowSelection(!m_docIsImmutable && m_document &&
                                      m_document->canMakeVideoCuts());
    tearDownMovie();
    if (!m_movieView || !m_document)
        return;
    m_movieView->setMovie(composition, m_document->createVideoComposition());
    if (m_document->shouldAutoPlay())
        startPlayback();
    if (!scrubberState.isEmpty()) {
        m_savedScrubberState = scrubberState;
        m_hasSavedScrubberState = true;
    }
}

// Second half of loading. A saved scrubber state wins and puts the playhead at its start value;
// otherwise the scrubber spans the new duration and the playhead goes to 0. The canvas size and
// the tray's duration badge come from the composition.
void VideoController::movieStatusReadyToPlay() {
    timeChanged();
    if (m_hasSavedScrubberState && m_scrubber) {
        m_scrubber->setScrubberState(m_savedScrubberState);
        // After a cut the view gets shouldReset false here; the flag is cleared at the end of this
        // method, so it serves one load.
        setCurrentTime(m_scrubber->startValue(), !m_justPerformedCut);
        m_savedScrubberState.clear();
        m_hasSavedScrubberState = false;
    } else {
        if (m_scrubber)
            m_scrubber->resetWithMax(durationInSeconds());
        setCurrentTime(0);
    }
    if (m_document && m_document->composition()) {
        m_document->setCanvasSize(AssetAdditions::effectiveSize(*m_document->composition()));
        m_document->setTrayBadgeString(
            AssetAdditions::durationAsString(*m_document->composition()));
    }
    // An animated GIF plays at once; the player was told before it was ready.
    if (m_document && m_document->shouldAutoPlay() && m_movieView && !m_movieView->isPlaying())
        startPlayback();
    updateCutCancelView();
    m_justPerformedCut = false;
}

// Turns seconds into whole ticks of the movie's timescale, or of 600 when there is none: 2.5 s at
// 600 becomes 1500/600. timeChanged() runs at once, so labels and scrubber follow while paused
// too.
void VideoController::setCurrentTime(double seconds, bool shouldReset) {
    if (!m_movieView)
        return;
    const std::int32_t timescale =
        m_movieView->duration().timescale > 0 ? m_movieView->duration().timescale : 600;
    m_movieView->setCurrentTime(
        MediaTime::make(std::int64_t(std::roundf(float(timescale * seconds))), timescale),
        shouldReset);
    timeChanged();
}

// Common refresh after a change of time or play state. It reads the time from the view rather than
// taking an argument, so callers must move the playhead first.
void VideoController::timeChanged() {
    if (m_controlView) {
        const QColor text = KRKThemeManager::sharedInstance().textColor();
        m_controlView->playButton()->setIcon(tinted(isPlaying() && nextFrameAvailable()
                                                        ? "PlaybackHUD_Pause_Enabled"
                                                        : "PlaybackHUD_Play_Enabled",
                                                    text));
        m_controlView->elapsedLabel()->setText(elapsedTimeAttrString());
        m_controlView->endLabel()->setText(endTimeAttrString());
    }
    // The scrubber's "currentValue" follows the controller's time.
    if (m_scrubber) {
        m_scrubber->setCurrentValue(currentTimeInSeconds());
        if (m_frameDisplayPanel && m_frameDisplayPanel->isVisible())
            placeFrameDisplayPanel();
        if (m_document)
            m_document->setScrubberState(m_scrubber->scrubberState());
    }
    emit timeLabelsChanged();
}

// m_enableAutoStop counts reports since startPlayback(). For the first 16 the zone comes from the
// view's own time, from the 17th on from the reported time. While paused the zone keeps its last
// value, which playerItemDidReachEnd() uses to choose where to go.
void VideoController::setCurrentMediaTime(const MediaTime& time) {
    if (isPlaying()) {
        // Just after a start the reports may still carry the time before it.
        if (m_enableAutoStop < 16) {
            ++m_enableAutoStop;
            m_playheadZone = playheadZoneForTimeInSeconds(currentTimeInSeconds());
        } else
            m_playheadZone = playheadZoneForTimeInSeconds(time.seconds());
    }
    timeChanged();
}

// A loop count of 2 gives two replays after the first pass: the first and second end restart and
// the third stops. 0 repeats without end, and no loop count stops at the first end.
void VideoController::playerItemDidReachEnd() {
    ++m_numberOfLoopsPlayed;
    if (m_loopCount && (m_numberOfLoopsPlayed <= *m_loopCount || *m_loopCount == 0)) {
        if (m_movieView)
            m_movieView->play(); // from the beginning
        return;
    }
    stopPlayback();
    // Zone 2 rests at the end, zone 1 returns to the start of the selection, and zone 0 makes no
    // seek. stopPlayback() leaves the zone alone, so it still tells where the playhead was last
    // seen.
    if (m_playheadZone == 2)
        setCurrentTime(durationInSeconds());
    else if (m_playheadZone == 1 && m_scrubber)
        setCurrentTime(m_scrubber->startValue());
    timeChanged();
}

bool VideoController::isPlaying() const {
    return m_movieView && m_movieView->isPlaying();
}

// The document is told the choice before playback changes. The closing timeChanged() is needed for
// the icon, since startPlayback() and stopPlayback() change only the button's tooltip.
void VideoController::playpause() {
    if (isPlaying()) {
        if (m_document)
            m_document->setShouldAutoPlayGif(false);
        stopPlayback();
    } else {
        if (m_document)
            m_document->setShouldAutoPlayGif(true);
        startPlayback();
    }
    timeChanged();
}

// The report counter is zeroed before play(), so that a report arriving during the call already
// counts as an early one.
void VideoController::startPlayback() {
    m_enableAutoStop = 0;
    if (m_movieView)
        m_movieView->play();
    if (m_controlView)
        m_controlView->playButton()->setToolTip(tr("Pause"));
}

// Also ends the count of GIF loops: the next start counts its passes from zero. A scrubber drag
// pauses the view directly, so the count survives it.
void VideoController::stopPlayback() {
    if (m_movieView)
        m_movieView->pause();
    if (m_controlView)
        m_controlView->playButton()->setToolTip(tr("Play"));
    m_numberOfLoopsPlayed = 0;
}

void VideoController::nextFrame() {
    if (m_movieView)
        m_movieView->stepForward();
    timeChanged();
}

void VideoController::prevFrame() {
    if (m_movieView)
        m_movieView->stepBackward();
    timeChanged();
}

void VideoController::jumpToBeginning() {
    setCurrentTime(0);
}

// Seeks with the duration as the view gives it, so no rounding through seconds can miss the last
// tick. Stopping first keeps a running movie from reaching its end and looping.
void VideoController::jumpToEnd() {
    stopPlayback();
    if (m_movieView)
        m_movieView->setCurrentTime(m_movieView->duration());
    timeChanged();
}

void VideoController::minVolume() {
    if (!m_controlView || !m_movieView)
        return;
    m_controlView->volumeSlider()->setValue(m_controlView->volumeSlider()->minimum());
    // setValue() signals only a change. A view volume of 0.004 already shows as slider 0, so the
    // slider would stay silent and this line brings the view to 0.
    m_movieView->setVolume(float(m_controlView->volumeSlider()->volume()));
}

void VideoController::maxVolume() {
    if (!m_controlView || !m_movieView)
        return;
    m_controlView->volumeSlider()->setValue(m_controlView->volumeSlider()->maximum());
    m_movieView->setVolume(float(m_controlView->volumeSlider()->volume()));
}

void VideoController::show(bool shown) {
    if (m_movieView)
        m_movieView->setVisible(shown);
    if (!shown) {
        tearDownMovie();
        stopPlayback();
    } else if (m_movieView)
        m_movieView->setFocus();
}

double VideoController::currentTimeInSeconds() const {
    if (!m_movieView)
        return 0;
    const double seconds = m_movieView->currentTime().seconds();
    // NaN or infinity becomes 0, because the labels cast the seconds to qint64 and that is
    // undefined for such values.
    return std::isfinite(seconds) ? seconds : 0;
}

double VideoController::durationInSeconds() const {
    if (!m_movieView)
        return 0;
    const double seconds = m_movieView->duration().seconds();
    return std::isfinite(seconds) ? seconds : 0;
}

QString VideoController::timeLabelForSeconds(qint64 seconds) {
    return VistrelHelpers::getDurationStringFromSeconds(double(seconds), 1);
}

QString VideoController::elapsedTimeAttrString() const {
    return timeLabelForSeconds(qint64(currentTimeInSeconds()));
}

QString VideoController::endTimeAttrString() const {
    return timeLabelForSeconds(qint64(durationInSeconds()));
}

// 0 lies before the selection, 1 inside it, 2 at or past its end. For a selection of 2 to 5 s, 1 s
// gives 0, 3 s gives 1 and 5 s gives 2; an empty selection has no zone 1.
quint32 VideoController::playheadZoneForTimeInSeconds(double seconds) const {
    if (!m_scrubber)
        return 0;
    if (seconds >= m_scrubber->startValue() && seconds < m_scrubber->endValue())
        return 1;
    return seconds < m_scrubber->startValue() ? 0 : 2;
}

bool VideoController::wholeVideoSelected() const {
    if (!m_scrubber || !m_movieView)
        return false;
    const MediaTime duration = m_movieView->duration();
    // The end is held in seconds, so it may be off by less than one tick: for 6000 ticks at 600,
    // an end of 9.999 s is 5999.4 and counts as whole, 9.99 s is 5994 and does not.
    return m_scrubber->startValue() == 0 &&
           std::abs(double(duration.value) - m_scrubber->endValue() * duration.timescale) < 1;
}

CutAction VideoController::parametersForCutAction() const {
    if (!m_scrubber)
        return {};
    return {m_scrubber->startValue(), m_scrubber->endValue(), m_scrubber->scrubberState(),
            m_scrubber->postScrubberState()};
}

void VideoController::cutSelection() {
    if (wholeVideoSelected()) {
        ControlFormatterErrorHandler::beep();
        Platform::Alert alert;
        alert.messageText = tr("Vistrel cannot cut the entire video");
        alert.informativeText = tr("Please select only a section of the video.");
        alert.buttons = {tr("OK")};
        alert.runModal();
        return;
    }
    if (!m_document || !m_scrubber || m_scrubber->startValue() == m_scrubber->endValue())
        return;
    // Set before the cut, because a reload started by it ends in movieStatusReadyToPlay(), which
    // reads the flag.
    m_justPerformedCut = true;
    m_document->cutWithParameters(parametersForCutAction());
    // Comes last: the parameters above are read from the selection that this clears.
    cancelSelection();
}

void VideoController::cancelSelection() {
    if (m_cutButton)
        m_cutButton->setChecked(false);
    if (m_cutCancelView)
        m_cutCancelView->hide();
    if (m_scrubber)
        m_scrubber->cancelRangeSelection();
}

void VideoController::clearCutHistory() {
    if (!m_scrubber)
        return;
    // Clearing the scrubber alone would leave the old history in the state the document holds, so
    // that is stored again below.
    m_scrubber->setCutHistory(std::nullopt);
    if (m_document)
        m_document->setScrubberState(m_scrubber->scrubberState());
}

void VideoController::scrubberValueChanged(double seconds) {
    setCurrentTime(seconds);
}

// Pauses the view itself instead of calling stopPlayback(), so the loop count and the Pause
// tooltip last through the drag. The frame display is placed before it is shown so that it does
// not flash at its old spot, and the panel is held until the mouse is released.
void VideoController::scrubberMouseDown(QMouseEvent*) {
    m_wasPlaying = isPlaying();
    if (m_movieView)
        m_movieView->pause();
    placeFrameDisplayPanel();
    if (m_frameDisplayPanel) {
        m_frameDisplayPanel->show();
        m_frameDisplayPanel->raise();
    }
    if (m_cutCancelView)
        m_cutCancelView->hide();
    if (m_controlView)
        m_controlView->setAvoidHide(true);
}

void VideoController::scrubberMouseDrag(QMouseEvent*) {
    if (m_frameDisplayPanel && m_frameDisplayPanel->isVisible())
        placeFrameDisplayPanel();
}

// Resumes only what was playing at the press, and without startPlayback(), so the report counter
// goes on. The Cut and Cancel view, hidden at the press, comes back if there is a selection.
void VideoController::scrubberMouseUp(QMouseEvent*) {
    if (m_wasPlaying && m_movieView)
        m_movieView->play();
    updateCutCancelView();
    if (m_frameDisplayPanel)
        m_frameDisplayPanel->hide();
    if (m_controlView)
        m_controlView->setAvoidHide(false);
}

void VideoController::scrubberCancel(QMouseEvent*) {
    cancelSelection();
}

// The part after the point is a frame number within the second, not a decimal: 12.5 s at 30 frames
// per second ends in .15. Without a view the rate is 0 and so is the frame.
QString VideoController::frameDisplayText(double seconds) const {
    const double rate = m_movieView ? m_movieView->frameRate() : 0.0;
    const qint64 frame = qint64(rate * (seconds - std::trunc(seconds)));
    return tr("%1.%2").arg(timeLabelForSeconds(qint64(seconds)),
                           NumberFormatting::twoDigitStringFromNumber(frame));
}

void VideoController::placeFrameDisplayPanel() {
    if (!m_scrubber || !m_frameDisplayPanel || !m_frameDisplayLabel)
        return;
    const double t = m_scrubber->draggingObjectValue();
    m_frameDisplayLabel->setText(frameDisplayText(t));
    // The new text can change the size, and the height is needed for the move below.
    m_frameDisplayPanel->adjustSize();
    // Its bottom 6 points above the scrubber's top, its left edge at the dragged item.
    const QPoint inScrubber(int(m_scrubber->positionForValue(t)), -6);
    const QPoint global = m_scrubber->mapToGlobal(inScrubber);
    m_frameDisplayPanel->move(global.x(), global.y() - m_frameDisplayPanel->height());
}

void VideoController::updateCutCancelView() {
    if (!m_scrubber || !m_cutCancelView || !m_controlView)
        return;
    const double start = m_scrubber->startValue(), end = m_scrubber->endValue();
    // An empty selection hides the view only when the playhead is at the start value; elsewhere
    // the view is left as it is.
    if (start != end) {
        // Scrubber positions plus the scrubber's x give panel coordinates. With positions 100 and
        // 200 and x 80 the middle is 230, so a 120 wide view goes to 170; the clamps keep it
        // within the panel's left and right edges.
        const double middle =
            (m_scrubber->positionForValue(start) + m_scrubber->positionForValue(end)) / 2 +
            m_scrubber->x();
        int x = std::max(0, int(middle - m_cutCancelView->width() / 2.0));
        if (x + m_cutCancelView->width() > m_controlView->width())
            x = m_controlView->width() - m_cutCancelView->width();
        m_cutCancelView->move(x, m_cutCancelView->y());
        m_cutCancelView->show();
        m_cutCancelView->raise();
    } else if (std::abs(start - m_scrubber->currentValue()) < 0.00001)
        m_cutCancelView->hide();
}

// Exports the whole movie and asks nothing: the selection and the map argument are not used. The
// exporter is held in a member, so it outlives this call.
void VideoController::saveVideoAsGif(const QString& path, const QVariantMap&,
                                     Platform::Document::SaveOperation operation) {
    if (!m_document || !m_movieView)
        return;
    // The stored settings, as the export dialog leaves them.
    GIFExportSettings settings;
    const GIFExportProperties properties = settings.gifExportProperties(settings.fadeToBlack());
    m_gifExporter = GIFExporter::create();
    m_gifExporter->createGIFFromComposition(m_movieView->movie(), path, properties, operation,
                                            m_document->fileURL());
}

// Stopping first holds the playhead still, so the picture taken is the one it rests on. A missing
// movie or a null image ends with a beep and adds no document.
void VideoController::saveCurrentFrame() {
    stopPlayback();
    timeChanged();
    if (!m_movieView || !m_movieView->movie()) {
        ControlFormatterErrorHandler::beep();
        return;
    }
    const QImage frame =
        AssetAdditions::imageAtTime(*m_movieView->movie(), m_movieView->currentTime(), QSizeF());
    if (frame.isNull()) {
        ControlFormatterErrorHandler::beep();
        return;
    }
    ImageDocument::createAndAddDocumentFromImageRep(Platform::Bitmap(frame), true);
    OutputMessageManager::sharedOutputMessageManager().displayGeneralNotification(
        tr("A new image was created in the tray."), tr("Capture Frame"));
}

void VideoController::saveVideoAsGifFromPanel() {
    if (!m_document || !m_movieView)
        return;
    // Made before the question, also when it is cancelled.
    m_gifExporter = GIFExporter::create();
    // Shared ownership keeps the movie alive while the alert runs.
    std::shared_ptr<const Platform::Media::Composition> asset = m_movieView->movie();
    if (m_scrubber && m_scrubber->startValue() != m_scrubber->endValue()) {
        Platform::Alert alert;
        alert.messageText =
            tr("Would you like to create the GIF from your selection or the whole video?");
        alert.buttons = {tr("Use Selection"), tr("Use Whole Video"), tr("Cancel")};
        const int answer = alert.runModal();
        if (answer == Platform::Alert::kThirdButtonReturn)
            return;
        // Only the first button replaces the asset; the second keeps the whole movie. The range is
        // read after the answer, with the selection still in place.
        if (answer == Platform::Alert::kFirstButtonReturn)
            asset = m_document->createCompositionFromCutParameters(parametersForCutAction());
    }
    GIFExportPanel::exportGIFUsingPanelWithMovie(m_gifExporter, asset, m_document->fileURL(),
                                                 m_movieView->window());
}

/*
 * Hosts the video view in a plain widget and passes the editor window's requests on to a
 * VideoController created with that view. setDocument hands the controller a document; copying,
 * menu validation and the playback and cutting commands then act on whatever document the
 * controller holds. Validation and execution are separate steps: performAction does not ask
 * validateUserInterfaceItem first.
 */
#include "QuorbitEditor/Video/VideoEditorViewController.h"

#include "Platform/Desktop/Pasteboard.h"
#include "QuorbitEditor/Video/EditorVideoView.h"
#include "QuorbitEditor/Video/VideoControlView.h"
#include "QuorbitEditor/Video/VideoController.h"
#include "QuorbitEditor/Video/VideoDocument.h"

#include <QVBoxLayout>

VideoEditorViewController::VideoEditorViewController() {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("VideoEditorView"));
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    m_videoView = new EditorVideoView(m_view);
    layout->addWidget(m_videoView);
    m_controller = std::make_shared<VideoController>(m_videoView, new VideoControlView);
}

VideoEditorViewController::~VideoEditorViewController() {
    if (m_controller)
        m_controller->unloadVideo();
    // The controller was given the video view, a child of m_view, so it is released before that
    // widget is deleted.
    m_controller.reset();
    // If a Qt parent has already destroyed the widget, the QPointer is null here and the delete
    // does nothing.
    delete m_view.data();
}

QWidget* VideoEditorViewController::view() {
    return m_view;
}

void VideoEditorViewController::setDocument(const std::shared_ptr<VideoDocument>& document) {
    m_controller->setDocument(document);
    // Its keys (Space, the arrows, Home, End) go to the video.
    m_videoView->setFocus(Qt::OtherFocusReason);
}

void VideoEditorViewController::copy() {
    if (const auto document = m_controller->document())
        VideoDocument::copyToPasteboard(document, Platform::Pasteboard::general());
}

void VideoEditorViewController::copyAll() {
    copy();
}

void VideoEditorViewController::editorWindowWillUnloadSubView() {
    m_controller->unloadVideo();
}

bool VideoEditorViewController::validateUserInterfaceItem(const QString& action) const {
    // Answered before the document check, so it depends on the callback alone; with no callback
    // set the answer is false.
    if (action == QLatin1String("copyAll:"))
        return m_canCopyAll && m_canCopyAll();
    if (!m_controller->document())
        return false;
    const ScrubberView* scrubber = m_controller->scrubber();
    // Equal ends count as no selection, and so does a null scrubber: either turns cutting and
    // cancelling off.
    const bool selected = scrubber && scrubber->startValue() != scrubber->endValue();
    if (action == QLatin1String("cutSelection:") || action == QLatin1String("cancelSelection:"))
        return selected;
    return m_videoView->validateMenuItem(action);
}

void VideoEditorViewController::performAction(const QString& action) {
    // A name that matches none of the branches is ignored without any report.
    VideoController& video = *m_controller;
    if (action == QLatin1String("playpause:"))
        video.playpause();
    else if (action == QLatin1String("nextFrame:"))
        video.nextFrame();
    else if (action == QLatin1String("prevFrame:"))
        video.prevFrame();
    else if (action == QLatin1String("jumpToBeginning:"))
        video.jumpToBeginning();
    else if (action == QLatin1String("jumpToEnd:"))
        video.jumpToEnd();
    else if (action == QLatin1String("cutSelection:"))
        video.cutSelection();
    else if (action == QLatin1String("cancelSelection:"))
        video.cancelSelection();
    else if (action == QLatin1String("saveCurrentFrameAsImage:"))
        video.saveCurrentFrame();
}

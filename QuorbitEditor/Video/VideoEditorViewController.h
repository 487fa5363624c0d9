#pragma once

#include "QuorbitEditor/Document/EditorSubViewController.h"

#include <QPointer>

#include <functional>
#include <memory>

class EditorVideoView;
class MediaDocument;
class VideoControlView;
class VideoController;
class VideoDocument;

// The video editor in the editor window's main area, in place of the document page for
// movies and animated GIFs: the video view with its floating panel and the controller
// joining them to the document shown.
class VideoEditorViewController : public EditorSubViewController {
public:
    VideoEditorViewController();
    ~VideoEditorViewController() override;

    QWidget* view() override;
    VideoController& controller() const { return *m_controller; }
    EditorVideoView* videoView() const { return m_videoView; }
    void setDocument(const std::shared_ptr<VideoDocument>& document);

    void copy() override;
    void copyAll() override;
    void editorWindowWillUnloadSubView() override;
    // copyAll: only with one tray item selected (the window answers); everything else on.
    void setCanCopyAll(std::function<bool()> canCopyAll) { m_canCopyAll = std::move(canCopyAll); }
    bool validateUserInterfaceItem(const QString& action) const;
    // The video commands of the menus: "playpause:", "nextFrame:", "prevFrame:",
    // "jumpToBeginning:", "jumpToEnd:", "cutSelection:", "cancelSelection:",
    // "saveCurrentFrameAsImage:".
    void performAction(const QString& action);

private:
    QPointer<QWidget> m_view;
    EditorVideoView* m_videoView = nullptr;
    std::shared_ptr<VideoController> m_controller;
    std::function<bool()> m_canCopyAll;
};

#pragma once

#include "QuorbitEditor/Video/VideoDocument.h"

// An animated GIF in the video editor: it plays, steps and exports like a movie, over a
// placeholder composition of the GIF's length whose pictures come from the GIF itself.
// It cannot be cut, has no sound, and saving it copies the file byte for byte.
class AnimatedGIFDocument : public VideoDocument {
public:
    static std::shared_ptr<AnimatedGIFDocument> newDocumentWithURL(const QString& path);

    QString className() const override { return QStringLiteral("AnimatedGIFDocument"); }
    bool isKindOfClass(const QString& name) const override;

    // The GIF's size, the placeholder composition and the first frame as the thumbnail;
    // false when the file gives no composition.
    bool loadMovie(const QString& path, Platform::Error* error) override;
    float frameRate() const override { return 30; }
    bool shouldAutoPlay() const override { return m_shouldAutoPlayGif; }
    void setShouldAutoPlayGif(bool play) override { m_shouldAutoPlayGif = play; }
    bool canMakeVideoCuts() const override { return false; }
    bool shouldShowVolumeControl() const override { return false; }
    std::shared_ptr<Platform::Media::VideoComposition> createVideoComposition() const override;
    QString sharingUTIType() const override;
    QStringList writableTypesForSave() const override;
    // A copy of the file, whatever the type and operation; a file already at `path` (which
    // the save panel asked about) is replaced only once the copy is whole. The completion
    // gets the copy's error.
    void saveToURL(const QString& path, const QString& type, SaveOperation operation,
                   SaveCompletion completion = {}) override;

protected:
    AnimatedGIFDocument() = default;

private:
    bool m_shouldAutoPlayGif = true;
};

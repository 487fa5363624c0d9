#pragma once

#include "QuorbitEditor/Video/GIFUtil.h"
#include "QuorbitEditor/Video/VideoDocument.h"

#include <optional>
#include <utility>

// An animated GIF in the video editor: it plays, steps and exports like a movie, over a
// placeholder composition of the GIF's length whose pictures come from the GIF itself.
// It cannot be cut, has no sound, and saving it copies the file byte for byte.
class AnimatedGIFDocument : public VideoDocument {
public:
    // What the document is made of, read from the file at one opening: the GIF's size, the
    // placeholder composition (which keeps the size and length) and the first frame as the
    // thumbnail. Each part is empty where the file does not give it.
    struct Contents {
        QSizeF size;
        std::shared_ptr<GIFPlaceholderComposition> composition;
        QImage thumbnail;
        // A composition of some length and a size: what a document is opened for.
        bool opens() const;
    };
    // Reads the file once; any thread, so a large GIF is read off the window's thread.
    static Contents readContents(const QString& path);

    static std::shared_ptr<AnimatedGIFDocument> newDocumentWithURL(const QString& path);
    // A document of contents read before from `path`: the file is not read again. Main thread.
    static std::shared_ptr<AnimatedGIFDocument> newDocumentWithContents(const QString& path,
                                                                        Contents contents);

    QString className() const override { return QStringLiteral("AnimatedGIFDocument"); }
    bool isKindOfClass(const QString& name) const override;

    // The GIF's size, the placeholder composition and the first frame as the thumbnail (the
    // contents the document was made with, else read now); false when the file gives no
    // composition.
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
    // Read before the document was made, taken by its first load of that file.
    std::optional<std::pair<QString, Contents>> m_readContents;
};

#pragma once

#include "Common/CaptureInfo/VistrelCapture.h"

#include <QRectF>
#include <QString>

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

// A recorded movie on its way to the editor: the file, the recorded screen rectangle, the
// metadata (may be absent), the preset's tasks and whether the preset shares the result.
// Effect tasks are kept in memory only.
class VistrelVideoCapture : public VistrelCapture {
public:
    static constexpr const char* kClassName = "VistrelVideoCapture";
    static constexpr const char* kLegacyClassName = "VideoCaptureInfo";
    static constexpr const char* kArchiveExtension = "vistrelvideocapture";

    VistrelVideoCapture() = default;
    // With fresh metadata.
    static std::shared_ptr<VistrelVideoCapture> create(const QString& videoPath,
                                                       const QRectF& frame);
    // Without metadata and with an empty frame.
    static std::shared_ptr<VistrelVideoCapture> create(const QString& videoPath);

    QString className() const override;
    QString archiveExtension() const override;

    // A local file path (the archive keeps it as a file URL).
    QString videoPath() const;
    void setVideoPath(const QString& path);
    QRectF frame() const;
    void setFrame(const QRectF& frame);
    bool willShare() const;
    void setWillShare(bool willShare);

    static void registerArchiveClass();
    bool decode(Platform::KeyedUnarchiver& coder);
    void encode(Platform::KeyedArchiver& coder) const;

private:
    QString m_videoPath;
    QRectF m_frame;
    bool m_willShare = false;
};

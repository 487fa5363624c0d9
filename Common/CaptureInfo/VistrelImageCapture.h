#pragma once

#include "Common/CaptureInfo/VistrelCapture.h"
#include "Platform/Graphics/Bitmap.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

// A positioned piece drawn over an image capture: one region of a multi-region capture, or
// the pointer. `origin` is the image's lower-left corner in the capture's own y-up points
// (origin at the lower left of the frame).
class VistrelImageCaptureChunk : public Platform::Object {
public:
    static constexpr const char* kClassName = "VistrelImageCaptureChunk";
    static constexpr const char* kLegacyClassName = "CaptureImageInfo";

    VistrelImageCaptureChunk() = default;
    VistrelImageCaptureChunk(const Platform::Bitmap& image, const QPointF& origin);
    static std::shared_ptr<VistrelImageCaptureChunk> chunk(const Platform::Bitmap& image,
                                                           const QPointF& origin);

    QString className() const override;

    Platform::Bitmap image() const;
    void setImage(const Platform::Bitmap& image);
    QPointF origin() const;
    void setOrigin(const QPointF& origin);

    static void registerArchiveClass();

private:
    mutable std::mutex m_mutex;
    Platform::Bitmap m_image;
    QPointF m_origin;
};

using CaptureChunkRef = std::shared_ptr<VistrelImageCaptureChunk>;

// An image capture: one bitmap (its size in points, its pixels that size times `scale`), the
// screen rectangle it came from (global y-up points) and the chunks laid over it. A
// multi-region capture has no bitmap, only chunks within `frameRect`.
class VistrelImageCapture : public VistrelCapture {
public:
    static constexpr const char* kClassName = "VistrelImageCapture";
    static constexpr const char* kLegacyClassName = "CaptureInfo";
    static constexpr const char* kArchiveExtension = "vistrelimagecapture";

    // Nothing set: what a decoder starts from (no metadata, scale 0).
    VistrelImageCapture();
    // A new capture: fresh metadata (now, this system), scale 1, nothing else.
    static std::shared_ptr<VistrelImageCapture> create();
    // create(), holding the bitmap.
    static std::shared_ptr<VistrelImageCapture> createWithBitmap(const Platform::Bitmap& bitmap);
    // A screen capture: `pixels` covers `frame` (points) at `scale` pixels per point, so the
    // bitmap's point size is the pixel size divided by the scale. Without metadata the
    // capture gets fresh metadata.
    static std::shared_ptr<VistrelImageCapture>
    fromScreenImage(const QImage& pixels, const QRectF& frame, double scale,
                    std::shared_ptr<CaptureMetadata> metadata = nullptr);

    QString className() const override;
    QString archiveExtension() const override;

    std::optional<Platform::Bitmap> capture() const;
    void setCapture(const std::optional<Platform::Bitmap>& bitmap);
    QRectF frameRect() const;
    void setFrameRect(const QRectF& rect);
    QList<CaptureChunkRef> captureImages() const;
    void setCaptureImages(const QList<CaptureChunkRef>& chunks);
    void addCaptureImage(const CaptureChunkRef& chunk);
    // Pixels per point; kept as the archive keeps it (a 32-bit float). A missing "scale"
    // reads as 0: readers use effectiveScale().
    double scale() const;
    void setScale(double scale);
    // The scale, or 1 where it is not a positive number.
    double effectiveScale() const;

    // Sets the metadata's web address (fresh metadata when there is none).
    void setWebURL(const QString& url);
    void recordMetadataFromWindowRecord(const std::optional<CaptureWindowRecord>& record);

    // One image of the whole capture. Without downsizing and with a bitmap: the bitmap as it
    // is, without chunks. Otherwise an image one pixel per point of the bitmap's size (or
    // frameRect's without one), the bitmap at the origin and every chunk at its place,
    // transparent elsewhere. The first form reads the shared "downsizeRetina" setting.
    Platform::Bitmap renderImage() const;
    Platform::Bitmap renderImage(bool downsize) const;

    static void registerArchiveClass();
    bool decode(Platform::KeyedUnarchiver& coder);
    void encode(Platform::KeyedArchiver& coder) const;

private:
    std::optional<Platform::Bitmap> m_capture;
    QRectF m_frameRect;
    QList<CaptureChunkRef> m_chunks;
    double m_scale = 0;
};

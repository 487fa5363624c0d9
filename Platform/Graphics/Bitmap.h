#pragma once

#include <QImage>
#include <QMetaType>
#include <QSizeF>

namespace Platform {

// Pixels with the size in points they cover; a size larger than the pixel size in points
// is a high-resolution bitmap. An empty size means one point per pixel.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(const QImage& image, const QSizeF& size = {}) : m_image(image), m_size(size) {}

    const QImage& image() const { return m_image; }
    QSizeF size() const { return m_size.isEmpty() ? QSizeF(m_image.size()) : m_size; }
    bool isNull() const { return m_image.isNull(); }

    bool operator==(const Bitmap& other) const {
        return m_image == other.m_image && size() == other.size();
    }

private:
    QImage m_image;
    QSizeF m_size;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Bitmap)

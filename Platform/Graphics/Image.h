#pragma once

#include "Platform/Graphics/Bitmap.h"

#include <QMetaType>
#include <QSizeF>
#include <QVector>

namespace Platform {

// An image as documents keep it: a size in points and the bitmaps that represent it at
// different resolutions.
class Image {
public:
    Image() = default;
    explicit Image(const Bitmap& bitmap) : m_size(bitmap.size()), m_representations{bitmap} {}
    Image(const QSizeF& size, const QVector<Bitmap>& representations)
        : m_size(size), m_representations(representations) {}

    QSizeF size() const { return m_size; }
    const QVector<Bitmap>& representations() const { return m_representations; }
    // The representation with the most pixels, or a null bitmap.
    Bitmap bestRepresentation() const;

    bool operator==(const Image& other) const = default;

private:
    QSizeF m_size;
    QVector<Bitmap> m_representations;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Image)

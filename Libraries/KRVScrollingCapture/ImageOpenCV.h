#pragma once

#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Image.h"

#include <QImage>
#include <opencv2/core.hpp>

// Between the system's images and the stitching engine's frames: 8-bit red, green, blue,
// alpha matrices with premultiplied alpha (CV_8UC4), which is QImage's
// Format_RGBA8888_Premultiplied byte for byte.
namespace ImageOpenCV {

// A new frame of the image. The screen grabber's premultiplied ARGB32 is converted in one
// pass; other formats go through Format_RGBA8888_Premultiplied. An empty matrix for a null
// image.
cv::Mat CVMat(const QImage& image);
// The best representation, drawn at the image's size in whole pixels.
cv::Mat CVMat(const Platform::Image& image);
// A new image of the matrix: 1-byte elements as grey, four 8-bit channels as premultiplied
// RGBA; a null image for anything else.
QImage imageWithCVMat(const cv::Mat& matrix);
// A bitmap of its own buffer, 32-bit premultiplied RGBA; null when either side is below 1.
Platform::Bitmap bitmapImageRepresentation(const QImage& image);

} // namespace ImageOpenCV

/*
 * Converts pictures between Qt images, platform images and OpenCV matrices. Frames go in through
 * the two CVMat overloads, where the platform one picks and scales the pixels and hands them to
 * the QImage one. Results come back through imageWithCVMat and can go on to
 * bitmapImageRepresentation. Each step copies the pixels it returns, so its input may be freed
 * afterwards.
 */
#include "Libraries/KRVScrollingCapture/ImageOpenCV.h"

#include <opencv2/imgproc.hpp>

#include <QtEndian>

namespace ImageOpenCV {

cv::Mat CVMat(const QImage& image) {
    if (image.isNull())
        return cv::Mat();
    const int width = image.width();
    const int height = image.height();
    cv::Mat frame(height, width, CV_8UC4);
    // RGB32 keeps 0xff in its fourth byte, so an opaque grab takes the same single pass.
    if ((image.format() == QImage::Format_ARGB32_Premultiplied ||
         image.format() == QImage::Format_RGB32) &&
        QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // In memory this is blue, green, red, alpha: one swizzle gives the engine's order.
        const cv::Mat source(height, width, CV_8UC4, const_cast<uchar*>(image.constBits()),
                             static_cast<std::size_t>(image.bytesPerLine()));
        cv::cvtColor(source, frame, cv::COLOR_BGRA2RGBA);
        return frame;
    }
    const QImage rgba = image.format() == QImage::Format_RGBA8888_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Only a header over the image's own lines, whose length may include padding; it is read,
    // never written, hence the cast.
    const cv::Mat source(height, width, CV_8UC4, const_cast<uchar*>(rgba.constBits()),
                         static_cast<std::size_t>(rgba.bytesPerLine()));
    source.copyTo(frame);
    return frame;
}

cv::Mat CVMat(const Platform::Image& image) {
    const QImage pixels = image.bestRepresentation().image();
    if (pixels.isNull())
        return cv::Mat();
    // Fractions are cut off: 100.9 becomes 100, and 0.5 becomes 0 and gives an empty matrix.
    const int width = static_cast<int>(image.size().width());
    const int height = static_cast<int>(image.size().height());
    if (width < 1 || height < 1)
        return cv::Mat();
    if (pixels.width() == width && pixels.height() == height)
        return CVMat(pixels);
    return CVMat(pixels.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage imageWithCVMat(const cv::Mat& matrix) {
    if (matrix.empty())
        return QImage();
    QImage::Format format = QImage::Format_Invalid;
    if (matrix.elemSize() == 1)
        format = QImage::Format_Grayscale8;
    else if (matrix.type() == CV_8UC4)
        format = QImage::Format_RGBA8888_Premultiplied;
    else
        return QImage();
    const QImage view(matrix.data, matrix.cols, matrix.rows, static_cast<qsizetype>(matrix.step[0]),
                      format);
    // The view borrows the matrix's memory and would dangle once that is freed.
    return view.copy();
}

Platform::Bitmap bitmapImageRepresentation(const QImage& image) {
    if (image.width() < 1 || image.height() < 1)
        return Platform::Bitmap();
    QImage bitmap = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Converting to the format an image already has returns the same shared buffer, so it is
    // separated here.
    if (bitmap.constBits() == image.constBits())
        bitmap.detach();
    return Platform::Bitmap(bitmap);
}

} // namespace ImageOpenCV

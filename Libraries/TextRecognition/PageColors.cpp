/*
 * Clips the box to the image, splits its pixels by grey level, averages the original colours of
 * each class, and then decides which average is the text.
 */
#include "Libraries/TextRecognition/PageColors.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace PageColors {

namespace {

// Below this share of the box neither class is clearly the smaller one.
constexpr double kClearMinority = 0.45;

QRgb toRgb(const cv::Scalar& bgr) {
    auto channel = [](double value) { return qBound(0, qRound(value), 255); };
    return qRgb(channel(bgr[2]), channel(bgr[1]), channel(bgr[0]));
}

} // namespace

TextColors textAndBackground(const QImage& image, const QRect& box, bool inverted) {
    const QRect area = box.intersected(image.rect());
    if (area.isEmpty())
        return {qRgb(0, 0, 0), qRgb(0, 0, 0), false};

    // The matrix below borrows this copy's pixels, so the copy has to outlive it.
    QImage piece = image.copy(area).convertToFormat(QImage::Format_RGB32);
    // Format_RGB32 is B, G, R, X in memory on a little-endian machine.
    const cv::Mat bgrx(piece.height(), piece.width(), CV_8UC4, piece.bits(),
                       static_cast<size_t>(piece.bytesPerLine()));
    cv::Mat bgr, grey, lighter;
    cv::cvtColor(bgrx, bgr, cv::COLOR_BGRA2BGR);
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    // Otsu picks the threshold itself; the 0 passed here is ignored.
    cv::threshold(grey, lighter, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Mat darker;
    cv::bitwise_not(lighter, darker);

    const double total = static_cast<double>(grey.total());
    const int lighterCount = cv::countNonZero(lighter);
    const int darkerCount = static_cast<int>(grey.total()) - lighterCount;
    // With one class empty there is nothing to tell apart, and a mean over an empty mask would
    // come out black, so the overall mean serves as both colours.
    if (lighterCount == 0 || darkerCount == 0) {
        const QRgb only = toRgb(cv::mean(bgr));
        return {only, only, false};
    }
    const QRgb lightColor = toRgb(cv::mean(bgr, lighter));
    const QRgb darkColor = toRgb(cv::mean(bgr, darker));

    bool textIsLighter;
    // Of 100 pixels, 30 lighter ones make the text lighter; at 48 against 52 neither count is
    // below 45, so the flag decides.
    if (lighterCount < total * kClearMinority)
        textIsLighter = true;
    else if (darkerCount < total * kClearMinority)
        textIsLighter = false;
    else
        textIsLighter = inverted;
    if (textIsLighter)
        return {lightColor, darkColor, true};
    return {darkColor, lightColor, false};
}

} // namespace PageColors

/*
 * Wraps OpenCV's Fourier transform and its inverse, the returning overloads passing empty matrices
 * to the buffer-filling ones.
 */
#include "Libraries/Visorix/Shared/Common/MathUtilities.h"

namespace KRVV::Common {

cv::Mat MathUtilities::FourierTransform(const cv::Mat& matrix, cv::Size size) {
    cv::Mat padded, spectrum;
    FourierTransform(matrix, size, padded, spectrum);
    return spectrum;
}

void MathUtilities::FourierTransform(const cv::Mat& matrix, cv::Size size, cv::Mat& padded,
                                     cv::Mat& spectrum) {
    padded.create(size.height, size.width, CV_32FC1);
    // A reused buffer keeps its old pixels through create, so the border must be cleared.
    padded.setTo(0);
    // An odd surplus falls after the matrix: 5 rows in 8 start at row 1, leaving 2 below.
    const int r0 = (size.height - matrix.rows) / 2;
    const int c0 = (size.width - matrix.cols) / 2;
    // Shares padded's pixels, so the conversion lands there; the matrix must fit within size.
    cv::Mat region = padded(cv::Rect(c0, r0, matrix.cols, matrix.rows));
    matrix.convertTo(region, CV_32F);
    cv::dft(padded, spectrum, cv::DFT_COMPLEX_OUTPUT);
}

cv::Mat MathUtilities::InverseFourierTransform(const cv::Mat& spectrum) {
    cv::Mat result;
    InverseFourierTransform(spectrum, result);
    return result;
}

void MathUtilities::InverseFourierTransform(const cv::Mat& spectrum, cv::Mat& result) {
    // Real output presumes a conjugate-symmetric spectrum, as a real matrix gives.
    cv::dft(spectrum, result, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT);
}

} // namespace KRVV::Common

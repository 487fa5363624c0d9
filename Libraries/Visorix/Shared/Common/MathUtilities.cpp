#include "Libraries/Visorix/Shared/Common/MathUtilities.h"

namespace KRVV::Common {

cv::Mat MathUtilities::FourierTransform(const cv::Mat& matrix, cv::Size size) {
    cv::Mat result = cv::Mat::zeros(size.height, size.width, CV_32FC1);
    const int r0 = (size.height - matrix.rows) / 2;
    const int c0 = (size.width - matrix.cols) / 2;
    cv::Mat region = result(cv::Rect(c0, r0, matrix.cols, matrix.rows));
    matrix.convertTo(region, CV_32F);
    cv::dft(result, result, cv::DFT_COMPLEX_OUTPUT);
    return result;
}

cv::Mat MathUtilities::InverseFourierTransform(const cv::Mat& spectrum) {
    cv::Mat result;
    cv::dft(spectrum, result, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT);
    return result;
}

} // namespace KRVV::Common

#pragma once

// Values the canvas geometry computes in single precision. The round trip goes through a
// volatile, because GCC 12's vectoriser can drop a plain double-float-double conversion.
namespace SinglePrecision {

inline float toFloat(double value) {
    volatile float rounded = static_cast<float>(value);
    return rounded;
}

inline double rounded(double value) {
    return toFloat(value);
}

} // namespace SinglePrecision

/*
 * Does exact arithmetic on rational times, widening products and sums to 128 bits so that overflow
 * is seen in the result and not lost on the way. A conversion goes through divideRounded and then
 * fromWide, which turns a value beyond 64 bits into an infinity. Addition brings both sides to a
 * common timescale with convertScale, and subtraction adds the negated time. The special times
 * carry timescale 0, so they are sorted out by their flags before any division.
 */
#include "Platform/Media/MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace Platform::Media {

namespace {

__extension__ typedef __int128 Wide;

// numerator / denominator (denominator > 0), rounded as asked.
Wide divideRounded(Wide numerator, Wide denominator, MediaTime::Rounding rounding, bool* rounded) {
    Wide quotient = numerator / denominator; // toward zero
    // The remainder takes the numerator's sign: -7 / 2 gives quotient -3 and remainder -1, so away
    // is -4. Rounding half away from zero or toward negative infinity then gives -4, toward
    // positive infinity -3.
    const Wide remainder = numerator % denominator;
    *rounded = remainder != 0;
    if (remainder == 0)
        return quotient;
    const bool negative = numerator < 0;
    const Wide away = negative ? quotient - 1 : quotient + 1;
    using R = MediaTime::Rounding;
    switch (rounding) {
    case R::RoundTowardZero:
        return quotient;
    case R::RoundAwayFromZero:
        return away;
    case R::RoundTowardPositiveInfinity:
        return negative ? quotient : away;
    case R::RoundTowardNegativeInfinity:
        return negative ? away : quotient;
    case R::QuickTime: // resolved by the caller
    case R::RoundHalfAwayFromZero: {
        const Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
        return twice >= denominator ? away : quotient;
    }
    }
    return quotient;
}

MediaTime fromWide(Wide value, std::int32_t timescale, quint32 flags) {
    // An infinity replaces the flags handed in, so HasBeenRounded is dropped on overflow.
    if (value > std::numeric_limits<std::int64_t>::max())
        return MediaTime::positiveInfinity();
    if (value < std::numeric_limits<std::int64_t>::min())
        return MediaTime::negativeInfinity();
    return {std::int64_t(value), timescale, flags};
}

// The timescale two times are added on, and whether it is exact for both.
std::int32_t commonTimescale(std::int32_t a, std::int32_t b) {
    if (a == b)
        return a;
    // 24 and 30 meet at 120, where both times stay exact. 2147483647 and 2 would need 4294967294,
    // which does not fit, so the larger is used and the other time may be rounded.
    const std::int64_t multiple = std::lcm(std::int64_t(a), std::int64_t(b));
    if (multiple <= std::numeric_limits<std::int32_t>::max())
        return std::int32_t(multiple);
    return std::max(a, b);
}

} // namespace

MediaTime MediaTime::make(std::int64_t value, std::int32_t timescale) {
    if (timescale <= 0)
        return invalid();
    return {value, timescale, Valid};
}

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
    if (timescale <= 0 || std::isnan(seconds))
        return invalid();
    if (std::isinf(seconds))
        return seconds > 0 ? positiveInfinity() : negativeInfinity();
    const double scaled = std::round(seconds * timescale);
    // The bound lies a little below 2^63 (about 9.223e18), which keeps the cast below in range.
    if (scaled >= 9.2e18)
        return positiveInfinity();
    if (scaled <= -9.2e18)
        return negativeInfinity();
    return make(std::int64_t(scaled), timescale);
}

double MediaTime::seconds() const {
    if (!isValid() || isIndefinite())
        return std::numeric_limits<double>::quiet_NaN();
    if (isPositiveInfinity())
        return std::numeric_limits<double>::infinity();
    if (isNegativeInfinity())
        return -std::numeric_limits<double>::infinity();
    return double(value) / double(timescale);
}

MediaTime MediaTime::convertScale(std::int32_t newTimescale, Rounding rounding) const {
    if (!isValid())
        return invalid();
    if (!isNumeric())
        return *this;
    if (newTimescale <= 0)
        return invalid();
    if (newTimescale == timescale)
        return *this;
    if (rounding == Rounding::QuickTime)
        rounding =
            newTimescale < timescale ? Rounding::RoundTowardZero : Rounding::RoundAwayFromZero;
    bool rounded = false;
    // 1/30 on timescale 24 is 24 / 30: quotient 0, remainder 24, and twice 24 reaches 30, so the
    // value becomes 1 and is marked rounded. A mark already on the source carries over, since an
    // exact step does not undo an earlier loss.
    const Wide scaled = divideRounded(Wide(value) * newTimescale, timescale, rounding, &rounded);
    return fromWide(scaled, newTimescale,
                    quint32(Valid) |
                        (rounded || (flags & HasBeenRounded) ? quint32(HasBeenRounded) : 0u));
}

MediaTime MediaTime::operator+(const MediaTime& other) const {
    if (!isValid() || !other.isValid())
        return invalid();
    if (isIndefinite() || other.isIndefinite())
        return indefinite();
    const bool plus = isPositiveInfinity() || other.isPositiveInfinity();
    const bool minus = isNegativeInfinity() || other.isNegativeInfinity();
    if (plus && minus)
        return invalid();
    if (plus)
        return positiveInfinity();
    if (minus)
        return negativeInfinity();
    const std::int32_t scale = commonTimescale(timescale, other.timescale);
    const MediaTime a = convertScale(scale);
    const MediaTime b = other.convertScale(scale);
    // This second addition ends at the infinity checks above, as at least one side is now
    // infinite.
    if (!a.isNumeric() || !b.isNumeric())
        return a + b; // an overflow became an infinity
    return fromWide(Wide(a.value) + b.value, scale, Valid | ((a.flags | b.flags) & HasBeenRounded));
}

MediaTime MediaTime::operator-() const {
    if (!isValid() || isIndefinite())
        return *this;
    if (isPositiveInfinity())
        return negativeInfinity();
    if (isNegativeInfinity())
        return positiveInfinity();
    // The smallest 64-bit value has no 64-bit negative; widened first, it becomes positive
    // infinity.
    return fromWide(-Wide(value), timescale, flags);
}

MediaTime MediaTime::operator-(const MediaTime& other) const {
    return *this + (-other);
}

int MediaTime::compare(const MediaTime& a, const MediaTime& b) {
    auto rank = [](const MediaTime& t) {
        if (!t.isValid())
            return 0;
        if (t.isNegativeInfinity())
            return 1;
        if (t.isPositiveInfinity())
            return 3;
        if (t.isIndefinite())
            return 4;
        return 2;
    };
    // The ranks settle every pair with a non-numeric time, so the products below see numeric times
    // alone.
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra != 2)
        return 0;
    // Cross multiplying compares without rounding: 1/2 and 2/4 both give 4 and are equal, though
    // their fields differ.
    const Wide left = Wide(a.value) * b.timescale;
    const Wide right = Wide(b.value) * a.timescale;
    return left < right ? -1 : left > right ? 1 : 0;
}

MediaTime MediaTime::minimum(const MediaTime& a, const MediaTime& b) {
    if (!a.isValid() || !b.isValid())
        return invalid();
    return compare(a, b) <= 0 ? a : b;
}

MediaTime MediaTime::maximum(const MediaTime& a, const MediaTime& b) {
    if (!a.isValid() || !b.isValid())
        return invalid();
    return compare(a, b) >= 0 ? a : b;
}

MediaTimeRange MediaTimeRange::intersection(const MediaTimeRange& other) const {
    const MediaTime from = MediaTime::maximum(start, other.start);
    const MediaTime to = MediaTime::minimum(end(), other.end());
    // [0, 10) and [5, 20) give from 5 and to 10, a duration of 5. An invalid end also lands here,
    // because invalid orders before all other times.
    if (to <= from)
        return {from, MediaTime::make(0, from.isNumeric() ? from.timescale : 1)};
    return fromStartEnd(from, to);
}

} // namespace Platform::Media

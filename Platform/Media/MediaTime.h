#pragma once

#include <QtGlobal>

#include <cstdint>

namespace Platform::Media {

// A time as a rational number of seconds (value / timescale), the form movies keep their
// times in, so that sums and differences of frame times stay exact. Besides finite times
// there are the invalid time, positive and negative infinity and the indefinite time.
struct MediaTime {
    enum Flags : quint32 {
        Valid = 1,
        HasBeenRounded = 2,
        PositiveInfinity = 4,
        NegativeInfinity = 8,
        Indefinite = 16,
    };
    // How convertScale rounds a value that does not fall on the new timescale.
    enum class Rounding {
        RoundHalfAwayFromZero,
        RoundTowardZero,
        RoundAwayFromZero,
        // Toward zero to a coarser timescale (precision lost), away from zero to a finer one.
        QuickTime,
        RoundTowardPositiveInfinity,
        RoundTowardNegativeInfinity,
    };

    std::int64_t value = 0;
    std::int32_t timescale = 0;
    quint32 flags = 0;

    static MediaTime make(std::int64_t value, std::int32_t timescale);
    // Seconds on the given timescale (value = seconds × timescale, rounded half away from zero).
    static MediaTime fromSeconds(double seconds, std::int32_t timescale);
    static MediaTime invalid() { return {}; }
    static MediaTime zero() { return make(0, 1); }
    static MediaTime positiveInfinity() { return {0, 0, Valid | PositiveInfinity}; }
    static MediaTime negativeInfinity() { return {0, 0, Valid | NegativeInfinity}; }
    static MediaTime indefinite() { return {0, 0, Valid | Indefinite}; }

    bool isValid() const { return flags & Valid; }
    bool isPositiveInfinity() const { return isValid() && (flags & PositiveInfinity); }
    bool isNegativeInfinity() const { return isValid() && (flags & NegativeInfinity); }
    bool isIndefinite() const { return isValid() && (flags & Indefinite); }
    // Valid and neither infinite nor indefinite.
    bool isNumeric() const {
        return isValid() && !(flags & (PositiveInfinity | NegativeInfinity | Indefinite));
    }
    // Seconds; NaN when invalid or indefinite, ±infinity for the infinities.
    double seconds() const;
    // The same time on another timescale; non-numeric times come back unchanged, an invalid
    // timescale gives the invalid time, a value that does not fit gives an infinity.
    MediaTime convertScale(std::int32_t newTimescale,
                           Rounding rounding = Rounding::RoundHalfAwayFromZero) const;

    // Exact when both share a timescale or their least common multiple fits, else on the
    // larger timescale, rounded (HasBeenRounded set). Invalid with invalid, indefinite with
    // indefinite, infinities as arithmetic has them (+∞ − +∞ is invalid).
    MediaTime operator+(const MediaTime& other) const;
    MediaTime operator-(const MediaTime& other) const;
    MediaTime operator-() const;

    // −1, 0, 1 in the order −∞ < finite < +∞ < indefinite; invalid times order before all
    // others and equal each other.
    static int compare(const MediaTime& a, const MediaTime& b);
    static MediaTime minimum(const MediaTime& a, const MediaTime& b);
    static MediaTime maximum(const MediaTime& a, const MediaTime& b);
    bool operator==(const MediaTime& other) const { return compare(*this, other) == 0; }
    bool operator<(const MediaTime& other) const { return compare(*this, other) < 0; }
    bool operator<=(const MediaTime& other) const { return compare(*this, other) <= 0; }
    bool operator>(const MediaTime& other) const { return compare(*this, other) > 0; }
    bool operator>=(const MediaTime& other) const { return compare(*this, other) >= 0; }
};

// A range of time: a start and a duration.
struct MediaTimeRange {
    MediaTime start;
    MediaTime duration;

    static MediaTimeRange fromStartEnd(const MediaTime& start, const MediaTime& end) {
        return {start, end - start};
    }
    MediaTime end() const { return start + duration; }
    bool isValid() const {
        return start.isNumeric() && duration.isNumeric() && duration >= MediaTime::zero();
    }
    bool isEmpty() const { return !isValid() || duration.value == 0; }
    // start <= time < end
    bool containsTime(const MediaTime& time) const { return time >= start && time < end(); }
    // The overlap; an empty range at the later start when they do not meet.
    MediaTimeRange intersection(const MediaTimeRange& other) const;
    bool operator==(const MediaTimeRange& other) const {
        return start == other.start && duration == other.duration;
    }
};

} // namespace Platform::Media

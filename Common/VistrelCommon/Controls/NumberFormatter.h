#pragma once

#include <QString>

#include <optional>

// The part of a numeric field's formatter that the shared controls read: limits, whether
// fractions are allowed, the percent style and its multiplier.
class Formatter {
public:
    virtual ~Formatter() = default;
};

class NumberFormatter : public Formatter {
public:
    enum NumberStyle { NoStyle = 0, DecimalStyle = 1, CurrencyStyle = 2, PercentStyle = 3 };

    std::optional<double> minimum;
    std::optional<double> maximum;
    bool allowsFloats = true;
    // Off for numbers that are names rather than amounts (a port: "8298", never "8,298").
    bool usesGroupingSeparator = true;
    int numberStyle = NoStyle;
    std::optional<double> multiplier;

    // Whether `text` is a number within the limits, the whole text and nothing else.
    bool accepts(const QString& text) const;
    // The text the field shows for a value.
    QString stringForValue(double value) const;
};

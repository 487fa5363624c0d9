#pragma once

#include <QString>

// What a font menu reads and sets of the object whose font it shows.
class KRKFontPropertiesDelegate {
public:
    virtual ~KRKFontPropertiesDelegate() = default;
    virtual QString getFontName() const = 0;
    virtual void setFontName(const QString& name) = 0;
    virtual double getFontSize() const = 0;
    // The key-value observing options the menu observes the font with (4: the initial value).
    virtual int getObservingOptions() const { return 4; }
};

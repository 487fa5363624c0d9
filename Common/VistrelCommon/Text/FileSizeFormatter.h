#pragma once

#include <QString>
#include <QVariant>

// Byte counts for display: "%.1f KB", "%.1f MB" above 2^20 bytes, "%.1f GB" above 2^30
// (the thresholds are strict, so 1048576 is "1024.0 KB"); the text "--" stays as it is.
// Display only: there is no way back from the text.
class FileSizeFormatter {
public:
    QString stringForObjectValue(const QVariant& value) const;
};

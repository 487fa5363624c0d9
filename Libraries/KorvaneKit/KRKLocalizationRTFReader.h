#pragma once

#include "Libraries/KorvaneKit/KRKLocalizationData.h"
#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A translation that comes back as an RTF document. Each unit starts with the hidden run
// (\v) "VISTREL-UNIT <guid> <file URL> <source text>", the last two percent-encoded; the
// text shown after it, up to the next unit, is the translation (paragraphs joined by line
// feeds). Shown text before the first unit and hidden text that is no unit are not read. The
// file names no target language; the project name is the file's name without its extension.
class KRKLocalizationRTFReader {
public:
    static constexpr qint64 kMaximumFileSize = 64LL * 1024 * 1024;
    static constexpr const char* kUnitMarker = "VISTREL-UNIT";

    explicit KRKLocalizationRTFReader(const QString& path);

    // None when the file cannot be read, is no RTF or holds no unit; `error` says which.
    const std::optional<KRKLocalizationData>& localizationData() const { return m_data; }
    const Platform::Error& error() const { return m_error; }

    static std::optional<KRKLocalizationData>
    parse(const QByteArray& rtf, const QString& projectName, Platform::Error* error = nullptr);

private:
    std::optional<KRKLocalizationData> m_data;
    Platform::Error m_error;
};

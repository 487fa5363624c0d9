#pragma once

#include "Libraries/KorvaneKit/KRKLocalizationData.h"
#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The translation exchange file: XLIFF 1.2 with one <file> per project (original = the
// project's file URL, product-name = the data set's project name, datatype "plaintext",
// source-language and target-language when known), a <header> naming the tool, and one
// <trans-unit id="guid"> per text with its <source> and <target>.
inline constexpr const char* kKRKLocalizationXLIFFErrorDomain = "KRKLocalizationXLIFFErrorDomain";

class KRKLocalizationXLIFFWriter {
public:
    KRKLocalizationXLIFFWriter(KRKLocalizationData data, QString toolBundleID, QString toolName,
                               QString toolVersion);

    QByteArray xliff() const;
    // Written whole into a temporary file beside `path` and renamed over it: a failure leaves
    // whatever was there before and no partial file. True when everything was written.
    bool writeToURL(const QString& path, Platform::Error* error = nullptr) const;

private:
    KRKLocalizationData m_data;
    QString m_toolBundleID;
    QString m_toolName;
    QString m_toolVersion;
};

class KRKLocalizationXLIFFReader {
public:
    enum ErrorCode {
        ReadFailed = 1,
        // No file of the document states a target language and the caller gave none: ask the
        // person for one and read again.
        NoTargetLanguage = 2,
        NotXLIFF = 3,
        NoUnits = 4,
    };
    // Larger files are refused before a byte is parsed.
    static constexpr qint64 kMaximumFileSize = 64LL * 1024 * 1024;

    using Completion = std::function<void(const std::optional<KRKLocalizationData>& data,
                                          const Platform::Error& error)>;

    // Reads on a worker thread and calls `completion` once, on the main thread. A given
    // target language stands for every unit, whatever the file says.
    static void readFileURL(const QString& path, Completion completion);
    static void readFileURL(const QString& path, const std::optional<QString>& targetLanguage,
                            Completion completion);

    // The same, in the calling thread.
    static std::optional<KRKLocalizationData> readFile(const QString& path,
                                                       const std::optional<QString>& targetLanguage,
                                                       Platform::Error* error = nullptr);
    static std::optional<KRKLocalizationData> parse(const QByteArray& xml,
                                                    const std::optional<QString>& targetLanguage,
                                                    Platform::Error* error = nullptr);
};

// File kinds of the exchange files, by name and content type.
inline constexpr const char* krkFileTypeXLIFF = "application/x-xliff+xml";
bool isXLIFFUTI(const QString& typeOrPath);
bool isRTFUTI(const QString& typeOrPath);

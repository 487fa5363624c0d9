#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/Object.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

// What the capturing program knew about a window it captured; the capture helper makes one
// from its window list entry. Version and build are empty where the owner has none.
struct CaptureWindowRecord {
    QString appName;
    QString windowName;
    QString appVersion;
    QString appBuildNumber;
    qint32 ownerPID = 0;
};

// What is known about one capture: when, which application and window, the web address, the
// recognised text and its language, the operating system. Kept on capture, project, video
// and GIF files as extended attributes (com.Vistrel.metaData…) and inside capture archives.
// Every field may be absent (std::nullopt), which is not the same as empty. Accessors lock,
// so a field read on another thread is never torn.
class CaptureMetadata : public Platform::Object {
public:
    using Text = std::optional<QString>;

    static constexpr const char* kClassName = "CaptureMetadata";

    // Attribute names (without the file system's "user." namespace).
    static constexpr const char* kApplicationNameAttribute = "com.Vistrel.metaDataApplicationName";
    static constexpr const char* kAppVersionAttribute = "com.Vistrel.metaDataAppVersion";
    static constexpr const char* kAppBuildNumberAttribute = "com.Vistrel.metaDataAppBuildNumber";
    static constexpr const char* kWindowNameAttribute = "com.Vistrel.metaDataWindowName";
    static constexpr const char* kWebURLAttribute = "com.Vistrel.metaDataWebURL";
    static constexpr const char* kOcrTextAttribute = "com.Vistrel.metaDataOcrText";
    static constexpr const char* kLanguageCodeAttribute = "com.Vistrel.metaDataLanguageCode";
    static constexpr const char* kOSVersionAttribute = "com.Vistrel.metaDataOSVersion";
    static constexpr const char* kCaptureDateAttribute = "com.Vistrel.metaDataCaptureDate";

    // A fresh object: empty strings, the date now, then setSystemProperties.
    static std::shared_ptr<CaptureMetadata> create();
    // Read from a file's attributes; a missing attribute leaves its field absent.
    static std::shared_ptr<CaptureMetadata> fromFile(const QString& path);
    // Nothing set at all (what a decoder starts from).
    CaptureMetadata();

    QString className() const override;
    QString description() const override;

    std::optional<QDateTime> captureDate() const;
    void setCaptureDate(const std::optional<QDateTime>& date);
    Text appName() const;
    void setAppName(const Text& value);
    Text appVersion() const;
    void setAppVersion(const Text& value);
    Text appBuildNumber() const;
    void setAppBuildNumber(const Text& value);
    Text windowName() const;
    void setWindowName(const Text& value);
    Text webURL() const;
    void setWebURL(const Text& value);
    Text ocrText() const;
    void setOcrText(const Text& value);
    Text languageCode() const;
    void setLanguageCode(const Text& value);
    Text operatingSystemVersion() const;
    void setOperatingSystemVersion(const Text& value);
    // The file the object was read from; never archived, never copied.
    QString fileURL() const;

    // The values of the source, absent ones included; no file.
    std::shared_ptr<CaptureMetadata> copy() const;

    // Fills the language (first preferred language) and the operating system when empty.
    void setSystemProperties();
    // Date now; application, window, version and build from the record, all absent without
    // one. The application's icon is kept once per application name for the library.
    void readFromWindowRecord(const std::optional<CaptureWindowRecord>& record);

    // Writes every field that has a value onto the file (an empty language code counts as a
    // value and is written empty); other attributes stay as they are. A value the file
    // system refuses goes to the attribute fallback store; only when that fails too is the
    // field lost, which is logged and reported. The remaining fields are written all the
    // same; the result tells whether all of them landed.
    bool writeMetadataToURL(const QString& path, Platform::Error* error = nullptr) const;

    // The stored text form of a date: "yyyy-MM-dd HH:mm:ss +hhmm", Gregorian, ASCII digits,
    // in the local time zone. Parsing takes any offset and refuses anything else.
    static QString formatDate(const QDateTime& date);
    static std::optional<QDateTime> parseDate(const QString& text);

    // "macOS Sierra 10.12.6", "macOS High Sierra 10.13.1", otherwise the numbers alone.
    static QString operatingSystemText(int major, int minor, int patch);
    // This machine's operating system as the metadata names it.
    static QString systemOperatingSystemText();

    // Where application icons come from (process id, executable path, application name);
    // tests install a fake. The default looks for the executable's themed icon.
    using IconSource =
        std::function<QImage(qint32 pid, const QString& executable, const QString& appName)>;
    static void setIconSource(IconSource source);

    static void registerArchiveClass();
    bool decode(Platform::KeyedUnarchiver& coder);
    void encode(Platform::KeyedArchiver& coder) const;

private:
    void cacheApplicationIcon(const CaptureWindowRecord& record);

    mutable std::mutex m_mutex;
    std::optional<QDateTime> m_captureDate;
    Text m_appName;
    Text m_appVersion;
    Text m_appBuildNumber;
    Text m_windowName;
    Text m_webURL;
    Text m_ocrText;
    Text m_languageCode;
    Text m_operatingSystemVersion;
    QString m_fileURL;
};

/*
 * Holds what is known about a capture, such as its date, application, window, OCR text and system,
 * and moves it between window records, a file's extended attributes, keyed archives and copies. A
 * field can be absent or present but empty, and the two are kept apart. One non-recursive mutex
 * per object guards the fields, so code holding it must not call the public getters or setters;
 * another mutex guards the process-wide icon source. Dates travel as text through formatDate and
 * parseDate, which must stay in step.
 */
#include "Common/CaptureInfo/CaptureMetadata.h"

#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Image/ImageCodecs.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>

#include <unistd.h>

namespace {

using Lock = std::lock_guard<std::mutex>;

// These keys are part of the archive format: with one changed, decode no longer finds that value
// in archives already written. The OCR text uses its extended-attribute name as its key.
const QString kCaptureDateKey = QStringLiteral("captureDate");
const QString kAppNameKey = QStringLiteral("appName");
const QString kAppVersionKey = QStringLiteral("appVersion");
const QString kAppBuildNumberKey = QStringLiteral("appBuildNumber");
const QString kWindowNameKey = QStringLiteral("windowName");
const QString kWebURLKey = QStringLiteral("webURL");
const QString kOcrTextKey = QString::fromLatin1(CaptureMetadata::kOcrTextAttribute);
const QString kLanguageCodeKey = QStringLiteral("languageCode");
const QString kOSVersionKey = QStringLiteral("osVersion");

std::mutex& iconSourceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Tries the executable's file name first, then the application name in lower case, and gives the
// first theme icon that exists; a null image means none was found. The process ID plays no part
// here.
QImage themedIcon(qint32, const QString& executable, const QString& appName) {
    // Icons need a GUI application; without one there is nothing to ask.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    for (const QString& name : {QFileInfo(executable).fileName(), appName.toLower()}) {
        if (name.isEmpty())
            continue;
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon.pixmap(LibraryMetadataHelper::kApplicationIconSide).toImage();
    }
    return {};
}

CaptureMetadata::IconSource& iconSource() {
    static CaptureMetadata::IconSource source = themedIcon;
    return source;
}

// The executable of another process, read from /proc; empty when it cannot be read or is
// not valid UTF-8.
QString executableOf(qint32 pid) {
    char buffer[4096] = {};
    const QByteArray link = QByteArray("/proc/") + QByteArray::number(pid) + "/exe";
    // readlink adds no terminating zero, so the length it returns marks the end of the path; zero
    // or -1 means there is nothing to use.
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    const QByteArray bytes(buffer, length);
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 puts replacement characters in place of bad bytes, so text that does not turn back
    // into the same bytes was not valid UTF-8.
    return text.toUtf8() == bytes ? text : QString();
}

// An absent value becomes an invalid variant while empty text stays a string, which is the
// difference decode looks for.
QVariant textVariant(const CaptureMetadata::Text& text) {
    return text ? QVariant(*text) : QVariant();
}

} // namespace

CaptureMetadata::CaptureMetadata() = default;

// Texts start present but empty, unlike in fromFile, where a missing attribute leaves its field
// absent. setSystemProperties treats empty as unset, so it runs after these assignments and fills
// in the language and the system.
std::shared_ptr<CaptureMetadata> CaptureMetadata::create() {
    auto metadata = std::make_shared<CaptureMetadata>();
    const QString empty = QStringLiteral("");
    metadata->m_appName = metadata->m_appVersion = metadata->m_appBuildNumber = empty;
    metadata->m_windowName = metadata->m_webURL = metadata->m_ocrText = empty;
    metadata->m_languageCode = metadata->m_operatingSystemVersion = empty;
    metadata->m_captureDate = QDateTime::currentDateTime();
    metadata->setSystemProperties();
    return metadata;
}

std::shared_ptr<CaptureMetadata> CaptureMetadata::fromFile(const QString& path) {
    auto metadata = std::make_shared<CaptureMetadata>();
    metadata->m_fileURL = path;
    const auto read = [&](const char* name) {
        return URLVistrelCommon1::metadataStringValueForKey(path, QString::fromLatin1(name));
    };
    metadata->m_appName = read(kApplicationNameAttribute);
    metadata->m_appVersion = read(kAppVersionAttribute);
    metadata->m_appBuildNumber = read(kAppBuildNumberAttribute);
    metadata->m_windowName = read(kWindowNameAttribute);
    metadata->m_webURL = read(kWebURLAttribute);
    metadata->m_ocrText = read(kOcrTextAttribute);
    metadata->m_languageCode = read(kLanguageCodeAttribute);
    metadata->m_operatingSystemVersion = read(kOSVersionAttribute);
    if (const auto date = read(kCaptureDateAttribute))
        metadata->m_captureDate = parseDate(*date);
    return metadata;
}

QString CaptureMetadata::className() const {
    return QString::fromLatin1(kClassName);
}

// The OCR text is left out of the listing, and absent texts print like empty ones; only an absent
// date is marked as such.
QString CaptureMetadata::description() const {
    Lock lock(m_mutex);
    const auto orEmpty = [](const Text& text) { return text.value_or(QString()); };
    const QVariantMap entries{
        {kCaptureDateKey,
         m_captureDate ? QVariant(formatDate(*m_captureDate)) : QVariant(QStringLiteral("<null>"))},
        {kAppNameKey, orEmpty(m_appName)},
        {kAppVersionKey, orEmpty(m_appVersion)},
        {kAppBuildNumberKey, orEmpty(m_appBuildNumber)},
        {kWindowNameKey, orEmpty(m_windowName)},
        {kWebURLKey, orEmpty(m_webURL)},
        {kLanguageCodeKey, orEmpty(m_languageCode)},
        {kOSVersionKey, orEmpty(m_operatingSystemVersion)},
    };
    return Platform::format(QStringLiteral("%@ - %@"), Object::description(), entries);
}

// Each getter returns a copy made under the lock, and each setter locks for its one assignment.
// Calls in a row are not one step, as another thread may change a field in between; methods that
// need several fields therefore lock once and use the members directly.
#define CAPTURE_METADATA_FIELD(Type, getter, setter, member)                                       \
    Type CaptureMetadata::getter() const {                                                         \
        Lock lock(m_mutex);                                                                        \
        return member;                                                                             \
    }                                                                                              \
    void CaptureMetadata::setter(const Type& value) {                                              \
        Lock lock(m_mutex);                                                                        \
        member = value;                                                                            \
    }

CAPTURE_METADATA_FIELD(std::optional<QDateTime>, captureDate, setCaptureDate, m_captureDate)
CAPTURE_METADATA_FIELD(CaptureMetadata::Text, appName, setAppName, m_appName)
CAPTURE_METADATA_FIELD(CaptureMetadata::Text, appVersion, setAppVersion, m_appVersion)
CAPTURE_METADATA_FIELD(CaptureMetadata::Text, appBuildNumber, setAppBuildNumber, m_appBuildNumber)
CAPTURE_METADATA_FIELD(CaptureMetadata::Text, windowName, setWindowName, m_windowName)
CAPTURE_METADATA_FIELD(CaptureMetadata::Text, webURL, setWebURL, m_webURL)
CAPTURE_METADATA_FIELD(CaptureMetadata::Text, ocrText, setOcrText, m_ocrText)
CAPTURE_METADATA_FIELD(CaptureMetadata::Text, languageCode, setLanguageCode, m_languageCode)
CAPTURE_METADATA_FIELD(CaptureMetadata::Text, operatingSystemVersion, setOperatingSystemVersion,
                       m_operatingSystemVersion)
#undef CAPTURE_METADATA_FIELD

QString CaptureMetadata::fileURL() const {
    Lock lock(m_mutex);
    return m_fileURL;
}

// create() locks only the new object's mutex. Its preset values, the current date included, are
// all replaced below, so fields absent here are absent in the copy too. The file path is not
// carried over.
std::shared_ptr<CaptureMetadata> CaptureMetadata::copy() const {
    auto copy = create();
    Lock lock(m_mutex);
    copy->m_captureDate = m_captureDate;
    copy->m_appName = m_appName;
    copy->m_appVersion = m_appVersion;
    copy->m_appBuildNumber = m_appBuildNumber;
    copy->m_windowName = m_windowName;
    copy->m_webURL = m_webURL;
    copy->m_ocrText = m_ocrText;
    copy->m_languageCode = m_languageCode;
    copy->m_operatingSystemVersion = m_operatingSystemVersion;
    return copy;
}

// Fills the language and the system only where they are absent or empty, so values set earlier
// stay. An empty language list gives an empty code.
void CaptureMetadata::setSystemProperties() {
    Lock lock(m_mutex);
    if (!m_languageCode || m_languageCode->isEmpty())
        m_languageCode = QLocale::system().uiLanguages().value(0);
    if (m_operatingSystemVersion && !m_operatingSystemVersion->isEmpty())
        return;
    m_operatingSystemVersion = systemOperatingSystemText();
}

// Without a record the four window fields become absent, but the date is still set to now. The web
// address, OCR text, language and system are left alone in both cases.
void CaptureMetadata::readFromWindowRecord(const std::optional<CaptureWindowRecord>& record) {
    {
        Lock lock(m_mutex);
        m_captureDate = QDateTime::currentDateTime();
        m_appName = record ? Text(record->appName) : std::nullopt;
        m_windowName = record ? Text(record->windowName) : std::nullopt;
        m_appVersion = record ? Text(record->appVersion) : std::nullopt;
        m_appBuildNumber = record ? Text(record->appBuildNumber) : std::nullopt;
    }
    // Runs after the lock is released, as looking up an icon can take a while and needs no field
    // of this object. With a process ID of 0 or an empty name the lookup is skipped.
    if (record && record->ownerPID != 0 && !record->appName.isEmpty())
        cacheApplicationIcon(*record);
}

void CaptureMetadata::cacheApplicationIcon(const CaptureWindowRecord& record) {
    QVariantMap icons = LibraryMetadataHelper::applicationImageDictionary();
    if (icons.contains(record.appName))
        return;
    IconSource source;
    {
        // The source is copied out and called without the lock, so a slow one does not block
        // setIconSource and one that calls setIconSource does not deadlock.
        Lock lock(iconSourceMutex());
        source = iconSource();
    }
    if (!source)
        return;
    const QString executable = executableOf(record.ownerPID);
    QImage icon = source(record.ownerPID, executable, record.appName);
    if (icon.isNull())
        return;
    const int side = LibraryMetadataHelper::kApplicationIconSide;
    // Shrinks but never enlarges, and keeps the proportions: an icon twice `side` wide and `side`
    // high becomes `side` wide and half as high.
    if (icon.width() > side || icon.height() > side)
        icon = icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QByteArray tiff =
        Platform::ImageCodecs::write(Platform::Bitmap(icon), Platform::BitmapFileType::TIFF);
    if (tiff.isEmpty())
        return;
    icons.insert(record.appName, tiff);
    LibraryMetadataHelper::updateApplicationImageDictionary(icons);
}

// An empty function brings the theme lookup back.
void CaptureMetadata::setIconSource(IconSource source) {
    Lock lock(iconSourceMutex());
    iconSource() = source ? std::move(source) : IconSource(themedIcon);
}

// Writes each field as its own extended attribute and goes on after a failure, so one refused
// attribute does not cost the others. False means at least one failed. For an absent field nothing
// is written, and nothing is removed from the file.
bool CaptureMetadata::writeMetadataToURL(const QString& path, Platform::Error* error) const {
    struct Field {
        const char* name;
        Text value;
        bool writesEmpty;
    };
    std::vector<Field> fields;
    {
        // The values are copied under the lock and written after its release, so they all come
        // from one moment and slow file access does not hold up other threads.
        Lock lock(m_mutex);
        fields = {
            {kApplicationNameAttribute, m_appName, false},
            {kWebURLAttribute, m_webURL, false},
            {kOcrTextAttribute, m_ocrText, false},
            {kLanguageCodeAttribute, m_languageCode, true},
            {kCaptureDateAttribute, m_captureDate ? Text(formatDate(*m_captureDate)) : std::nullopt,
             true},
            {kAppVersionAttribute, m_appVersion, false},
            {kAppBuildNumberAttribute, m_appBuildNumber, false},
            {kWindowNameAttribute, m_windowName, false},
            {kOSVersionAttribute, m_operatingSystemVersion, false},
        };
    }
    bool allWritten = true;
    for (const Field& field : fields) {
        if (!field.value || (field.value->isEmpty() && !field.writesEmpty))
            continue;
        Platform::Error failure;
        if (Platform::ExtendedAttributes::setString(path, QString::fromLatin1(field.name),
                                                    *field.value, &failure))
            continue;
        Platform::log(QStringLiteral("The capture metadata %@ could not be kept for %@: %@"),
                      QString::fromLatin1(field.name), path, failure.description());
        // `error` keeps the first failure, so this test must come before allWritten is cleared. If
        // the second and fifth writes fail, the caller gets the second and the log has both.
        if (allWritten && error)
            *error = failure;
        allWritten = false;
    }
    return allWritten;
}

// Gives local time in whole seconds with a numeric offset, so fractions of a second are lost. At
// three and a half hours behind UTC, offsetFromUtc is -12600, `offset` is -210 and the text ends
// in -0330; the sign is split off first to keep a minus out of the two padded numbers.
QString CaptureMetadata::formatDate(const QDateTime& date) {
    const QDateTime local = date.toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    const QChar sign = offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    // The C locale keeps the digits ASCII, which the pattern in parseDate demands.
    return QLocale::c().toString(local, QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + sign +
           QStringLiteral("%1%2")
               .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QDateTime> CaptureMetadata::parseDate(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2}) "
                       "([+-])([0-9]{2})([0-9]{2})$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    const QDate day(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    // For -0330 this is 3 * 60 + 30 = 210, and the offset below becomes -12600 seconds. +1800
    // gives 1080 and passes the range test, +1801 does not.
    const int minutes = number(8) * 60 + number(9);
    if (!day.isValid() || !time.isValid() || number(9) > 59 || minutes > 18 * 60)
        return std::nullopt;
    const int offset = (match.captured(7) == QLatin1String("-") ? -60 : 60) * minutes;
    const QDateTime date(day, time, QTimeZone(offset));
    if (!date.isValid())
        return std::nullopt;
    return date.toLocalTime();
}

// Only 10.12 and 10.13 carry a name: 10, 13, 6 gives macOS High Sierra 10.13.6, while 11, 2, 0
// gives 11.2.0.
QString CaptureMetadata::operatingSystemText(int major, int minor, int patch) {
    const QString release =
        Platform::format(QStringLiteral("%li.%li"), qlonglong(major), qlonglong(minor));
    QString name;
    if (release == QLatin1String("10.12"))
        name = QStringLiteral("macOS Sierra");
    else if (release == QLatin1String("10.13"))
        name = QStringLiteral("macOS High Sierra");
    const QString numbers = Platform::format(QStringLiteral("%li.%li.%li"), qlonglong(major),
                                             qlonglong(minor), qlonglong(patch));
    return name.isEmpty() ? numbers : Platform::format(QStringLiteral("%@ %@"), name, numbers);
}

QString CaptureMetadata::systemOperatingSystemText() {
    // The distribution names itself ("Debian GNU/Linux 12 (bookworm)"); numbers alone say
    // little on a system whose version is the distribution's.
    const QString pretty = QSysInfo::prettyProductName();
    return pretty.isEmpty() ? QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()
                            : pretty;
}

// An absent value is no error and leaves its field absent. A value of another type fails the read,
// yet the remaining fields are still read before false is returned.
bool CaptureMetadata::decode(Platform::KeyedUnarchiver& coder) {
    bool ok = true;
    const auto text = [&](const QString& key) -> Text {
        const QVariant value = coder.decodeObject(key);
        if (!value.isValid())
            return std::nullopt;
        if (value.metaType() != QMetaType::fromType<QString>()) {
            coder.fail(
                Platform::KeyedUnarchiver::WrongKind,
                QStringLiteral("Capture metadata holds a value that is no text under %1").arg(key));
            ok = false;
            return std::nullopt;
        }
        return value.toString();
    };
    Lock lock(m_mutex);
    m_webURL = text(kWebURLKey);
    m_ocrText = text(kOcrTextKey);
    m_appName = text(kAppNameKey);
    m_appVersion = text(kAppVersionKey);
    m_appBuildNumber = text(kAppBuildNumberKey);
    m_windowName = text(kWindowNameKey);
    m_languageCode = text(kLanguageCodeKey);
    m_operatingSystemVersion = text(kOSVersionKey);
    const Text date = text(kCaptureDateKey);
    // Text that is not in the form formatDate writes gives no date rather than a failed read.
    m_captureDate = date ? parseDate(*date) : std::nullopt;
    return ok && !coder.hasFailed();
}

void CaptureMetadata::encode(Platform::KeyedArchiver& coder) const {
    // One lock spans all fields, so the archive shows a single state of the object.
    Lock lock(m_mutex);
    coder.encodeObject(m_captureDate ? QVariant(formatDate(*m_captureDate)) : QVariant(),
                       kCaptureDateKey);
    coder.encodeObject(textVariant(m_appName), kAppNameKey);
    coder.encodeObject(textVariant(m_appVersion), kAppVersionKey);
    coder.encodeObject(textVariant(m_appBuildNumber), kAppBuildNumberKey);
    coder.encodeObject(textVariant(m_windowName), kWindowNameKey);
    coder.encodeObject(textVariant(m_webURL), kWebURLKey);
    coder.encodeObject(textVariant(m_ocrText), kOcrTextKey);
    coder.encodeObject(textVariant(m_languageCode), kLanguageCodeKey);
    coder.encodeObject(textVariant(m_operatingSystemVersion), kOSVersionKey);
}

void CaptureMetadata::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.make = [] { return std::make_shared<CaptureMetadata>(); };
    // The casts here are unchecked and rely on this entry being used only for objects of the class
    // that `make` builds.
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        return static_cast<CaptureMetadata&>(object).decode(coder);
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        static_cast<const CaptureMetadata&>(object).encode(coder);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

/*
 * Checks how capture metadata travels through a file's extended attributes, a keyed archive,
 * copies and window records. Most tests write the fields of one object to a small file and read
 * them into a new one, so a field counts only if it survived storage. Throughout, an absent field
 * is kept apart from an empty one, and the tests pin down where the two are treated differently.
 * Time zone, file faults and icon source are state of the whole process, so they are put back
 * after use.
 */
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Image/ImageCodecs.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

using Attributes = Platform::ExtendedAttributes;

QString name(const char* attribute) {
    return QString::fromLatin1(attribute);
}

// Sets the process's time zone for as long as it lives.
class TimeZoneScope {
public:
    // The flag is kept beside the old value because qgetenv returns an empty array both for an
    // unset variable and for an empty one. Without tzset the C library could go on using the zone
    // it read before.
    explicit TimeZoneScope(const char* zone)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        ::tzset();
    }
    // A variable that was not set is removed again instead of being set to empty text: an empty TZ
    // means UTC on common systems, while none means the system's own zone.
    ~TimeZoneScope() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

class CaptureMetadataTest : public ::testing::Test {
protected:
    // The file's content is irrelevant, as the metadata sits in its attributes, but the file must
    // exist to carry them. Registration is needed by the archive test.
    void SetUp() override {
        CaptureArchive::registerAll();
        path = folder.file("capture.png");
        TestSupport::writeFile(path, "pixels");
    }
    // The icon source is static, and one test installs a lambda that holds a reference to a local
    // counter. Leaving it in place would let a later call write to a variable that is gone.
    void TearDown() override {
        Platform::FileFaults::clear();
        CaptureMetadata::setIconSource({});
    }
    // Sorted, because the order in which a file system lists attributes is not fixed. Expected
    // lists must therefore be in alphabetical order too.
    QStringList metadataNames() const {
        QStringList names = Attributes::names(path);
        names.sort();
        return names;
    }

    TestSupport::TemporaryFolder folder;
    QString path;
};

TEST_F(CaptureMetadataTest, AFreshObjectWritesExactlyLanguageDateAndSystem) {
    const auto metadata = CaptureMetadata::create();
    ASSERT_TRUE(metadata->writeMetadataToURL(path));
    EXPECT_EQ(metadataNames(), (QStringList{name(CaptureMetadata::kCaptureDateAttribute),
                                            name(CaptureMetadata::kLanguageCodeAttribute),
                                            name(CaptureMetadata::kOSVersionAttribute)}));
    const auto read = CaptureMetadata::fromFile(path);
    EXPECT_EQ(read->fileURL(), path);
    EXPECT_EQ(read->operatingSystemVersion(), CaptureMetadata::systemOperatingSystemText());
    EXPECT_FALSE(read->appName().has_value());
    ASSERT_TRUE(read->captureDate().has_value());
    // Compared in seconds, since the stored date text has no fraction of a second.
    EXPECT_EQ(read->captureDate()->toSecsSinceEpoch(), metadata->captureDate()->toSecsSinceEpoch());
}

// Absent fields stay absent when written on: the second file gets no attribute at all, not even an
// empty one, and writing nothing still counts as success.
TEST_F(CaptureMetadataTest, AFileWithoutAttributesGivesAbsentFieldsAndWritesNothing) {
    const auto read = CaptureMetadata::fromFile(path);
    for (const auto& field :
         {read->appName(), read->appVersion(), read->appBuildNumber(), read->windowName(),
          read->webURL(), read->ocrText(), read->languageCode(), read->operatingSystemVersion()})
        EXPECT_FALSE(field.has_value());
    EXPECT_FALSE(read->captureDate().has_value());
    const QString other = folder.file("other.png");
    TestSupport::writeFile(other, "pixels");
    EXPECT_TRUE(read->writeMetadataToURL(other));
    EXPECT_TRUE(Attributes::names(other).isEmpty());
}

// The second write meets the attributes of the first. Its empty app name is skipped, so "Mail"
// remains, but its empty language overwrites "de-DE". That stored empty text then reads back as an
// absent language.
TEST_F(CaptureMetadataTest, EmptyFieldsKeepOldAttributesButAnEmptyLanguageReplacesIts) {
    auto first = std::make_shared<CaptureMetadata>();
    first->setAppName(QStringLiteral("Mail"));
    first->setLanguageCode(QStringLiteral("de-DE"));
    ASSERT_TRUE(first->writeMetadataToURL(path));
    auto second = std::make_shared<CaptureMetadata>();
    second->setAppName(QStringLiteral(""));
    second->setLanguageCode(QStringLiteral(""));
    ASSERT_TRUE(second->writeMetadataToURL(path));
    EXPECT_EQ(Attributes::string(path, name(CaptureMetadata::kLanguageCodeAttribute)), QString(""));
    const auto read = CaptureMetadata::fromFile(path);
    EXPECT_EQ(read->appName(), QStringLiteral("Mail"));
    EXPECT_FALSE(read->languageCode().has_value());
}

// The attribute holds the bare UTF-8 bytes, without a terminator or length. The byte 0xff cannot
// occur in UTF-8, so the whole value is dropped rather than read with replacement characters; a
// date that cannot be parsed is dropped likewise.
TEST_F(CaptureMetadataTest, TextInAnyScriptReadsBackAndBytesThatAreNotUtf8ReadAsAbsent) {
    auto metadata = std::make_shared<CaptureMetadata>();
    const QString title = QStringLiteral("Отчёт — 報告書 ✓ عربى");
    metadata->setWindowName(title);
    ASSERT_TRUE(metadata->writeMetadataToURL(path));
    EXPECT_EQ(CaptureMetadata::fromFile(path)->windowName(), title);
    EXPECT_EQ(Attributes::value(path, name(CaptureMetadata::kWindowNameAttribute)), title.toUtf8());

    ASSERT_TRUE(Attributes::setValue(path, name(CaptureMetadata::kApplicationNameAttribute),
                                     "\xff\xfe bad"));
    ASSERT_TRUE(
        Attributes::setValue(path, name(CaptureMetadata::kCaptureDateAttribute), "yesterday"));
    const auto read = CaptureMetadata::fromFile(path);
    EXPECT_FALSE(read->appName().has_value());
    EXPECT_FALSE(read->captureDate().has_value());
}

TEST_F(CaptureMetadataTest, TheDateSurvivesAChangeOfTimeZoneToTheSecond) {
    // The moment is 2025-12-19 13:15:23.456 UTC. It is written as 08:15:23 -0500 and the same
    // moment is 22:15:23 +0900 in the second zone. The 456 milliseconds are lost, so the test
    // compares whole seconds.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1'766'150'123'456, Qt::UTC);
    {
        // POSIX zone texts count hours west of Greenwich as positive, so EST+5 gives -0500 and
        // JST-9 gives +0900. The inner block ends this scope before the next one saves the
        // environment.
        TimeZoneScope zone("EST+5");
        auto metadata = std::make_shared<CaptureMetadata>();
        metadata->setCaptureDate(moment);
        ASSERT_TRUE(metadata->writeMetadataToURL(path));
        EXPECT_TRUE(Attributes::string(path, name(CaptureMetadata::kCaptureDateAttribute))
                        ->endsWith(QStringLiteral(" -0500")));
    }
    TimeZoneScope zone("JST-9");
    const auto read = CaptureMetadata::fromFile(path);
    ASSERT_TRUE(read->captureDate().has_value());
    EXPECT_EQ(read->captureDate()->toSecsSinceEpoch(), moment.toSecsSinceEpoch());
    // Formatting uses the zone in force now, not the offset found in the file.
    EXPECT_EQ(CaptureMetadata::formatDate(*read->captureDate()).right(5), QStringLiteral("+0900"));
}

// The offset is required and its minutes must be below 60, so -0930 reads while +0075 does not.
// Impossible days and hours are not rolled over into the next month or day, and digits of other
// scripts are refused although Unicode counts them as digits.
TEST_F(CaptureMetadataTest, DateTextsThatDoNotMatchThePatternReadAsNoDate) {
    const struct {
        const char* text;
        bool reads;
    } cases[] = {
        {"2026-12-19 15:33:21 +0000", true},  {"2026-12-19 15:33:21 -0930", true},
        {"2026-12-19 15:33:21", false},       {"2026-02-30 15:33:21 +0000", false},
        {"2026-12-19 25:33:21 +0000", false}, {"2026-12-19 15:33:21 +0075", false},
        {"٢٠٢٦-12-19 15:33:21 +0000", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureMetadata::parseDate(QString::fromUtf8(c.text)).has_value(), c.reads)
            << c.text;
}

// The last argument limits the fault to one call, and the app name is the first attribute the
// writer sets, so the fault lands on it. Writing the fields in another order would move the loss
// to another field and break the checks below.
TEST_F(CaptureMetadataTest, AValueNoPlaceTakesIsReportedAndTheOthersAreStillWritten) {
    auto metadata = CaptureMetadata::create();
    metadata->setAppName(QStringLiteral("Mail"));
    // A full file system sends the value to the fallback store: that is no failure.
    Platform::FileFaults::inject(Platform::FileOperation::SetAttribute, ENOSPC, {}, 1);
    EXPECT_TRUE(metadata->writeMetadataToURL(path));
    EXPECT_EQ(CaptureMetadata::fromFile(path)->appName(), QStringLiteral("Mail"));

    // An error that no store takes loses the field: it is reported, never swallowed.
    const QString other = folder.file("other.png");
    TestSupport::writeFile(other, "pixels");
    // Must exist before the write, or the logged line would be missed.
    TestSupport::LogCapture log;
    Platform::FileFaults::inject(Platform::FileOperation::SetAttribute, EIO, {}, 1);
    Platform::Error error;
    EXPECT_FALSE(metadata->writeMetadataToURL(other, &error));
    EXPECT_EQ(error.code, EIO);
    EXPECT_TRUE(log.contains(name(CaptureMetadata::kApplicationNameAttribute)));
    const auto read = CaptureMetadata::fromFile(other);
    // The loss stays with the field that was hit; the writer goes on with the rest and still
    // returns false.
    EXPECT_FALSE(read->appName().has_value());
    EXPECT_TRUE(read->languageCode().has_value());
    EXPECT_TRUE(read->operatingSystemVersion().has_value());
}

// Three fields are left unset on purpose: build number, web address and language must come back
// absent, not as empty text.
TEST_F(CaptureMetadataTest, ArchiveKeepsEveryFieldUnderItsKeyAndAbsentOnesAbsent) {
    auto metadata = std::make_shared<CaptureMetadata>();
    metadata->setCaptureDate(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    metadata->setAppName(QStringLiteral("Firefox"));
    metadata->setAppVersion(QStringLiteral("121.0"));
    metadata->setWindowName(QStringLiteral("Start Page"));
    metadata->setOcrText(QStringLiteral("recognised words"));
    metadata->setOperatingSystemVersion(QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(metadata));
    ASSERT_FALSE(data.isEmpty());

    Platform::KeyedUnarchiver::Options options;
    // The reader is given the same list of permitted classes that capture archives use, so this
    // also shows that the metadata class is on it.
    options.allowedClasses = CaptureArchive::allowedClasses();
    const auto read = Platform::KeyedUnarchiver::unarchivedObjectAs<CaptureMetadata>(data, options);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->captureDate()->toSecsSinceEpoch(), 1'700'000'000);
    EXPECT_EQ(read->appName(), QStringLiteral("Firefox"));
    EXPECT_EQ(read->appVersion(), QStringLiteral("121.0"));
    EXPECT_FALSE(read->appBuildNumber().has_value());
    EXPECT_EQ(read->windowName(), QStringLiteral("Start Page"));
    EXPECT_FALSE(read->webURL().has_value());
    EXPECT_EQ(read->ocrText(), QStringLiteral("recognised words"));
    EXPECT_FALSE(read->languageCode().has_value());
    EXPECT_EQ(read->operatingSystemVersion(), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));

    // The stored keys themselves, as other readers of the format expect them.
    for (const char* key : {"com.Vistrel.metaDataOcrText", "osVersion", "captureDate"})
        EXPECT_TRUE(data.contains(key)) << key;
    // The system version breaks the pattern of the prefixed keys: it is stored as "osVersion".
    // Making the keys uniform would leave existing archives without that field.
    EXPECT_FALSE(data.contains("com.Vistrel.metaDataOSVersion"));
}

TEST_F(CaptureMetadataTest, SystemPropertiesFillOnlyWhatIsEmptyAndCopiesKeepAbsentFields) {
    auto metadata = std::make_shared<CaptureMetadata>();
    metadata->setLanguageCode(QStringLiteral("fr-CA"));
    metadata->setSystemProperties();
    EXPECT_EQ(metadata->languageCode(), QStringLiteral("fr-CA"));
    EXPECT_EQ(metadata->operatingSystemVersion(), CaptureMetadata::systemOperatingSystemText());

    // The source was read from a file without attributes, so its date and language are absent. A
    // copy built from a fresh object would fill them in. The file path is not copied, as the copy
    // belongs to no file yet.
    const auto source = CaptureMetadata::fromFile(path);
    source->setAppName(QStringLiteral("Mail"));
    const auto copy = source->copy();
    EXPECT_EQ(copy->appName(), QStringLiteral("Mail"));
    EXPECT_FALSE(copy->languageCode().has_value());
    EXPECT_FALSE(copy->captureDate().has_value());
    EXPECT_TRUE(copy->fileURL().isEmpty());

    // 10.12 and 10.13 get a name in front of the number. The other versions shown are just the
    // three numbers, with a patch of zero written out: 12.4 becomes "12.4.0".
    const struct {
        int major, minor, patch;
        const char* text;
    } systems[] = {
        {10, 12, 6, "macOS Sierra 10.12.6"},
        {10, 13, 1, "macOS High Sierra 10.13.1"},
        {10, 14, 0, "10.14.0"},
        {12, 4, 0, "12.4.0"},
    };
    for (const auto& s : systems)
        EXPECT_EQ(CaptureMetadata::operatingSystemText(s.major, s.minor, s.patch),
                  QLatin1String(s.text));
}

TEST_F(CaptureMetadataTest, AWindowRecordFillsTheFieldsAndItsIconIsFetchedOncePerApplication) {
    int asked = 0;
    CaptureMetadata::setIconSource([&](qint32, const QString&, const QString&) {
        ++asked;
        QImage icon(64, 48, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::red);
        return icon;
    });
    auto metadata = CaptureMetadata::create();
    // No record clears nothing else: the window fields stay absent, the capture date of the fresh
    // object is kept and no icon is asked for.
    metadata->readFromWindowRecord(std::nullopt);
    EXPECT_FALSE(metadata->appName().has_value());
    EXPECT_FALSE(metadata->windowName().has_value());
    EXPECT_FALSE(metadata->appVersion().has_value());
    EXPECT_FALSE(metadata->appBuildNumber().has_value());
    EXPECT_TRUE(metadata->captureDate().has_value());
    EXPECT_EQ(asked, 0);

    // The record carries this process's own id, so it points to a process that is sure to be
    // running. The two fields left empty make the version an empty text, not an absent one.
    const CaptureWindowRecord record{QStringLiteral("Terminal"),
                                     QStringLiteral("bash"),
                                     {},
                                     {},
                                     qint32(QCoreApplication::applicationPid())};
    metadata->readFromWindowRecord(record);
    EXPECT_EQ(metadata->appName(), QStringLiteral("Terminal"));
    EXPECT_EQ(metadata->windowName(), QStringLiteral("bash"));
    EXPECT_EQ(metadata->appVersion(), QString(""));
    // Icon updates may still be running when the call returns, so the counter and the dictionary
    // are read only after waiting.
    LibraryMetadataHelper::waitForPendingUpdates();
    // A second metadata object with the same application must not ask again, so the memory of
    // fetched icons lies outside the single object.
    CaptureMetadata::create()->readFromWindowRecord(record);
    LibraryMetadataHelper::waitForPendingUpdates();
    EXPECT_EQ(asked, 1);
    const QByteArray tiff = LibraryMetadataHelper::applicationImageDictionary()
                                .value(QStringLiteral("Terminal"))
                                .toByteArray();
    const auto stored = Platform::ImageCodecs::read(tiff);
    ASSERT_TRUE(stored);
    // The 64 × 48 icon is halved to 32 × 24: the longer side comes down to 32 and the proportions
    // are kept.
    EXPECT_EQ(stored->bitmap.image().size(), QSize(32, 24));
}

} // namespace

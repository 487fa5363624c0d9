/*
 * Checks text attributes on files, the time stamp of captures and constants that have to agree
 * with each other. Attributes are written to real files in a temporary folder and read back both
 * through the helper and as raw bytes. Stamps come from a manual clock while PinnedZoneAndLocale
 * holds the zone and locale of one table row. Zone and locale belong to the whole process, so a
 * pin must end before the next one begins.
 */
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Common/VistrelCommon/Foundation/BundleVistrelCommon.h"
#include "Common/VistrelCommon/Foundation/CaptureTimestamps.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Text/NeverTranslate.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Display/KeyCodes.h"
#include "TestSupport/TestSupport.h"

#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Pins the process's time zone and default locale while it lives.
class PinnedZoneAndLocale {
public:
    // The old zone is read in the initializer list, before the body overwrites it. tzset makes the
    // C library take up the new TZ value.
    PinnedZoneAndLocale(const char* zone, const QLocale& locale)
        : m_zone(qgetenv("TZ")), m_hadZone(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        ::tzset();
        QLocale::setDefault(locale);
    }
    // Puts TZ back as it was, or removes it if it had not been set. The default locale is not
    // saved; it becomes C.
    ~PinnedZoneAndLocale() {
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        ::tzset();
        QLocale::setDefault(QLocale::c());
    }

private:
    QByteArray m_zone;
    // Needed beside m_zone, because qgetenv returns an empty array both for an unset variable and
    // for one set to nothing.
    bool m_hadZone;
};

} // namespace

TEST(StringMetadata, ReadsBackWhatWasWrittenAndNothingForEmptyOrBadBytes) {
    TestSupport::TemporaryFolder folder;
    const QString file = folder.file(QStringLiteral("capture.png"));
    TestSupport::writeFile(file, "png");
    const QString key = QStringLiteral("com.Vistrel.metaDataLanguageCode");

    struct Row {
        const char* what;
        QString value;
        // What reading back should give; nullopt stands for no value.
        std::optional<QString> read;
    };
    const Row rows[] = {
        {"plain", QStringLiteral("de"), QStringLiteral("de")},
        {"outside ASCII", QStringLiteral("Grüße – 日本"), QStringLiteral("Grüße – 日本")},
        {"empty", QString(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        URLVistrelCommon1::setMetadataStringValue(file, row.value, key);
        // Empty text reads back as no value, so a caller cannot tell it from an attribute that was
        // never set.
        EXPECT_EQ(URLVistrelCommon1::metadataStringValueForKey(file, key), row.read);
        // The bytes on the file are the UTF-8 text alone.
        EXPECT_EQ(Platform::ExtendedAttributes::value(file, key), row.value.toUtf8());
    }

    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue it. The write is asserted
    // because the last row already left a value that reads as nullopt, so a failed write would go
    // unnoticed below.
    ASSERT_TRUE(Platform::ExtendedAttributes::setValue(file, key, QByteArray("\xc3\x28", 2)));
    EXPECT_EQ(URLVistrelCommon1::metadataStringValueForKey(file, key), std::nullopt);
    EXPECT_EQ(
        URLVistrelCommon1::metadataStringValueForKey(file, QStringLiteral("com.Vistrel.none")),
        std::nullopt);
    EXPECT_EQ(
        URLVistrelCommon1::metadataStringValueForKey(folder.file(QStringLiteral("gone")), key),
        std::nullopt);
    // Writing on a missing file fails quietly.
    URLVistrelCommon1::setMetadataStringValue(folder.file(QStringLiteral("gone")),
                                              QStringLiteral("x"), key);
    // The attempt to write must not create the file either.
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("gone"))));
}

TEST(StringMetadata, TransferCopiesOnlyAnAttributeThatIsThere) {
    TestSupport::TemporaryFolder folder;
    const QString from = folder.file(QStringLiteral("from")),
                  to = folder.file(QStringLiteral("to"));
    TestSupport::writeFile(from, "a");
    TestSupport::writeFile(to, "b");
    const QString key = QStringLiteral("com.Vistrel.metaDataApp");
    // The target has a value and the source has none, so the first transfer must leave "kept"
    // alone. Once the source has one, the second transfer replaces it.
    URLVistrelCommon1::setMetadataStringValue(to, QStringLiteral("kept"), key);
    URLVistrelCommon1::transferMetadataToURL(from, to, key);
    EXPECT_EQ(URLVistrelCommon1::metadataStringValueForKey(to, key), QStringLiteral("kept"));
    URLVistrelCommon1::setMetadataStringValue(from, QStringLiteral("Äpp"), key);
    URLVistrelCommon1::transferMetadataToURL(from, to, key);
    EXPECT_EQ(URLVistrelCommon1::metadataStringValueForKey(to, key), QStringLiteral("Äpp"));
}

// Capture files are named from this stamp, so it must not change with the language, and it
// follows the local zone, half-hour offsets and date changes included.
TEST(CaptureTimeStamp, LocalTimeInAFixedShapeWhateverTheLocale) {
    struct Row {
        const char* zone;
        const char* locale;
        QDateTime utc;
        const char* stamp;
    };
    // Kolkata is 5:30 ahead of UTC, so 08:35:09.123 becomes 14:05:09.123. New York is 5 hours
    // behind in January, so midnight of 1 January 2020 falls on 31 December 2019. The Arabic and
    // Persian locales would show if digits followed the language.
    const Row rows[] = {
        {"Asia/Kolkata", "ar_EG", QDateTime(QDate(2019, 3, 7), QTime(8, 35, 9, 123), Qt::UTC),
         "2019-03-07_14-05-09.123"},
        {"America/New_York", "de_DE", QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0, 7), Qt::UTC),
         "2019-12-31_19-00-00.007"},
        {"UTC", "fa_IR", QDateTime(QDate(2021, 10, 2), QTime(23, 59, 59, 999), Qt::UTC),
         "2021-10-02_23-59-59.999"},
        {"Europe/Berlin", "en_US", QDateTime(QDate(2024, 7, 1), QTime(22, 0), Qt::UTC),
         "2024-07-02_00-00-00.000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        // Has to exist before the stamp is made, and ends with each round, so the next row starts
        // from the original TZ.
        PinnedZoneAndLocale pinned(row.zone, QLocale(QString::fromLatin1(row.locale)));
        Platform::ManualClock clock(row.utc);
        const QString stamp = Utils::currentDateString(clock);
        EXPECT_EQ(stamp, QString::fromLatin1(row.stamp));
        // Ten characters of date, eight of time, three of milliseconds and two separators.
        EXPECT_EQ(stamp.size(), 23);
    }
    // With the real clock the text is unknown, so only its length is checked.
    EXPECT_EQ(Utils::currentDateString().size(), 23);
}

TEST(SharedConstants, NamesThatMustAgree) {
    // Compares the characters, not the pointers, so two separate constants will do.
    EXPECT_STREQ(Constants::kKRVVistrelProjectUTI, Constants::VistProjUTI);
    EXPECT_EQ(Constants::kSimplifySubPath(),
              QLatin1Char('/') + QLatin1String(Constants::kSimplifyFolderName));
    // The main Return key and the keypad Enter key, named the other way round.
    EXPECT_EQ(KeyCodes::kEnterKeyCode, 36);
    EXPECT_EQ(KeyCodes::kReturnKeyCode, 76);
    EXPECT_EQ(NEVER_TRANSLATE(QString()), QString());
    EXPECT_EQ(NEVER_TRANSLATE(QStringLiteral("Save Count")), QStringLiteral("Save Count"));
    // A function pointer passes through unchanged too, so NEVER_TRANSLATE is not limited to
    // strings.
    constexpr auto operation = &Constants::kSimplifySubPath;
    EXPECT_EQ(NEVER_TRANSLATE(operation), operation);

    const auto bundle = BundleVistrelCommon::vistrelCommonBundle();
    // Stops here if there is no bundle, since the next line dereferences it.
    ASSERT_TRUE(bundle.has_value());
    EXPECT_TRUE(QFileInfo::exists(bundle->rootPath() + QStringLiteral("/lib/libVistrelCommon.so")));
}

/*
 * Exercises the free-standing helpers around the capture code: browser scripts, duration and size
 * texts, the preference upgrade, folder copies, free disk space, debug image saving and bitmap
 * creation. Tests that touch files work in a temporary folder, except the debug save test, which
 * uses the real Desktop path the directories helper returns. Two kinds of state outlive a single
 * call, the default QLocale and the shared user defaults, so the tests that change them put them
 * back. Text results are compared character by character, which is why the locale has to be fixed
 * before a duration is formatted.
 */
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelCommon/Text/FileSizeFormatter.h"
#include "Common/VistrelCommon/Text/NumberFormatting.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Pins the locale the number texts follow for one test.
class LocaleScope {
public:
    // The old default is captured in the initializer list, before the body replaces it; read any
    // later, the new locale would be the one restored.
    explicit LocaleScope(const char* name) : m_previous(QLocale()) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    // Several scopes can be alive in one test: they are destroyed in reverse order, so the last
    // restore brings back the locale from before the first.
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace

// Whitespace is part of the expectation, including the blank before some line breaks and the line
// break at the end.
TEST(VistrelHelpers, BrowserScriptsAreKeptExactly) {
    EXPECT_EQ(VistrelHelpers::applescriptForApplicationNamed("Google Chrome"),
              "tell application \"Google Chrome\" \ntell window 1 \ntell active tab \n"
              "return URL \nend tell \nend tell \nend tell \n");
    EXPECT_EQ(VistrelHelpers::applescriptForApplicationNamed("Safari"),
              "tell application \"Safari\" \nreturn URL of front document as string \n"
              "end tell \n");
    // Names match exactly and with case, and an unmatched or empty name gives no script at all
    // rather than an empty one.
    for (const char* other : {"safari", "Google chrome", "Firefox", ""})
        EXPECT_EQ(VistrelHelpers::applescriptForApplicationNamed(other), std::nullopt) << other;
}

// Fractions are cut, not rounded, so 65.9 seconds still reads 01:05. With no digits asked for, the
// hour part appears only from 3600 seconds on; asking for two digits forces it, turning 65 into
// 00:01:05. Hours are never folded into days: 3600000 / 3600 = 1000 hours, written with the
// locale's grouping, and a width of 5 pads that to 01,000.
TEST(VistrelHelpers, DurationTextsWithPinnedLocale) {
    const LocaleScope english("en_US");
    struct Case {
        double seconds;
        int hourDigits;
        const char* expected;
    } cases[] = {
        {0, 0, "00:00"},
        {65, 0, "01:05"},
        {65.9, 0, "01:05"},
        {3599, 0, "59:59"},
        {3600, 0, "1:00:00"},
        {3725, 0, "1:02:05"},
        {65, 2, "00:01:05"},
        {36000, 0, "10:00:00"},
        {3600000, 0, "1,000:00:00"},
        {3600000, 5, "01,000:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VistrelHelpers::getDurationStringFromSeconds(c.seconds, c.hourDigits), c.expected)
            << c.seconds << " " << c.hourDigits;

    // The locale's own grouping separator and digits.
    const LocaleScope german("de_DE");
    // The hour width is left out here and behaves like the 0 in the table above.
    EXPECT_EQ(VistrelHelpers::getDurationStringFromSeconds(3600000), "1.000:00:00");
    const LocaleScope arabic("ar_EG");
    EXPECT_EQ(NumberFormatting::twoDigitStringFromNumber(5), QString::fromUtf8("\u0660\u0665"));
}

// A missing file and an unreadable one give different answers: 0.0 for the first, no value for the
// second. The text form turns the missing value into 00:00, so callers of it can't tell a failure
// from an empty movie.
TEST(VistrelHelpers, MediaDurationsOfFilesWithoutOne) {
    TestSupport::TemporaryFolder folder;
    EXPECT_EQ(VistrelHelpers::videoDurationInSeconds(folder.file("missing.mp4")), 0.0);
    TestSupport::writeFile(folder.file("noise.mp4"), QByteArray(4096, '\x5a'));
    EXPECT_EQ(VistrelHelpers::videoDurationInSeconds(folder.file("noise.mp4")), std::nullopt);
    EXPECT_EQ(VistrelHelpers::stringDurationForVideoURL(folder.file("noise.mp4")), "00:00");
}

// A unit is left only when its limit is exceeded, not when it is reached: 1048576 bytes are still
// 1024.0 KB, and one byte more becomes 1.0 MB. The same holds between MB and GB at 1073741824.
// There is no plain byte unit, so 0 is shown in KB.
TEST(FileSizeFormatter, StrictThresholds) {
    const FileSizeFormatter formatter;
    struct Case {
        // The formatter takes integers, doubles and strings alike. A string holding a number is
        // formatted as one, so "2048" gives 2.0 KB, while other text such as the "--" placeholder
        // passes through unchanged.
        QVariant value;
        const char* expected;
    } cases[] = {
        {0, "0.0 KB"},
        {1536, "1.5 KB"},
        {1048576, "1024.0 KB"},
        {1048577, "1.0 MB"},
        {qint64(1073741824), "1024.0 MB"},
        {qint64(1073741825), "1.0 GB"},
        {5.5 * 1073741824.0, "5.5 GB"},
        {QStringLiteral("--"), "--"},
        {QStringLiteral("2048"), "2.0 KB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatter.stringForObjectValue(c.value), c.expected) << c.expected;
}

TEST(VistrelHelpers, PreferenceUpgradeCopiesTheNewestOlderFileOnce) {
    TestSupport::TemporaryFolder folder;
    // Each file holds a single key named after its origin, so the keys found in the target
    // afterwards tell which file was copied.
    const auto writePlist = [&](const char* name, const QVariantMap& values) {
        TestSupport::writeFile(
            folder.file(QString::fromUtf8(name)),
            Platform::PropertyList::serialize(values, Platform::PropertyListFormat::Xml));
    };
    // With 2019 as the target, the file without a number and the 2018 one count as older; the 2019
    // and 2020 files must be passed over.
    writePlist("com.Korvane.Vistrel.plist", {{"fromUnnumbered", 1}});
    writePlist("com.Korvane.Vistrel2018.plist", {{"fromOlder", QStringLiteral("yes")}});
    writePlist("com.Korvane.Vistrel2019.plist", {{"fromCurrent", 1}});
    writePlist("com.Korvane.Vistrel2020.plist", {{"fromNewer", 1}});

    // Both stores live in subfolders, apart from the preference files in the folder handed to the
    // upgrade.
    Platform::UserDefaults own(folder.file("own/own.plist"));
    Platform::UserDefaults shared(folder.file("shared/shared.plist"));
    // A friendly name is planted so that its removal by the upgrade can be seen.
    shared.setObject(QStringLiteral("someone.vistrel2019"), "krvConnectFriendlyName");
    VistrelHelpers::migratePrefsToLatestMajor("com.Korvane.Vistrel", "com.Korvane.Vistrel2019", own,
                                              shared, folder.path());
    // Which older file is picked depends on the listing order; only older ones qualify.
    const bool older = own.objectForKey("fromOlder").isValid();
    const bool unnumbered = own.objectForKey("fromUnnumbered").isValid();
    // Exactly one of the two older files is taken; copying both or neither fails here.
    EXPECT_NE(older, unnumbered);
    EXPECT_FALSE(own.objectForKey("fromCurrent").isValid());
    EXPECT_FALSE(own.objectForKey("fromNewer").isValid());
    EXPECT_FALSE(shared.objectForKey("krvConnectFriendlyName").isValid());
    // The flag's key ends in the target identifier, so the upgrade to another major version has a
    // flag of its own and runs again.
    EXPECT_TRUE(own.boolForKey("performedUserDefaultsUpgradecom.Korvane.Vistrel2019"));

    // A second run with the flag set copies nothing and leaves the friendly name alone.
    shared.setObject(QStringLiteral("again"), "krvConnectFriendlyName");
    // The copied value is taken out first, otherwise a second copy would go unnoticed.
    own.removeObjectForKey("fromOlder");
    own.removeObjectForKey("fromUnnumbered");
    VistrelHelpers::migratePrefsToLatestMajor("com.Korvane.Vistrel", "com.Korvane.Vistrel2019", own,
                                              shared, folder.path());
    EXPECT_FALSE(own.objectForKey("fromOlder").isValid());
    EXPECT_FALSE(own.objectForKey("fromUnnumbered").isValid());
    EXPECT_EQ(shared.stringForKey("krvConnectFriendlyName"), "again");

    // A damaged older file copies nothing, but the flag and the reset still happen.
    TestSupport::TemporaryFolder damaged;
    TestSupport::writeFile(damaged.file("com.korvane.vistrel.capturehelper2018.plist"),
                           "<plist><dict><key>a</key>");
    // A fresh store has no flag yet, so the upgrade really runs; the friendly name it clears is
    // the "again" left by the step before.
    Platform::UserDefaults helperOwn(damaged.file("own/own.plist"));
    VistrelHelpers::migratePrefsToLatestMajor("com.korvane.vistrel.capturehelper",
                                              "com.korvane.vistrel.capturehelper2019", helperOwn,
                                              shared, damaged.path());
    EXPECT_TRUE(
        helperOwn.boolForKey("performedUserDefaultsUpgradecom.korvane.vistrel.capturehelper2019"));
    EXPECT_FALSE(shared.objectForKey("krvConnectFriendlyName").isValid());
}

// An existing file is overwritten and subfolders are copied with their contents. Hidden items are
// left out without being listed, and names in the skip list are left out on request.
TEST(VistrelHelpers, CopyFolderContentsReplacesAndSkips) {
    TestSupport::TemporaryFolder folder;
    const QString source = folder.file("source");
    const QString destination = folder.file("a/b/destination");
    QDir().mkpath(source + "/sub");
    TestSupport::writeFile(source + "/one.txt", "new");
    TestSupport::writeFile(source + "/sub/two.txt", "two");
    TestSupport::writeFile(source + "/skip.txt", "skip");
    TestSupport::writeFile(source + "/.hidden", "hidden");
    QDir().mkpath(destination);
    TestSupport::writeFile(destination + "/one.txt", "old");

    EXPECT_TRUE(VistrelHelpers::copyFolderContents(source, destination, {"skip.txt"}));
    EXPECT_EQ(TestSupport::readFile(destination + "/one.txt"), "new");
    EXPECT_EQ(TestSupport::readFile(destination + "/sub/two.txt"), "two");
    EXPECT_FALSE(QFileInfo::exists(destination + "/skip.txt"));
    EXPECT_FALSE(QFileInfo::exists(destination + "/.hidden"));

    // An empty source and a missing one both return false, so the result alone doesn't tell them
    // apart.
    QDir().mkpath(folder.file("empty"));
    EXPECT_FALSE(VistrelHelpers::copyFolderContents(folder.file("empty"), folder.file("x")));
    EXPECT_FALSE(VistrelHelpers::copyFolderContents(folder.file("missing"), folder.file("y")));
    // Only black-listed items: still a listing with items.
    EXPECT_TRUE(VistrelHelpers::copyFolderContents(source, folder.file("z"),
                                                   {"one.txt", "sub", "skip.txt"}));
}

TEST(VistrelHelpers, DiskSpaceAndDownsampling) {
    EXPECT_TRUE(VistrelHelpers::checkAvailDiskSpaceForRequiredSize(0));
    EXPECT_TRUE(VistrelHelpers::checkAvailDiskSpaceForRequiredSize(1));
    // No volume can offer the largest 64-bit size, so this holds on every machine.
    EXPECT_FALSE(
        VistrelHelpers::checkAvailDiskSpaceForRequiredSize(std::numeric_limits<quint64>::max()));

    // These defaults are shared by the whole process, so the key is cleared both before the first
    // check and after the last.
    Platform::UserDefaults& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.removeObjectForKey("downsizeRetina");
    // The argument inverts the answer: false returns the stored setting, true returns its
    // opposite. An absent setting counts as off, which gives false and then true here, and the
    // reverse once it is switched on.
    EXPECT_FALSE(VistrelHelpers::userDesiresDownsampling(false));
    EXPECT_TRUE(VistrelHelpers::userDesiresDownsampling(true));
    shared.setBool(true, "downsizeRetina");
    EXPECT_TRUE(VistrelHelpers::userDesiresDownsampling(false));
    EXPECT_FALSE(VistrelHelpers::userDesiresDownsampling(true));
    shared.removeObjectForKey("downsizeRetina");

    EXPECT_EQ(VistrelHelpers::vistrelApplicationSupportDirectoryURL(),
              Platform::Paths::dataHome() + "/Korvane/Vistrel");
}

TEST(VistrelHelpers, DebugSavePathOnTheDesktop) {
    const QString desktop = URLVistrelDirectories::URLToDesktop();
    // Starts without a Desktop whatever an earlier run left; everything under the path returned
    // above is deleted.
    QDir(desktop).removeRecursively();
    // Without a Desktop its parents are not made.
    QString path = VistrelHelpers::defaultSavePathForImageName("cglayer");
    EXPECT_FALSE(QFileInfo::exists(desktop));
    // Once the Desktop exists, the same call creates the Vistrel folder inside it as a side effect
    // of building the path.
    ASSERT_TRUE(QDir().mkpath(desktop));
    path = VistrelHelpers::defaultSavePathForImageName("cglayer");
    // The name is followed by a number with exactly six decimals, which keeps images saved under
    // one name apart.
    const QRegularExpression shape(
        QStringLiteral("/Desktop/Vistrel/cglayer_[0-9]+\\.[0-9]{6}\\.tiff$"));
    EXPECT_TRUE(shape.match(path).hasMatch()) << path.toStdString();
    EXPECT_TRUE(QFileInfo(desktop + "/Vistrel").isDir());

    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(VistrelHelpers::saveImageForDebugging(image));
    // The debug save picks its own "ciimage" prefix, so the path requested above doesn't match
    // this filter. The count is asserted first because taking the first entry of an empty list is
    // not allowed.
    const QStringList saved = QDir(desktop + "/Vistrel").entryList({"ciimage_*.tiff"});
    ASSERT_EQ(saved.size(), 1);
    // Pixel (2, 1) is the last of the 3 by 2 image, so a cropped file would fail as well.
    EXPECT_EQ(QImage(desktop + "/Vistrel/" + saved.first()).pixelColor(2, 1), QColor(Qt::red));
}

TEST(VistrelHelpers, BitmapContexts) {
    // Fractional sizes are cut to whole pixels: 10.9 by 3.2 becomes 10 by 3.
    const QImage context = VistrelHelpers::bitmapContextWithSize(
        QSizeF(10.9, 3.2), QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(context.isNull());
    EXPECT_EQ(context.size(), QSize(10, 3));
    EXPECT_EQ(context.bytesPerLine(), 48); // 40 rounded up to 16
    // The last pixel reads as zero, so the memory is cleared before it is handed out.
    EXPECT_EQ(context.pixel(9, 2), 0u);
    // Some formats are replaced by one with 32 bits a pixel: 8-bit grey by premultiplied ARGB,
    // indexed colour by RGB without alpha. RGB888 is kept as asked.
    EXPECT_EQ(
        VistrelHelpers::bitmapContextWithSize(QSizeF(4, 4), QImage::Format_Grayscale8).format(),
        QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(VistrelHelpers::bitmapContextWithSize(QSizeF(4, 4), QImage::Format_Indexed8).format(),
              QImage::Format_RGB32);
    EXPECT_EQ(VistrelHelpers::bitmapContextWithSize(QSizeF(4, 4), QImage::Format_RGB888).format(),
              QImage::Format_RGB888);
    // A zero side and an oversized one both give a null image, so callers have to check for it
    // before painting.
    EXPECT_TRUE(VistrelHelpers::bitmapContextWithSize(QSizeF(0, 4), QImage::Format_RGB32).isNull());
    EXPECT_TRUE(
        VistrelHelpers::bitmapContextWithSize(QSizeF(70000, 4), QImage::Format_RGB32).isNull());
}

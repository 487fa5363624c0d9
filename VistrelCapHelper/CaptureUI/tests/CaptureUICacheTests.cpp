// What the tabs keep between openings: the outputs they offer, read again after the editor
// (another output manager over the same files) or this process changed them, and not
// otherwise; the kit's named images, kept per theme.
#include "Common/Sharing/OutputManager.h"
#include "Common/Sharing/SharingManager.h"
#include "Common/Sharing/tests/SharingTestSupport.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/CaptureUI/ShareOutputsCache.h"
#include "VistrelCapHelper/CaptureUI/ThemedImageCache.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QStringList namesOf(const QList<ProfileButtonModel>& outputs) {
    QStringList names;
    for (const ProfileButtonModel& output : outputs)
        names << output.buttonName;
    return names;
}

} // namespace

TEST(ShareOutputsCacheTest, TheListsAreReadOnceAndAgainWhenTheEditorOrThisProcessChangesThem) {
    SharingFixtureFolders folders;
    OutputManager own(folders.options());
    SharingManager sharing(own);
    ShareOutputsCache cache(sharing);

    // No output yet, and no profiles folder to watch: each question reads the lists.
    EXPECT_TRUE(cache.imageOutputs().isEmpty());

    // The editor adds one: the folder it makes is watched from then on.
    OutputManager editor(folders.options());
    const QString files = editor.addOutputWithName(QStringLiteral("Files"), pluginId("FileSystem"));
    ASSERT_FALSE(files.isEmpty());
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return namesOf(cache.imageOutputs()) == QStringList{"Files"}; }));
    EXPECT_EQ(namesOf(cache.videoOutputs()), QStringList{"Files"});
    // Unchanged, the next openings read nothing (once the editor's last write has been heard).
    TestSupport::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    cache.imageOutputs();
    const int reloads = cache.reloadCount();
    for (int opening = 0; opening < 3; ++opening) {
        cache.imageOutputs();
        cache.videoOutputs();
    }
    EXPECT_EQ(cache.reloadCount(), reloads);

    // The editor adds a second and removes the first.
    const QString mail = editor.addOutputWithName(QStringLiteral("Mail"), pluginId("Email"));
    ASSERT_FALSE(mail.isEmpty());
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return namesOf(cache.imageOutputs()) == QStringList({"Files", "Mail"});
    })) << namesOf(cache.imageOutputs()).join(", ").toStdString();
    editor.removeProfileWithGuid(files);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return namesOf(cache.imageOutputs()) == QStringList{"Mail"};
    })) << namesOf(cache.imageOutputs()).join(", ").toStdString();

    // This process's own change is listed at the next question, without waiting.
    own.addOutputWithName(QStringLiteral("Here"), pluginId("FileSystem"));
    EXPECT_TRUE(namesOf(cache.imageOutputs()).contains(QStringLiteral("Here")));
}

TEST(ThemedImageCacheTest, AKeptImageIsTheOneOfTheThemeShownNow) {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const QString before = theme.themeKey();
    // Drawn in the theme's text colours: the light and the dark arrow differ.
    for (const char* name :
         {"Audio_Input_Arrow", "Audio_Input_Arrow_Disabled", "expand_indicator"}) {
        SCOPED_TRACE(name);
        for (const char* key : {"Light", "Dark", "Light"}) {
            SCOPED_TRACE(key);
            theme.setThemeKey(QString::fromLatin1(key));
            const QImage kept = ThemedImageCache::image(QString::fromLatin1(name));
            ASSERT_FALSE(kept.isNull());
            EXPECT_EQ(kept, KRKImage::themedImageWithName(QString::fromLatin1(name)));
            EXPECT_FALSE(ThemedImageCache::icon(QString::fromLatin1(name)).isNull());
        }
        theme.setThemeKey(QStringLiteral("Dark"));
        const QImage dark = ThemedImageCache::image(QString::fromLatin1(name));
        theme.setThemeKey(QStringLiteral("Light"));
        EXPECT_NE(ThemedImageCache::image(QString::fromLatin1(name)), dark);
    }
    EXPECT_TRUE(ThemedImageCache::image(QStringLiteral("no-such-image")).isNull());
    theme.setThemeKey(before);
}

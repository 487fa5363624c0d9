/*
 * Checks the permission list and the launch check of VistrelPermissions against a simulated
 * desktop. A test sets plain fields on a FakeSystem, passes its system() to the code under test,
 * then reads back status, text or stored preferences. The callbacks look at those fields when
 * called, so the same items answer differently once a test changes a field. Requests and the last
 * system version sit in the fake's preferences file, which links lists built from one fake.
 * Building a list clears earlier requests when the stored version differs, so the order of
 * building, asking and changing matters.
 */
#include "QuorbitEditor/Shell/VistrelPermissions.h"

#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestSupport.h"

#include <QDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// One value answers both display callbacks, so X11 and Wayland can't both be true. None makes both
// false, and the screen then reads Denied even with a portal.
enum class Server { X11, Wayland, None };

// The callbacks from system() capture this, so the fake must stay in place and outlive the lists
// built from it. Untouched, it describes an X11 desktop with a working microphone, a camera that
// is present but does not open, and the accessibility bus off.
struct FakeSystem {
    TestSupport::TemporaryFolder folder;
    // Members are initialized in the order they are declared, so folder has to stay above
    // preferences, whose file path comes from it.
    Platform::UserDefaults preferences{folder.file("editor.plist")};
    Server server = Server::X11;
    bool portal = true;
    bool microphoneExists = true;
    bool microphoneOpens = true;
    bool cameraExists = true;
    // Off by default, which alone is enough to make the launch check want a window. Cases that
    // expect no window must turn it on or take the camera away.
    bool cameraOpens = false;
    bool soundServer = true;
    bool monitorSource = true;
    bool accessibility = false;
    // Counts the requests to switch the accessibility bus on. The request does not change
    // accessibility itself; a test flips that field when the desktop is meant to have obeyed.
    int enableRequests = 0;
    QString version = "12.4";

    // Documents exists from the start and so reads Granted, while the two Pictures folders are
    // left out so that tests can begin with them missing.
    FakeSystem() { QDir().mkpath(folder.file("Documents")); }
    // Returns a new set of callbacks on each call, but all the sets share this fake's fields and
    // preferences. Two calls therefore act like two launches on the same machine.
    PermissionSystem system() {
        PermissionSystem s;
        s.preferences = &preferences;
        s.isX11 = [this] { return server == Server::X11; };
        s.isWayland = [this] { return server == Server::Wayland; };
        s.screenshotPortalAvailable = [this] { return portal; };
        // Audio answers for the microphone; any other media type answers for the camera.
        s.deviceExists = [this](DeviceSource::MediaType type) {
            return type == DeviceSource::MediaType::Audio ? microphoneExists : cameraExists;
        };
        s.soundServerRunning = [this] { return soundServer; };
        s.deviceOpens = [this](DeviceSource::MediaType type) {
            return type == DeviceSource::MediaType::Audio ? microphoneOpens : cameraOpens;
        };
        s.systemAudioAvailable = [this] { return monitorSource; };
        s.documentsFolder = [this] { return folder.file("Documents"); };
        // The first folder lies inside the second, so removing Pictures takes both away.
        s.screenshotFolders = [this] {
            return QStringList{folder.file("Pictures/Screenshots"), folder.file("Pictures")};
        };
        s.accessibilityEnabled = [this] { return accessibility; };
        s.enableAccessibility = [this] {
            ++enableRequests;
            return true;
        };
        s.systemVersion = [this] { return version; };
        return s;
    }
    // Returns a reference into the list, so the list must outlive it, and the list must hold at
    // least one item.
    PermissionItem& item(std::vector<std::unique_ptr<PermissionItem>>& list, const char* id) {
        for (auto& entry : list) {
            if (entry->identifier() == QLatin1String(id))
                return *entry;
        }
        // The fatal gtest macros return without a value and can't be used in a function that
        // returns a reference. This records the failure and goes on with the first item.
        ADD_FAILURE() << "no item " << id;
        return *list.front();
    }
};

} // namespace

// The ids are compared as a whole list, so a moved, added or missing item fails the test.
TEST(Permissions, OneListForLinuxInItsOrder) {
    FakeSystem fake;
    auto list = VistrelPermissions::allPermissions(fake.system());
    QStringList ids;
    for (const auto& item : list)
        ids << item->identifier();
    EXPECT_EQ(ids, (QStringList{"screen", "microphone", "camera", "systemAudio", "scrolling",
                                "documents", "screenshotFolders"}));
    EXPECT_EQ(fake.item(list, "scrolling").title(), "Scrolling Capture");
    EXPECT_EQ(fake.item(list, "documents").title(), "Documents Folder (Required)");
    EXPECT_EQ(fake.item(list, "screenshotFolders").title(), "Screenshot Folders");
    EXPECT_EQ(fake.item(list, "screenshotFolders").iconName(), "desktop");
}

TEST(Permissions, TheScreenIsGrantedOnX11AndGoesThroughThePortalOnWayland) {
    struct Case {
        Server server;
        bool portal;
        bool requested;
        int status;
    };
    // On Wayland the portal counts once the user has asked: the same desktop goes from
    // NotRequested to Granted. Without a portal the same request ends in Denied. X11 needs neither
    // a request nor a portal.
    const Case cases[] = {
        {Server::X11, false, false, PermissionItem::Granted},
        {Server::Wayland, true, false, PermissionItem::NotRequested},
        {Server::Wayland, true, true, PermissionItem::Granted},
        {Server::Wayland, false, true, PermissionItem::Denied},
        {Server::None, true, true, PermissionItem::Denied},
    };
    for (const Case& c : cases) {
        // A new fake for each row, since a request is stored in the preferences and would
        // otherwise carry over to the next row.
        FakeSystem fake;
        fake.server = c.server;
        fake.portal = c.portal;
        auto list = VistrelPermissions::allPermissions(fake.system());
        PermissionItem& screen = fake.item(list, "screen");
        bool answered = false;
        if (c.requested)
            screen.askForPermission([&] { answered = true; });
        EXPECT_EQ(screen.status(), c.status) << int(c.server) << c.portal << c.requested;
        // No events are processed in between, so the completion must run before askForPermission
        // returns. It runs for a refusal too, as the rows that end in Denied show.
        EXPECT_EQ(answered, c.requested);
    }
}

TEST(Permissions, DevicesFoldersAndSystemAudioReadWhatTheSystemHas) {
    FakeSystem fake;
    auto list = VistrelPermissions::allPermissions(fake.system());
    EXPECT_EQ(fake.item(list, "microphone").status(), PermissionItem::Granted);
    // The camera exists but does not open, and that is enough for Denied without anyone having
    // asked.
    EXPECT_EQ(fake.item(list, "camera").status(), PermissionItem::Denied);
    EXPECT_EQ(fake.item(list, "systemAudio").status(), PermissionItem::Granted);
    // The list is not rebuilt: the item asks the callback again. A missing monitor source reads
    // NotRequested, not Denied.
    fake.monitorSource = false;
    EXPECT_EQ(fake.item(list, "systemAudio").status(), PermissionItem::NotRequested);

    // Documents is required: it never reads as not requested, not even after a reset.
    EXPECT_EQ(fake.item(list, "documents").status(), PermissionItem::Granted);
    fake.item(list, "documents").resetToInitialState();
    EXPECT_EQ(fake.item(list, "documents").status(), PermissionItem::Granted);
    QDir(fake.folder.file("Documents")).removeRecursively();
    EXPECT_EQ(fake.item(list, "documents").status(), PermissionItem::Denied);

    // The screenshot folders: those the desktop has not made yet hide nothing; one that is there
    // must be a folder that can be read.
    PermissionItem& screenshots = fake.item(list, "screenshotFolders");
    EXPECT_EQ(screenshots.status(), PermissionItem::NotRequested);
    // Asking stores the request, which moves the status off NotRequested. From then on the folders
    // on disk decide.
    screenshots.askForPermission({});
    EXPECT_EQ(screenshots.status(), PermissionItem::Granted); // none made yet
    QDir().mkpath(fake.folder.file("Pictures/Screenshots"));
    EXPECT_EQ(screenshots.status(), PermissionItem::Granted);
    // The whole tree has to go first so that the name Pictures is free for a plain file.
    QDir(fake.folder.file("Pictures")).removeRecursively();
    TestSupport::writeFile(fake.folder.file("Pictures"), "x");
    EXPECT_EQ(screenshots.status(), PermissionItem::Denied); // a file where the folder belongs
}

// The status joins a stored request with the live state of the bus. Without a request it is
// NotRequested even while the bus is on; with one, the bus decides between Granted and Denied.
TEST(Permissions, ScrollingNeedsTheAccessibilityBusAndReadsNotRequestedAfterAReset) {
    FakeSystem fake;
    auto list = VistrelPermissions::allPermissions(fake.system());
    PermissionItem& scrolling = fake.item(list, "scrolling");
    fake.accessibility = true;
    EXPECT_EQ(scrolling.status(), PermissionItem::NotRequested);
    fake.accessibility = false;
    // The bus is off, so asking sends one enable request. The fake leaves the bus off, hence
    // Denied until the test turns it on.
    scrolling.askForPermission({});
    EXPECT_EQ(fake.enableRequests, 1);
    EXPECT_EQ(scrolling.status(), PermissionItem::Denied);
    fake.accessibility = true;
    EXPECT_EQ(scrolling.status(), PermissionItem::Granted);
    // The reset forgets the request although the bus is still on.
    scrolling.resetToInitialState();
    EXPECT_EQ(scrolling.status(), PermissionItem::NotRequested);
    // Asking while it is on asks the desktop for nothing.
    scrolling.askForPermission({});
    EXPECT_EQ(fake.enableRequests, 1);
    fake.accessibility = false;
    // With the bus off, the fix sends the enable request again, so the count goes from 1 to 2.
    scrolling.fixDeniedPermission({});
    EXPECT_EQ(fake.enableRequests, 2);
}

TEST(Permissions, ASystemVersionChangeResetsEveryItemOnce) {
    FakeSystem fake;
    fake.accessibility = true;
    // Both requests are stored as if made under an earlier system. With no version stored beside
    // them, the first list must clear them.
    fake.preferences.setBool(true, VistrelPermissions::kScrollingRequestedKey);
    fake.preferences.setBool(true, VistrelPermissions::kDesktopRequestedKey);
    // First launch: nothing stored.
    EXPECT_TRUE(VistrelPermissions::shouldShowWindowOnLaunch(fake.system()));
    auto first = VistrelPermissions::allPermissions(fake.system());
    EXPECT_EQ(fake.item(first, "scrolling").status(), PermissionItem::NotRequested);
    EXPECT_EQ(fake.item(first, "screenshotFolders").status(), PermissionItem::NotRequested);
    EXPECT_EQ(fake.preferences.stringForKey(VistrelPermissions::kLastSystemRunKey), "12.4");
    // Building the list stored the version, so no window is due although the camera still does not
    // open.
    EXPECT_FALSE(VistrelPermissions::shouldShowWindowOnLaunch(fake.system()));

    // A list of the same version resets nothing.
    fake.item(first, "scrolling").askForPermission({});
    // This list reads the request that the first list's item stored. With the bus on, that gives
    // Granted.
    auto second = VistrelPermissions::allPermissions(fake.system());
    EXPECT_EQ(fake.item(second, "scrolling").status(), PermissionItem::Granted);

    // From 12.4 to 12.5 the minor part changes, which counts as a new system. The window is due
    // again until the next list is built.
    fake.version = "12.5";
    EXPECT_TRUE(VistrelPermissions::shouldShowWindowOnLaunch(fake.system()));
    auto third = VistrelPermissions::allPermissions(fake.system());
    EXPECT_EQ(fake.item(third, "scrolling").status(), PermissionItem::NotRequested);
    EXPECT_FALSE(VistrelPermissions::shouldShowWindowOnLaunch(fake.system()));

    // Spaces around the text are dropped and at most two parts are kept, so " 13.0.2 " becomes
    // 13.0. A lone 12 gains no minor part, and empty text stays empty.
    for (const auto& [version, expected] :
         std::initializer_list<std::pair<const char*, const char*>>{
             {"12.4.1", "12.4"}, {"12", "12"}, {"24.04", "24.04"}, {" 13.0.2 ", "13.0"}, {"", ""}})
        EXPECT_EQ(VistrelPermissions::majorMinor(version), expected) << version;
}

// What the window shows of each item, and whether it offers a button: only where the button
// does something. Devices and the sound server are the system's alone.
TEST(Permissions, EachItemSaysWhatIsTrueAndOffersAButtonOnlyWhereItActs) {
    struct Case {
        const char* name;
        std::function<void(FakeSystem&)> setUp;
        const char* item;
        int status;
        const char* stateText; // empty: the status's own words
        // Not the same as being denied: a missing Documents folder reads Denied and still offers
        // no button, while an item not asked yet can offer one.
        bool canAct;
    };
    // The text tells apart causes that share a status. A missing device and one that fails to open
    // are both Denied, and a missing sound server and a missing monitor are both NotRequested.
    const Case cases[] = {
        {"screen on X11", {}, "screen", PermissionItem::Granted, "", false},
        {"screen under Wayland, first look", [](FakeSystem& f) { f.server = Server::Wayland; },
         "screen", PermissionItem::NotRequested, "", true},
        {"a microphone that opens", {}, "microphone", PermissionItem::Granted, "", false},
        {"no microphone", [](FakeSystem& f) { f.microphoneExists = false; }, "microphone",
         PermissionItem::Denied, "None connected", false},
        {"a camera that does not open",
         {},
         "camera",
         PermissionItem::Denied,
         "Cannot be opened",
         false},
        {"no camera", [](FakeSystem& f) { f.cameraExists = false; }, "camera",
         PermissionItem::Denied, "None connected", false},
        {"system audio from the monitor", {}, "systemAudio", PermissionItem::Granted, "", false},
        {"a sound server without a monitor", [](FakeSystem& f) { f.monitorSource = false; },
         "systemAudio", PermissionItem::NotRequested, "No monitor source", false},
        {"no sound server",
         [](FakeSystem& f) {
             // The fake does not link these two fields, so a desktop without a sound server must
             // have its monitor switched off as well.
             f.soundServer = false;
             f.monitorSource = false;
         },
         "systemAudio", PermissionItem::NotRequested, "No sound server", false},
        {"scrolling not asked yet", {}, "scrolling", PermissionItem::NotRequested, "", true},
        {"Documents readable", {}, "documents", PermissionItem::Granted, "", false},
        {"Documents gone",
         [](FakeSystem& f) { QDir(f.folder.file("Documents")).removeRecursively(); }, "documents",
         PermissionItem::Denied, "", false},
        {"screenshot folders not asked yet",
         {},
         "screenshotFolders",
         PermissionItem::NotRequested,
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem fake;
        // Rows that use the default desktop have an empty function, and calling one would throw.
        // The setup runs before the list is built.
        if (c.setUp)
            c.setUp(fake);
        auto list = VistrelPermissions::allPermissions(fake.system());
        PermissionItem& item = fake.item(list, c.item);
        EXPECT_EQ(item.status(), c.status);
        EXPECT_EQ(item.stateText(), QString::fromUtf8(c.stateText));
        EXPECT_EQ(item.canAct(), c.canAct);
    }
}

// The window opens at launch only after a version change, and only for what is there and
// does not work: on X11 with working devices (or none at all) there is nothing to show.
TEST(Permissions, TheLaunchShowsTheWindowOnlyForWhatIsThereAndDoesNotWork) {
    struct Case {
        const char* name;
        std::function<void(FakeSystem&)> setUp;
        bool shows;
    };
    // Rows about something other than the camera turn cameraOpens on, or else the camera alone
    // would open the window. In the first row scrolling and the screenshot folders are still not
    // requested, and that is no reason for a window.
    const Case cases[] = {
        {"X11, everything works", [](FakeSystem& f) { f.cameraOpens = true; }, false},
        {"X11, no devices and no sound server",
         [](FakeSystem& f) {
             f.microphoneExists = f.cameraExists = false;
             f.soundServer = f.monitorSource = false;
         },
         false},
        {"a camera that does not open", {}, true},
        {"a microphone that does not open",
         [](FakeSystem& f) {
             f.cameraOpens = true;
             f.microphoneOpens = false;
         },
         true},
        {"a sound server without a monitor",
         [](FakeSystem& f) {
             f.cameraOpens = true;
             f.monitorSource = false;
         },
         true},
        {"an unreadable Documents folder",
         [](FakeSystem& f) {
             f.cameraOpens = true;
             QDir(f.folder.file("Documents")).removeRecursively();
         },
         true},
        {"Wayland, the portal not met yet",
         [](FakeSystem& f) {
             f.cameraOpens = true;
             f.server = Server::Wayland;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem fake;
        if (c.setUp)
            c.setUp(fake);
        // Must come before checkOnLaunch. It leaves the version unstored when a window is due, or
        // the call below would find nothing to show.
        EXPECT_EQ(VistrelPermissions::shouldShowWindowOnLaunch(fake.system()), c.shows);
        int shown = 0;
        VistrelPermissions::checkOnLaunch(fake.system(), [&] { ++shown; });
        EXPECT_EQ(shown, c.shows ? 1 : 0);
        // Without a window the reset is done all the same: the next launch asks nothing.
        if (!c.shows) {
            EXPECT_EQ(fake.preferences.stringForKey(VistrelPermissions::kLastSystemRunKey), "12.4");
            EXPECT_FALSE(VistrelPermissions::systemVersionChanged(fake.system()));
        }
        // The same version again: nothing, whatever the state.
        fake.preferences.setObject(QStringLiteral("12.4"), VistrelPermissions::kLastSystemRunKey);
        // The callback above builds no list, so the version was stored by hand. Even the rows with
        // a broken camera or a missing Documents folder now stay quiet.
        EXPECT_FALSE(VistrelPermissions::shouldShowWindowOnLaunch(fake.system()));
    }
}

// Capture combinations as both programs store, check, convert and name them (no X server:
// key texts are those of the US layout).
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/VistrelHotkeys/OutputHotkeyManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/HotKeyCenter.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace Platform::Display;

namespace {

// Stored combinations below are often written as plain sums of these bits: 4608 is 4096 + 512,
// kCtrl with kShift, and 2560 is 2048 + 512, kOpt with kShift.
constexpr quint64 kCmd = StoredModifier::kCommand, kShift = StoredModifier::kShift,
                  kOpt = StoredModifier::kOption, kCtrl = StoredModifier::kControl;

// Gives each test its own preferences file in a temporary folder, with the shared defaults set up
// and a manager working on it, so that what one test stores never reaches the next.
class HotkeyManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<Platform::UserDefaults>(folder.path() +
                                                         QStringLiteral("/shared.plist"));
        VistrelSharedUserDefaults::initializeSharedPrefs(*store);
        manager = std::make_unique<HotkeyManager>(*store);
        // The scripted answer stands in for a user, so a conflict alert does not wait for a click.
        // The record of alerts is shared by the whole process and is emptied here, which lets
        // tests count from zero.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        Platform::Alert::clearRecordedAlerts();
    }
    // The script is process-wide too and would otherwise stay in force for tests outside this
    // fixture.
    void TearDown() override { Platform::Alert::setTestScript({}); }

    // Members are destroyed in reverse order: the manager goes before the store it was built on,
    // and the folder holding the file goes last.
    TestSupport::TemporaryFolder folder;
    std::unique_ptr<Platform::UserDefaults> store;
    std::unique_ptr<HotkeyManager> manager;
};

} // namespace

TEST_F(HotkeyManagerTest, DefaultsAndKeysOfEveryMode) {
    struct Row {
        quint32 mode;
        const char* codeKey;
        const char* flagsKey;
        KeyCombo stored;
    };
    // Modes 3 and 7 have no preference keys and read back as the cleared combination. Mode 999
    // does have keys, but its stored pair is (0, 0), which is not the cleared value.
    const Row rows[] = {
        {0, "imageHotkeyCode", "imageHotkeyFlag", {1, 4608}},
        {1, "exposeHotkeyCode", "exposeHotkeyFlag", {46, 4608}},
        {2, "videoHotkeyCode", "videoHotkeyFlag", {9, 4608}},
        {4, "menuHotkeyCode", "menuHotkeyFlag", {14, 4608}},
        {5, "captureHotkeyCode", "captureHotkeyFlag", {8, 4608}},
        {6, "webPagePasteCode", "webPagePasteFlag", {9, 256}},
        {10, "repeatLastCaptureCode", "repeatLastCaptureFlag", {15, 4608}},
        {11, "allInOneCaptureCode", "allInOneCaptureFlag", {31, 4608}},
        {1000, "startPauseRecordingHotkeyCode", "startPauseRecordingHotkeyFlag", {49, 4608}},
        {999, "toggleWebcamHotkeyCode", "toggleWebcamHotkeyFlag", {0, 0}},
        {3, "", "", KeyCombo::clear()},
        {7, "", "", KeyCombo::clear()},
    };
    // Nothing is written before these reads, so the last column is what a new preferences file
    // yields.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const KeyComboPersistence keys = manager->persistenceKeysForCaptureMode(row.mode);
        EXPECT_EQ(keys.codeKey(), QLatin1String(row.codeKey));
        EXPECT_EQ(keys.flagsKey(), QLatin1String(row.flagsKey));
        EXPECT_EQ(manager->storedKeyComboForCaptureMode(row.mode), row.stored);
    }
    // The sum of the four field modifiers: 0x100000 + 0x80000 + 0x40000 + 0x20000.
    EXPECT_EQ(HotkeyManager::allowedModifiers(), 0x1E0000u);
    // This call is static and knows nothing of the fixture's store, where mode 0 does hold {1,
    // 4608}: a stored combination is not yet a registered one.
    EXPECT_FALSE(HotkeyManager::keyComboForCaptureMode(0)); // nothing registered here
}

TEST_F(HotkeyManagerTest, ConflictsNameAnotherModeOnly) {
    struct Row {
        KeyCombo combo;
        quint32 mode;
        const char* conflict;
    };
    // Key and flags must both match. Key 9 is held by mode 2 with 4608 and by mode 6 with 256, and
    // {9, 256} names only the web page paste. An empty string means no conflict.
    const Row rows[] = {
        {{1, 4608}, 0, ""}, // its own combination
        {{1, 4608}, 5, "Image"},
        {{49, 4608}, 0, "Start/Pause/Resume"},
        {{9, 256}, 0, "Web Page Paste"},
        {KeyCombo::clear(), 0, ""}, // clearing never conflicts
        {{1, 2560}, 0, ""},         // Option+Shift+S is free
        {{1, 4608}, 999, "Image"},  // 999 is compared with the named modes
        {{0, 0}, 0, ""},            // 999's stored (0, 0) is never named
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(manager->conflictsWithKeyCombo(row.combo, row.mode), QLatin1String(row.conflict));
    }
    // Gives mode 999 a real combination and offers the same one to mode 0. There is still no
    // conflict, so 999 is left out of the search itself and not merely passed over because of its
    // (0, 0).
    store->setInteger(4608, QStringLiteral("toggleWebcamHotkeyFlag"));
    store->setInteger(13, QStringLiteral("toggleWebcamHotkeyCode"));
    EXPECT_TRUE(manager->conflictsWithKeyCombo({13, 4608}, 0).isEmpty());
}

TEST_F(HotkeyManagerTest, AConflictShowsTheAlertAndStoresNothing) {
    QList<quint32> notified;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("newCaptureHotkey"), nullptr, [&](const Platform::Notification& n) {
            EXPECT_EQ(n.object, manager.get());
            notified.append(n.userInfo.value(QStringLiteral("hotkeyCaptureMode")).toUInt());
        });
    // Mode 1000 holds this combination, so the call returns false and mode 0 keeps {1, 4608}. The
    // notification goes out all the same, so a listener must read the store to learn the
    // combination in force and not take the message as proof of a change.
    EXPECT_FALSE(manager->storeAndNotifyHotKey({49, 4608}, 0));
    EXPECT_EQ(notified, QList<quint32>{0});
    EXPECT_EQ(manager->storedKeyComboForCaptureMode(0), (KeyCombo{1, 4608}));
    const auto alerts = Platform::Alert::recordedAlerts();
    // Stops the test when no alert was recorded, since the first element is read next.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].style, Platform::Alert::Style::Critical);
    EXPECT_EQ(alerts[0].messageText,
              QStringLiteral("Keyboard shortcut Super+Shift+Space is unavailable"));
    EXPECT_EQ(
        alerts[0].informativeText,
        QStringLiteral(
            "\u201cSuper+Shift+Space\u201d is assigned for \u201cStart/Pause/Resume\u201d capture. "
            "Select another keyboard shortcut."));
    EXPECT_EQ(alerts[0].buttons, QStringList{QStringLiteral("OK")});

    // The same combination for its own mode stores again; clearing writes 0 and -1.
    EXPECT_TRUE(manager->storeAndNotifyHotKey({1, 4608}, 0));
    EXPECT_TRUE(manager->storeAndNotifyHotKey(KeyCombo::clear(), 2));
    EXPECT_EQ(store->objectForKey(QStringLiteral("videoHotkeyFlag")).toLongLong(), 0);
    EXPECT_EQ(store->objectForKey(QStringLiteral("videoHotkeyCode")).toLongLong(), -1);
    // Still the one alert from the refused call: storing a mode's own combination again and
    // clearing another add none.
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    // Three calls give three notifications in call order, the refused one included.
    EXPECT_EQ(notified, (QList<quint32>{0, 0, 2}));
}

// The watcher is woken by the code key alone, so whoever stores a pair must write the flags first.
// With the order reversed, the callback would read the new code together with the old flags.
TEST_F(HotkeyManagerTest, TheFlagsAreInPlaceWhenTheCodeKeyWakesTheWatcher) {
    // Only code keys wake the watcher for changes made in this process.
    QList<std::pair<QString, qint64>> woken;
    HotkeyObserver observer(
        [&](const QString& key) {
            // The flags are read inside the callback, at the moment of waking; reading them after
            // the store call would hide a wrong order.
            woken.append({key, store->integerForKey(HotkeyObserver::flagsKeyForKeyCodeKey(key))});
        },
        store.get());
    observer.beginMakingObservations();
    store->setInteger(2560, QStringLiteral("menuHotkeyFlag"));
    EXPECT_TRUE(woken.isEmpty());
    // The video mode starts with flags 4608, so a code written too early would show up below as
    // 4608 instead of 2560.
    ASSERT_TRUE(manager->storeKeyCombo({15, kOpt | kShift}, 2));
    ASSERT_EQ(woken.size(), 1);
    EXPECT_EQ(woken[0].first, QStringLiteral("videoHotkeyCode"));
    EXPECT_EQ(woken[0].second, qint64(kOpt | kShift));
    store->setInteger(13, QStringLiteral("toggleWebcamHotkeyCode")); // not observed
    EXPECT_EQ(woken.size(), 1);

    const QStringList keys = HotkeyObserver::keysWeAreObserving();
    // Listed in the order of the observed keys, because the loop pairs the two lists by index.
    // Mode 999 is absent, like the modes without keys.
    const QList<quint32> modes{1, 5, 11, 0, 2, 1000, 4, 6, 10};
    // Equal sizes are needed before the loop indexes both lists.
    ASSERT_EQ(keys.size(), modes.size());
    for (int i = 0; i < keys.size(); ++i) {
        // Ties the watcher's key tables to the manager's: if a flags key differed between them,
        // the watcher would read flags that the manager never wrote.
        EXPECT_EQ(HotkeyObserver::captureModeForKeyCodeKey(keys[i]), modes[i]);
        EXPECT_EQ(manager->persistenceKeysForCaptureMode(modes[i]).flagsKey(),
                  HotkeyObserver::flagsKeyForKeyCodeKey(keys[i]));
    }
    // An unobserved key gives 0, which is also the image mode, so the result alone does not tell
    // whether the key was known.
    EXPECT_EQ(HotkeyObserver::captureModeForKeyCodeKey(QStringLiteral("toggleWebcamHotkeyCode")),
              0u);
    // The lookup takes code keys only; a flags key gives an empty name, not itself.
    EXPECT_TRUE(HotkeyObserver::flagsKeyForKeyCodeKey(QStringLiteral("imageHotkeyFlag")).isEmpty());
}

TEST_F(HotkeyManagerTest, RestoringTheDefaultsInThePanesOrderEndsFreeOfConflicts) {
    // The user moved Control+Shift+S to the all-in-one field and cleared the video one.
    ASSERT_TRUE(manager->storeKeyCombo({1, 2560}, 0));
    // Mode 0 has already moved to 2560, so the two modes do not hold {1, 4608} at the same time.
    ASSERT_TRUE(manager->storeKeyCombo({1, 4608}, 5));
    ASSERT_TRUE(manager->storeKeyCombo(KeyCombo::clear(), 2));
    // The order matters. Mode 5 holds {1, 4608} and goes back to {8, 4608} first, which frees the
    // combination before mode 0 takes it again. With 0 ahead of 5, its default would meet mode 5's
    // changed value and be refused.
    for (quint32 mode : {5u, 11u, 0u, 1u, 4u, 2u, 1000u, 10u}) {
        const auto combo = HotkeyManager::defaultKeyComboForCaptureMode(mode);
        ASSERT_TRUE(combo);
        EXPECT_TRUE(manager->storeAndNotifyHotKey(*combo, mode)) << mode;
    }
    // An alert here would mean that some default was still held by a mode restored later.
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    for (quint32 mode : {5u, 11u, 0u, 1u, 4u, 2u, 1000u, 10u})
        EXPECT_EQ(manager->storedKeyComboForCaptureMode(mode),
                  *HotkeyManager::defaultKeyComboForCaptureMode(mode));
}

TEST(KeyTexts, ConversionsBetweenTheMasksAndTheKeysHere) {
    struct Row {
        quint64 stored;
        quint32 field;
        Qt::KeyboardModifiers qt;
        quint16 x; // Super on Mod4, Alt on Mod1
        const char* text;
    };
    // One combination in each notation. The names cross over: kCmd is Qt's ControlModifier and
    // reads "Ctrl+", while kCtrl is Qt's MetaModifier and reads "Super+". With all four held, the
    // X mask is 0x40 + 0x08 + 0x04 + 0x01 = 0x4d. The text has a fixed order, with Ctrl last.
    const Row rows[] = {
        {kCmd, 0x100000, Qt::ControlModifier, 0x04, "Ctrl+"},
        {kShift, 0x20000, Qt::ShiftModifier, 0x01, "Shift+"},
        {kOpt, 0x80000, Qt::AltModifier, 0x08, "Alt+"},
        {kCtrl, 0x40000, Qt::MetaModifier, 0x40, "Super+"},
        {kCtrl | kShift, 0x60000, Qt::MetaModifier | Qt::ShiftModifier, 0x41, "Super+Shift+"},
        {kCmd | kOpt | kCtrl | kShift, 0x1E0000,
         Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier, 0x4d,
         "Super+Alt+Shift+Ctrl+"},
        {0, 0, {}, 0, ""},
    };
    // Default masks are used, with no server asked; the X column holds only for Super on 0x40 and
    // Alt on 0x08.
    const XModifierMasks masks;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Each notation is converted there and back, so a bit mapped differently in the two
        // directions fails in its own row.
        EXPECT_EQ(fieldFlagsFromStored(row.stored), row.field);
        EXPECT_EQ(storedFlagsFromField(row.field), row.stored);
        EXPECT_EQ(qtModifiersFromStored(row.stored), row.qt);
        EXPECT_EQ(storedFlagsFromQt(row.qt), row.stored);
        EXPECT_EQ(xModifiersFromStored(row.stored, masks), row.x);
        EXPECT_EQ(storedFlagsFromX(row.x, masks), row.stored);
        EXPECT_EQ(StringForStoredFlags(row.stored), QLatin1String(row.text));
        EXPECT_EQ(StringForFieldFlags(row.field), QLatin1String(row.text));
    }
    // Other bits are dropped both ways (Caps Lock, Function, the numeric pad).
    EXPECT_EQ(storedFlagsFromField(0x800000 | 0x10000 | 0x200000 | 0x20000), kShift);
    // 0x400 and 0x1 are not among the four modifiers, so only kCmd is left, giving 0x100000.
    EXPECT_EQ(fieldFlagsFromStored(0x400 | 0x1 | kCmd), 0x100000u);
    // Lock and NumLock in an event's state are not modifiers of the combination.
    EXPECT_EQ(storedFlagsFromX(0x41 | 0x02 | 0x10, masks), kCtrl | kShift);
}

TEST(KeyTexts, KeysByPositionAndTheirTexts) {
    struct Row {
        qint64 keyCode;
        int xKeycode;
        const char* text;
    };
    // A key code stands for a position, not a character: code 1 is X keycode 39, which the US
    // layout labels S. Return (36) and Enter (76) are separate keys with separate texts.
    const Row rows[] = {
        {1, 39, "S"},      {8, 54, "C"},       {46, 58, "M"},      {9, 55, "V"},
        {14, 26, "E"},     {15, 27, "R"},      {31, 32, "O"},      {13, 25, "W"},
        {49, 65, "Space"}, {36, 36, "Return"}, {53, 9, "Esc"},     {122, 67, "F1"},
        {111, 96, "F12"},  {123, 113, "Left"}, {126, 111, "Up"},   {117, 119, "Del"},
        {29, 19, "0"},     {50, 49, "`"},      {76, 104, "Enter"}, {92, 81, "9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keyCode);
        EXPECT_EQ(KeyTable::xKeycodeForKeyCode(row.keyCode), row.xKeycode);
        EXPECT_EQ(KeyTable::keyCodeForXKeycode(row.xKeycode), row.keyCode);
        EXPECT_EQ(StringForKeyCode(row.keyCode), QLatin1String(row.text));
    }
    // Gaps in the table and values beyond it, with the cleared code -1 among them, must give no
    // keycode, so the lookup has to cope with negative and very large numbers.
    for (qint64 missing : {-1, 52, 54, 55, 56, 57, 58, 59, 63, 127, 255, 100000})
        EXPECT_FALSE(KeyTable::xKeycodeForKeyCode(missing)) << missing;
    EXPECT_EQ(StringForStoredFlagsAndKeyCode(4608, 1), QStringLiteral("Super+Shift+S"));
    // This variant takes field flags, where 0x100000 is kCmd; the line above passes stored flags.
    // Mixing the two masks up would lose the modifiers.
    EXPECT_EQ(StringForFieldFlagsAndKeyCode(0x100000, 9), QStringLiteral("Ctrl+V"));
    EXPECT_EQ(ReadableStringForStoredFlagsAndKeyCode(4608, 1), QStringLiteral("Super + Shift + S"));
    // Letters are shown in upper case, beyond ASCII too. A Unicode keysym is 0x1000000 plus the
    // code point, so 0x10003c0 is U+03C0, shown as its capital U+03A0.
    EXPECT_EQ(KeyTable::textForKeySym(0x73), QStringLiteral("S"));           // s
    EXPECT_EQ(KeyTable::textForKeySym(0xe9), QStringLiteral("\u00c9"));      // eacute
    EXPECT_EQ(KeyTable::textForKeySym(0x10003c0), QStringLiteral("\u03a0")); // a Unicode keysym
    EXPECT_TRUE(KeyTable::textForKeySym(0xfe50).isEmpty());                  // a dead key
}

TEST_F(HotkeyManagerTest, BadCombinationsAreNotRegistered) {
    TestSupport::LogCapture log;
    HotKeyCenter& center = HotKeyCenter::shared();
    struct Row {
        KeyCombo combo;
        qint64 code;
    };
    // Two kinds of refusal. The first three rows lack a usable key or modifier; 0x10000 is not a
    // stored modifier bit and so counts as none. The last two have good flags but a key code that
    // is not in the table.
    const Row rows[] = {
        {{-1, 4608}, kInvalidHotKey},    {{1, 0}, kInvalidHotKey},
        {{1, 0x10000}, kInvalidHotKey},  {{52, 4608}, kUnknownKeyCode},
        {{4000, 4608}, kUnknownKeyCode},
    };
    for (const Row& row : rows) {
        Platform::Error error;
        EXPECT_FALSE(center.registerHotKey(
            QStringLiteral("bad"), row.combo, [] {}, &error));
        EXPECT_EQ(error.code, row.code);
        // A refused registration leaves nothing behind under its identifier.
        EXPECT_FALSE(center.hotKeyCombo(QStringLiteral("bad")));
    }
    EXPECT_TRUE(log.contains(
        QStringLiteral("The key code 52 of hot key bad is not in the key table; not registered")));

    // Registration belongs on the main thread.
    Platform::Error error;
    // Starts as true so that the false expected below can only come from the call.
    bool registered = true;
    QThread* thread = QThread::create([&] {
        registered = center.registerHotKey(
            QStringLiteral("worker"), {1, 4608}, [] {}, &error);
    });
    thread->start();
    // The thread writes registered and error by reference, so it must have finished before they
    // are read and before it is deleted.
    thread->wait();
    delete thread;
    EXPECT_FALSE(registered);
    EXPECT_EQ(error.code, kWrongThread);
}

TEST(OutputHotkeys, AShortcutSharesOnlyWhenEverythingHolds) {
    // Every answer starts out favourable, so a hot key shares unless a test changes one. The type
    // question and the shares are recorded as text for comparison.
    struct Environment : OutputHotkeyEnvironment {
        std::optional<QList<OutputHotkeyButton>> allButtons() override {
            return QList<OutputHotkeyButton>();
        }
        bool editorWindowIsKey() override { return key; }
        bool documentIsMedia() override { return media; }
        QString documentFilePath() override { return path; }
        int selectedTrayItemCount() override { return selected; }
        bool profileSupportsType(const QString& guid, const QString& type) override {
            asked = guid + QLatin1Char(' ') + type;
            // Only PNG is supported, which makes the outcome depend on the type derived from the
            // document's path.
            return type == QStringLiteral("public.png");
        }
        void share(const QString& guid, const QString& file) override {
            shared.append(guid + QLatin1Char(' ') + file);
        }
        bool key = true, media = true;
        int selected = 1;
        QString path = QStringLiteral("/captures/a.png");
        QString asked;
        QStringList shared;
    };
    auto env = std::make_shared<Environment>();
    OutputHotkeyManager::shared().setEnvironment(env);
    OutputHotkeyManager::shared().executeHotkey(QStringLiteral("guid-1"));
    EXPECT_EQ(env->shared, QStringList{QStringLiteral("guid-1 /captures/a.png")});
    EXPECT_EQ(env->asked, QStringLiteral("guid-1 public.png"));
    struct Spoil {
        const char* what;
        std::function<void(Environment&)> apply;
    };
    // Each entry breaks a single condition and leaves the others favourable, so an empty share
    // list shows that this condition alone is enough to stop it. Exactly one tray item must be
    // selected: none and two both fail.
    const Spoil spoils[] = {
        {"not key", [](Environment& e) { e.key = false; }},
        {"not media", [](Environment& e) { e.media = false; }},
        {"none selected", [](Environment& e) { e.selected = 0; }},
        {"two selected", [](Environment& e) { e.selected = 2; }},
        {"other type", [](Environment& e) { e.path = QStringLiteral("/captures/a.mov"); }},
        {"no file", [](Environment& e) { e.path.clear(); }},
    };
    for (const Spoil& spoil : spoils) {
        SCOPED_TRACE(spoil.what);
        // A new environment for each entry keeps an earlier change or share from carrying over.
        auto spoiled = std::make_shared<Environment>();
        spoil.apply(*spoiled);
        OutputHotkeyManager::shared().setEnvironment(spoiled);
        OutputHotkeyManager::shared().executeHotkey(QStringLiteral("guid-1"));
        EXPECT_TRUE(spoiled->shared.isEmpty());
    }
    // The manager is shared by the whole process and would otherwise keep the last test
    // environment for whatever runs next.
    OutputHotkeyManager::shared().setEnvironment(nullptr);
}

#pragma once

#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/VistrelHotkeys/KeyboardPrefController.h"
#include "Platform/Core/Error.h"

#include <QSet>

#include <functional>

class CaptureProfileArchiver;

// The global hot keys of saved presets, beside the capture modes' ones: each registered with
// the process's hot-key centre under the preset's identifier (modes use their numbers, so
// the two never meet), checked against the modes and the other saved presets.
class CaptureProfileHotkeys {
public:
    // Starts a capture with a preset; the capture helper installs it.
    using CaptureStarter = std::function<void(const CaptureProfileRef& profile)>;

    CaptureProfileHotkeys(HotkeyManager& modes, CaptureProfileArchiver& archiver);
    // Takes back the hot keys it registered, whose presses would otherwise reach it.
    ~CaptureProfileHotkeys();
    CaptureProfileHotkeys(const CaptureProfileHotkeys&) = delete;
    CaptureProfileHotkeys& operator=(const CaptureProfileHotkeys&) = delete;
    // Over the shared mode manager and the shared archiver.
    static CaptureProfileHotkeys& shared();

    void setCaptureStarter(CaptureStarter starter);

    // Replaces the preset's registration and always posts "newCaptureHotkey" with the
    // preset's identifier. The clear combination, and one without a key or a modifier,
    // registers nothing. False when a valid combination could not be registered (another
    // program holds it, or no X server): the reason is in `error` and the log.
    bool registerHotkey(const Platform::Display::KeyCombo& combo, const CaptureProfile& profile,
                        Platform::Error* error = nullptr);
    static void unregisterHotkeyForCaptureProfile(const CaptureProfile& profile);
    // The name of a capture mode or of another saved preset that has the combination;
    // empty when none has (always for the clear combination). The listed preset object
    // itself is no conflict.
    QString conflictsWithKeyCombo(const Platform::Display::KeyCombo& combo,
                                  const CaptureProfile& profile) const;
    // On a conflict shows the conflict alert and answers false; stores nothing.
    bool storeKeyCombo(const Platform::Display::KeyCombo& combo, const CaptureProfile& profile);
    // storeKeyCombo, then registerHotkey. A combination another program holds is a conflict
    // too: its alert is shown, nothing stays registered and the answer is false, so the
    // caller keeps the preset's previous combination.
    bool storeAndRegisterHotKey(const Platform::Display::KeyCombo& combo,
                                const CaptureProfile& profile);
    // The action of every preset hot key: a capture with the first saved preset of that
    // combination; nothing when none has it.
    void initiateCaptureForHotkey(const Platform::Display::KeyCombo& combo);
    // Registers the hot key of every saved preset that has one (at start-up).
    void updateProfileHotkeys();

    // Shows a stored combination in a recorder field: the fields' modifier bits, the capture modes'
    // modifiers allowed, none required, no combination without modifiers; ends any
    // recording in progress.
    static void updateKeyCombo(ShortcutRecorderField& field,
                               const Platform::Display::KeyCombo& combo);

private:
    HotkeyManager& m_modes;
    CaptureProfileArchiver& m_archiver;
    CaptureStarter m_starter;
    QSet<QString> m_registered;
};

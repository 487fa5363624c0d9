#pragma once

#include "Common/CaptureInfo/CaptureTasks.h"
#include "Platform/Core/Object.h"
#include "Platform/Display/KeyTable.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
class UserDefaults;
} // namespace Platform

// A key combination as presets archive it: "keyCode" and "modifiers", each a number object
// (the stored modifier bits; the clear combination is -1 and 0).
class ArchivedKeyCombo : public Platform::Object {
public:
    static constexpr const char* kClassName = "VistrelKeyCombo";

    ArchivedKeyCombo() = default;
    explicit ArchivedKeyCombo(const Platform::Display::KeyCombo& combo) : m_combo(combo) {}
    QString className() const override;
    QString description() const override;
    Platform::Display::KeyCombo combo() const { return m_combo; }

    static void registerArchiveClass();

private:
    Platform::Display::KeyCombo m_combo{0, 0};
};

// Whether the system lets this program use the microphone and the camera: granted, denied, or
// not yet decided (the system asks the person at the first request). Linux asks no one: both
// are granted unless a test says otherwise.
class CaptureDevicePermissions {
public:
    enum class State { Granted, Denied, Undecided };
    enum class Device { Microphone, Webcam };

    static State microphoneState();
    static State webcamState();
    static bool isMicrophoneAuthorized() { return microphoneState() == State::Granted; }
    static bool isWebcamAuthorized() { return webcamState() == State::Granted; }
    static bool isMicrophoneForbidden() { return microphoneState() == State::Denied; }
    static bool isWebcamForbidden() { return webcamState() == State::Denied; }
    // Asks the system for access; nothing to ask on Linux.
    static void requestMicrophonePermission();
    static void requestWebcamPermission();

    // Tests install answers; an empty function restores "granted".
    static void setAnswers(std::function<bool()> microphone, std::function<bool()> webcam);
    static void setStates(std::function<State()> microphone, std::function<State()> webcam,
                          std::function<void(Device)> requested = {});
};

// Everything one kind of capture needs: type (0 All-in-One, 1 Image, 2 Video; a capture the
// capture window starts for its current mode carries 5), how the area is chosen, the
// options, the share and effect tasks, a name and a global hot key. Copies share the
// identifier. Presets live on the main thread.
class CaptureProfile : public Platform::Object {
public:
    enum CaptureType : qint32 { AllInOne = 0, Image = 1, Video = 2 };
    static constexpr const char* kClassName = "CaptureProfile";

    // A new preset (fresh identifier, type 0, defaults of resetProperties).
    CaptureProfile();
    static std::shared_ptr<CaptureProfile> profileWithCaptureType(qint32 type);

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;
    QString description() const override;

    // Same identifier, own task arrays holding the same tasks, the same hot key.
    virtual std::shared_ptr<CaptureProfile> copy() const;

    // Options to their defaults (pointer, editor and microphone on, the rest off) and no tasks;
    // identifier, type, name, hot key and the built-in mark stay.
    void resetProperties();
    void resetCaptureTasks();
    void addShareDestinationTask(const CaptureTaskRef& task);
    void addCaptureEffectTask(const CaptureTaskRef& task);
    bool hasGrabTextSelection() const;
    // The options of a capture made without a saved preset, from the shared settings.
    void applyPreferencesFromOldCaptureUI();
    void applyPreferencesFromOldCaptureUI(const Platform::UserDefaults& shared);
    // Counts the capture's type ("All-in-one", "Direct Image", "Direct Video") in
    // "Capture Type".
    void trackCaptureTypeMetrics() const;
    using UsageCounter = std::function<void(const QString& key, const QString& category)>;
    static void setUsageCounter(UsageCounter counter);

    QString identifier;
    bool isDefault = false;
    qint32 captureType = AllInOne;
    double captureDelay = 0;
    // The longest delay a capture waits, in seconds, whatever a preset from a file or the
    // shared preferences says: the delay pane's own range.
    static constexpr double kMaxCaptureDelay = 60;
    static double boundedDelay(double seconds);
    QRectF captureRect{0, 0, 0, 0};
    bool copyToClipboard = false;
    bool captureCursor = true;
    bool previewInEditor = true;
    bool startWithWebcam = false;
    bool systemAudioRecording = false;
    bool micAudioRecording = true;
    // Set through setSelectionTask, which keeps a copy.
    std::shared_ptr<SelectionTypeTask> selectionTask() const { return m_selectionTask; }
    void setSelectionTask(const std::shared_ptr<const SelectionTypeTask>& task);
    // Absent only in archives that lacked them.
    std::optional<CaptureTaskList> captureTasks = CaptureTaskList();
    std::optional<CaptureTaskList> captureEffectTasks = CaptureTaskList();
    std::optional<QString> profileName;
    // Absent means no hot key, as the clear combination does.
    std::optional<Platform::Display::KeyCombo> hotkeyCombo;

    static void registerArchiveClass();
    virtual bool decode(Platform::KeyedUnarchiver& coder);
    virtual void encode(Platform::KeyedArchiver& coder) const;

protected:
    // Copies every preset field of `other` (tasks into new lists).
    void takeFieldsOf(const CaptureProfile& other);

private:
    std::shared_ptr<SelectionTypeTask> m_selectionTask;
};

using CaptureProfileRef = std::shared_ptr<CaptureProfile>;

// The preset of the last capture with the regions it took and what it produced, kept to
// repeat that capture.
class RepeatLastCaptureProfile : public CaptureProfile {
public:
    enum LastChoice : qint64 { None = 0, ImageChoice = 1, VideoChoice = 2, PanoramicChoice = 3 };
    static constexpr const char* kClassName = "RepeatLastCaptureProfile";
    static constexpr const char* lastRegionsKey = "LastRegions";
    static constexpr const char* lastChoiceKey = "LastChoice";

    RepeatLastCaptureProfile();
    static std::shared_ptr<RepeatLastCaptureProfile>
    withCaptureProfile(const CaptureProfile& profile);

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;
    // The preset's fields; empty regions and no choice.
    std::shared_ptr<CaptureProfile> copy() const override;

    QList<QRectF> lastRegions;
    qint64 lastChoice = None;

    static void registerArchiveClass();
    bool decode(Platform::KeyedUnarchiver& coder) override;
    void encode(Platform::KeyedArchiver& coder) const override;
};

namespace CaptureProfiles {
// Registers the preset classes, the key combination and the capture classes they carry.
void registerAll();
// The classes a preset archive may hold.
QSet<QString> allowedClasses();
} // namespace CaptureProfiles

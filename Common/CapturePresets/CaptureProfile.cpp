/*
 * Builds, copies, archives and restores capture presets, and holds the process-wide hooks for
 * device permissions and usage counting. Decoding goes through ProfileReader, which records a
 * wrong kind of value as a failure on the unarchiver; a preset reads its fields first, then checks
 * for failure once, and only then normalises delay, old task layout and device flags. The repeat
 * preset adds its regions and choice around the base class's decode and encode.
 * CaptureProfiles::registerAll ties the classes to the archive registry, and allowedClasses names
 * the ones a preset archive may hold.
 */
#include "Common/CapturePresets/CaptureProfile.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivedCollections.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Format.h"

#include <QMutex>
#include <QUuid>
#include <algorithm>

namespace {

using U = Platform::KeyedUnarchiver;
using Platform::Display::KeyCombo;

// These strings are the stored format, shared by encode and decode. Changing a spelling, even an
// odd one such as "indentifierKey", makes the value in existing archives read as absent.
const QString kIdentifier = QStringLiteral("indentifierKey");
const QString kCaptureType = QStringLiteral("captureType");
const QString kCaptureRect = QStringLiteral("captureRect");
const QString kCopyToClipboard = QStringLiteral("copyToClipboard");
const QString kCaptureCursor = QStringLiteral("captureCursor");
const QString kPreviewEditor = QStringLiteral("previewEditor");
const QString kSystemAudio = QStringLiteral("systemAudio");
const QString kMicAudio = QStringLiteral("micAudio");
const QString kCaptureDelay = QStringLiteral("captureDelayKey");
const QString kStartWithWebcam = QStringLiteral("startWithWebcamKey");
const QString kProfileName = QStringLiteral("profileNameKey");
const QString kCaptureTasks = QStringLiteral("captureTasksKey");
const QString kCaptureEffectTasks = QStringLiteral("captureEffectcaTasksKey");
const QString kHotkey = QStringLiteral("hotkeyKey");
const QString kIsDefault = QStringLiteral("isDefaultKey");
const QString kSelectionTask = QStringLiteral("selectionTaskKey");

// The mutex guards all four functions. An empty permission function means granted; an empty
// request or usage function means nothing is called.
struct Seams {
    QMutex mutex;
    std::function<CaptureDevicePermissions::State()> microphone;
    std::function<CaptureDevicePermissions::State()> webcam;
    std::function<void(CaptureDevicePermissions::Device)> requested;
    CaptureProfile::UsageCounter usage;
};

// A function-local static is built at first use, so the hooks work whatever the order in which
// other static objects are initialised.
Seams& seams() {
    static Seams s;
    return s;
}

QString newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Booleans count as numbers, so a flag may be stored as true or as 1. A string such as "1" is
// refused although QVariant could convert it.
bool isNumber(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Reads the keys of a preset, refusing values of the wrong kind; absent keys read as zero.
class ProfileReader {
public:
    // The reader keeps a reference, so the coder must outlive it. Failures are stored on the coder
    // and do not stop the reading: a caller reads all its keys and asks ok() once at the end.
    explicit ProfileReader(U& coder) : m_coder(coder) {}

    // An absent key gives an invalid QVariant, which converts to false, 0 or 0.0. A value of the
    // wrong kind is returned as well, so the result counts only while ok() holds.
    QVariant number(const QString& key) {
        const QVariant value = m_coder.decodeObject(key);
        if (value.isValid() && !isNumber(value))
            refuse(key);
        return value;
    }
    bool boolean(const QString& key) { return number(key).toBool(); }
    // An absent key and a refused value both give nullopt; only the coder's failure tells them
    // apart. A stored empty string stays a present, empty text.
    std::optional<QString> text(const QString& key) {
        const QVariant value = m_coder.decodeObject(key);
        if (!value.isValid())
            return std::nullopt;
        if (value.metaType() != QMetaType::fromType<QString>()) {
            refuse(key);
            return std::nullopt;
        }
        return value.toString();
    }
    QRectF rect(const QString& key) {
        const QVariant value = m_coder.decodeObject(key);
        if (!value.isValid())
            return QRectF(0, 0, 0, 0);
        if (value.metaType() == QMetaType::fromType<QRectF>())
            return value.toRectF();
        // Rectangles may also be stored as brace strings. A string that does not parse falls
        // through to the refusal below instead of becoming an empty rectangle.
        if (value.metaType() == QMetaType::fromType<QString>())
            if (const auto parsed = Platform::BraceStrings::toRect(value.toString()))
                return *parsed;
        refuse(key);
        return QRectF(0, 0, 0, 0);
    }
    std::optional<CaptureTaskList> tasks(const QString& key) {
        const QVariant value = m_coder.decodeObject(key);
        if (!value.isValid())
            return std::nullopt;
        // A value that is no list and a list that fromVariantList rejects end the same way, as a
        // failure of the whole preset; no partial task list is kept.
        const auto list = Platform::isList(value)
                              ? CaptureTasks::fromVariantList(Platform::listItems(value))
                              : std::nullopt;
        if (!list)
            refuse(key);
        return list;
    }
    template <typename T> std::shared_ptr<T> object(const QString& key) {
        const QVariant value = m_coder.decodeObject(key);
        auto object = Platform::objectFromVariantAs<T>(value);
        // An absent object gives null without a failure; a present value that is not a T fails the
        // decoding.
        if (value.isValid() && !object)
            refuse(key);
        return object;
    }
    // Keeps the first failure: with two bad keys the message names the one read first, and an
    // error the coder already carries is not overwritten.
    void refuse(const QString& key) {
        if (!m_coder.hasFailed())
            m_coder.fail(
                U::WrongKind,
                QStringLiteral("A preset holds a value of the wrong kind under %1").arg(key));
    }
    // Looks at the coder's state rather than the reader's own refusals, so failures recorded
    // elsewhere on the same coder count too.
    bool ok() const { return !m_coder.hasFailed(); }

private:
    U& m_coder;
};

// T needs a default constructor, kClassName, and decode and encode members. The casts are
// unchecked and rely on each object being a T, as the one from make is.
template <typename T> void registerProfileClass(QStringList chain) {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(T::kClassName);
    archiveClass.classes = std::move(chain);
    archiveClass.make = [] { return std::make_shared<T>(); };
    archiveClass.decode = [](Platform::Object& object, U& coder) {
        return static_cast<T&>(object).decode(coder);
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        static_cast<const T&>(object).encode(coder);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

// Keeps absent apart from empty: no list gives an invalid QVariant, an empty list gives a list
// without items.
QVariant taskList(const std::optional<CaptureTaskList>& tasks) {
    return tasks ? QVariant(CaptureTasks::toVariantList(*tasks)) : QVariant();
}

} // namespace

// ---- key combinations

QString ArchivedKeyCombo::className() const {
    return QString::fromLatin1(kClassName);
}

QString ArchivedKeyCombo::description() const {
    return Platform::Display::ReadableStringForStoredFlagsAndKeyCode(m_combo.flags,
                                                                     m_combo.keyCode);
}

// Registered by hand because the class has no decode and encode members for registerProfileClass
// to call.
void ArchivedKeyCombo::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.make = [] { return std::make_shared<ArchivedKeyCombo>(); };
    archiveClass.decode = [](Platform::Object& object, U& coder) {
        ProfileReader reader(coder);
        const qint64 code = reader.number(QStringLiteral("keyCode")).toLongLong();
        const qint64 modifiers = reader.number(QStringLiteral("modifiers")).toLongLong();
        // The modifiers are stored as a signed number and cast back to the same 64 bits, so a mask
        // with its top bit set survives the trip through a negative value. The key code stays
        // signed because the clear combination uses -1.
        static_cast<ArchivedKeyCombo&>(object).m_combo = KeyCombo{code, quint64(modifiers)};
        return reader.ok();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const KeyCombo combo = static_cast<const ArchivedKeyCombo&>(object).combo();
        coder.encodeObject(qlonglong(combo.keyCode), QStringLiteral("keyCode"));
        coder.encodeObject(qlonglong(combo.flags), QStringLiteral("modifiers"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

// ---- permissions

CaptureDevicePermissions::State CaptureDevicePermissions::microphoneState() {
    // The installed function runs while the mutex is held. QMutex is not recursive, so an answer
    // must not call back into this class or into setUsageCounter.
    QMutexLocker lock(&seams().mutex);
    return seams().microphone ? seams().microphone() : State::Granted;
}

CaptureDevicePermissions::State CaptureDevicePermissions::webcamState() {
    QMutexLocker lock(&seams().mutex);
    // Runs the answer under the lock, with the same restriction as for the microphone.
    return seams().webcam ? seams().webcam() : State::Granted;
}

void CaptureDevicePermissions::requestMicrophonePermission() {
    // The hook is copied under the lock and called after it is released, so it may itself install
    // new states or query the current ones without a deadlock.
    std::function<void(Device)> requested;
    {
        QMutexLocker lock(&seams().mutex);
        requested = seams().requested;
    }
    if (requested)
        requested(Device::Microphone);
}

void CaptureDevicePermissions::requestWebcamPermission() {
    // Copied out first for the same reason as in the microphone request.
    std::function<void(Device)> requested;
    {
        QMutexLocker lock(&seams().mutex);
        requested = seams().requested;
    }
    if (requested)
        requested(Device::Webcam);
}

// Wraps yes-or-no answers as states: true becomes Granted, false Denied, and Undecided cannot be
// expressed. Because setStates is called without its third argument, this also removes an
// installed request hook.
void CaptureDevicePermissions::setAnswers(std::function<bool()> microphone,
                                          std::function<bool()> webcam) {
    auto state = [](std::function<bool()> granted) -> std::function<State()> {
        // An empty function must stay empty. Wrapped in a lambda it would look installed, and
        // calling it would throw std::bad_function_call.
        if (!granted)
            return {};
        return [granted] { return granted() ? State::Granted : State::Denied; };
    };
    setStates(state(std::move(microphone)), state(std::move(webcam)));
}

// Replaces all three hooks under one lock, so no reader sees a mixture of old and new ones. An
// argument left empty restores the default for that hook.
void CaptureDevicePermissions::setStates(std::function<State()> microphone,
                                         std::function<State()> webcam,
                                         std::function<void(Device)> requested) {
    QMutexLocker lock(&seams().mutex);
    seams().microphone = std::move(microphone);
    seams().webcam = std::move(webcam);
    seams().requested = std::move(requested);
}

// ---- presets

CaptureProfile::CaptureProfile() : identifier(newIdentifier()) {
    resetProperties();
}

// 2.5 stays 2.5, while 90 and infinity give 60. NaN compares false with 0, so it takes the zero
// branch and never reaches std::min.
double CaptureProfile::boundedDelay(double seconds) {
    // Not a number, or negative: no delay.
    return seconds > 0 ? std::min(seconds, kMaxCaptureDelay) : 0;
}

// The type is stored unchecked, so values outside the enum, such as 5, are kept.
std::shared_ptr<CaptureProfile> CaptureProfile::profileWithCaptureType(qint32 type) {
    auto profile = std::make_shared<CaptureProfile>();
    profile->captureType = type;
    return profile;
}

QString CaptureProfile::className() const {
    return QString::fromLatin1(kClassName);
}

// Answers for its own name first and then asks the base class, so a preset also counts as each
// kind its ancestors report.
bool CaptureProfile::isKindOfClass(const QString& name) const {
    return name == QLatin1String(kClassName) || Object::isKindOfClass(name);
}

QString CaptureProfile::description() const {
    // An absent list prints like an empty one, as "()".
    const auto list = [](const std::optional<CaptureTaskList>& tasks) {
        QStringList parts;
        for (const auto& task : tasks.value_or(CaptureTaskList()))
            parts << task->description();
        return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    };
    const QStringList lines{
        Platform::format(QStringLiteral("ID: %@"), identifier),
        profileName.value_or(QString()),
        Platform::format(QStringLiteral("capture type: %i"), captureType),
        Platform::format(QStringLiteral("capture rect: %@"),
                         Platform::BraceStrings::fromRect(captureRect)),
        Platform::format(QStringLiteral("copy to clipboard: %d"), int(copyToClipboard)),
        Platform::format(QStringLiteral("capture cursor: %d"), int(captureCursor)),
        Platform::format(QStringLiteral("preview in editor: %d"), int(previewInEditor)),
        Platform::format(QStringLiteral("Mic Audio: %d"), int(micAudioRecording)),
        Platform::format(QStringLiteral("System Audio: %d"), int(systemAudioRecording)),
        Platform::format(QStringLiteral("Time delay value: %f"), captureDelay),
        Platform::format(QStringLiteral("Start with webcam: %d"), int(startWithWebcam)),
        Platform::format(QStringLiteral("Capture tasks: %@"), list(captureTasks)),
        Platform::format(QStringLiteral("Capture Effect tasks: %@"), list(captureEffectTasks)),
        Platform::format(QStringLiteral("Hotkey: %@"),
                         hotkeyCombo ? ArchivedKeyCombo(*hotkeyCombo).description()
                                     : QStringLiteral("(null)")),
        Platform::format(QStringLiteral("IsDefault?: %d"), int(isDefault)),
    };
    return lines.join(QStringLiteral(" \n "));
}

// Both copy() and the repeat preset are built on this, so a new preset field has to be added here
// or copies lose it. The subclass's regions and choice are not touched.
void CaptureProfile::takeFieldsOf(const CaptureProfile& other) {
    identifier = other.identifier;
    captureType = other.captureType;
    captureDelay = other.captureDelay;
    captureRect = other.captureRect;
    copyToClipboard = other.copyToClipboard;
    captureCursor = other.captureCursor;
    previewInEditor = other.previewInEditor;
    startWithWebcam = other.startWithWebcam;
    systemAudioRecording = other.systemAudioRecording;
    micAudioRecording = other.micAudioRecording;
    profileName = other.profileName;
    // Goes through the setter to get its own copy of the selection task; assigning the pointer
    // would let a change in one preset show up in the other.
    setSelectionTask(other.selectionTask());
    // A preset from an archive without task arrays gets empty ones.
    captureTasks = other.captureTasks.value_or(CaptureTaskList());
    // The new list holds the same task pointers, so adding or removing affects one preset only,
    // while changing a task itself is seen by both.
    captureEffectTasks = other.captureEffectTasks.value_or(CaptureTaskList());
    hotkeyCombo = other.hotkeyCombo;
    isDefault = other.isDefault;
}

std::shared_ptr<CaptureProfile> CaptureProfile::copy() const {
    // The constructor draws a fresh identifier, which takeFieldsOf then replaces with this
    // preset's own.
    auto copy = std::make_shared<CaptureProfile>();
    copy->takeFieldsOf(*this);
    return copy;
}

// The constructor calls this, so these values win over the initialisers in the header; a changed
// default belongs in both places.
void CaptureProfile::resetProperties() {
    captureRect = QRectF(0, 0, 0, 0);
    copyToClipboard = false;
    captureCursor = true;
    previewInEditor = true;
    micAudioRecording = true;
    systemAudioRecording = false;
    captureDelay = 0;
    startWithWebcam = false;
    resetCaptureTasks();
}

// Leaves empty lists, not absent ones, and drops the selection task too.
void CaptureProfile::resetCaptureTasks() {
    m_selectionTask.reset();
    captureTasks = CaptureTaskList();
    captureEffectTasks = CaptureTaskList();
}

void CaptureProfile::addShareDestinationTask(const CaptureTaskRef& task) {
    // The list can be absent after decoding an archive that lacked it, so it is created before the
    // append. The task is shared with the caller, not copied.
    if (!captureTasks)
        captureTasks = CaptureTaskList();
    captureTasks->append(task);
}

void CaptureProfile::addCaptureEffectTask(const CaptureTaskRef& task) {
    // Creates an absent list first, as for the share tasks.
    if (!captureEffectTasks)
        captureEffectTasks = CaptureTaskList();
    captureEffectTasks->append(task);
}

bool CaptureProfile::hasGrabTextSelection() const {
    return m_selectionTask && m_selectionTask->grabTextEnabled();
}

void CaptureProfile::setSelectionTask(const std::shared_ptr<const SelectionTypeTask>& task) {
    // Copies the task so that later changes by the caller do not reach the preset; null clears it.
    // The unchecked cast relies on copy() returning a SelectionTypeTask.
    m_selectionTask = task ? std::static_pointer_cast<SelectionTypeTask>(task->copy()) : nullptr;
}

void CaptureProfile::applyPreferencesFromOldCaptureUI() {
    applyPreferencesFromOldCaptureUI(VistrelSharedUserDefaults::standardUserDefaults());
}

void CaptureProfile::applyPreferencesFromOldCaptureUI(const Platform::UserDefaults& shared) {
    // The registered default applies only where nothing is stored; a stored false is respected.
    const auto flag = [&](const char* key, bool registered) {
        const QVariant value = shared.objectForKey(QString::fromLatin1(key));
        return value.isValid() ? shared.boolForKey(QString::fromLatin1(key)) : registered;
    };
    captureCursor = flag(keySharedPref_CaptureCursor, true);
    copyToClipboard = flag("copyCaptureToClipboard", false);
    previewInEditor = flag(keySharedPref_EditAfterCapture, true);
    // With the delay switched off, captureDelay keeps its present value rather than going to 0.
    // Switched on, a stored 10 gives 10.0 and a missing time gives 5. The 60-second limit is not
    // applied here but in boundedDelay.
    if (flag(keySharedPref_UseDelayCapture, false)) {
        const QVariant delay =
            shared.objectForKey(QString::fromLatin1(keySharedPref_DelayCaptureTime));
        captureDelay =
            double(delay.isValid()
                       ? shared.integerForKey(QString::fromLatin1(keySharedPref_DelayCaptureTime))
                       : 5);
    }
    // The setting says muted, the preset says recorded, hence the negation: with nothing stored
    // the microphone is on.
    micAudioRecording = !flag(keySharedPref_MuteAudio, false);
    systemAudioRecording = flag(keySharedPref_SystemAudioEnabled, false);
}

void CaptureProfile::trackCaptureTypeMetrics() const {
    QString key;
    switch (captureType) {
    case AllInOne:
        key = QStringLiteral("All-in-one");
        break;
    case Image:
        key = QStringLiteral("Direct Image");
        break;
    case Video:
        key = QStringLiteral("Direct Video");
        break;
    // Other types, such as the 5 of the capture window's current mode, are not counted.
    default:
        return;
    }
    // Copied under the lock and called outside it, so the counter may use the hooks itself.
    UsageCounter counter;
    {
        QMutexLocker lock(&seams().mutex);
        counter = seams().usage;
    }
    if (counter)
        counter(key, QStringLiteral("Capture Type"));
}

// An empty counter turns the counting off.
void CaptureProfile::setUsageCounter(UsageCounter counter) {
    QMutexLocker lock(&seams().mutex);
    seams().usage = std::move(counter);
}

// Fields are assigned as they are read, so after a false result the object holds a partly decoded
// preset and should be discarded.
bool CaptureProfile::decode(U& coder) {
    ProfileReader reader(coder);
    identifier = reader.text(kIdentifier).value_or(QString());
    captureType = qint32(reader.number(kCaptureType).toLongLong());
    captureRect = reader.rect(kCaptureRect);
    copyToClipboard = reader.boolean(kCopyToClipboard);
    captureCursor = reader.boolean(kCaptureCursor);
    previewInEditor = reader.boolean(kPreviewEditor);
    captureTasks = reader.tasks(kCaptureTasks);
    captureEffectTasks = reader.tasks(kCaptureEffectTasks);
    systemAudioRecording = reader.boolean(kSystemAudio);
    micAudioRecording = reader.boolean(kMicAudio);
    captureDelay = reader.number(kCaptureDelay).toDouble();
    startWithWebcam = reader.boolean(kStartWithWebcam);
    profileName = reader.text(kProfileName);
    const auto combo = reader.object<ArchivedKeyCombo>(kHotkey);
    // A missing combination stays absent instead of becoming key code 0, which would be a
    // combination of its own.
    hotkeyCombo = combo ? std::optional<KeyCombo>(combo->combo()) : std::nullopt;
    isDefault = reader.boolean(kIsDefault);
    m_selectionTask = reader.object<SelectionTypeTask>(kSelectionTask);
    // Checked before the adjustments below, so they work only on values of the right kind.
    if (!reader.ok())
        return false;
    // Negative, infinite and NaN delays become 0. A finite delay above the maximum, such as 90, is
    // kept as stored; boundedDelay is what limits it to 60.
    if (!std::isfinite(captureDelay) || captureDelay < 0)
        captureDelay = 0;
    // Older archives kept the selection task first among the share tasks.
    if (captureTasks && !captureTasks->isEmpty())
        if (auto old = std::dynamic_pointer_cast<SelectionTypeTask>(captureTasks->first())) {
            // A stored list of selection task and share task becomes just the share task. The old
            // entry is removed even if the preset has a selection task under its own key, which
            // then takes precedence.
            captureTasks->removeFirst();
            if (!m_selectionTask)
                m_selectionTask = old;
        }
    // Undecided counts as not authorised, so the flag is cleared then as well. The change is made
    // in the preset itself: encoding it again stores the device as off.
    if (!CaptureDevicePermissions::isMicrophoneAuthorized())
        micAudioRecording = false;
    if (!CaptureDevicePermissions::isWebcamAuthorized())
        startWithWebcam = false;
    return true;
}

// Must write the keys decode reads, in kinds ProfileReader accepts. A new field needs a line here,
// one in decode and one in takeFieldsOf.
void CaptureProfile::encode(Platform::KeyedArchiver& coder) const {
    coder.encodeObject(identifier, kIdentifier);
    coder.encodeObject(qlonglong(captureType), kCaptureType);
    coder.encodeObject(captureRect, kCaptureRect);
    coder.encodeObject(copyToClipboard, kCopyToClipboard);
    coder.encodeObject(captureCursor, kCaptureCursor);
    coder.encodeObject(previewInEditor, kPreviewEditor);
    coder.encodeObject(systemAudioRecording, kSystemAudio);
    coder.encodeObject(micAudioRecording, kMicAudio);
    coder.encodeObject(captureDelay, kCaptureDelay);
    coder.encodeObject(startWithWebcam, kStartWithWebcam);
    // An absent name is passed as an invalid QVariant, not as an empty string, which decode would
    // read as a present name.
    coder.encodeObject(profileName ? QVariant(*profileName) : QVariant(), kProfileName);
    coder.encodeObject(taskList(captureTasks), kCaptureTasks);
    coder.encodeObject(taskList(captureEffectTasks), kCaptureEffectTasks);
    coder.encodeObject(hotkeyCombo
                           ? Platform::toVariant(std::make_shared<ArchivedKeyCombo>(*hotkeyCombo))
                           : QVariant(),
                       kHotkey);
    coder.encodeObject(isDefault, kIsDefault);
    coder.encodeObject(m_selectionTask ? Platform::toVariant(m_selectionTask) : QVariant(),
                       kSelectionTask);
}

void CaptureProfile::registerArchiveClass() {
    registerProfileClass<CaptureProfile>({});
}

// ---- repeat last capture

RepeatLastCaptureProfile::RepeatLastCaptureProfile() = default;

// The regions and the choice keep their initial values, empty and None; the caller fills them in
// after the capture.
std::shared_ptr<RepeatLastCaptureProfile>
RepeatLastCaptureProfile::withCaptureProfile(const CaptureProfile& profile) {
    auto repeat = std::make_shared<RepeatLastCaptureProfile>();
    repeat->takeFieldsOf(profile);
    return repeat;
}

QString RepeatLastCaptureProfile::className() const {
    return QString::fromLatin1(kClassName);
}

bool RepeatLastCaptureProfile::isKindOfClass(const QString& name) const {
    return name == QLatin1String(kClassName) || CaptureProfile::isKindOfClass(name);
}

std::shared_ptr<CaptureProfile> RepeatLastCaptureProfile::copy() const {
    // Passing this object as a CaptureProfile leaves the regions and the choice behind, yet the
    // result is still a RepeatLastCaptureProfile.
    return withCaptureProfile(*this);
}

bool RepeatLastCaptureProfile::decode(U& coder) {
    const QString regionsKey = QString::fromLatin1(lastRegionsKey);
    // Archives of this class always carry the regions; one without them has none.
    const QVariant regions = coder.decodeObject(regionsKey);
    // Cleared first so that decoding into an object already in use does not append to its old
    // regions.
    lastRegions.clear();
    if (regions.isValid()) {
        if (!Platform::isList(regions)) {
            coder.fail(U::WrongKind, QStringLiteral("LastRegions is not a list"));
            return false;
        }
        for (const QVariant& region : Platform::listItems(regions)) {
            // Stricter than the preset's own rectangle: a brace string is refused here. One bad
            // entry fails the whole archive.
            if (region.metaType() != QMetaType::fromType<QRectF>()) {
                coder.fail(U::WrongKind,
                           QStringLiteral("LastRegions holds something else than rectangles"));
                return false;
            }
            lastRegions << region.toRectF();
        }
    }
    const qint64 choice = coder.decodeInt64(QString::fromLatin1(lastChoiceKey));
    // Choices outside 0 to 3 fall back to None without failing: 3 stays PanoramicChoice, 4 and -1
    // become 0.
    lastChoice = choice >= None && choice <= PanoramicChoice ? choice : None;
    // The base class returns false for any failure on the coder, so one raised while reading the
    // choice is reported here too.
    return CaptureProfile::decode(coder);
}

// The list is written even when empty, so decode finds a list without items rather than an absent
// key.
void RepeatLastCaptureProfile::encode(Platform::KeyedArchiver& coder) const {
    CaptureProfile::encode(coder);
    QVariantList regions;
    for (const QRectF& region : lastRegions)
        regions << region;
    coder.encodeObject(regions, QString::fromLatin1(lastRegionsKey));
    coder.encodeInt(lastChoice, QString::fromLatin1(lastChoiceKey));
}

void RepeatLastCaptureProfile::registerArchiveClass() {
    // The chain runs from the class itself up through its parent to the root.
    registerProfileClass<RepeatLastCaptureProfile>({QString::fromLatin1(kClassName),
                                                    QString::fromLatin1(CaptureProfile::kClassName),
                                                    QStringLiteral("NSObject")});
}

namespace CaptureProfiles {

void registerAll() {
    // The initialiser of a local static runs once, even with several threads calling, so repeated
    // calls do not register again.
    static const bool registered = [] {
        CaptureArchive::registerAll();
        ArchivedKeyCombo::registerArchiveClass();
        CaptureProfile::registerArchiveClass();
        RepeatLastCaptureProfile::registerArchiveClass();
        return true;
    }();
    (void)registered;
}

QSet<QString> allowedClasses() {
    // Starts from the classes of capture archives and adds the preset's own. A new archived class
    // that presets carry has to be both registered and listed here.
    QSet<QString> classes = CaptureArchive::allowedClasses();
    classes << QString::fromLatin1(SelectionTypeTask::kClassName)
            << QString::fromLatin1(ArchivedKeyCombo::kClassName)
            << QString::fromLatin1(CaptureProfile::kClassName)
            << QString::fromLatin1(RepeatLastCaptureProfile::kClassName);
    return classes;
}

} // namespace CaptureProfiles

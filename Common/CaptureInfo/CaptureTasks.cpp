/*
 * Holds the requests attached to a capture or preset as small archivable objects, and turns them
 * into archive values and back. Each subclass constructor fixes the operation number in the base,
 * and each subclass decode lets the base read the stored number, then overwrites it with its own.
 * Encoding also runs base first, so the number is written along with the subclass's own keys.
 * registerArchiveClasses gives the archive registry what it needs to make, read and write these
 * classes by name. Lists of tasks pass through toVariantList and fromVariantList.
 */
#include "Common/CaptureInfo/CaptureTasks.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Format.h"

#include <array>

namespace {

const QString kOperation = QString::fromLatin1(GenericCaptureTask::kOperationKey);

// The selection types in the order the menus list them.
constexpr std::array<qint32, 8> kMenuOrder{1, 2, 7, 3, 6, 0, 4, 5};

// T needs a default constructor, kClassName, decode and encode. The lambdas capture nothing, so
// the registration depends on no object that could go away.
template <typename T> void registerTask() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(T::kClassName);
    // Subclasses spell out their ancestry, most derived first: SelectionTypeTask gives
    // SelectionTypeTask, GenericCaptureTask, NSObject. The base class leaves the list as
    // ArchiveClass sets it up.
    if (archiveClass.name != QLatin1String(GenericCaptureTask::kClassName))
        archiveClass.classes = {archiveClass.name,
                                QString::fromLatin1(GenericCaptureTask::kClassName),
                                QStringLiteral("NSObject")};
    archiveClass.make = [] { return std::make_shared<T>(); };
    // The cast is unchecked here and in encode below, so the object passed in must really be a T,
    // as the one from make is.
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        return static_cast<T&>(object).decode(coder);
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        static_cast<const T&>(object).encode(coder);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

} // namespace

// ---- GenericCaptureTask

GenericCaptureTask::GenericCaptureTask(quint64 operation) : m_operation(operation) {}

std::shared_ptr<GenericCaptureTask> GenericCaptureTask::taskWithOperation(quint64 operation) {
    return std::make_shared<GenericCaptureTask>(operation);
}

QString GenericCaptureTask::className() const {
    return QString::fromLatin1(kClassName);
}

// Each class tests its own name and then asks its parent, so a SelectionTypeTask also answers to
// GenericCaptureTask. A new subclass has to continue this chain.
bool GenericCaptureTask::isKindOfClass(const QString& name) const {
    return name == QLatin1String(kClassName) || Object::isKindOfClass(name);
}

// className() is virtual, so a subclass without its own description still prints its own name: an
// effects task reads "CaptureEffectsTask: 2".
QString GenericCaptureTask::description() const {
    return Platform::format(QStringLiteral("%@: %llu"), className(),
                            qulonglong(captureTaskOperation()));
}

quint64 GenericCaptureTask::captureTaskOperation() const {
    return m_operation;
}

void GenericCaptureTask::setCaptureTaskOperation(quint64 operation) {
    m_operation = operation;
}

// The atomic member rules out a copy constructor, so copies are built from the field values. A
// subclass has to override this, or its copy would be a plain task without the subclass's fields.
std::shared_ptr<GenericCaptureTask> GenericCaptureTask::copy() const {
    return std::make_shared<GenericCaptureTask>(captureTaskOperation());
}

// Null means "not a share destination"; ShareDestinationTask overrides this to return itself, so
// callers need no cast of their own.
std::shared_ptr<const ShareDestinationTask> GenericCaptureTask::shareTask() const {
    return nullptr;
}

// Tests the operation number only. SelectionTypeTask, whose number is 3, overrides this to look at
// its selection type instead.
bool GenericCaptureTask::grabTextEnabled() const {
    return captureTaskOperation() == GrabText;
}

bool GenericCaptureTask::copyToClipboardEnabled() const {
    return captureTaskOperation() == CopyToClipboard;
}

// The number is archived as a signed 64-bit integer and cast back, which keeps its bits. A number
// outside the enum is kept as it stands.
bool GenericCaptureTask::decode(Platform::KeyedUnarchiver& coder) {
    m_operation = quint64(coder.decodeInt64(kOperation));
    return !coder.hasFailed();
}

void GenericCaptureTask::encode(Platform::KeyedArchiver& coder) const {
    coder.encodeInt(qint64(captureTaskOperation()), kOperation);
}

// ---- ShareDestinationTask

ShareDestinationTask::ShareDestinationTask() : GenericCaptureTask(ShareDestination) {}

std::shared_ptr<ShareDestinationTask>
ShareDestinationTask::taskWithShareGUID(const QString& guid, const QString& title) {
    auto task = std::make_shared<ShareDestinationTask>();
    task->m_guid = guid;
    task->m_title = title;
    return task;
}

// The identifier stays unset, which together with a non-empty title is what isSystemShare looks
// for.
std::shared_ptr<ShareDestinationTask>
ShareDestinationTask::taskWithShareService(const QString& title) {
    auto task = std::make_shared<ShareDestinationTask>();
    task->m_title = title;
    return task;
}

QString ShareDestinationTask::className() const {
    return QString::fromLatin1(kClassName);
}

bool ShareDestinationTask::isKindOfClass(const QString& name) const {
    return name == QLatin1String(kClassName) || GenericCaptureTask::isKindOfClass(name);
}

QString ShareDestinationTask::description() const {
    return m_title;
}

// An absent and an empty identifier count the same. Title "Mail" without an identifier gives true,
// "Mail" with identifier "A1" gives false, and an empty title gives false in either case.
bool ShareDestinationTask::isSystemShare() const {
    return !m_title.isEmpty() && (!m_guid || m_guid->isEmpty());
}

std::shared_ptr<GenericCaptureTask> ShareDestinationTask::copy() const {
    auto task = std::make_shared<ShareDestinationTask>();
    task->m_guid = m_guid;
    task->m_title = m_title;
    return task;
}

// Returns this same object with shared ownership, not a copy. The result is null when no
// shared_ptr owns the task, for example one on the stack.
std::shared_ptr<const ShareDestinationTask> ShareDestinationTask::shareTask() const {
    return std::static_pointer_cast<const ShareDestinationTask>(weak_from_this().lock());
}

bool ShareDestinationTask::decode(Platform::KeyedUnarchiver& coder) {
    GenericCaptureTask::decode(coder);
    // A share task is a share task whatever number it was stored with.
    setCaptureTaskOperation(ShareDestination);
    const QVariant guid = coder.decodeObject(QString::fromLatin1(kGUIDKey));
    const QVariant title = coder.decodeObject(QString::fromLatin1(kServiceKey));
    // An absent value passes as text. The type is compared exactly, so a number is refused even
    // though QVariant could convert it to a string.
    const auto isText = [](const QVariant& v) {
        return !v.isValid() || v.metaType() == QMetaType::fromType<QString>();
    };
    if (!isText(guid) || !isText(title)) {
        coder.fail(
            Platform::KeyedUnarchiver::WrongKind,
            QStringLiteral("A share task names its destination with something else than text"));
        return false;
    }
    // Both fields are assigned only after both checks, so a refused archive leaves them as they
    // were. An absent identifier becomes std::nullopt, while an absent title becomes an empty
    // string.
    m_guid = guid.isValid() ? std::optional<QString>(guid.toString()) : std::nullopt;
    m_title = title.toString();
    return !coder.hasFailed();
}

void ShareDestinationTask::encode(Platform::KeyedArchiver& coder) const {
    GenericCaptureTask::encode(coder);
    // Without an identifier the coder receives an invalid QVariant, the form that decode takes as
    // absent.
    coder.encodeObject(m_guid ? QVariant(*m_guid) : QVariant(), QString::fromLatin1(kGUIDKey));
    coder.encodeObject(m_title, QString::fromLatin1(kServiceKey));
}

// ---- CaptureEffectsTask

CaptureEffectsTask::CaptureEffectsTask() : GenericCaptureTask(CaptureEffect) {}

std::shared_ptr<CaptureEffectsTask>
CaptureEffectsTask::taskWithEffect(const Platform::ObjectRef& effect) {
    auto task = std::make_shared<CaptureEffectsTask>();
    task->m_effect = effect;
    return task;
}

QString CaptureEffectsTask::className() const {
    return QString::fromLatin1(kClassName);
}

bool CaptureEffectsTask::isKindOfClass(const QString& name) const {
    return name == QLatin1String(kClassName) || GenericCaptureTask::isKindOfClass(name);
}

// The error is collected only to be dropped: no effect, or a name that is not a string, gives an
// empty title and is not reported to the caller.
QString CaptureEffectsTask::effectTitle() const {
    if (!m_effect)
        return {};
    Platform::Error error;
    const QVariant name = m_effect->valueForKey(QStringLiteral("humanReadableName"), &error);
    return name.metaType() == QMetaType::fromType<QString>() ? name.toString() : QString();
}

// The copy points to the same effect object, so a change made to the effect through one task shows
// in the other.
std::shared_ptr<GenericCaptureTask> CaptureEffectsTask::copy() const {
    return taskWithEffect(m_effect);
}

bool CaptureEffectsTask::decode(Platform::KeyedUnarchiver& coder) {
    GenericCaptureTask::decode(coder);
    setCaptureTaskOperation(CaptureEffect);
    const QVariant effect = coder.decodeObject(QString::fromLatin1(kEffectKey));
    m_effect = Platform::objectFromVariant(effect);
    // An absent effect is accepted and leaves the task without one; a value that is present but is
    // no object fails the decoding. m_effect is already null by then.
    if (effect.isValid() && !m_effect) {
        coder.fail(Platform::KeyedUnarchiver::WrongKind,
                   QStringLiteral("An effect task holds no effect object"));
        return false;
    }
    return !coder.hasFailed();
}

void CaptureEffectsTask::encode(Platform::KeyedArchiver& coder) const {
    GenericCaptureTask::encode(coder);
    coder.encodeObject(m_effect ? Platform::toVariant(m_effect) : QVariant(),
                       QString::fromLatin1(kEffectKey));
}

// ---- SelectionTypeTask

SelectionTypeTask::SelectionTypeTask() : GenericCaptureTask(SelectionType) {}

// The type is not checked against the enum: 42 would be kept, and its name would be empty.
std::shared_ptr<SelectionTypeTask> SelectionTypeTask::taskWithSelectionType(qint32 type) {
    auto task = std::make_shared<SelectionTypeTask>();
    task->m_type = type;
    return task;
}

QString SelectionTypeTask::className() const {
    return QString::fromLatin1(kClassName);
}

bool SelectionTypeTask::isKindOfClass(const QString& name) const {
    return name == QLatin1String(kClassName) || GenericCaptureTask::isKindOfClass(name);
}

QString SelectionTypeTask::description() const {
    return Platform::format(QStringLiteral("SelectionTypeTask: %@"),
                            stringForSelectionType(selectionType()));
}

// selectionTypeForName compares with these exact strings, so they must stay distinct; of two types
// sharing a name, only the first in menu order could be found.
QString SelectionTypeTask::stringForSelectionType(qint32 type) {
    switch (type) {
    case WindowPicker:
        return QStringLiteral("Mission Control");
    case Region:
        return QStringLiteral("Region");
    case Panoramic:
        return QStringLiteral("Panoramic");
    case Fullscreen:
        return QStringLiteral("Fullscreen");
    case Menu:
        return QStringLiteral("Menu");
    case Webcam:
        return QStringLiteral("Webcam");
    case Webpage:
        return QStringLiteral("Webpage");
    case GrabTextSelection:
        return QStringLiteral("Grab Text");
    default:
        return {};
    }
}

// A position in this list is not a type value: index 2 is "Grab Text", whose type is 7. Use
// selectionTypeForName to get back to the type.
QStringList SelectionTypeTask::allSelectionTypeNames() {
    QStringList names;
    for (qint32 type : kMenuOrder)
        names << stringForSelectionType(type);
    return names;
}

QStringList SelectionTypeTask::videoSelectionTypeNames() {
    return {stringForSelectionType(Region), stringForSelectionType(Fullscreen)};
}

// The match is exact and case-sensitive. "Fullscreen" passes over 1, 2 and 7 and returns 3, while
// "fullscreen" matches nothing and returns Region, so the result alone does not tell an unknown
// name from "Region".
qint32 SelectionTypeTask::selectionTypeForName(const QString& name) {
    for (qint32 type : kMenuOrder)
        if (stringForSelectionType(type) == name)
            return type;
    return Region;
}

std::shared_ptr<GenericCaptureTask> SelectionTypeTask::copy() const {
    return taskWithSelectionType(selectionType());
}

bool SelectionTypeTask::grabTextEnabled() const {
    return selectionType() == GrabTextSelection;
}

bool SelectionTypeTask::decode(Platform::KeyedUnarchiver& coder) {
    GenericCaptureTask::decode(coder);
    setCaptureTaskOperation(SelectionType);
    const QVariant type = coder.decodeObject(QString::fromLatin1(kSelectionTypeKey));
    // An absent key counts as good and gives 0, which is WindowPicker, not the Region a new task
    // starts with.
    bool ok = !type.isValid();
    const qlonglong value = type.isValid() ? type.toLongLong(&ok) : 0;
    // Text is refused by its type, since toLongLong would accept a string such as "7".
    if (!ok || type.metaType() == QMetaType::fromType<QString>()) {
        coder.fail(Platform::KeyedUnarchiver::WrongKind,
                   QStringLiteral("A selection task's type is not a number"));
        return false;
    }
    m_type = qint32(value);
    return !coder.hasFailed();
}

void SelectionTypeTask::encode(Platform::KeyedArchiver& coder) const {
    GenericCaptureTask::encode(coder);
    // Written with encodeObject, unlike the operation number, and read back with decodeObject; the
    // two calls have to stay a pair.
    coder.encodeObject(qlonglong(selectionType()), QString::fromLatin1(kSelectionTypeKey));
}

// ---- registration and lists

namespace CaptureTasks {

void registerArchiveClasses() {
    registerTask<GenericCaptureTask>();
    registerTask<ShareDestinationTask>();
    registerTask<CaptureEffectsTask>();
    registerTask<SelectionTypeTask>();
}

// The base class is listed because the grab text and clipboard tasks are archived as plain
// GenericCaptureTasks.
QStringList captureArchiveTaskClasses() {
    return {QString::fromLatin1(GenericCaptureTask::kClassName),
            QString::fromLatin1(ShareDestinationTask::kClassName),
            QString::fromLatin1(CaptureEffectsTask::kClassName)};
}

QVariantList toVariantList(const CaptureTaskList& tasks) {
    QVariantList values;
    values.reserve(tasks.size());
    for (const auto& task : tasks)
        values << Platform::toVariant(task);
    return values;
}

// All or nothing: if the second of three values is no task, the first is dropped too and the
// result is std::nullopt. An empty input gives an empty list, which is a success.
std::optional<CaptureTaskList> fromVariantList(const QVariantList& values) {
    CaptureTaskList tasks;
    for (const QVariant& value : values) {
        auto task = Platform::objectFromVariantAs<GenericCaptureTask>(value);
        if (!task)
            return std::nullopt;
        tasks << task;
    }
    return tasks;
}

} // namespace CaptureTasks

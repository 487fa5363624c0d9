#pragma once

#include "Platform/Core/Object.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

class ShareDestinationTask;

// One thing a capture or a preset asks for, by operation number. Operations 4 (grab the
// capture's text) and 5 (copy that text to the clipboard) are plain GenericCaptureTasks;
// the others have classes of their own.
class GenericCaptureTask : public Platform::Object {
public:
    enum Operation : quint64 {
        ShareDestination = 1,
        CaptureEffect = 2,
        SelectionType = 3,
        GrabText = 4,
        CopyToClipboard = 5,
    };
    static constexpr const char* kClassName = "GenericCaptureTask";
    static constexpr const char* kOperationKey = "captureTaskOperationKey";

    explicit GenericCaptureTask(quint64 operation = 0);
    static std::shared_ptr<GenericCaptureTask> taskWithOperation(quint64 operation);

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;
    QString description() const override;

    quint64 captureTaskOperation() const;
    void setCaptureTaskOperation(quint64 operation);

    // A task of the same class and fields.
    virtual std::shared_ptr<GenericCaptureTask> copy() const;
    // The task as a share destination, or null.
    virtual std::shared_ptr<const ShareDestinationTask> shareTask() const;
    virtual bool grabTextEnabled() const;
    bool copyToClipboardEnabled() const;

    virtual bool decode(Platform::KeyedUnarchiver& coder);
    virtual void encode(Platform::KeyedArchiver& coder) const;

private:
    std::atomic<quint64> m_operation;
};

using CaptureTaskRef = std::shared_ptr<GenericCaptureTask>;
using CaptureTaskList = QList<CaptureTaskRef>;

// Sends the capture to one share destination: an output profile by its identifier, or a
// system sharing service by its title alone.
class ShareDestinationTask : public GenericCaptureTask {
public:
    static constexpr const char* kClassName = "ShareDestinationTask";
    static constexpr const char* kGUIDKey = "shareGUIDKey";
    static constexpr const char* kServiceKey = "shareServiceKey";

    ShareDestinationTask();
    static std::shared_ptr<ShareDestinationTask> taskWithShareGUID(const QString& guid,
                                                                   const QString& title);
    static std::shared_ptr<ShareDestinationTask> taskWithShareService(const QString& title);

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;
    QString description() const override;

    std::optional<QString> shareGUID() const { return m_guid; }
    void setShareGUID(const std::optional<QString>& guid) { m_guid = guid; }
    QString shareServiceTitle() const { return m_title; }
    void setShareServiceTitle(const QString& title) { m_title = title; }
    bool isSystemShare() const;

    std::shared_ptr<GenericCaptureTask> copy() const override;
    std::shared_ptr<const ShareDestinationTask> shareTask() const override;
    bool decode(Platform::KeyedUnarchiver& coder) override;
    void encode(Platform::KeyedArchiver& coder) const override;

private:
    std::optional<QString> m_guid;
    QString m_title;
};

// Applies one effect to the capture. The effect object is held as given (not a copy); its
// class belongs to the image effects and must be registered and allowed where it is read.
class CaptureEffectsTask : public GenericCaptureTask {
public:
    static constexpr const char* kClassName = "CaptureEffectsTask";
    static constexpr const char* kEffectKey = "effectKey";

    CaptureEffectsTask();
    static std::shared_ptr<CaptureEffectsTask> taskWithEffect(const Platform::ObjectRef& effect);

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;

    Platform::ObjectRef effect() const { return m_effect; }
    void setEffect(const Platform::ObjectRef& effect) { m_effect = effect; }
    // The effect's "humanReadableName"; empty when it has none.
    QString effectTitle() const;

    std::shared_ptr<GenericCaptureTask> copy() const override;
    bool decode(Platform::KeyedUnarchiver& coder) override;
    void encode(Platform::KeyedArchiver& coder) const override;

private:
    Platform::ObjectRef m_effect;
};

// How the capture area is chosen; the capture helper's presets carry it, captures do not.
class SelectionTypeTask : public GenericCaptureTask {
public:
    enum Type : qint32 {
        WindowPicker = 0,
        Region = 1,
        Panoramic = 2,
        Fullscreen = 3,
        Menu = 4,
        Webcam = 5,
        Webpage = 6,
        GrabTextSelection = 7,
    };
    static constexpr const char* kClassName = "SelectionTypeTask";
    static constexpr const char* kSelectionTypeKey = "selectionTypeKey";

    SelectionTypeTask();
    static std::shared_ptr<SelectionTypeTask> taskWithSelectionType(qint32 type);

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;
    QString description() const override;

    qint32 selectionType() const { return m_type; }
    void setSelectionType(qint32 type) { m_type = type; }

    // The name of a selection type (a localisation key); empty for other values.
    static QString stringForSelectionType(qint32 type);
    // In the order the menus list them: 1, 2, 7, 3, 6, 0, 4, 5.
    static QStringList allSelectionTypeNames();
    static QStringList videoSelectionTypeNames();
    // The type of a name in that order; Region when none matches.
    static qint32 selectionTypeForName(const QString& name);

    std::shared_ptr<GenericCaptureTask> copy() const override;
    bool grabTextEnabled() const override;
    bool decode(Platform::KeyedUnarchiver& coder) override;
    void encode(Platform::KeyedArchiver& coder) const override;

private:
    std::atomic<qint32> m_type{Region};
};

namespace CaptureTasks {
// Registers the four task classes with the archive registry.
void registerArchiveClasses();
// The class names of the tasks a capture archive may hold (not the selection task).
QStringList captureArchiveTaskClasses();
// A list of tasks as archive values, and back (members of other kinds are refused: null).
QVariantList toVariantList(const CaptureTaskList& tasks);
std::optional<CaptureTaskList> fromVariantList(const QVariantList& values);
} // namespace CaptureTasks

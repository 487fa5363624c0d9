#pragma once

#include "Platform/Core/Object.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

// The number of a button's action name; the lookup is exact, any other name (and none) is 0.
class InAppMessageActionTypes {
public:
    enum Action {
        None = 0,
        Url = 1,
        MoveTool = 2,
        SmartMove = 3,
        StepTool = 4,
        SelectionTool = 5,
        GrabText = 6,
        SwitchTool = 7
    };
    static int actionForType(const QString& action);
};

// One named user action a message waits for (a show trigger: it becomes eligible once the
// count reaches the threshold, or once its date has passed) or that removes it (a delete
// trigger: once the count goes past the threshold). Counts only grow.
class InAppMessageTrigger : public Platform::Object {
public:
    static constexpr const char* kClassName = "InAppMessageTrigger";

    InAppMessageTrigger() = default;
    // "TriggerName", "TriggerMax" (a delete trigger), "TriggerMin", "TriggerInterval" (minutes
    // after `now`); values of another type read as absent.
    static std::shared_ptr<InAppMessageTrigger> fromDictionary(const QJsonObject& object,
                                                               const QDateTime& now);
    static std::shared_ptr<InAppMessageTrigger>
    make(const QString& name, qint64 threshold, bool deleteTrigger, const QDateTime& date = {});

    QString className() const override { return QString::fromLatin1(kClassName); }

    bool isDeleteTrigger() const { return m_isDeleteTrigger; }
    const QString& name() const { return m_name; }
    qint64 threshold() const { return m_threshold; }
    qint64 currentCount() const { return m_currentCount; }
    const QDateTime& triggerDate() const { return m_triggerDate; }

    // Counts a report of `name`; true when this show trigger fires.
    bool shouldAttemptTrigger(const QString& name, const QDateTime& now);
    // Counts a report of `name`; true when this delete trigger removes its message.
    bool shouldDeleteTrigger(const QString& name);

    bool decode(Platform::KeyedUnarchiver& coder);
    void encode(Platform::KeyedArchiver& coder) const;

private:
    bool m_isDeleteTrigger = false;
    QString m_name;
    qint64 m_threshold = 0;
    qint64 m_currentCount = 0;
    QDateTime m_triggerDate;
};

// One button of a message: its title, the action name and the action's argument.
class InAppMessageButton : public Platform::Object {
public:
    static constexpr const char* kClassName = "InAppMessageButton";

    InAppMessageButton() = default;
    // None without an "actiontype" text.
    static std::shared_ptr<InAppMessageButton> fromDictionary(const QJsonObject& object);
    static std::shared_ptr<InAppMessageButton> make(const QString& text, const QString& action,
                                                    const QString& data = {});

    QString className() const override { return QString::fromLatin1(kClassName); }

    const QString& text() const { return m_text; }
    const QString& action() const { return m_action; }
    const QString& data() const { return m_data; }

    bool decode(Platform::KeyedUnarchiver& coder);
    void encode(Platform::KeyedArchiver& coder) const;

private:
    QString m_text, m_action, m_data;
};

// A short text with up to a few buttons, shown in the banner under the editor's toolbar,
// read from the JSON of a bundle or remote message and kept in the queue file's archive.
class InAppMessage : public Platform::Object {
public:
    static constexpr const char* kClassName = "InAppMessage";
    enum Location { Banner = 0, Popup = 1, List = 2 };
    enum MessageType { Tip = 0, Promotional = 1 };

    InAppMessage() = default;
    // None unless `json` is an object with a "text" string. Other values of the wrong type read
    // as absent; `now` dates the interval triggers.
    static std::shared_ptr<InAppMessage>
    fromJSON(const QByteArray& json, const QDateTime& now = QDateTime::currentDateTime());
    // The same from a parsed object (a feed's element).
    static std::shared_ptr<InAppMessage> fromJSONObject(const QJsonObject& object,
                                                        const QDateTime& now);
    static int locationForType(const QString& location);
    static int messageTypeForType(const QString& type);
    // The classes the queue file may name: these three and the values they hold.
    static QSet<QString> archiveClasses();
    static void registerArchiveClasses();

    QString className() const override { return QString::fromLatin1(kClassName); }

    qint64 priority() const { return m_priority; }
    const std::optional<QColor>& color() const { return m_color; }
    const QImage& icon() const { return m_icon; }
    const QString& message() const { return m_message; }
    const QString& expirationDate() const { return m_expirationDate; }
    int location() const { return m_location; }
    int messageType() const { return m_messageType; }
    QList<std::shared_ptr<InAppMessageButton>> buttons() const { return m_buttons; }
    QList<std::shared_ptr<InAppMessageTrigger>> triggers() const { return m_triggers; }
    void setButtonsArray(QList<std::shared_ptr<InAppMessageButton>> buttons) {
        m_buttons = std::move(buttons);
    }
    void setTriggersArray(QList<std::shared_ptr<InAppMessageTrigger>> triggers) {
        m_triggers = std::move(triggers);
    }

    // A show trigger that fires makes the message eligible first (priority 0, no triggers).
    void applyTrigger(const QString& name, const QDateTime& now);
    bool shouldDeleteForTrigger(const QString& name);
    bool needsTriggering() const { return !m_triggers.isEmpty(); }
    // From the first moment of the named day, local time; an unreadable date never expires.
    bool hasExpired(const QDateTime& now = QDateTime::currentDateTime()) const;

    bool decode(Platform::KeyedUnarchiver& coder);
    void encode(Platform::KeyedArchiver& coder) const;

private:
    qint64 m_priority = 0;
    std::optional<QColor> m_color;
    QImage m_icon;
    QString m_message;
    QString m_expirationDate;
    int m_location = Banner;
    int m_messageType = Tip;
    QList<std::shared_ptr<InAppMessageButton>> m_buttons;
    QList<std::shared_ptr<InAppMessageTrigger>> m_triggers;
};

/*
 * Turns JSON into messages with their buttons and triggers, decides when a message comes due, is
 * deleted or has expired, and stores the whole tree in a keyed archive. JSON enters at the
 * message, which hands each button and trigger object to that type's own reader; entries that
 * can't be used are dropped and the rest of the message is kept. Event names go to the message,
 * which asks its triggers in list order; asking is not a pure query, because a matching trigger
 * counts the event. That count is archived with the trigger, so progress towards a threshold
 * survives saving. Each decode reads the keys its encode writes, so the two must change together.
 */
#include "QuorbitEditor/InAppMessages/InAppMessage.h"

#include "Platform/Archive/ArchiveClass.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// One string per key name, made once: every archived message then names its keys with the
// same characters, which the archive writer knows by address instead of hashing the text
// again for each of the thousands of keys a queue holds.
const QString& key(const char* name) {
    // The lookup goes by the address of the name, not its text, so callers must pass string
    // literals. A buffer reused for another name would get back the string first stored for it.
    // One map per thread means no lock is needed.
    thread_local QHash<const void*, QString> names;
    auto it = names.find(name);
    if (it == names.end())
        it = names.insert(name, QString::fromLatin1(name));
    return *it;
}

// A string value, or nothing for any other JSON type.
std::optional<QString> stringValue(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(key(name));
    // A missing member reads as undefined, so it too ends up as nothing; an empty string counts as
    // present.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// An integer from a number or a numeric string; nothing for any other value.
std::optional<qint64> integerValue(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(key(name));
    // Outside this range a number has no integer value; it reads as absent.
    const auto inRange = [](double real) { return real > -9.2e18 && real < 9.2e18; };
    // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2. The range test must
    // come before the cast, since casting a double that qint64 can't hold is undefined. Passing
    // through double also means that integers beyond 2^53 may be rounded.
    if (value.isDouble())
        return inRange(value.toDouble()) ? std::optional<qint64>(qint64(value.toDouble()))
                                         : std::nullopt;
    if (value.isString()) {
        bool ok = false;
        // Whole numbers are tried first because this path keeps all 64 bits. Only text it refuses
        // goes on to the double: " 12 " gives 12 here, while "1.5e3" fails here and gives 1500
        // below.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
        // Text such as "nan" or "inf" can parse as a double, but fails the range test and reads as
        // absent.
        const double real = value.toString().trimmed().toDouble(&ok);
        if (ok && inRange(real))
            return qint64(real);
    }
    return std::nullopt;
}

// The hexadecimal notations QColor reads ("#RGB", "#RRGGBB", "#AARRGGBB", ...), with or
// without the leading '#'; names and anything else give no colour.
std::optional<QColor> colorFromHexString(const QString& text) {
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    // Twelve digits, four per channel, is the longest form QColor reads.
    if (hex.isEmpty() || hex.size() > 12)
        return std::nullopt;
    for (const QChar c : hex)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return std::nullopt;
    // The '#' goes back on because QColor takes text without it as a colour name. Lengths that fit
    // no notation, such as five digits, pass the loop and are turned down here: "fc0" becomes
    // "#fc0", which is ffcc00, while "ffcc0" is invalid.
    const QColor color = QColor::fromString(QLatin1Char('#') + hex);
    if (!color.isValid())
        return std::nullopt;
    return color;
}

template <typename T> QVariantList variantsOf(const QList<std::shared_ptr<T>>& list) {
    QVariantList values;
    values.reserve(list.size());
    for (const auto& item : list)
        values.append(Platform::toVariant(item));
    return values;
}

// Reads back what variantsOf made, from either a plain list or a mutable array, since the
// message's encode writes one of each. An invalid value gives an empty list and is no error. The
// flag is only ever set, never cleared, so the caller must start it at false and can share it
// between calls.
template <typename T> QList<std::shared_ptr<T>> listOf(const QVariant& value, bool* wrongKind) {
    QVariantList values;
    if (value.metaType() == QMetaType::fromType<Platform::MutableArray>())
        values = value.value<Platform::MutableArray>().items;
    else if (value.metaType() == QMetaType::fromType<QVariantList>())
        values = value.toList();
    else if (value.isValid())
        *wrongKind = true;
    QList<std::shared_ptr<T>> list;
    for (const QVariant& item : values) {
        auto object = Platform::objectFromVariantAs<T>(item);
        // One element of another type discards the whole list, not just that element.
        if (!object) {
            *wrongKind = true;
            return {};
        }
        list.append(std::move(object));
    }
    return list;
}

// Ties a type to its archive name. T needs a default constructor, kClassName, decode and encode.
// The casts in the lambdas are unchecked, so they hold only if the object passed in really is a T.
template <typename T> void registerClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(T::kClassName);
    archiveClass.make = [] { return std::make_shared<T>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        return static_cast<T&>(object).decode(coder);
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        static_cast<const T&>(object).encode(coder);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

} // namespace

// The match is exact and case sensitive: "url" gives Url, while "URL" or an empty string gives
// None. The table is built once, at the first call.
int InAppMessageActionTypes::actionForType(const QString& action) {
    static const QHash<QString, int> actions = {
        {QStringLiteral("url"), Url},
        {QStringLiteral("movetool"), MoveTool},
        {QStringLiteral("smartmove"), SmartMove},
        {QStringLiteral("steptool"), StepTool},
        {QStringLiteral("selectiontool"), SelectionTool},
        {QStringLiteral("grabtext"), GrabText},
        {QStringLiteral("switchtool"), SwitchTool},
    };
    return actions.value(action, None);
}

// Triggers.

std::shared_ptr<InAppMessageTrigger> InAppMessageTrigger::fromDictionary(const QJsonObject& object,
                                                                         const QDateTime& now) {
    auto trigger = std::make_shared<InAppMessageTrigger>();
    trigger->m_name = stringValue(object, "TriggerName").value_or(QString());
    // A maximum decides the kind: with TriggerMax present the trigger can only delete the message,
    // and TriggerMin is not read. Without either, the threshold is 0 and the first matching event
    // fires the trigger.
    if (const auto max = integerValue(object, "TriggerMax")) {
        trigger->m_isDeleteTrigger = true;
        trigger->m_threshold = *max;
    } else {
        trigger->m_threshold = integerValue(object, "TriggerMin").value_or(0);
    }
    // The interval is in minutes, hence the factor 60: 90 becomes 5400 seconds after now. Zero,
    // negative or missing leaves the date invalid, and such a trigger works by name alone.
    const qint64 interval = integerValue(object, "TriggerInterval").value_or(0);
    // Beyond a century the date means nothing more than "never"; keep the arithmetic in range.
    if (interval > 0)
        trigger->m_triggerDate =
            now.addSecs(std::min<qint64>(interval, 100LL * 366 * 24 * 60) * 60);
    return trigger;
}

std::shared_ptr<InAppMessageTrigger> InAppMessageTrigger::make(const QString& name,
                                                               qint64 threshold, bool deleteTrigger,
                                                               const QDateTime& date) {
    auto trigger = std::make_shared<InAppMessageTrigger>();
    trigger->m_name = name;
    trigger->m_threshold = threshold;
    trigger->m_isDeleteTrigger = deleteTrigger;
    trigger->m_triggerDate = date;
    return trigger;
}

// Call once per event, as each matching call raises the count.
bool InAppMessageTrigger::shouldAttemptTrigger(const QString& name, const QDateTime& now) {
    if (m_isDeleteTrigger)
        return false;
    // A passed date fires the trigger whatever the event's name, and without counting it. The
    // comparison is strict, so at the exact moment the trigger is not yet due.
    if (m_triggerDate.isValid() && m_triggerDate < now)
        return true;
    // A null QString equals an empty one, so without the null test a nameless trigger would match
    // an empty event name.
    if (!m_name.isNull() && name == m_name) {
        ++m_currentCount;
        return m_currentCount >= m_threshold;
    }
    return false;
}

bool InAppMessageTrigger::shouldDeleteTrigger(const QString& name) {
    if (!m_isDeleteTrigger || m_name.isNull() || name != m_name)
        return false;
    ++m_currentCount;
    // Here the threshold is the number of events still allowed, hence the strict comparison: with
    // 3, the fourth match deletes, whereas a minimum of 3 fires at the third.
    return m_currentCount > m_threshold;
}

bool InAppMessageTrigger::decode(Platform::KeyedUnarchiver& coder) {
    m_name = coder.decodeString(key("kTriggerNameKey"));
    // This key holds the threshold of both kinds of trigger; the delete flag read below tells
    // whether it is a minimum or a maximum.
    m_threshold = coder.decodeInt64(key("kTriggerMinKey"));
    m_currentCount = coder.decodeInt64(key("kCurrentNumberKey"));
    const QVariant date = coder.decodeObject(key("kTriggerDateKey"));
    // An invalid value stands for "no date" and is accepted; only a value of some other type fails
    // the decode.
    if (date.isValid() && date.metaType() != QMetaType::fromType<QDateTime>()) {
        coder.fail(Platform::KeyedUnarchiver::WrongKind,
                   QStringLiteral("trigger date is not a date"));
        return false;
    }
    m_triggerDate = date.toDateTime();
    m_isDeleteTrigger = coder.decodeBool(key("kIsDeleteTriggerKey"));
    return !coder.hasFailed();
}

void InAppMessageTrigger::encode(Platform::KeyedArchiver& coder) const {
    // A null name is written as an empty object rather than left out, so the key is there either
    // way and null stays apart from an empty string.
    if (!m_name.isNull())
        coder.encodeString(m_name, key("kTriggerNameKey"));
    else
        coder.encodeObject(QVariant(), key("kTriggerNameKey"));
    coder.encodeInt(m_threshold, key("kTriggerMinKey"));
    coder.encodeInt(m_currentCount, key("kCurrentNumberKey"));
    coder.encodeObject(m_triggerDate.isValid() ? QVariant(m_triggerDate) : QVariant(),
                       key("kTriggerDateKey"));
    coder.encodeBool(m_isDeleteTrigger, key("kIsDeleteTriggerKey"));
}

// Buttons.

std::shared_ptr<InAppMessageButton> InAppMessageButton::fromDictionary(const QJsonObject& object) {
    const auto action = stringValue(object, "actiontype");
    // The action is the one member a button must have. The caller drops a null result; a missing
    // text or data just becomes a null string.
    if (!action)
        return nullptr;
    return make(stringValue(object, "text").value_or(QString()), *action,
                stringValue(object, "data").value_or(QString()));
}

std::shared_ptr<InAppMessageButton>
InAppMessageButton::make(const QString& text, const QString& action, const QString& data) {
    auto button = std::make_shared<InAppMessageButton>();
    button->m_text = text;
    button->m_action = action;
    button->m_data = data;
    return button;
}

bool InAppMessageButton::decode(Platform::KeyedUnarchiver& coder) {
    m_text = coder.decodeString(key("kButtonTextKey"));
    m_data = coder.decodeString(key("kButtonDataKey"));
    m_action = coder.decodeString(key("kButtonActionKey"));
    return !coder.hasFailed();
}

void InAppMessageButton::encode(Platform::KeyedArchiver& coder) const {
    const auto optionalString = [&](const QString& value, const char* name) {
        if (value.isNull())
            coder.encodeObject(QVariant(), key(name));
        else
            coder.encodeString(value, key(name));
    };
    optionalString(m_text, "kButtonTextKey");
    optionalString(m_data, "kButtonDataKey");
    coder.encodeString(m_action, key("kButtonActionKey"));
}

// Messages.

int InAppMessage::locationForType(const QString& location) {
    // Unknown and missing locations both fall through to Banner.
    if (location == QLatin1String("popup"))
        return Popup;
    if (location == QLatin1String("list"))
        return List;
    return Banner;
}

int InAppMessage::messageTypeForType(const QString& type) {
    return type == QLatin1String("promotional") ? Promotional : Tip;
}

std::shared_ptr<InAppMessage> InAppMessage::fromJSON(const QByteArray& json, const QDateTime& now) {
    if (json.isEmpty())
        return nullptr;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Malformed JSON and a valid document whose top level is an array end the same way, with no
    // message.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nullptr;
    return fromJSONObject(document.object(), now);
}

std::shared_ptr<InAppMessage> InAppMessage::fromJSONObject(const QJsonObject& object,
                                                           const QDateTime& now) {
    // A "text" of another type is not a message at all: showing it as an empty banner would
    // show nothing the sender meant.
    const auto text = stringValue(object, "text");
    if (!text)
        return nullptr;
    auto message = std::make_shared<InAppMessage>();
    message->m_message = *text;
    // Kept as the text received; it is parsed only when hasExpired asks.
    message->m_expirationDate = stringValue(object, "expirationdate").value_or(QString());
    message->m_priority = integerValue(object, "priority").value_or(0);
    message->m_location = locationForType(stringValue(object, "location").value_or(QString()));
    message->m_messageType =
        messageTypeForType(stringValue(object, "messagetype").value_or(QString()));
    if (const auto color = stringValue(object, "color"))
        message->m_color = colorFromHexString(*color);
    // A missing member, or one that is not an array, yields an empty array here, so the loop
    // simply does not run.
    for (const QJsonValue button : object.value(key("buttons")).toArray())
        if (button.isObject())
            if (auto read = InAppMessageButton::fromDictionary(button.toObject()))
                message->m_buttons.append(std::move(read));
    // Any object makes a trigger, even one without a name; that one can fire only by its date.
    for (const QJsonValue trigger : object.value(key("triggers")).toArray())
        if (trigger.isObject())
            message->m_triggers.append(
                InAppMessageTrigger::fromDictionary(trigger.toObject(), now));
    return message;
}

void InAppMessage::applyTrigger(const QString& name, const QDateTime& now) {
    for (const auto& trigger : std::as_const(m_triggers)) {
        // Clearing empties the list being walked, so the return must follow at once. It drops the
        // delete triggers too: once a message has fired, shouldDeleteForTrigger can no longer
        // answer true for it.
        if (trigger->shouldAttemptTrigger(name, now)) {
            m_priority = 0;
            m_triggers.clear();
            return;
        }
    }
}

// Counts the event in each delete trigger of that name up to the first that passes its limit;
// those after it are not asked.
bool InAppMessage::shouldDeleteForTrigger(const QString& name) {
    for (const auto& trigger : std::as_const(m_triggers))
        if (trigger->shouldDeleteTrigger(name))
            return true;
    return false;
}

bool InAppMessage::hasExpired(const QDateTime& now) const {
    if (m_expirationDate.isEmpty())
        return false;
    // Text that is not a date in this form never expires the message, just like empty text.
    const QDate day = QDate::fromString(m_expirationDate, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return false;
    // The limit is the start of the named day in local time, not its end: the message is live at
    // midnight exactly and expired a moment later.
    return day.startOfDay() < now;
}

// Names the same three types that registerArchiveClasses registers; a new archived type belongs in
// both.
QSet<QString> InAppMessage::archiveClasses() {
    QSet<QString> classes = Platform::KeyedUnarchiver::platformValueClasses();
    classes << QString::fromLatin1(InAppMessage::kClassName)
            << QString::fromLatin1(InAppMessageButton::kClassName)
            << QString::fromLatin1(InAppMessageTrigger::kClassName);
    return classes;
}

void InAppMessage::registerArchiveClasses() {
    registerClass<InAppMessage>();
    registerClass<InAppMessageButton>();
    registerClass<InAppMessageTrigger>();
}

bool InAppMessage::decode(Platform::KeyedUnarchiver& coder) {
    m_priority = coder.decodeInt64(key("kMessagePriorityKey"));
    const QVariant color = coder.decodeObject(key("kMessageColorKey"));
    // A colour of another kind does not fail the message: it is left without one. The icon below
    // is treated as leniently.
    if (color.metaType() == QMetaType::fromType<Platform::Color>())
        m_color = color.value<Platform::Color>().resolved().toQColor();
    else
        m_color.reset();
    const QVariant icon = coder.decodeObject(key("kMessageIconKey"));
    if (icon.metaType() == QMetaType::fromType<Platform::Image>())
        m_icon = icon.value<Platform::Image>().bestRepresentation().image();
    const QVariant text = coder.decodeObject(key("kMessageMessageKey"));
    // Text is the one value a message can't be restored without, as in fromJSONObject. Checking
    // the type rather than the content lets an empty string through.
    if (text.metaType() != QMetaType::fromType<QString>()) {
        coder.fail(Platform::KeyedUnarchiver::DecodeFailed,
                   QStringLiteral("a message without text"));
        return false;
    }
    m_message = text.toString();
    m_location = int(coder.decodeInt64(key("kMessageLocationKey")));
    m_messageType = int(coder.decodeInt64(key("kMessageTypeKey")));
    m_expirationDate = coder.decodeString(key("kMessageExpirationDateKey"));
    // One flag serves both lists, so a wrong element in either rejects the message.
    bool wrongKind = false;
    m_buttons =
        listOf<InAppMessageButton>(coder.decodeObject(key("kMessageButtonsKey")), &wrongKind);
    m_triggers =
        listOf<InAppMessageTrigger>(coder.decodeObject(key("kMessageTriggersKey")), &wrongKind);
    if (wrongKind) {
        coder.fail(Platform::KeyedUnarchiver::WrongKind,
                   QStringLiteral("message buttons or triggers of another kind"));
        return false;
    }
    return !coder.hasFailed();
}

void InAppMessage::encode(Platform::KeyedArchiver& coder) const {
    coder.encodeInt(m_priority, key("kMessagePriorityKey"));
    coder.encodeObject(m_color ? QVariant::fromValue(Platform::Color::fromQColor(*m_color))
                               : QVariant(),
                       key("kMessageColorKey"));
    coder.encodeObject(m_icon.isNull()
                           ? QVariant()
                           : QVariant::fromValue(Platform::Image(Platform::Bitmap(m_icon))),
                       key("kMessageIconKey"));
    coder.encodeString(m_message, key("kMessageMessageKey"));
    coder.encodeInt(m_location, key("kMessageLocationKey"));
    coder.encodeInt(m_messageType, key("kMessageTypeKey"));
    // Null and empty text are both written as an empty object, since hasExpired treats them alike.
    if (m_expirationDate.isEmpty())
        coder.encodeObject(QVariant(), key("kMessageExpirationDateKey"));
    else
        coder.encodeString(m_expirationDate, key("kMessageExpirationDateKey"));
    // Buttons go out as a plain list and triggers as a mutable array; listOf accepts both.
    coder.encodeObject(variantsOf(m_buttons), key("kMessageButtonsKey"));
    coder.encodeObject(QVariant::fromValue(Platform::MutableArray{variantsOf(m_triggers)}),
                       key("kMessageTriggersKey"));
}
